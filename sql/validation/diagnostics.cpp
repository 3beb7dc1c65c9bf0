/*
 * Turns message ids into finished diagnostics and collects them into a result that can be printed
 * as JSON. make_diagnostic is the central path: it takes the table row of the id, fills in the
 * text, picks severity and code from the row's rule and the strict flag, and sets a position when
 * it is given one. scope_diagnostic feeds it with a span found by walking the node. make_result
 * then derives validity from the severities, and result_json writes the keys in a fixed order. The
 * functions keep no state between calls.
 */
#include "sql/validation/diagnostics.h"

#include "sql/ast/records.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/support/internal_failure.h"
#include "sql/support/json/writer.h"

namespace varilex::validation {

void ValidationDiagnostic::set_position(const Span& span) {
  line = span.line();
  column = span.column();
  start = span.start();
  end = span.end();
}

const MessageRow& message_row(MessageId id) {
  const auto index = static_cast<std::size_t>(id);
  // The id becomes a plain array index, so a value cast from a stray integer has to be stopped
  // before the read; the last valid index is kMessageCount - 1.
  VANTREL_CHECK(index < kMessageCount, "validation message id out of range");
  return kMessages[index];
}

std::string format_message(MessageId id, std::initializer_list<std::string_view> args) {
  std::string_view text = message_row(id).text;
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 1 test keeps the lookahead inside the text, so a lone brace at the end is copied as
    // it is. "{} of {}" with a and b gives "a of b". Inserted arguments are not scanned again, so
    // a "{}" inside one stays literal.
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
      VANTREL_CHECK(arg != args.end(), "validation message given too few arguments");
      out += *arg++;
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  // Both directions are checked, so changing the number of placeholders in a row means changing
  // its callers too.
  VANTREL_CHECK(arg == args.end(), "validation message given too many arguments");
  return out;
}

ValidationDiagnostic make_diagnostic(MessageId id, bool strict, const std::optional<Span>& span,
                                     std::initializer_list<std::string_view> args) {
  const MessageRow& row = message_row(id);
  ValidationDiagnostic d;
  d.message = format_message(id, args);
  bool error = false;
  switch (row.rule) {
    case SeverityRule::Error: error = true; break;
    case SeverityRule::Warning: error = false; break;
    case SeverityRule::Strict:
    case SeverityRule::StrictPair: error = strict; break;
  }
  d.severity = error ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
  // A StrictPair row outside strict mode is the case where the code differs: it becomes a warning
  // under warning_code.
  d.code = error ? row.code : row.warning_code;
  if (span) d.set_position(*span);
  return d;
}

namespace {

// The span a node is positioned by on its own, when it is of a positioning
// kind; a column without a span of its own falls back to its name's.
std::optional<Span> own_span(const Expression& node) {
  if (const auto* id = node.get_if<ast::Identifier>()) return id->span;
  if (const auto* column = node.get_if<ast::Column>()) return column->span ? column->span : column->name.span;
  if (const auto* star = node.get_if<ast::Star>()) return star->span;
  if (const auto* call = node.get_if<ast::Function>()) return call->span;
  if (const auto* count = node.get_if<ast::CountFunc>()) return count->span;
  return std::nullopt;
}

}  // namespace

std::optional<Span> first_positioned_span(const Expression& node) {
  optimizer::ExpressionWalk walk(node, false);
  // Nodes of other kinds, and positioning nodes that carry no span, are passed over and the walk
  // goes on.
  while (const Expression* n = walk.next())
    if (auto span = own_span(*n)) return span;
  return std::nullopt;
}

ValidationDiagnostic scope_diagnostic(MessageId id, const Expression& node,
                                      std::initializer_list<std::string_view> args) {
  // Passing true makes rows with a strict rule errors here; a row fixed as Warning stays a
  // warning.
  return make_diagnostic(id, true, first_positioned_span(node), args);
}

ValidationResult make_result(std::vector<ValidationDiagnostic> diagnostics) {
  ValidationResult result;
  // This has to run before the move below empties the list. No findings, or warnings alone, leave
  // the result valid.
  for (const auto& d : diagnostics)
    if (d.severity == DiagnosticSeverity::Error) result.valid = false;
  result.errors = std::move(diagnostics);
  return result;
}

namespace {
void write_optional(std::string& out, const std::optional<std::uint64_t>& value) {
  out += value ? std::to_string(*value) : std::string("null");
}
}  // namespace

std::string result_json(const ValidationResult& result) {
  std::string out = result.valid ? "{\"valid\":true,\"errors\":[" : "{\"valid\":false,\"errors\":[";
  for (std::size_t i = 0; i < result.errors.size(); ++i) {
    const ValidationDiagnostic& d = result.errors[i];
    out += i > 0 ? ",{\"message\":" : "{\"message\":";
    vantrel::json::write_json_string(out, d.message);
    out += ",\"line\":";
    write_optional(out, d.line);
    out += ",\"column\":";
    write_optional(out, d.column);
    out += d.severity == DiagnosticSeverity::Error ? ",\"severity\":\"error\",\"code\":"
                                                   : ",\"severity\":\"warning\",\"code\":";
    vantrel::json::write_json_string(out, d.code);
    // Offsets are written as a pair or left out, unlike line and column, which are written as null
    // when absent.
    if (d.start && d.end) out += ",\"start\":" + std::to_string(*d.start) + ",\"end\":" + std::to_string(*d.end);
    out += "}";
  }
  out += "]}";
  return out;
}

}  // namespace varilex::validation
