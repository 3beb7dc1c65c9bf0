/*
 * Builds SqlError values through factories that fill just the fields their kind uses, and renders
 * such a value as display text. Positioned kinds share one helper and message-only kinds another,
 * while a guard failure is a Parse error with a code added, so it renders like any other parse
 * error. Rendering appends to a string the caller supplies, and to_string wraps that for a fresh
 * one. Fields a factory leaves alone keep the struct's defaults, which matters because equality
 * compares them too.
 */
#include "sql/core/error.h"

namespace varilex {

namespace {
// The four numbers share one type, so swapping two of them still compiles; keep the order line,
// column, start, end.
SqlError positioned(SqlErrorKind kind, std::uint64_t line, std::uint64_t column, std::uint64_t start,
                    std::uint64_t end, std::string message) {
  SqlError e;
  e.kind = kind;
  e.line = line;
  e.column = column;
  e.start = start;
  e.end = end;
  e.message = std::move(message);
  return e;
}

SqlError with_message(SqlErrorKind kind, std::string message) {
  SqlError e;
  e.kind = kind;
  e.message = std::move(message);
  return e;
}

void write_position(const char* label, const SqlError& e, std::string& sink) {
  sink += label;
  sink += " at line ";
  sink += std::to_string(e.line);
  sink += ", column ";
  sink += std::to_string(e.column);
  sink += ": ";
  sink += e.message;
}
}  // namespace

SqlError SqlError::tokenize(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                            std::string message) {
  return positioned(SqlErrorKind::Tokenize, line, column, start, end, std::move(message));
}
SqlError SqlError::guard_failure(GuardCode code, std::uint64_t line, std::uint64_t column, std::uint64_t start,
                                 std::uint64_t end, std::string message) {
  // Nothing here adds the code to the text, so the message must already contain it.
  SqlError e = parse(line, column, start, end, std::move(message));
  e.guard = code;
  return e;
}

SqlError SqlError::parse(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                         std::string message) {
  return positioned(SqlErrorKind::Parse, line, column, start, end, std::move(message));
}
SqlError SqlError::syntax(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                          std::string message) {
  return positioned(SqlErrorKind::Syntax, line, column, start, end, std::move(message));
}
SqlError SqlError::generate(std::string message) { return with_message(SqlErrorKind::Generate, std::move(message)); }
SqlError SqlError::invalid_input(std::string message) {
  return with_message(SqlErrorKind::InvalidInput, std::move(message));
}
SqlError SqlError::internal(std::string message) { return with_message(SqlErrorKind::Internal, std::move(message)); }
SqlError SqlError::unsupported(std::string feature, std::string dialect) {
  // The feature name travels in message, which is where fmt_sql_error reads it back for this kind.
  SqlError e = with_message(SqlErrorKind::Unsupported, std::move(feature));
  e.dialect = std::move(dialect);
  return e;
}
// The message stays empty; the text is put together from target and failure when the error is
// rendered.
SqlError SqlError::cannot_resolve(ResolveTarget target, ResolveFailure failure) {
  SqlError e;
  e.kind = SqlErrorKind::CannotResolve;
  e.target = std::move(target);
  e.failure = failure;
  return e;
}

void fmt_sql_error(const SqlError& e, std::string& sink) {
  // There is no default case, so a kind added to the enum without a case here would append
  // nothing.
  switch (e.kind) {
    case SqlErrorKind::Tokenize:
      write_position("Tokenization error", e, sink);
      return;
    case SqlErrorKind::Parse:
      write_position("Parse error", e, sink);
      return;
    case SqlErrorKind::Syntax:
      write_position("Syntax error", e, sink);
      return;
    case SqlErrorKind::Generate:
      sink += "Generation error: ";
      sink += e.message;
      return;
    case SqlErrorKind::Unsupported:
      sink += "Unsupported: ";
      sink += e.message;
      sink += " is not supported in ";
      sink += e.dialect;
      return;
    case SqlErrorKind::InvalidInput:
      sink += "Invalid input: ";
      sink += e.message;
      return;
    case SqlErrorKind::CannotResolve:
      sink += "Cannot resolve ";
      // is_ordinal decides which target field is read. Ordinal 3 with NotFound gives "Cannot
      // resolve output ordinal 3: not found".
      if (e.target.is_ordinal) {
        sink += "output ordinal ";
        sink += std::to_string(e.target.ordinal);
      } else {
        sink += "column '";
        sink += e.target.column_name;
        sink += "'";
      }
      sink += ": ";
      switch (e.failure) {
        case ResolveFailure::NotFound:
          sink += "not found";
          break;
        case ResolveFailure::Indeterminate:
          sink += "indeterminate because an output wildcard could not be expanded";
          break;
        case ResolveFailure::Ambiguous:
          sink += "ambiguous";
          break;
      }
      return;
    case SqlErrorKind::Internal:
      sink += "Internal error: ";
      sink += e.message;
      return;
  }
}

std::string to_string(const SqlError& e) {
  std::string s;
  fmt_sql_error(e, s);
  return s;
}

}  // namespace varilex
