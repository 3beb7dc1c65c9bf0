// Structure checks of one SELECT that need no types: duplicate names, joins
// reaching forward, named windows, QUALIFY, LIMIT/OFFSET values, ORDER BY
// positions and the style warnings.
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "sql/ast/records.h"
#include "sql/dialects/query_rules.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/traversal/column_uses.h"
#include "sql/traversal/walk.h"
#include "sql/validation/select_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using optimizer::fold_identifier_case;

// Lists the FROM items first and the joined tables after them, as pointers into `select`, which
// must outlive the list.
std::vector<const Expression*> from_items(const ast::Select& select) {
  std::vector<const Expression*> out;
  if (select.from)
    for (const auto& e : select.from->expressions) out.push_back(&e);
  for (const auto& join : select.joins) out.push_back(&join.this_);
  return out;
}

// The whole text as a 64-bit float (optional sign, inf and nan included).
std::optional<double> read_double(std::string_view text) {
  // std::from_chars takes a leading minus but no plus, so one plus is dropped here; a second one,
  // as in ++5, makes the text unreadable.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the text: 10 rows is refused, and so is a value beyond the range of a
  // double, such as 1e999.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The result is a view into the text passed in, empty when that text is all blanks.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A negated number literal of non-zero value (-5, -(2.5); not -0 or - -5).
bool is_negative_number(const Expression& neg) {
  // Starts true for the minus of `neg` itself. Each further minus below it flips the sign, so
  // -(-5) ends up false.
  bool negative = true;
  const Expression* node = &neg.as<ast::UnaryOp>().this_;
  for (;;) {
    if (node->is(K::Paren)) node = &node->as<ast::Paren>().this_;
    else if (node->is(K::Neg)) {
      negative = !negative;
      node = &node->as<ast::UnaryOp>().this_;
    } else break;
  }
  const auto* literal = node->get_if<ast::Literal>();
  const auto* number = literal ? literal->get_if<ast::Literal::Number>() : nullptr;
  if (!number) return false;
  std::string_view text = trim(number->value);
  // A literal may carry a sign in its own text, which counts as one more minus.
  if (!text.empty() && text.front() == '-') negative = !negative;
  while (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // Only the digits before the exponent decide whether the value is zero: 0e5 is cut to 0 and is
  // zero, 5e-3 is cut to 5 and is not.
  text = text.substr(0, text.find_first_of("eE"));
  bool nonzero = false;
  for (char c : text) {
    // Text with other characters, such as a hexadecimal literal, is not judged and so never counts
    // as negative.
    if (c != '.' && (c < '0' || c > '9')) return false;
    if (c >= '1' && c <= '9') nonzero = true;
  }
  return negative && nonzero;
}

// Tells whether a LIMIT or OFFSET value is surely wrong. A column is, and so is a string that does
// not read as a number of zero or more: '10' passes, 'abc' and '-1' do not. Forms not tested here,
// such as calls, pass.
bool bad_row_count(const Expression& count) {
  const Expression& e = optimizer::unwrap_annotated(count);
  if (e.is(K::Column)) return true;
  if (const auto* literal = e.get_if<ast::Literal>()) {
    if (const auto* s = literal->get_if<ast::Literal::String>()) {
      auto value = read_double(s->value);
      return !value || *value < 0;
    }
    if (const auto* n = literal->get_if<ast::Literal::Number>()) {
      auto value = read_double(n->value);
      // A number literal that cannot be read is let through, where an unreadable string is
      // reported.
      return value && *value < 0;
    }
    return false;
  }
  if (e.is(K::Neg)) return is_negative_number(e);
  return false;
}

bool is_columns_call(const Expression& e) {
  const auto* call = e.get_if<ast::Function>();
  return call && optimizer::ascii_iequals(call->name, "COLUMNS");
}

// Any node of `root`, nested queries included, satisfying `pred`.
template <class Pred>
bool any_node(const Expression& root, Pred pred) {
  // The explicit stack keeps deep expressions off the call stack. Siblings are visited last to
  // first, which does not matter to a yes or no answer.
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (pred(*node)) return true;
    for (const Expression* child : direct_children(*node)) stack.push_back(child);
  }
  return false;
}

// Reads a whole number for an ORDER BY position: +2 gives 2, while 1.5, -1 and a value beyond 64
// bits give nothing, so the caller does not report them.
std::optional<std::uint64_t> read_position(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}


// Whether the CTE's column list does not fit its query's count: a longer
// list is wrong wherever a CTE takes a column list but in DuckDB (which
// runs WITH c (x, y) AS (SELECT 1) and drops the names it has no column
// for), a shorter one only where the dialect wants the exact count
// (elsewhere it renames the first columns).
bool cte_list_misfits(const ast::Cte& cte, const optimizer::QueryScope& scope,
                      const optimizer::NamespaceSchema& schema, DialectType dialect) {
  const auto count = query_output_column_count(cte.this_, scope, schema, dialect);
  // Where the number of output columns cannot be told, the list is not reported.
  if (!count) return false;
  return (*count < cte.columns.size() && dialect != DialectType::DuckDB) ||
         (*count > cte.columns.size() && query_rules(dialect).exact_cte_column_list);
}

void check_ctes(const Expression& query, const ast::With& with, const optimizer::QueryScope& scope,
                const optimizer::NamespaceSchema& schema, DialectType dialect, Diagnostics& out) {
  std::unordered_set<std::string> names;
  for (const ast::Cte& cte : with.ctes) {
    if (!cte.columns.empty()) {
      bool mismatch = false;
      // For Snowflake the output columns are also listed and counted, and a difference in either
      // direction is a mismatch. Both tests feed one condition, so a CTE gets at most one finding
      // about its column list.
      if (dialect == DialectType::Snowflake) {
        auto columns = optimizer::query_output_columns(cte.this_, dialect);
        mismatch = columns.ok() && columns->size() != cte.columns.size();
      }
      if (mismatch || cte_list_misfits(cte, scope, schema, dialect))
        out.push_back(scope_diagnostic(MessageId::cte_column_alias_count, cte.this_));
    }
    // Names are folded by the dialect's case rules before they are compared. Only DuckDB reports a
    // repeat, and each one after the first gets its own finding.
    if (!names.insert(fold_identifier_case(cte.alias, dialect)).second && dialect == DialectType::DuckDB)
      out.push_back(scope_diagnostic(MessageId::duplicate_cte_name, query, {cte.alias.name}));
  }
}

// The name a FROM item is known by at its level: from_item_identifier, or
// the alias of a call whose alias defines its columns (then `by_call`).
struct ItemName {
  // Points into the FROM item; null when the item has no name to be known by.
  const ast::Identifier* name = nullptr;
  bool by_call = false;
};

ItemName item_name(const Expression& item) {
  if (const ast::Identifier* name = from_item_identifier(item)) return {name, false};
  if (const ast::TableAlias* defs = optimizer::call_definition_alias(item))
    return {&defs->this_->as<ast::Identifier>(), true};
  return {};
}

// Besides reporting repeats, it returns the folded names of this level, which check_join_order
// needs to tell a table joined later from a name that is not of this level at all.
std::unordered_set<std::string> check_duplicate_aliases(const ast::Select& select, DialectType dialect,
                                                        Diagnostics& out) {
  std::unordered_set<std::string> keys;
  for (const Expression* item : from_items(select)) {
    const auto [name, by_call] = item_name(*item);
    // Unnamed items cannot clash. The first holder of a name is accepted and each later one
    // reported, so a name used three times gives two findings.
    if (name == nullptr || keys.insert(fold_identifier_case(*name, dialect)).second) continue;
    // A call's alias is reported at the alias: the call before it reads
    // other sources.
    out.push_back(by_call ? make_diagnostic(MessageId::duplicate_table_alias, true, name->span, {name->name})
                          : scope_diagnostic(MessageId::duplicate_table_alias, *item, {name->name}));
  }
  return keys;
}

void check_join_order(const ast::Select& select, const std::unordered_set<std::string>& all, DialectType dialect,
                      Diagnostics& out) {
  std::unordered_set<std::string> visible;
  if (select.from)
    for (const auto& item : select.from->expressions)
      if (const ast::Identifier* name = item_name(item).name) visible.insert(fold_identifier_case(*name, dialect));
  for (const ast::Join& join : select.joins) {
    // The joined table's own name is added before its ON is read, because the condition may use
    // it.
    if (const ast::Identifier* name = item_name(join.this_).name) visible.insert(fold_identifier_case(*name, dialect));
    if (!join.on || join.deferred_condition) continue;
    optimizer::ExpressionWalk walk(*join.on, false);
    while (const Expression* node = walk.next()) {
      const auto* column = node->get_if<ast::Column>();
      if (!column || !column->table) continue;
      const std::string key = fold_identifier_case(*column->table, dialect);
      if (all.contains(key) && !visible.contains(key)) {
        out.push_back(scope_diagnostic(MessageId::join_on_later_table, *node));
        // One finding per join is enough; the walk goes on with the next join.
        break;
      }
    }
  }
}

void check_windows(const Expression& query, const ast::Select& select, DialectType dialect, Diagnostics& out) {
  std::unordered_set<std::string> names;
  // A window built on another copies an entry of the list before it: a
  // base named later, or nowhere, is no window there.
  if (select.windows)
    for (const auto& window : *select.windows) {
      // The base is looked up before the window's own name goes in, so a window based on itself is
      // reported too.
      if (const auto& base = window.spec.window_name; base && !names.contains(fold_identifier_case(*base, dialect)))
        out.push_back(make_diagnostic(MessageId::unknown_named_window, true, base->span, {base->name}));
      names.insert(fold_identifier_case(window.name, dialect));
    }
  bool saw_window = false;
  // By now `names` holds the whole WINDOW list, so a function may use an entry from anywhere in
  // it, unlike a window's base.
  optimizer::ExpressionWalk walk(query, false);
  while (const Expression* node = walk.next()) {
    const auto* window = node->get_if<ast::WindowFunction>();
    if (!window) continue;
    // Set even when the window's name is unknown, so that mistake does not bring a QUALIFY finding
    // as well. A window function in the select list counts just as one in QUALIFY does.
    saw_window = true;
    if (window->over.window_name && !names.contains(fold_identifier_case(*window->over.window_name, dialect)))
      out.push_back(scope_diagnostic(MessageId::unknown_named_window, *node, {window->over.window_name->name}));
  }
  if (select.qualify && !saw_window &&
      dialect_in(dialect, {DialectType::BigQuery, DialectType::Snowflake, DialectType::DuckDB}))
    out.push_back(scope_diagnostic(MessageId::qualify_without_window, query));
}

void check_limit(const ast::Select& select, DialectType dialect, Diagnostics& out) {
  if (!dialect_in(dialect, {DialectType::Generic, DialectType::PostgreSQL, DialectType::BigQuery, DialectType::Snowflake,
                    DialectType::DuckDB}))
    return;
  // A percentage limit is not a row count and is not held to these rules.
  if (select.limit && !select.limit->percent && bad_row_count(select.limit->this_))
    out.push_back(scope_diagnostic(MessageId::limit_offset_not_constant, select.limit->this_));
  if (select.offset && bad_row_count(select.offset->this_))
    out.push_back(scope_diagnostic(MessageId::limit_offset_not_constant, select.offset->this_));
}

void check_order_by_positions(const ast::Select& select, Diagnostics& out) {
  if (!select.order_by) return;
  for (const auto& item : select.expressions)
    if (any_node(item, [](const Expression& e) {
          // A star or a COLUMNS call can stand for several columns, so the length of the select
          // list no longer tells which positions exist.
          return e.is(K::Star) || e.is(K::BracedWildcard) || is_columns_call(e);
        }))
      return;
  for (const ast::Ordered& item : select.order_by->expressions) {
    const auto* literal = optimizer::unwrap_annotated(item.this_).get_if<ast::Literal>();
    const auto* number = literal ? literal->get_if<ast::Literal::Number>() : nullptr;
    if (!number) continue;
    auto position = read_position(number->value);
    // Positions count from 1: with two select items, 1 and 2 pass while 0 and 3 are reported.
    if (position && (*position < 1 || *position > select.expressions.size()))
      out.push_back(scope_diagnostic(MessageId::order_by_position_out_of_range, item.this_));
  }
}

void check_select_star(const ast::Select& select, Diagnostics& out) {
  for (const auto& item : select.expressions)
    if (optimizer::unwrap_annotated(item).is(K::Star)) {
      ValidationDiagnostic d = scope_diagnostic(MessageId::select_star, item);
      d.severity = DiagnosticSeverity::Warning;
      out.push_back(std::move(d));
      // The first star settles it, so a SELECT gets this warning at most once.
      return;
    }
}

// Gives the general finding for DISTINCT with ORDER BY in every dialect, and for Snowflake also
// one for each sort column that is not selected.
void check_distinct_order_by(const ast::Select& select, DialectType dialect, Diagnostics& out) {
  if (!select.distinct || !select.order_by || is_order_by_all(*select.order_by, dialect)) return;
  if (dialect == DialectType::Snowflake) {
    std::unordered_set<std::string> selected;
    // Turns false at the first item that is neither a column nor an aliased column. The list of
    // selected names is then incomplete, and no sort column is judged by it.
    bool all_columns = true;
    for (const auto& wrapped : select.expressions) {
      const Expression& item = optimizer::unwrap_annotated(wrapped);
      if (const auto* column = item.get_if<ast::Column>()) {
        selected.insert(fold_identifier_case(column->name, dialect));
      } else if (item.is(K::Alias) && item.as<ast::Alias>().this_.is(K::Column)) {
        const auto& alias = item.as<ast::Alias>();
        // Both names count as selected: after SELECT DISTINCT a AS b, sorting by a or by b is
        // accepted.
        selected.insert(fold_identifier_case(alias.alias, dialect));
        selected.insert(fold_identifier_case(alias.this_.as<ast::Column>().name, dialect));
      } else {
        all_columns = false;
      }
    }
    if (all_columns)
      for (const auto& item : select.order_by->expressions)
        if (const auto* column = optimizer::unwrap_annotated(item.this_).get_if<ast::Column>())
          if (!selected.contains(fold_identifier_case(column->name, dialect)))
            out.push_back(scope_diagnostic(MessageId::distinct_order_by_not_selected, item.this_));
  }
  out.push_back(make_diagnostic(MessageId::distinct_order_by, false, std::nullopt));
}

}  // namespace

// ORDER BY ALL is recognised only as a lone, unquoted, unqualified name in a dialect that has it.
// "ALL" in quotes or t.ALL is an ordinary column, and so is ALL beside a second key.
bool is_order_by_all(const ast::OrderBy& order_by, DialectType dialect) {
  if (!dialect_in(dialect, {DialectType::Snowflake, DialectType::DuckDB})) return false;
  if (order_by.expressions.size() != 1 || order_by.siblings) return false;
  const ast::Ordered& item = order_by.expressions.front();
  if (item.with_fill) return false;
  const ast::Identifier* name = nullptr;
  // The parser's tree may hold the word as a bare identifier or as a column, so both shapes are
  // accepted.
  const Expression& key = optimizer::unwrap_annotated(item.this_);
  if (const auto* id = key.get_if<ast::Identifier>()) name = id;
  else if (const auto* column = key.get_if<ast::Column>(); column && !column->table && !column->join_mark)
    name = &column->name;
  return name && !name->quoted && optimizer::ascii_iequals(name->name, "ALL");
}

void validate_query_scope(const Expression& query, const ast::Select& select, const ast::With* with,
                          const optimizer::QueryScope& scope, DialectType dialect,
                          const optimizer::ValidationSchema* schema, const optimizer::NamespaceSchema& names,
                          Diagnostics& out, const std::vector<const optimizer::QueryScope*>& outer,
                          SchemaTableNames* tables) {
  if (with) check_ctes(query, *with, scope, names, dialect, out);
  // The steps from here on have a fixed order where results are handed over: these keys go to the
  // join check, the source columns to the placement check, and both the columns and the aliases
  // found there to the grouping check.
  const auto keys = check_duplicate_aliases(select, dialect, out);
  check_join_order(select, keys, dialect, out);
  check_windows(query, select, dialect, out);
  check_limit(select, dialect, out);
  check_order_by_positions(select, out);
  const SelectColumns columns = check_source_columns(query, select, scope, names, dialect, out, tables);
  const LateralAliases aliases = check_placement(select, scope, columns, outer, names, dialect, out, tables);
  check_grouping(select, scope, names, schema, columns, aliases, dialect, out, outer, tables);
  check_select_star(select, out);
  check_distinct_order_by(select, dialect, out);
  if (select.limit && !select.order_by)
    out.push_back(make_diagnostic(MessageId::limit_without_order_by, false, std::nullopt));
}

// Returns true only for a SELECT, which tells the caller to run the SELECT checks on it. A set
// operation is checked here and returns false, as does any other node.
bool check_set_operation_order_by(const Expression& node, DialectType dialect, Diagnostics& out) {
  if (node.is(K::Select)) return true;
  const ast::OrderBy* order_by = nullptr;
  if (const auto* u = node.get_if<ast::Union>()) order_by = u->order_by ? &*u->order_by : nullptr;
  else if (const auto* i = node.get_if<ast::Intersect>()) order_by = i->order_by ? &*i->order_by : nullptr;
  else if (const auto* e = node.get_if<ast::Except>()) order_by = e->order_by ? &*e->order_by : nullptr;
  else return false;
  if (!order_by || is_order_by_all(*order_by, dialect)) return false;
  auto columns = optimizer::query_output_columns(node, dialect);
  // Without a full list of output columns no sort key can be called missing, so nothing is
  // reported.
  if (!columns.ok()) return false;
  std::unordered_set<std::string> keys;
  for (const auto& id : *columns) keys.insert(fold_identifier_case(id, dialect));
  // Only keys that are plain columns are compared with the output names; positions and larger
  // expressions are passed over.
  for (const ast::Ordered& item : order_by->expressions)
    if (const auto* column = optimizer::unwrap_annotated(item.this_).get_if<ast::Column>())
      if (!keys.contains(fold_identifier_case(column->name, dialect)))
        out.push_back(scope_diagnostic(MessageId::set_operation_order_by_not_output, item.this_));
  return false;
}

// Checks each SELECT in the statement by itself, nested ones included. The scope starts from an
// empty source map and the list of outer scopes is empty, so a nested SELECT is checked without
// the sources of the queries around it.
Diagnostics validate_select_nodes(const Expression& statement, DialectType dialect,
                                  const optimizer::ValidationSchema* schema, const optimizer::NamespaceSchema& names,
                                  SchemaTableNames* tables) {
  Diagnostics out;
  std::vector<const Expression*> stack{&statement};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (check_set_operation_order_by(*node, dialect, out)) {
      const auto& select = node->as<ast::Select>();
      optimizer::QueryScope scope =
          optimizer::build_query_scope(optimizer::build_query_scope_with_schema(*node, optimizer::SourceMap{}, dialect));
      validate_query_scope(*node, select, select.with ? &*select.with : nullptr, scope, dialect, schema, names, out, {},
                           tables);
    }
    auto children = direct_children(*node);
    // Children are pushed last to first so that the first is popped first, which keeps the
    // findings in the order direct_children gives.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace varilex::validation
