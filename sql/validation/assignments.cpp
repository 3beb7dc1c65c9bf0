// INSERT and UPDATE against their target table: the named columns exist,
// every VALUES row and the source query supply one value per target column,
// and each value's class fits its column. Also the output classes of a query
// expression, which the set-operation check shares.
#include <algorithm>
#include <string>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/support/stack_growth.h"
#include "sql/validation/type_checks.h"
#include "sql/validation/type_compatibility.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using C = TypeClass;

bool temporal(C c) { return is_temporal_class(c); }
bool number(C c) { return is_number_class(c); }

std::string decimal(std::size_t n) { return std::to_string(n); }

// A projection's class: its alias looked through, so a schema column keeps
// the class of its declared type.
C projection_class(const Expression& e, DialectType dialect) {
  const Expression* n = &e;
  while (n->is(K::Alias)) n = &n->as<ast::Alias>().this_;
  return operand_type_class(*n, dialect);
}

// Whether a value of one class may be assigned to a column of another. The rule is one-way: a
// String column takes an Integer value, but an Integer column refuses a String. Unknown on either
// side passes, so a mismatch is reported only when both classes are known.
bool accepts(C column, C value) {
  if (column == value || column == C::Unknown || value == C::Unknown) return true;
  switch (column) {
    case C::String: return true;
    case C::Integer: case C::Numeric: return number(value);
    case C::Binary: case C::Json: case C::Uuid: return value == C::String;
    case C::Date: case C::Time: case C::Timestamp: case C::Interval: return temporal(value);
    default: return false;
  }
}

// The same column named at the same place, or the same words when the
// column has no place (the walk may spell the table as written).
bool already_reported(const Diagnostics& out, const ValidationDiagnostic& d) {
  // Only what is in the list by now is compared, so the scope walk's findings must be added before
  // these checks run for the repeat to be dropped.
  return std::any_of(out.begin(), out.end(), [&](const ValidationDiagnostic& o) {
    if (o.code != d.code) return false;
    if (d.start) return o.start == d.start && o.end == d.end;
    return o.message == d.message;
  });
}

// The scope walk reports an unknown target column too; it is said once.
void unknown_target_column(const ast::Identifier& column, const std::string& table, bool strict_typed,
                           Diagnostics& out) {
  ValidationDiagnostic d = make_diagnostic(MessageId::unknown_column_in_table, strict_typed, column.span,
                                           {column.name, table});
  if (!already_reported(out, d)) out.push_back(std::move(d));
}

}  // namespace

// A side that lacks the column gives Unknown, which merge_column_classes treats as neutral: the
// other side's class stands.
C side_class(const std::vector<C>& classes, std::optional<std::size_t> position) {
  return position && *position < classes.size() ? classes[*position] : C::Unknown;
}

// The class of one output column fed by two branches. Integer with Numeric widens to Numeric;
// classes that cannot be joined, such as String with Date, give Unknown, which accepts lets
// through, so a mixed column raises no mismatch.
C merge_column_classes(C a, C b) {
  if (a == C::Unknown) return b;
  if (b == C::Unknown || a == b) return a;
  if (number(a) && number(b)) return (a == C::Numeric || b == C::Numeric) ? C::Numeric : C::Integer;
  // An interval goes with the others (time + interval is a time), so that a
  // later branch is still compared with the column.
  if (temporal(a) && temporal(b)) {
    // The first match wins: Date with Time gives Date, and Date with Timestamp gives Timestamp.
    if (a == C::Timestamp || b == C::Timestamp) return C::Timestamp;
    if (a == C::Date || b == C::Date) return C::Date;
    return C::Time;
  }
  return C::Unknown;
}

namespace {

// One class per output column, or nothing when the number of columns cannot be told from the query
// alone. check_insert_assignments then skips its query checks, so a partial list must not be
// returned: it would be read as a real width.
std::optional<std::vector<C>> output_classes_here(const Expression& query, DialectType dialect, ClassMemo& memo) {
  const Expression* q = &query;
  for (;;) {
    if (q->is(K::Paren)) q = &q->as<ast::Paren>().this_;
    else if (q->is(K::Subquery)) q = &q->as<ast::Subquery>().this_;
    else break;
  }
  if (const auto* select = q->get_if<ast::Select>()) {
    std::vector<C> out;
    for (const Expression& item : select->expressions) {
      // A star stands for as many columns as its sources have, which are not looked up here.
      if (item.is(K::Star) || item.is(K::BracedWildcard)) return std::nullopt;
      if (const auto* column = item.get_if<ast::Column>(); column && column->name.name == "*") return std::nullopt;
      out.push_back(projection_class(item, dialect));
    }
    return out;
  }
  if (const auto* values = q->get_if<ast::Values>()) {
    if (values->expressions.empty()) return std::nullopt;
    std::vector<C> out;
    // The first row alone sets the width and the classes; later rows are not read.
    for (const Expression& value : values->expressions.front().expressions)
      out.push_back(projection_class(value, dialect));
    return out;
  }
  auto set_operation = [&](const Expression& left, const Expression& right) -> std::optional<std::vector<C>> {
    auto l = query_output_classes(left, dialect, &memo);
    if (!l) return std::nullopt;
    auto r = query_output_classes(right, dialect, &memo);
    if (!r) return std::nullopt;
    auto aligned = optimizer::set_operation_info(*q, dialect);
    if (!aligned.ok()) return std::nullopt;
    // Aligned columns carry a position per side. With left 0 and no right, the result is the
    // left's class 0 merged with Unknown, so it stays as it was.
    if (aligned->has_value()) {
      std::vector<C> out;
      for (const auto& column : **aligned)
        out.push_back(merge_column_classes(side_class(*l, column.left), side_class(*r, column.right)));
      return out;
    }
    if (r->size() != l->size()) return std::nullopt;
    for (std::size_t i = 0; i < l->size(); ++i) (*l)[i] = merge_column_classes((*l)[i], (*r)[i]);
    return l;
  };
  if (const auto* u = q->get_if<ast::Union>()) return set_operation(u->left, u->right);
  if (const auto* i = q->get_if<ast::Intersect>()) return set_operation(i->left, i->right);
  if (const auto* e = q->get_if<ast::Except>()) return set_operation(e->left, e->right);
  return std::nullopt;
}

}  // namespace

// Memoized by node: the walk asks again for every set operation of a chain.
std::optional<std::vector<C>> query_output_classes(const Expression& query, DialectType dialect, ClassMemo* memo) {
  ClassMemo local;
  ClassMemo& table = memo ? *memo : local;
  // The key is the node's address alone, so a memo must be kept to one dialect and to a tree that
  // stays in place. An unknown result is stored too and is not worked out again.
  if (auto it = table.find(&query); it != table.end()) return it->second;
  // Each nested set operation recurses through here, so a long chain could otherwise exhaust the
  // stack.
  auto classes = vantrel::with_stack_growth([&] { return output_classes_here(query, dialect, table); });
  table.emplace(&query, classes);
  return classes;
}

// Builds the list of target columns first, then compares each VALUES row and the source query with
// it by position. A table the index does not know is not checked.
void check_insert_assignments(const ast::Insert& insert, const AssignmentContext& run, Diagnostics& out) {
  auto found = find_table_columns(insert.table, run.index);
  if (!found) return;
  const std::string& display = *found->key;
  const TableColumns& table = *found->columns;
  std::vector<std::string> targets;
  if (!insert.columns.empty()) {
    for (const ast::Identifier& column : insert.columns) {
      std::string lower = optimizer::unicode_lower(column.name);
      if (table.has(lower)) targets.push_back(std::move(lower));
      else unknown_target_column(column, display, run.strict_typed, out);
    }
  } else {
    targets = table.names;
  }
  if (targets.empty()) return;
  auto check_pair = [&](const std::string& column, C value) {
    auto it = table.types.find(column);
    if (it == table.types.end() || accepts(it->second, value)) return;
    out.push_back(make_diagnostic(MessageId::insert_assignment_mismatch, run.strict_assignment, std::nullopt,
                                  {display, column, type_class_name(it->second), type_class_name(value)}));
  };
  if (!insert.default_values) {
    for (std::size_t row = 0; row < insert.values.size(); ++row) {
      const auto& values = insert.values[row];
      if (values.size() != targets.size()) {
        // Rows are counted from 1 in the message: the second row, index 1, is reported as 2.
        out.push_back(make_diagnostic(MessageId::insert_row_width, run.strict_typed, std::nullopt,
                                      {decimal(row + 1), decimal(values.size()), decimal(targets.size())}));
        // A row of another width is not compared further: with three values and two targets,
        // targets[2] would be read past the end.
        continue;
      }
      if (table.types.empty()) continue;
      for (std::size_t i = 0; i < values.size(); ++i) check_pair(targets[i], operand_type_class(values[i], run.dialect));
    }
  }
  // BY NAME pairs columns by name, so position and width say nothing there.
  if (insert.query && !insert.by_name) {
    auto classes = query_output_classes(*insert.query, run.dialect);
    if (!classes) return;
    if (classes->size() != targets.size()) {
      out.push_back(make_diagnostic(MessageId::insert_query_width, run.strict_typed, std::nullopt,
                                    {decimal(classes->size()), decimal(targets.size())}));
      return;
    }
    for (std::size_t i = 0; i < classes->size(); ++i) check_pair(targets[i], (*classes)[i]);
  }
}

// Each SET pair is checked on its own, so one bad assignment does not hide the next. For a Date
// column given an Integer value, accepts refuses and the message names both classes.
void check_update_assignments(const ast::Update& update, const AssignmentContext& run, Diagnostics& out) {
  auto found = find_table_columns(update.table, run.index);
  if (!found) return;
  const std::string& display = *found->key;
  const TableColumns& table = *found->columns;
  for (const auto& [target, value] : update.set) {
    const ast::Identifier* column = nullptr;
    if (const auto* c = target.get_if<ast::Column>()) column = &c->name;
    else column = target.get_if<ast::Identifier>();
    // A target that is neither a column nor a bare identifier is passed over.
    if (!column) continue;
    const std::string lower = optimizer::unicode_lower(column->name);
    auto it = table.types.find(lower);
    if (it == table.types.end()) {
      unknown_target_column(*column, display, run.strict_typed, out);
      continue;
    }
    const C v = operand_type_class(value, run.dialect);
    if (accepts(it->second, v)) continue;
    out.push_back(make_diagnostic(MessageId::update_assignment_mismatch, run.strict_assignment, std::nullopt,
                                  {display, lower, type_class_name(it->second), type_class_name(v)}));
  }
}

}  // namespace varilex::validation
