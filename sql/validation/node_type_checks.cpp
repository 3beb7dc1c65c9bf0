// The type checks of single nodes beyond operands of operators: scalar
// subqueries and row values, casts, unary minus, IN against a subquery,
// literals whose text cannot convert, CASE and IF, the FILTER of an
// aggregate, temporal function arguments, RANGE frames, and for a SELECT
// its JOIN USING columns and recursive CTE branches.
#include <algorithm>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/traversal/walk.h"
#include "sql/validation/builtin_signatures.h"
#include "sql/validation/expression_checks.h"
#include "sql/validation/function_checks.h"
#include "sql/validation/temporal_literals.h"
#include "sql/validation/type_compatibility.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using C = TypeClass;
using D = DialectType;

bool snowflake_or_duckdb(D d) { return d == D::Snowflake || d == D::DuckDB; }
// Rests on the order of the TypeClass enumerators: Json and whatever follows it are complex. An
// enumerator added after Json joins them.
bool complex_class(C c) { return c >= C::Json; }

// Strips aliases and parentheses in any nesting, so ((SELECT 1)) AS x leads to the subquery. The
// result refers into the tree of `e` and lives no longer than it.
const Expression& unwrapped(const Expression& e) {
  const Expression* n = &e;
  for (;;) {
    if (const auto* a = n->get_if<ast::Alias>()) n = &a->this_;
    else if (const auto* p = n->get_if<ast::Paren>()) n = &p->this_;
    else return *n;
  }
}

const ast::Subquery* as_subquery(const Expression& e) { return unwrapped(e).get_if<ast::Subquery>(); }

// Classes come one per output column, through the run's memo so that a query met by several checks
// need not be worked out again. Nothing is returned when they cannot be determined, and the
// callers then stay silent.
std::optional<std::vector<C>> subquery_classes(const Expression& subquery, NodeCheckRun& run) {
  return query_output_classes(subquery, run.dialect, run.memo);
}

// Reports a subquery of more than one column where a single value is needed: (SELECT a, b FROM t)
// + 1 has two. An operand that is no subquery passes.
void scan_scalar_subquery(const Expression& operand, NodeCheckRun& run) {
  if (!as_subquery(operand)) return;
  const auto classes = subquery_classes(unwrapped(operand), run);
  if (classes && classes->size() > 1)
    run.out.push_back(make_diagnostic(MessageId::scalar_subquery_columns, run.strict, std::nullopt));
}

// SELECT AS STRUCT and SELECT AS VALUE fold their columns into one value.
bool folds_columns(const Expression& query) {
  // Goes down to the leftmost SELECT, through subqueries and the left side of set operations, and
  // lets that one speak for the whole query.
  const Expression* n = &query;
  for (;;) {
    if (const auto* sq = n->get_if<ast::Subquery>()) n = &sq->this_;
    else if (optimizer::is_set_operation(*n)) n = optimizer::set_operation_view(*n).left;
    else break;
  }
  const auto* select = n->get_if<ast::Select>();
  return select && select->kind;
}

// ARRAY(query) gathers one column into an array; where the dialect refuses
// more, it is held to the scalar subquery's rule.
void scan_array_query(const ast::Function& call, NodeCheckRun& run) {
  if (run.dialect != D::BigQuery && run.dialect != D::PostgreSQL) return;
  const Expression* query = ast::array_constructor_query(call);
  // Tested before counting, since SELECT AS STRUCT a, b lists two columns but yields one value.
  if (!query || folds_columns(*query)) return;
  const auto classes = query_output_classes(*query, run.dialect, run.memo);
  if (classes && classes->size() > 1)
    run.out.push_back(make_diagnostic(MessageId::scalar_subquery_columns, run.strict, std::nullopt));
}

// Asks whether the dialect's table of built-in signatures holds the key. The callers take a hit as
// leave to treat each argument as a scalar.
bool has_signature(std::string_view key, D dialect) {
  return builtin_function_signature(signature_dialect_name(dialect), key).has_value();
}

// Decides by the kind of the parent which positions take a single value. It looks at direct
// operands only; a subquery further down is judged when its own parent is the node being checked.
void scan_scalar_subqueries(const Expression& node, NodeCheckRun& run) {
  auto children = [&] {
    for (const Expression* child : direct_children(node)) scan_scalar_subquery(*child, run);
  };
  switch (node.kind()) {
    case K::Cast: case K::TryCast: case K::SafeCast: case K::And: case K::Or: case K::Add: case K::Sub:
    case K::Mul: case K::Div: case K::Mod: case K::Like: case K::ILike: case K::Not: case K::Neg: case K::IfFunc:
      return children();
    case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: {
      const auto* op = node.get_if<ast::BinaryOp>();
      // Outside DuckDB a row value may meet a subquery of several columns, as in (a, b) = (SELECT
      // x, y FROM t). Such a pair is left to check_comparison, which compares the counts.
      if (op && run.dialect != D::DuckDB && (op->left.is(K::Tuple) || op->right.is(K::Tuple))) return;
      return children();
    }
    case K::Select: {
      // Only the projections and the conditions are scalar positions. A subquery in FROM may have
      // as many columns as it likes and is not scanned.
      const auto& s = node.as<ast::Select>();
      for (const auto& e : s.expressions) scan_scalar_subquery(e, run);
      if (s.where_clause) scan_scalar_subquery(s.where_clause->this_, run);
      if (s.having) scan_scalar_subquery(s.having->this_, run);
      if (s.qualify) scan_scalar_subquery(s.qualify->this_, run);
      for (const auto& join : s.joins)
        if (join.on) scan_scalar_subquery(*join.on, run);
      return;
    }
    case K::Function: {
      const auto& f = node.as<ast::Function>();
      scan_array_query(f, run);
      // A function without a known signature, such as a user-defined one, is left alone because
      // nothing says what its arguments may be.
      if (has_signature(canonical_function_name(f.name), run.dialect))
        for (const auto& a : f.args) scan_scalar_subquery(a, run);
      return;
    }
    default:
      // Covers functions that have a node kind of their own; their signature is looked up by the
      // kind's key instead of a written name.
      if (has_signature(kind_key(node.kind()), run.dialect)) children();
      return;
  }
}

// Without a list no name counts as known. Names compare without regard to ASCII case.
bool known_type_name(const std::string& name, const std::vector<std::string>* known) {
  if (!known) return false;
  return std::any_of(known->begin(), known->end(),
                     [&](const std::string& k) { return optimizer::ascii_iequals(k, name); });
}

// True when the target is a type name nobody recognises (and it was said).
bool unknown_cast_target(const ast::Cast& cast, NodeCheckRun& run) {
  const auto* custom = cast.to.get_if<ast::DataType::Custom>();
  // A custom name passes if it maps to a type class or is among the known types the run carries.
  if (!custom || type_name_class(custom->name) != C::Unknown || known_type_name(custom->name, run.known_types))
    return false;
  // Only typed dialects get the diagnostic, but the answer is true in the others as well, so that
  // check_cast goes no further with a target it cannot class.
  if (typed_dialect(run.dialect))
    run.out.push_back(make_diagnostic(MessageId::unknown_cast_target, false, std::nullopt, {custom->name}));
  return true;
}

// All three cast forms have their target name checked; the pairing of classes applies to plain
// CAST alone, since TRY_CAST and SAFE_CAST are written to give null on failure.
void check_cast(const Expression& node, NodeCheckRun& run) {
  const auto& cast = node.as<ast::Cast>();
  if (unknown_cast_target(cast, run) || !node.is(K::Cast) || !snowflake_or_duckdb(run.dialect)) return;
  const C s = operand_type_class(cast.this_, run.dialect), t = data_type_class(cast.to);
  // Refused are a timestamp to boolean, integer or numeric, and a boolean to timestamp. In DuckDB
  // this is never an error; in Snowflake it is one under strict.
  if ((s == C::Timestamp && (t == C::Boolean || t == C::Integer || t == C::Numeric)) ||
      (s == C::Boolean && t == C::Timestamp))
    run.out.push_back(make_diagnostic(MessageId::cannot_cast, run.strict && run.dialect == D::Snowflake,
                                      std::nullopt, {type_class_name(s), type_class_name(t)}));
}

void check_negation(const Expression& node, NodeCheckRun& run) {
  if (!typed_dialect(run.dialect)) return;
  const C c = operand_type_class(node.as<ast::UnaryOp>().this_, run.dialect);
  // An unknown class gets the benefit of the doubt, and intervals may be negated like numbers.
  if (c == C::Unknown || is_number_class(c) || c == C::Interval) return;
  // Snowflake may convert a string to a number, so -'5' is reported there without being an error,
  // even under strict.
  const bool error = run.strict && !(run.dialect == D::Snowflake && c == C::String);
  run.out.push_back(make_diagnostic(MessageId::unary_minus, error, std::nullopt, {type_class_name(c)}));
}

// Handles two separate matters: literals that cannot convert to the other side's class, in DuckDB,
// and the column counts of row values, in any dialect.
void check_comparison(const Expression& node, NodeCheckRun& run) {
  const auto* op = node.get_if<ast::BinaryOp>();
  if (!op) return;
  const D d = run.dialect;
  if (d == D::DuckDB) {
    // Each side's literal is held against the class of the opposite side. One diagnostic covers
    // the comparison even if both fail.
    const C l = operand_type_class(op->left, d), r = operand_type_class(op->right, d);
    if (is_invalid_coercible_literal(op->left, r) || is_invalid_coercible_literal(op->right, l))
      run.out.push_back(make_diagnostic(MessageId::comparison_invalid_literal, false, std::nullopt));
  }
  const auto* lt = op->left.get_if<ast::Tuple>();
  const auto* rt = op->right.get_if<ast::Tuple>();
  // Two row values are compared by length alone: (a, b) = (1, 2, 3) is reported as 2 against 3,
  // and the element types are not looked at here.
  if (lt && rt) {
    if (lt->expressions.size() != rt->expressions.size())
      run.out.push_back(make_diagnostic(MessageId::row_values_column_counts, run.strict, std::nullopt));
    return;
  }
  // At most one side is a row value from here on. The check goes on only if the other side is a
  // subquery, whose column count must equal the row's length: (a, b) = (SELECT x FROM t) is
  // reported.
  const ast::Tuple* tuple = lt ? lt : rt;
  const Expression* other = lt ? &op->right : &op->left;
  if (!tuple || !as_subquery(*other)) return;
  const auto classes = subquery_classes(unwrapped(*other), run);
  if (classes && classes->size() != tuple->expressions.size())
    run.out.push_back(make_diagnostic(MessageId::row_comparison_column_counts, run.strict, std::nullopt));
}

// The first projection of a subquery's SELECT when it is a plain string
// literal, else the subquery itself: what the tested value meets.
const Expression& compared_item(const Expression& subquery) {
  const Expression* literal = branch_column_string_literal(subquery, 0);
  return literal ? *literal : subquery;
}

// Checks the list form and the subquery form of IN. For a subquery the column count comes first,
// because comparing types makes sense only once both sides line up.
void check_in(const Expression& node, NodeCheckRun& run) {
  const auto& in = node.as<ast::In>();
  const D d = run.dialect;
  if (d == D::DuckDB && !in.expressions.empty()) {
    const C tested = operand_type_class(in.this_, d);
    for (const auto& item : in.expressions)
      if (is_invalid_coercible_literal(item, tested)) {
        run.out.push_back(make_diagnostic(MessageId::in_list_invalid_literal, false, std::nullopt));
        // One diagnostic per list, however many of its items fail.
        break;
      }
  }
  if (!in.query) return;
  const Expression& query = unwrapped(*in.query);
  const auto classes = subquery_classes(query, run);
  if (!classes) return;
  const auto* tuple = in.this_.get_if<ast::Tuple>();
  // A tested value that is no row stands for one column. For (a, b) IN (SELECT x FROM t) the
  // message gets 1 as found and 2 as expected.
  const std::size_t expected = tuple ? tuple->expressions.size() : 1;
  if (classes->size() != expected) {
    run.out.push_back(make_diagnostic(MessageId::in_subquery_column_count, run.strict, std::nullopt,
                                      {std::to_string(classes->size()), std::to_string(expected)}));
    return;
  }
  // Row values are checked for their count only; types are compared for a single column.
  if (expected != 1) return;
  const C l = operand_type_class(in.this_, d), r = (*classes)[0];
  // Set to false when Snowflake compares a string with a class that is neither text, unknown nor
  // complex. The pair is then reported even if type_class_accepts allows it, but never as an
  // error. For a string against a plain number `factor` is false, so the early return is missed
  // and the error flag comes out false.
  bool factor = true;
  if (d == D::Snowflake) {
    auto text_side = [](C c) { return c == C::Unknown || c == C::String || c == C::Binary || complex_class(c); };
    if (l == C::String) factor = text_side(r);
    else if (r == C::String) factor = text_side(l);
  }
  if (type_class_accepts(d, in.this_, compared_item(query), l, r) && factor) return;
  run.out.push_back(make_diagnostic(MessageId::in_subquery_type, run.strict && factor, std::nullopt));
}

// A bad low and a bad high bound share one diagnostic.
void check_between_literals(const Expression& node, NodeCheckRun& run) {
  if (run.dialect != D::DuckDB) return;
  const auto& b = node.as<ast::Between>();
  const C tested = operand_type_class(b.this_, run.dialect);
  if (is_invalid_coercible_literal(b.low, tested) || is_invalid_coercible_literal(b.high, tested))
    run.out.push_back(make_diagnostic(MessageId::between_invalid_literal, false, std::nullopt));
}

void check_typed_literal(const Expression& node, NodeCheckRun& run) {
  if (run.dialect != D::DuckDB) return;
  const auto& literal = node.as<ast::Literal>();
  // Stays null for literals other than dates, timestamps and datetimes, which then pass unchecked.
  const std::string* text = nullptr;
  if (const auto* date = literal.get_if<ast::Literal::Date>()) text = &date->value;
  else if (const auto* ts = literal.get_if<ast::Literal::Timestamp>()) text = &ts->value;
  else if (const auto* dt = literal.get_if<ast::Literal::Datetime>()) text = &dt->value;
  if (text && is_invalid_temporal_text(*text))
    run.out.push_back(make_diagnostic(MessageId::invalid_temporal_literal, false, std::nullopt));
}

// Asks only that the text hold a digit: INTERVAL '1 day' passes and INTERVAL 'day' is reported. An
// amount that is not a plain string literal, such as a column, is not judged.
void check_interval(const Expression& node, NodeCheckRun& run) {
  if (!snowflake_or_duckdb(run.dialect)) return;
  const auto& interval = node.as<ast::Interval>();
  const std::string* text = interval.this_ ? plain_string_literal(*interval.this_) : nullptr;
  if (!text || std::any_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  run.out.push_back(make_diagnostic(MessageId::invalid_interval_literal,
                                    run.strict && run.dialect == D::Snowflake, std::nullopt));
}

// The THEN and ELSE values must unify to one type, so they are collected and checked together as
// if they were the arguments of one function.
void check_case(const Expression& node, NodeCheckRun& run) {
  const auto& c = node.as<ast::Case>();
  std::vector<const Expression*> results;
  for (const auto& [when, then] : c.whens) {
    // With an operand, as in CASE x WHEN 1, the WHEN values are compared with x and need not be
    // boolean. Without one they are conditions.
    if (!c.operand) check_boolean_condition(when, run);
    results.push_back(&then);
  }
  if (c.else_) results.push_back(&*c.else_);
  check_unifiable_arguments(results, run.dialect, run.strict, run.out);
}

// The branches are held to one type as in CASE; an absent false value is simply not among them.
void check_if(const Expression& node, NodeCheckRun& run) {
  const auto& f = node.as<ast::IfFunc>();
  // Snowflake's IFF has its own rule for conditions, so it is asked first and the general boolean
  // check runs only if that rule does not accept.
  const bool iff_accepts =
      run.dialect == D::Snowflake &&
      iff_condition_accepted(f.condition, operand_type_class(f.condition, run.dialect), run.dialect);
  if (!iff_accepts) check_boolean_condition(f.condition, run);
  std::vector<const Expression*> values{&f.true_value};
  if (f.false_value) values.push_back(&*f.false_value);
  check_unifiable_arguments(values, run.dialect, run.strict, run.out);
}

void check_aggregate_filter(const Expression& node, NodeCheckRun& run) {
  // Two levels of absence: the pointer is null when the node is neither form of aggregate, and the
  // optional it points to is empty when no FILTER was written.
  const std::optional<Expression>* filter = nullptr;
  if (const auto* count = node.get_if<ast::CountFunc>()) filter = &count->filter;
  else if (const auto* agg = node.get_if<ast::AggFunc>()) filter = &agg->filter;
  if (filter && *filter) check_boolean_condition(**filter, run);
}

// A RANGE frame with an offset adds to or subtracts from the ordering value, so the ORDER BY items
// must be numbers or temporal values. ROWS frames count rows and are skipped.
void check_range_frame(const Expression& node, NodeCheckRun& run) {
  if (!snowflake_or_duckdb(run.dialect)) return;
  const auto& over = node.as<ast::WindowFunction>().over;
  if (!over.frame || over.frame->kind != ast::WindowFrameKind::Range) return;
  auto offset = [](const ast::WindowFrameBound& b) {
    return b.tag() == ast::WindowFrameBound::Tag::Preceding || b.tag() == ast::WindowFrameBound::Tag::Following;
  };
  // An offset at either bound is enough to require this; a frame without one needs no arithmetic
  // on the ordering value.
  if (!offset(over.frame->start) && !(over.frame->end && offset(*over.frame->end))) return;
  for (const auto& item : over.order_by) {
    const C c = operand_type_class(item.this_, run.dialect);
    // An unknown class passes. Each remaining item gets a diagnostic of its own.
    if (c == C::Unknown || is_number_class(c) || is_temporal_class(c)) continue;
    run.out.push_back(make_diagnostic(MessageId::range_offset_ordering, run.strict, std::nullopt));
  }
}

// A temporal operand of DATE_DIFF (`string_class`: a string value passes
// in Snowflake), DATE_TRUNC or EXTRACT (Snowflake takes temporal values
// only).
void check_temporal_operand(std::string_view name, std::size_t index, const Expression& operand, NodeCheckRun& run,
                            bool string_class) {
  const D d = run.dialect;
  const C c = operand_type_class(operand, d);
  const DialectTypingProfile* profile = typing_profile(d);
  // True for a string literal in a dialect whose profile reads such literals as temporal values.
  const bool literal = profile && plain_string_literal(operand) && profile->string_literal_as_temporal;
  // A dialect without a typing profile accepts everything, since there are no rules to hold it to.
  bool accepted = is_temporal_class(c) || !profile;
  // With `string_class`, Snowflake takes any value of string class, a column as well as a literal.
  // Without it Snowflake takes no string at all, while other dialects still go by the literal
  // rule. So a string column passes DATE_DIFF in Snowflake but is reported in DATE_TRUNC.
  if (string_class) accepted = accepted || (d == D::Snowflake && c == C::String) || literal;
  else accepted = accepted || (d != D::Snowflake && literal);
  if (c == C::Unknown || accepted) return;
  // The index counts from 0 and the message from 1. A complex class is reported but never as an
  // error.
  run.out.push_back(make_diagnostic(MessageId::argument_type, run.strict && !complex_class(c), std::nullopt,
                                    {name, std::to_string(index + 1), "a temporal argument", type_class_name(c)}));
}

// The class of column `name` of a scope source.
C source_column_class(const optimizer::ScopeSource& source, const std::string& name, NodeCheckRun& run,
                      const TableColumnIndex* index) {
  // Unknown is the answer wherever the class cannot be settled: no expression, no index, an
  // unlisted table or a missing column.
  if (!source.expression) return C::Unknown;
  const Expression* node = source.expression;
  // A CTE is read through to its query, whose output columns are then searched like those of a
  // derived table.
  if (const auto* cte = node->get_if<ast::Cte>()) node = &cte->this_;
  if (const auto* table = node->get_if<ast::TableRef>()) {
    if (!index || index->keys.empty()) return C::Unknown;
    const auto found = find_table_columns(*table, *index);
    if (!found) return C::Unknown;
    const auto it = found->columns->types.find(optimizer::unicode_lower(name));
    return it == found->columns->types.end() ? C::Unknown : it->second;
  }
  const auto columns = optimizer::query_output_columns(*node, run.dialect);
  if (!columns.ok()) return C::Unknown;
  // The scope's copy of the source lives only as long as the scope: no memo.
  const auto classes = query_output_classes(*node, run.dialect, nullptr);
  // Names and classes come from two separate calls and are matched by position, hence the size
  // test. With duplicate names the first one decides.
  for (std::size_t i = 0; i < columns->size(); ++i)
    if (optimizer::ascii_iequals((*columns)[i].name, name))
      return classes && i < classes->size() ? (*classes)[i] : C::Unknown;
  return C::Unknown;
}

// Restricted to one FROM item and one join, where both sources of a USING column are plain. In a
// longer chain the column could come from several earlier tables.
void check_join_using(const Expression& node, const ast::Select& select, NodeCheckRun& run,
                      const TableColumnIndex* index) {
  if (!select.from || select.from->expressions.size() != 1 || select.joins.size() != 1 ||
      select.joins[0].using_.empty())
    return;
  const optimizer::QueryScope scope =
      optimizer::build_query_scope_with_schema(node, optimizer::SourceMap{}, run.dialect);
  // Anything but two sources means the sides cannot be told apart by the scope, so nothing is
  // checked.
  if (scope.sources.size() != 2) return;
  const auto& first = scope.sources.begin()->second;
  const auto& second = std::next(scope.sources.begin())->second;
  const D d = run.dialect;
  for (const auto& column : select.joins[0].using_) {
    const C a = source_column_class(first, column.name, run, index);
    const C b = source_column_class(second, column.name, run, index);
    // A source without an expression has an Unknown class; the SELECT itself then fills the
    // parameter so that a reference can still be passed.
    const Expression& left = first.expression ? *first.expression : node;
    const Expression& right = second.expression ? *second.expression : node;
    bool report = !type_class_accepts(d, left, right, a, b);
    auto plain_scalar = [](C c) { return c == C::Boolean || is_number_class(c) || is_temporal_class(c); };
    // A string against a boolean, number or temporal value. Snowflake and DuckDB report this pair
    // even if type_class_accepts lets it through.
    const bool string_pair = (a == C::String && plain_scalar(b)) || (b == C::String && plain_scalar(a));
    if (snowflake_or_duckdb(d) && string_pair) report = true;
    if (!report) continue;
    bool error = run.strict;
    // When one side is a string, the error flag depends on the other: a string joined to an
    // integer is reported without being an error, while a string joined to a complex class is an
    // error under strict.
    if (snowflake_or_duckdb(d) && (a == C::String || b == C::String)) {
      const C other = a == C::String ? b : a;
      error = run.strict && (other == C::Unknown || other == C::String || other == C::Binary || complex_class(other));
    }
    run.out.push_back(make_diagnostic(MessageId::join_using_types, error, std::nullopt, {column.name}));
  }
}

// Here `a` is the class of the anchor's column and `r` that of the recursive branch. The order of
// the tests matters, as the later ones build on what the earlier ones have ruled out.
bool recursive_pair_refused(D d, const Expression& recursive, std::size_t i, C a, C r) {
  // Snowflake is the stricter: classes must be equal or both temporal or both numbers, and an
  // unknown one passes. Integer with Numeric is accepted, Integer with String refused.
  if (d == D::Snowflake)
    return !(a == r || a == C::Unknown || r == C::Unknown || (is_temporal_class(a) && is_temporal_class(r)) ||
             (is_number_class(a) && is_number_class(r)));
  // A string literal in the recursive branch is judged by whether its text converts to the
  // anchor's class, so it must be caught before the test that refuses strings by class.
  if (const Expression* literal = branch_column_string_literal(recursive, i))
    return is_invalid_coercible_literal(*literal, a);
  // Stands before the scalar test so that a string meeting a complex anchor is refused as well.
  if (a != C::Unknown && a != C::String && r == C::String) return true;
  // Classes that are not both scalar are not judged any further, and equal ones agree.
  if (!is_scalar_class(a) || !is_scalar_class(r) || a == r) return false;
  if ((is_temporal_class(a) && is_temporal_class(r)) || (is_number_class(a) && is_number_class(r))) return false;
  // Dereferenced without a test, so the dialect must have a profile. The caller admits Snowflake
  // and DuckDB, and Snowflake has already returned above.
  const DialectTypingProfile& profile = *typing_profile(d);
  // A string that meets a known non-string anchor was refused above, so this mainly lets a string
  // anchor take another scalar.
  if (profile.string_unifies_with_scalars && (a == C::String || r == C::String)) return false;
  if (profile.boolean_unifies_with_numbers &&
      ((a == C::Boolean && is_number_class(r)) || (r == C::Boolean && is_number_class(a))))
    return false;
  return true;
}

// The left side of the UNION is the anchor, which fixes the column types, and the right side is
// the recursive branch. A CTE whose body is no UNION has no such pair and is skipped, as is one
// where the classes of either side are unknown as a whole.
void check_recursive_ctes(const ast::Select& select, NodeCheckRun& run) {
  if (!snowflake_or_duckdb(run.dialect) || !select.with || !optimizer::with_is_recursive(*select.with, run.dialect))
    return;
  for (const auto& cte : select.with->ctes) {
    const auto* u = unwrapped(cte.this_).get_if<ast::Union>();
    if (!u) continue;
    const auto anchor = query_output_classes(u->left, run.dialect, run.memo);
    const auto recursive = query_output_classes(u->right, run.dialect, run.memo);
    if (!anchor || !recursive) continue;
    // Stops at the shorter branch; a difference in column count is not reported here.
    for (std::size_t i = 0; i < anchor->size() && i < recursive->size(); ++i)
      if (recursive_pair_refused(run.dialect, u->right, i, (*anchor)[i], (*recursive)[i]))
        run.out.push_back(make_diagnostic(MessageId::recursive_branch_type,
                                          run.strict && run.dialect == D::Snowflake, std::nullopt));
  }
}

}  // namespace

// Shared by CASE, IF, IS TRUE and IS FALSE, and the FILTER of aggregates. The acceptance rule gets
// the expression besides its class, so it can treat a literal differently from a column of the
// same class. In DuckDB the result is never an error.
void check_boolean_condition(const Expression& condition, NodeCheckRun& run) {
  const C c = operand_type_class(condition, run.dialect);
  if (condition_accepted(condition, c, run.dialect)) return;
  run.out.push_back(make_diagnostic(MessageId::expected_boolean_condition,
                                    run.strict && run.dialect != D::DuckDB, std::nullopt, {type_class_name(c)}));
}

// Checks one node and does not descend, so the caller has to bring each node here. The scan for
// scalar subqueries runs for every kind and before the switch, which puts its diagnostics ahead of
// those of the node's own check.
void check_expression_node_types(const Expression& node, NodeCheckRun& run) {
  scan_scalar_subqueries(node, run);
  switch (node.kind()) {
    case K::Literal: return check_typed_literal(node, run);
    case K::Cast: case K::TryCast: case K::SafeCast: return check_cast(node, run);
    case K::Case: return check_case(node, run);
    case K::IfFunc: return check_if(node, run);
    case K::IsTrue: case K::IsFalse: return check_boolean_condition(node.as<ast::IsTrueFalse>().this_, run);
    case K::Count: case K::Sum: case K::Avg: case K::Min: case K::Max: case K::Stddev: case K::Variance:
      return check_aggregate_filter(node, run);
    case K::Neg: return check_negation(node, run);
    case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt: case K::Gte: return check_comparison(node, run);
    case K::In: return check_in(node, run);
    case K::Between: return check_between_literals(node, run);
    case K::WindowFunction: return check_range_frame(node, run);
    case K::Interval: return check_interval(node, run);
    case K::DateDiff: {
      const auto& f = node.as<ast::DateDiffFunc>();
      check_temporal_operand("date_diff", 0, f.this_, run, true);
      check_temporal_operand("date_diff", 1, f.expression, run, true);
      return;
    }
    case K::DateTrunc: case K::TimestampTrunc:
      // The value is the second argument as written, after the unit, so index 1 makes the message
      // speak of argument 2 although the node keeps it as its first operand. EXTRACT is numbered
      // the same way.
      return check_temporal_operand("date_trunc", 1, node.as<ast::DateTruncFunc>().this_, run, false);
    case K::Extract: return check_temporal_operand("extract", 1, node.as<ast::ExtractFunc>().this_, run, false);
    case K::Select: {
      const auto& select = node.as<ast::Select>();
      check_join_using(node, select, run, run.index);
      return check_recursive_ctes(select, run);
    }
    default: return;
  }
}

}  // namespace varilex::validation
