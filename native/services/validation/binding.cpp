/*
 * Turns validation findings into rows with B codes. Each incoming row is mapped by code, placed in
 * the text, tested as a false alarm of the dialect, and then given its clause and new code; rows
 * without a mapping are dropped. The order matters, because the false-alarm tests read the
 * incoming code and the line and column set just before. Rows of the unknown-function collector
 * are appended at the end and skip these steps. All rows of a call share one cache of parsed
 * statements, filled only when a test needs the tree.
 */
#include "native/services/validation/binding.h"

#include <charconv>
#include <optional>
#include <unordered_set>

#include "native/services/validation/patterns.h"
#include "native/services/validation/type_locations.h"
#include "sql/ast/records.h"
#include "sql/core/error.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/traversal/walk.h"
#include "sql/validation/name_positions.h"

namespace vantrel::validation {

namespace ast = varilex::ast;
using varilex::DialectType;
using varilex::Expression;
using varilex::validation::DiagnosticSeverity;

namespace {

// The statements, parsed once per call on first need; none when the text
// does not parse.
class ParseCache {
 public:
  ParseCache(std::string_view sql, DialectType dialect) : sql_(sql), dialect_(dialect) {}
  const std::vector<Expression>* statements() {
    if (!tried_) {
      // Set before parsing, so a text that does not parse is tried once and not again for each
      // later finding.
      tried_ = true;
      auto parsed = varilex::parse_sql(varilex::dialect_from_type(dialect_), sql_);
      if (parsed.ok()) statements_ = std::move(parsed.value());
    }
    // The pointer leads into the cache and is good only while the cache lives.
    return statements_ ? &*statements_ : nullptr;
  }

 private:
  // A view: the SQL text must outlive the cache.
  std::string_view sql_;
  DialectType dialect_;
  bool tried_ = false;
  std::optional<std::vector<Expression>> statements_;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::to_lower(c);
  return out;
}

// Line and column (from 1) after walking `count` characters of `sql`.
std::pair<std::uint64_t, std::uint64_t> line_column_at(std::string_view sql, std::uint64_t count) {
  std::uint64_t line = 1, column = 1;
  std::size_t pos = 0;
  for (std::uint64_t n = 0; n < count && pos < sql.size(); ++n) {
    const char32_t c = utf8::decode_at(sql, pos);
    if (c == U'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// Converts a byte offset into the character count line_column_at takes: in "éa" byte 2 gives 1.
std::uint64_t characters_before(std::string_view sql, std::size_t byte) {
  std::uint64_t n = 0;
  std::size_t pos = 0;
  while (pos < byte && pos < sql.size()) {
    (void)utf8::decode_at(sql, pos);
    ++n;
  }
  return n;
}

bool references_unqualified_column(const Expression& e, std::string_view name) {
  // A nested SELECT has its own scope, so a use inside a subquery does not count.
  if (e.get_if<ast::Select>() != nullptr) return false;
  if (const auto* c = e.get_if<ast::Column>())
    return !c->table && !c->name.quoted && ascii::iequals(c->name.name, name);
  for (const Expression* child : varilex::direct_children(e))
    if (references_unqualified_column(*child, name)) return true;
  return false;
}

// The expression under an alias, or the item itself. The reference points into the item, so the
// tree must stay alive.
const Expression& projected(const Expression& item) {
  if (const auto* a = item.get_if<ast::Alias>()) return a->this_;
  return item;
}

// Holds when the select reads from one bare VALUES list and nothing else, and each row is wide
// enough to have an n-th column. With n = 2, VALUES (1, 2), (3) fails on its second row.
bool values_false_alarm(const ast::Select& select, std::string_view column, std::uint64_t n,
                        const ValidationDiagnostic& d) {
  if (!select.joins.empty() || !select.from || select.from->expressions.size() != 1) return false;
  const auto* values = select.from->expressions[0].get_if<ast::Values>();
  if (values == nullptr || values->alias || !values->column_aliases.empty()) return false;
  for (const ast::Tuple& row : values->expressions)
    if (row.expressions.size() < n) return false;
  if (!d.line || !d.column) return false;
  for (const Expression& item : select.expressions) {
    const auto* c = projected(item).get_if<ast::Column>();
    if (c == nullptr || c->table || c->name.quoted || !ascii::iequals(c->name.name, column) || !c->span) continue;
    // The finding must sit exactly on this column; a use of the same name elsewhere does not
    // excuse it.
    if (c->span->line() == *d.line && c->span->column() == *d.column) return true;
  }
  return false;
}

// Expects `name` in lower case, as the alias set is stored that way.
bool alias_false_alarm(const ast::Select& select, const std::string& name, std::string_view code) {
  std::unordered_set<std::string> aliases;
  for (const Expression& item : select.expressions) {
    const Expression& expression = projected(item);
    // The set grows during the walk, so an item sees only the aliases written before it: in SELECT
    // a AS x, x + 1 the second item counts, in SELECT x + 1, a AS x the first does not.
    if (code == "E201" && !aliases.empty() && aliases.contains(name) && references_unqualified_column(expression, name))
      return true;
    if (const auto* a = item.get_if<ast::Alias>(); a != nullptr && !a->alias.quoted)
      aliases.insert(lower(a->alias.name));
  }
  if (!aliases.contains(name)) return false;
  // Here the set holds every unquoted alias of the list. E201 is excused by a use in WHERE, any
  // other code only by a use in ORDER BY.
  if (code == "E201") return select.where_clause && references_unqualified_column(select.where_clause->this_, name);
  if (!select.order_by) return false;
  for (const ast::Ordered& o : select.order_by->expressions)
    if (references_unqualified_column(o.this_, name)) return true;
  return false;
}

// Snowflake reads VALUES columns and select-list aliases where the library
// does not: such findings are false alarms.
bool snowflake_false_alarm(const ValidationDiagnostic& d, std::string_view incoming_code, ParseCache& cache) {
  const auto values = find(values_column_pattern(), d.message);
  const auto column = values ? std::nullopt : find(column_error_pattern(), d.message);
  if (!values && !column) return false;
  const std::vector<Expression>* statements = cache.statements();
  // Without a tree there is nothing to disprove the finding, so it is kept.
  if (statements == nullptr) return false;
  std::optional<std::uint64_t> n;
  std::string name;
  if (values) {
    const std::string_view digits = *values->group(d.message, 2);
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // A number that overflows 64 bits or is not all digits keeps the finding.
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    n = v;
    name = *values->group(d.message, 1);
  } else {
    // The name is in one of two groups. It is lowered for the alias set; the VALUES name above is
    // not, since values_false_alarm ignores case itself.
    name = lower(column->group(d.message, 1) ? *column->group(d.message, 1) : *column->group(d.message, 2));
  }
  for (const Expression& statement : *statements) {
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next()) {
      const auto* select = node->get_if<ast::Select>();
      if (select == nullptr) continue;
      // One SELECT that explains the finding is enough, at whatever depth it sits. `n` is set only
      // for the VALUES form and so picks the test.
      if (n ? values_false_alarm(*select, name, *n, d) : alias_false_alarm(*select, name, incoming_code)) return true;
    }
  }
  return false;
}

// DuckDB knows these functions written without parentheses.
bool duckdb_false_alarm(const ValidationDiagnostic& d, ParseCache& cache) {
  const auto m = find(unknown_function_pattern(), d.message);
  if (!m) return false;
  const std::string_view name = *m->group(d.message, 1);
  static constexpr std::string_view kNiladic[] = {"current_time", "CURRENT_TIMESTAMP", "localtime", "localtimestamp"};
  bool listed = false;
  for (std::string_view k : kNiladic) listed = listed || ascii::iequals(k, name);
  if (!listed) return false;
  const std::vector<Expression>* statements = cache.statements();
  if (statements == nullptr) return false;
  bool found = false;
  for (const Expression& statement : *statements) {
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next()) {
      const auto* f = node->get_if<ast::Function>();
      if (f == nullptr || !ascii::iequals(f->name, name)) continue;
      // The finding is matched by name and not by position, so a single use with parentheses keeps
      // it; dropping it takes at least one use, all of them bare.
      if (!f->no_parens) return false;
      found = true;
    }
  }
  return found;
}

std::vector<std::size_t> whole_word_positions(std::string_view sql, std::string_view word) {
  std::vector<std::size_t> out;
  // An empty word matches at every offset and would never advance the search, so the loop below
  // would not end.
  if (word.empty()) return out;
  // The search is case-sensitive and gives byte offsets, which line_column_at cannot take
  // directly.
  for (std::size_t at = sql.find(word); at != std::string_view::npos; at = sql.find(word, at + word.size()))
    if (varilex::validation::is_whole_word_at(sql, word.size(), at)) out.push_back(at);
  return out;
}

std::optional<std::string_view> clause_label(std::string_view sql, std::size_t p) {
  std::optional<std::size_t> best_start;
  std::string_view label;
  for (const ClausePattern& entry : clause_keyword_patterns()) {
    auto start = last_match_start(*entry.pattern, sql, p);
    // The keyword that starts furthest right wins; on a tie the earlier table entry stays.
    if (!start || (best_start && *start <= *best_start)) continue;
    best_start = start;
    label = entry.label;
  }
  if (!best_start) return std::nullopt;
  if (label == "ORDER BY") {
    // Upper-casing ASCII letters keeps the length, so an offset found in `upper` also holds in
    // `sql`.
    std::string upper(sql.substr(0, p));
    for (char& c : upper) c = ascii::to_upper(c);
    const std::size_t over = upper.rfind("OVER");
    if (over != std::string::npos) {
      bool window = over > *best_start;
      if (!window) {
        std::size_t opened = 0, closed = 0;
        // Counts the parentheses from OVER up to the name. In SUM(a) OVER (ORDER BY b one is still
        // open at b, so the ORDER BY belongs to the window; in SUM(a) OVER () FROM t ORDER BY b
        // they balance and the plain label stays.
        for (std::size_t i = over; i < p; ++i) {
          opened += sql[i] == '(';
          closed += sql[i] == ')';
        }
        window = opened > closed;
      }
      if (window) return "WINDOW ORDER BY";
    }
  }
  return label;
}

void add_column_context(std::string_view sql, ValidationDiagnostic& d) {
  const auto m = find(column_name_pattern(), d.message);
  if (!m) return;
  std::string_view name = *m->group(d.message, 1);
  // Only the last part of a qualified name is searched for: t.amount becomes amount. `name` is a
  // view into d.message, so it must not be used after the append below.
  if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
  const std::vector<std::size_t> positions = whole_word_positions(sql, name);
  if (positions.empty()) return;
  // With several occurrences there is no telling which one is meant, so the position is filled in
  // only for a single one.
  if (!d.line && positions.size() == 1) {
    auto [line, column] = line_column_at(sql, characters_before(sql, positions[0]));
    d.line = line;
    d.column = column;
  }
  if (auto label = clause_label(sql, positions[0])) d.message += " (context: " + std::string(*label) + ")";
}

std::optional<std::uint64_t> code_number(std::string_view digits) {
  // std::from_chars takes no leading plus sign, so it is removed first; a lone "+" then gives
  // nothing.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<BindingCode> binding_code(std::string_view code) {
  if (code.empty()) return std::nullopt;
  // Already a B code: returned unchanged, whether or not its number is known here.
  if (code[0] == 'B') return BindingCode{std::string(code), false};
  // E000 (any other library error) and E005 (strict syntax) are findings
  // about the SQL as much as E001 to E004: dropping them would report a
  // query that failed as clean.
  static constexpr std::pair<std::string_view, std::string_view> kWhole[] = {
      {"E000", "B000"}, {"E001", "B000"}, {"E002", "B000"}, {"E003", "B000"}, {"E004", "B000"},
      {"E005", "B000"}, {"E200", "B000"}, {"E201", "B002"}, {"E221", "B003"}, {"E222", "B004"},
      {"E223", "B005"}, {"E202", "B101"}, {"E203", "B102"},
  };
  // Compared as whole strings. None of these codes falls in the number ranges below, so the two
  // rules do not compete.
  for (const auto& [from, to] : kWhole)
    if (code == from) return BindingCode{std::string(to), false};
  const auto n = code_number(code.substr(1));
  if (!n) return std::nullopt;
  // The range check keeps the index within the seven entries: W212 takes entry 2 and becomes B214,
  // marked as a former warning.
  if (code[0] == 'W' && *n >= 210 && *n <= 216) {
    static constexpr std::string_view kWarnings[] = {"B217", "B212", "B214", "B218", "B215", "B211", "B213"};
    return BindingCode{std::string(kWarnings[*n - 210]), true};
  }
  // Error codes keep their number, so E212 becomes B212. It is printed anew from the parsed value,
  // which also turns E0212 into B212.
  if (code[0] == 'E' && ((*n >= 210 && *n <= 219) || (*n >= 230 && *n <= 234)))
    return BindingCode{"B" + std::to_string(*n), false};
  return std::nullopt;
}

BindingOutcome build_binding_diagnostics(std::string_view sql, DialectType dialect,
                                         std::vector<ValidationDiagnostic> rows,
                                         varilex::FunctionSupportCache& function_support_cache) {
  locate_type_diagnostics(sql, dialect, rows);
  BindingOutcome out;
  out.rows.reserve(rows.size());
  ParseCache cache(sql, dialect);
  for (ValidationDiagnostic& d : rows) {
    auto mapped = binding_code(d.code);
    if (!mapped) continue;
    // Passed on untouched, so a row that was already converted does not get a second context
    // suffix.
    if (d.code[0] == 'B') {
      out.rows.push_back(std::move(d));
      continue;
    }
    // `start` counts characters and overrides a line and column the row brought along. The
    // Snowflake test compares these two with the column's own span, so they must be set before it.
    if (d.start) {
      auto [line, column] = line_column_at(sql, *d.start);
      d.line = line;
      d.column = column;
    }
    if (dialect == DialectType::Snowflake && snowflake_false_alarm(d, d.code, cache)) continue;
    if (dialect == DialectType::DuckDB && d.code == "E202" && duckdb_false_alarm(d, cache)) continue;
    add_column_context(sql, d);
    // A mapped warning counts as an error from here on and so makes the outcome invalid.
    if (mapped->from_warning) d.severity = DiagnosticSeverity::Error;
    // Replaced last, because the tests above compare the incoming code.
    d.code = std::move(mapped->code);
    out.rows.push_back(std::move(d));
  }
  // These rows keep their own code, message and position, and a warning stays a warning.
  for (varilex::UnknownFunctionDiagnostic& u : varilex::collect_unknown_function_calls(sql, dialect, function_support_cache)) {
    ValidationDiagnostic d;
    d.code = std::move(u.code);
    d.message = std::move(u.message);
    d.line = u.line;
    d.column = u.column;
    d.start = u.start;
    d.end = u.end;
    d.severity = u.severity == varilex::UnknownFunctionDiagnostic::Severity::Warning ? DiagnosticSeverity::Warning
                                                                                      : DiagnosticSeverity::Error;
    out.rows.push_back(std::move(d));
  }
  // Judged once all rows are in and their severities are final; warnings alone leave the outcome
  // valid.
  for (const ValidationDiagnostic& d : out.rows)
    if (d.severity == DiagnosticSeverity::Error) out.valid = false;
  return out;
}

// Fails only for a dialect name that is not known. The `valid` flag is dropped, so callers must
// read the severities of the rows.
Result<std::vector<ValidationDiagnostic>, std::string> binding_diagnostics_impl(std::string_view sql,
                                                                               std::string_view dialect,
                                                                               std::vector<ValidationDiagnostic> rows) {
  auto type = varilex::parse_dialect_type(dialect);
  if (!type.ok()) {
    return make_err(varilex::to_string(type.error()));
  }
  varilex::FunctionSupportCache cache;
  return build_binding_diagnostics(sql, type.value(), std::move(rows), cache).rows;
}

}  // namespace vantrel::validation
