/*
 * Validates SQL against a schema after bringing the identifiers of both to a common form.
 * normalize_sql_identifiers chooses the mode, copies or parses the statements, renames their
 * identifiers and has the library validate the renamed trees. The renames are recorded on the way,
 * and these records put the written names back into the messages. In token mode schema and
 * statements must be normalized for the same dialect, or equal names would get different tokens.
 * SQL that cannot be read as statements goes to the library's text validation instead.
 */
#include "native/services/validation/identifiers.h"

#include <unordered_map>

#include "native/services/validation/service.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/parser/core/entries.h"
#include "sql/rewrite/identifier_rewrite.h"
#include "sql/support/ascii.h"
#include "sql/validation/validate.h"

namespace vantrel::validation {

namespace rw = varilex::rewrite;
namespace opt = varilex::optimizer;
using varilex::DialectType;
using varilex::Expression;

namespace {

// Must stay in lower case: replace_tokens lowers the letters of the text, not those of the prefix,
// before comparing.
constexpr std::string_view kTokenPrefix = "__vnt_id_";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A word character of the token pattern's boundaries: ASCII letters, digits
// and "_", and any non-ASCII byte (the letters of other scripts).
bool is_word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

// Replaces each generated identifier token of `text` (any letter case, as a
// whole word) by what `replace` gives for its upper-cased form.
template <class F>
std::string replace_tokens(std::string_view text, F&& replace) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    // A token cannot start inside a word, and at least one byte must follow the prefix, which also
    // keeps `text[i + k]` below within the text.
    if ((i == 0 || !is_word_byte(text[i - 1])) && text.size() - i > kTokenPrefix.size()) {
      std::size_t k = 0;
      while (k < kTokenPrefix.size() && ascii::to_lower(text[i + k]) == kTokenPrefix[k]) ++k;
      if (k == kTokenPrefix.size()) {
        std::size_t end = i + k;
        while (end < text.size() && is_hex(text[end])) ++end;
        // Needs a hex digit and a word end: in `__vnt_id_12g` the digits stop at `g`, so the text
        // is copied unchanged.
        if (end > i + k && (end == text.size() || !is_word_byte(text[end]))) {
          std::string token(text.substr(i, end - i));
          // Upper case matches the keys that rewrite_token_messages builds with ascii_upper.
          for (char& c : token) c = ascii::to_upper(c);
          out += replace(token);
          i = end;
          matched = true;
        }
      }
    }
    if (!matched) out += text[i++];
  }
  return out;
}

// Works in one pass over the old text, so inserted text is not searched again and `to` may contain
// `from`. An empty `from` would be found at `pos` again and again without moving it, hence the
// early return.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  // A hit moves `pos` past at least one byte, so 0 means there was none and the text can stay.
  if (pos == 0) return;
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::to_upper(c);
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::to_lower(c);
  return out;
}

// Both ends count as inside: a record at 5 to 9 overlaps a diagnostic that starts at 9. A record
// without a span overlaps nothing.
bool overlaps(const rw::IdentifierRename& record, std::uint64_t start, std::uint64_t end) {
  return record.span && record.span->start() <= end && start <= record.span->end();
}

void rewrite_token_messages(varilex::validation::ValidationResult& result,
                            const std::vector<rw::IdentifierRename>& records) {
  for (ValidationDiagnostic& d : result.errors) {
    // Built anew for each diagnostic, because one token can stand for several spellings, such as
    // `Id` and `ID` where the dialect folds case, and the position decides which one the message
    // shows. If several records of a token overlap the diagnostic, the last one wins.
    std::unordered_map<std::string, std::string> written;
    for (const rw::IdentifierRename& record : records) {
      std::string key = ascii_upper(record.normalized);
      // A record at the diagnostic's place names the identifier the message
      // is about; elsewhere the first record of a token wins.
      if (d.start && overlaps(record, *d.start, d.end ? *d.end : *d.start))
        written[key] = record.as_written;
      else
        written.try_emplace(std::move(key), record.as_written);
    }
    d.message = replace_tokens(d.message, [&](const std::string& token) -> std::string {
      auto it = written.find(token);
      // A token without a record, such as a name that only the schema has, stays in the message.
      return it != written.end() ? it->second : token;
    });
  }
}

void rewrite_upper_messages(varilex::validation::ValidationResult& result,
                            const std::vector<rw::IdentifierRename>& records) {
  for (ValidationDiagnostic& d : result.errors) {
    for (const rw::IdentifierRename& record : records) {
      // A record is ruled out only when both positions are known and lie apart; if either is
      // missing, its name is replaced wherever the message holds it.
      if (d.start && record.span && !overlaps(record, *d.start, d.end ? *d.end : *d.start)) continue;
      // The single quotes are part of the search, so the record for `ID` leaves `'ORDER_ID'`
      // alone.
      const std::string to = "'" + record.as_written + "'";
      replace_all(d.message, "'" + record.normalized + "'", to);
      replace_all(d.message, "'" + ascii_lower(record.normalized) + "'", to);
    }
  }
}

Result<std::vector<rw::IdentifierRename>, std::string> rewrite_statements(std::vector<Expression>& statements,
                                                                         std::uint8_t dialect) {
  // One context serves all statements, so their renames collect in a single list in statement
  // order.
  rw::IdentifierNormalizationContext ctx;
  ctx.normalization_dialect = dialect;
  for (Expression& statement : statements) {
    // The statement is moved out here and put back only on success; after an error the list must
    // not be used again, and the caller returns at once.
    auto rewritten = rw::grow_stack_for_rewrite(std::move(statement), ctx);
    if (!rewritten.ok()) {
      return make_err(varilex::to_string(rewritten.error()));
    }
    statement = std::move(rewritten.value());
  }
  return std::move(ctx.renames);
}

void tokenize_all(std::vector<std::string>& names, DialectType dialect) {
  for (std::string& name : names) name = schema_name_token(name, dialect);
}

}  // namespace

std::string schema_name_token(std::string_view name, DialectType dialect) {
  varilex::ast::Identifier id;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    id.quoted = true;
    std::string_view inner = name.substr(1, name.size() - 2);
    // A doubled quote gives one: for `"a""b"` the loop adds `a`, adds the first inner quote and
    // skips the second, then adds `b`. The two-byte text `""` gives an empty quoted name.
    for (std::size_t i = 0; i < inner.size(); ++i) {
      id.name += inner[i];
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
  } else {
    id.name = name;
  }
  // The context is local, so schema names do not enter the records that messages are written back
  // from.
  rw::IdentifierNormalizationContext ctx;
  ctx.normalization_dialect = static_cast<std::uint8_t>(dialect);
  return rw::normalize_identifier(std::move(id), ctx).name;
}

bool uses_token_mode(const NormalizationSettings& settings, const ValidationSchema& schema) {
  if (settings.quoted_ignore_case) return false;
  for (const auto& table : schema.tables)
    for (const auto& column : table.columns)
      if (!column.name.empty() && column.name.front() == '"') return true;
  return false;
}

ValidationSchema tokenized_schema(const ValidationSchema& schema, DialectType dialect) {
  ValidationSchema out = schema;
  auto token = [&](std::string& name) { name = schema_name_token(name, dialect); };
  for (auto& table : out.tables) {
    token(table.name);
    if (table.schema) token(*table.schema);
    tokenize_all(table.aliases, dialect);
    for (auto& column : table.columns) {
      token(column.name);
      // Key and reference names must meet the tokens they name, or the
      // foreign-key checks would report names that do exist.
      if (column.references) {
        token(column.references->table);
        token(column.references->column);
        if (column.references->schema) token(*column.references->schema);
      }
    }
    tokenize_all(table.primary_key, dialect);
    for (auto& key : table.unique_keys) tokenize_all(key, dialect);
    for (auto& fk : table.foreign_keys) {
      tokenize_all(fk.columns, dialect);
      token(fk.references.table);
      tokenize_all(fk.references.columns, dialect);
      if (fk.references.schema) token(*fk.references.schema);
    }
  }
  return out;
}

Result<varilex::validation::ValidationResult, std::string> normalize_sql_identifiers(
    const NormalizationSettings& settings, std::string_view sql, const ValidationSchema& schema,
    const std::vector<Expression>* parsed) {
  const bool token_mode = uses_token_mode(settings, schema);
  // Kept in a local of its own because `used` refers to it until the function returns.
  const ValidationSchema tokenized = token_mode ? tokenized_schema(schema, settings.dialect) : ValidationSchema{};
  const ValidationSchema& used = token_mode ? tokenized : schema;

  std::vector<Expression> statements;
  bool readable = true;
  if (parsed != nullptr) {
    // A copy, since the renaming below changes the trees in place and the caller's must stay as
    // they are.
    statements = *parsed;
  } else {
    auto result = varilex::parse_sql_with_options(varilex::dialect_from_type(settings.dialect), sql,
                                                  settings.options.complexity_guard);
    if (result.ok())
      statements = std::move(result.value());
    else
      readable = false;
  }
  // A single parsed item that is no statement sends the whole text, not just that item, to the
  // text validation.
  for (const Expression& s : statements)
    if (!varilex::ast::is_statement(s)) readable = false;
  if (!readable) return varilex::validation::validate_sql_with_schema(sql, settings.dialect, used, settings.options);

  std::vector<rw::IdentifierRename> records;
  // Without a double quote in the text there is no quoted name to upper-case, so the rewrite is
  // skipped.
  const bool upper_mode = !token_mode && settings.quoted_ignore_case && sql.find('"') != std::string_view::npos;
  if (token_mode || upper_mode) {
    // The dialect argument picks the form: a real dialect gives tokens, kNoNormalizationDialect
    // the upper-cased names.
    auto renamed = rewrite_statements(
        statements, token_mode ? static_cast<std::uint8_t>(settings.dialect) : rw::kNoNormalizationDialect);
    if (!renamed.ok()) return make_err(std::move(renamed.error()));
    records = std::move(renamed.value());
  }

  std::vector<ValidationDiagnostic> extra;
  if (mentions_using_or_qualify(sql)) {
    // Uses the renamed statements and the schema in the same form; with the original names, token
    // mode would find no column.
    const opt::NamespaceSchema ns = opt::build_namespace_schema(used, settings.dialect);
    for (const Expression& statement : statements) {
      auto found = qualify_using_diagnostics(opt::build_query_scope_no_schema(statement, settings.dialect), ns);
      extra.insert(extra.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
  }
  auto result = varilex::validation::validate_statement_with_schema(statements, settings.dialect, used,
                                                                    settings.options);
  // The extra diagnostics join only a result that is valid so far; next to other errors they are
  // dropped. They go in before the messages are rewritten, so their names are put back too.
  if (result.valid) result.errors.insert(result.errors.end(), extra.begin(), extra.end());
  if (!result.errors.empty() && !records.empty()) {
    if (token_mode)
      rewrite_token_messages(result, records);
    else
      rewrite_upper_messages(result, records);
  }
  // Comes last, once the extra diagnostics are in the list.
  settle_validity(result);
  return result;
}

}  // namespace vantrel::validation
