// The table of per-kind rebuilds: for each kind, its record and the fields
// rewritten, in order. Every field a row does not name is left exactly as it
// was, even where it can hold expressions (a SELECT's LIMIT, a cast's
// FORMAT, ...): those nodes never meet the per-node step.
#include <array>
#include <string>

#include "sql/rewrite/field_steps.h"
#include "sql/rewrite/rewrite_kinds.h"
#include "sql/support/internal_failure.h"

namespace varilex::rewrite {

namespace {

using namespace steps;
using ast::Select;
using K = ExpressionKind;

// The named windows of a SELECT: only the ORDER BY of each window's spec.
struct SelectWindows {
  // One step of the "select" row below, with the shape the generic field steps have: it takes the
  // record by reference, changes it in place and reports a status. It cannot fail, because the
  // lenient list rewriter keeps an ordering term as it was when its rewrite fails. Only the ORDER
  // BY of a named window is touched. A window written directly in an OVER is handled by the
  // "window_function" row instead, which rewrites both its PARTITION BY and its ORDER BY, and does
  // so strictly.
  static Done run(Select& r, Ctx& ctx) {
    // A SELECT without a WINDOW clause has nothing to do here and counts as success, so the steps
    // after this one still run.
    if (!r.windows) return vantrel::ok_unit();
    // The loop variable must stay a reference: the list is moved out of the window's spec and the
    // rewritten one is assigned back into the same record. With a copy, the result would be lost
    // when the iteration ends. Windows are taken in the order they are written.
    for (ast::NamedWindow& w : *r.windows)
      w.spec.order_by = rewrite_ordered_list_lenient(std::move(w.spec.order_by), ctx);
    // Success is reported even if some terms were left unchanged, since the lenient rewriter
    // returns a plain list and no error that could be passed on.
    return vantrel::ok_unit();
  }
};

// A set operation with a WITH or an ORDER BY (plain ones the driver opens).
template <class R>
using SetOperation = Fields<R, Child<&R::left>, Child<&R::right>, QueryOrderBy<&R::order_by>, QueryWith<&R::with>>;

// The value is rewritten before the target type. The "cast", "try_cast" and "safe_cast" rows all
// use this with the same ast::Cast record, so a change here alters all three kinds at once.
template <class R>
using CastLike = Fields<R, Child<&R::this_>, Type<&R::to>>;

// Two expressions, the first `this`.
template <class R, auto Second>
using Pair = Fields<R, Child<&R::this_>, Child<Second>>;

// Two expressions, then an optional third.
template <class R, auto Second, auto Third>
using PairThenOptional = Fields<R, Child<&R::this_>, Child<Second>, OptChild<Third>>;

// For kinds where a single child is rewritten and the rest of the record stays as written. In the
// "cte" row this means the query is rewritten but the CTE's name and column list are not;
// normalize_cte_names deals with those. In the "array_agg" row it is what separates that kind from
// the other aggregates, which use the longer Aggregate list on the same AggFunc record.
template <class R>
using ThisOnly = Fields<R, Child<&R::this_>>;

using ast::AggFunc;
using Aggregate = Fields<AggFunc, Child<&AggFunc::this_>, OptChild<&AggFunc::filter>,
                         OrderedExpressions<&AggFunc::order_by>, OptPairFirst<&AggFunc::having_max>,
                         OptChild<&AggFunc::limit>>;
using Unary = ThisOnly<ast::UnaryFunc>;
using Binary = Pair<ast::BinaryFunc, &ast::BinaryFunc::expression>;

// Each row ties a key to the steps for its record. The order of the rows has no effect on lookup,
// because build_rebuilds files them by kind, but the order of steps inside a row is the order of
// rewriting. "insert", for instance, puts its WITH and target table before its values and query,
// while "update" starts with the table and reaches its WITH near the end. A new row also needs its
// key in kRebuilt in rewrite_kinds.cpp, or building the table fails. Several kinds may share one
// record type, as "left" and "right" share LeftRightFunc.
constexpr RebuildEntry kRebuilds[] = {
    // Queries and table references.
    row<Fields<ast::TableRef, Wrapped<&ast::TableRef::when, K::HistoricalData>,
               Wrapped<&ast::TableRef::changes, K::Changes>>>("table"),
    row<Fields<Select, ExprList<&Select::expressions>, ClauseList<&Select::from, &ast::From::expressions>,
               Joins<&Select::joins>, LateralViews<&Select::lateral_views>,
               ClauseChild<&Select::where_clause, &ast::Where::this_>,
               ClauseList<&Select::group_by, &ast::GroupBy::expressions>,
               ClauseChild<&Select::having, &ast::Having::this_>, QueryWith<&Select::with>,
               QueryOrderBy<&Select::order_by>, SelectWindows,
               ClauseChild<&Select::qualify, &ast::Qualify::this_>>>("select"),
    row<SetOperation<ast::Union>>("union"),
    row<SetOperation<ast::Intersect>>("intersect"),
    row<SetOperation<ast::Except>>("except"),
    row<Pair<ast::PipeOperator, &ast::PipeOperator::expression>>("pipe_operator"),
    row<Fields<ast::JoinedTable, Child<&ast::JoinedTable::left>, Joins<&ast::JoinedTable::joins>,
               LateralViews<&ast::JoinedTable::lateral_views>>>("joined_table"),
    row<Fields<ast::With, CteListLenient<&ast::With::ctes>>>("with"),
    row<ThisOnly<ast::Cte>>("cte"),
    row<Fields<ast::UnnestFunc, Child<&ast::UnnestFunc::this_>, ExprList<&ast::UnnestFunc::expressions>>>("unnest"),
    row<Fields<ast::Changes, OptChild<&ast::Changes::at_before>, OptChild<&ast::Changes::end>>>("changes"),
    row<ThisOnly<ast::Lateral>>("lateral"),
    row<Fields<ast::HistoricalData, Child<&ast::HistoricalData::expression>>>("historical_data"),
    // Casts, conditionals and predicates.
    row<CastLike<ast::Cast>>("cast"),
    row<CastLike<ast::Cast>>("try_cast"),
    row<CastLike<ast::Cast>>("safe_cast"),
    row<Fields<ast::Case, OptChild<&ast::Case::operand>, CaseBranches<&ast::Case::whens>,
               OptChild<&ast::Case::else_>>>("case"),
    row<Fields<ast::In, Child<&ast::In::this_>, ExprList<&ast::In::expressions>, OptChild<&ast::In::query>>>("in"),
    row<Fields<ast::Between, Child<&ast::Between::this_>, Child<&ast::Between::low>, Child<&ast::Between::high>>>(
        "between"),
    row<Fields<ast::IfFunc, Child<&ast::IfFunc::condition>, Child<&ast::IfFunc::true_value>,
               OptChild<&ast::IfFunc::false_value>>>("if_func"),
    row<Binary>("if_null"),
    row<Binary>("nvl"),
    row<Fields<ast::LambdaExpr, Child<&ast::LambdaExpr::body>>>("lambda"),
    row<Fields<ast::NamedArgument, Child<&ast::NamedArgument::value>>>("named_argument"),
    // Aggregates and windows. ARRAY_AGG keeps its FILTER and ORDER BY as written.
    row<Aggregate>("sum"), row<Aggregate>("avg"), row<Aggregate>("min"), row<Aggregate>("max"),
    row<Aggregate>("count_if"), row<Aggregate>("stddev"), row<Aggregate>("stddev_pop"),
    row<Aggregate>("stddev_samp"), row<Aggregate>("variance"), row<Aggregate>("var_pop"),
    row<Aggregate>("var_samp"), row<Aggregate>("median"), row<Aggregate>("mode"), row<Aggregate>("first"),
    row<Aggregate>("last"), row<Aggregate>("any_value"), row<Aggregate>("approx_distinct"),
    row<Aggregate>("approx_count_distinct"), row<Aggregate>("logical_and"), row<Aggregate>("logical_or"),
    row<Aggregate>("skewness"), row<Aggregate>("array_concat_agg"), row<Aggregate>("array_unique_agg"),
    row<Aggregate>("bool_xor_agg"), row<Aggregate>("bitwise_and_agg"), row<Aggregate>("bitwise_or_agg"),
    row<Aggregate>("bitwise_xor_agg"),
    row<ThisOnly<AggFunc>>("array_agg"),
    row<Fields<ast::AggregateFunction, ExprList<&ast::AggregateFunction::args>,
               OptChild<&ast::AggregateFunction::filter>>>("aggregate_function"),
    row<Fields<ast::WindowFunction, Child<&ast::WindowFunction::this_>,
               Within<&ast::WindowFunction::over, ExprList<&ast::Over::partition_by>>,
               Within<&ast::WindowFunction::over, OrderedStrict<&ast::Over::order_by>>>>("window_function"),
    row<ThisOnly<ast::Ordered>>("ordered"),
    row<Fields<ast::WithinGroup, OrderedLenient<&ast::WithinGroup::order_by>>>("within_group"),
    row<Fields<ast::CountFunc, OptChild<&ast::CountFunc::this_>, OptChild<&ast::CountFunc::filter>>>("count"),
    row<ThisOnly<ast::GroupConcatFunc>>("group_concat"),
    row<Fields<ast::StringAggFunc, Child<&ast::StringAggFunc::this_>,
               OptOrderedLenient<&ast::StringAggFunc::order_by>>>("string_agg"),
    row<ThisOnly<ast::ListAggFunc>>("list_agg"),
    row<Pair<ast::Filter, &ast::Filter::expression>>("filter"),
    // Statements. An INSERT rewrites its WITH and target table first, as
    // UPDATE and DELETE do, so that its target is named like the same table
    // elsewhere; its column list and the fields no step names stay as written.
    row<Fields<ast::Insert, OptClause<&ast::Insert::with, rewrite_statement_with_clause>, TableField<&ast::Insert::table>,
               Rows<&ast::Insert::values>, OptChild<&ast::Insert::query>, ExprList<&ast::Insert::returning>,
               OptChild<&ast::Insert::on_conflict>, OptClause<&ast::Insert::output, rewrite_output_clause>>>(
        "insert"),
    row<Fields<ast::Update, TableField<&ast::Update::table>, TableList<&ast::Update::extra_tables>,
               JoinClauses<&ast::Update::table_joins>, SetItems<&ast::Update::set>,
               OptClause<&ast::Update::from_clause, rewrite_from_clause>, JoinClauses<&ast::Update::from_joins>,
               ClauseChild<&ast::Update::where_clause, &ast::Where::this_>, ExprList<&ast::Update::returning>,
               OptClause<&ast::Update::output, rewrite_output_clause>,
               OptClause<&ast::Update::with, rewrite_statement_with_clause>, OptChild<&ast::Update::limit>,
               OptOrderByClause<&ast::Update::order_by>>>("update"),
    row<Fields<ast::Delete, TableField<&ast::Delete::table>, TableList<&ast::Delete::using_>,
               ClauseChild<&ast::Delete::where_clause, &ast::Where::this_>,
               OptClause<&ast::Delete::output, rewrite_output_clause>,
               OptClause<&ast::Delete::with, rewrite_statement_with_clause>, OptChild<&ast::Delete::limit>,
               OptOrderByClause<&ast::Delete::order_by>, ExprList<&ast::Delete::returning>,
               TableList<&ast::Delete::tables>, JoinClauses<&ast::Delete::joins>>>("delete"),
    row<Fields<ast::Describe, Child<&ast::Describe::target>>>("describe"),
    row<Fields<ast::PrepareStatement, Child<&ast::PrepareStatement::statement>>>("prepare"),
    row<Fields<ast::ExecuteStatement, Child<&ast::ExecuteStatement::this_>,
               ExprList<&ast::ExecuteStatement::arguments>, ExecuteParameters<&ast::ExecuteStatement::parameters>>>(
        "execute"),
    // CREATE statements: only what carries a query, a default or a body;
    // the names, types, constraints and properties stay as written.
    row<Fields<ast::CreateTable, ColumnDefaults<&ast::CreateTable::columns>, OptChild<&ast::CreateTable::as_select>>>(
        "create_table"),
    row<Fields<ast::CreateView, Child<&ast::CreateView::query>>>("create_view"),
    row<Fields<ast::CreateFunction, RoutineBody<&ast::CreateFunction::body>>>("create_function"),
    row<Fields<ast::CreateProcedure, RoutineBody<&ast::CreateProcedure::body>>>("create_procedure"),
    row<Fields<ast::CreateTask, Child<&ast::CreateTask::body>>>("create_task"),
    // Scalar functions.
    row<Unary>("upper"), row<Unary>("lower"), row<Unary>("length"), row<Unary>("l_trim"), row<Unary>("r_trim"),
    row<Unary>("reverse"), row<Unary>("abs"), row<Unary>("sqrt"), row<Unary>("cbrt"), row<Unary>("ln"),
    row<Unary>("exp"), row<Unary>("sign"), row<Unary>("date"), row<Unary>("array_distinct"),
    row<Unary>("explode"), row<Unary>("parse_json"), row<Unary>("to_json"),
    row<Binary>("power"), row<Binary>("mod_func"), row<Binary>("array_contains"), row<Binary>("array_position"),
    row<Binary>("array_except"), row<Binary>("map_from_arrays"), row<Binary>("map_contains_key"),
    row<Binary>("element_at"),
    row<Pair<ast::LeftRightFunc, &ast::LeftRightFunc::length>>("left"),
    row<Pair<ast::LeftRightFunc, &ast::LeftRightFunc::length>>("right"),
    row<Pair<ast::RepeatFunc, &ast::RepeatFunc::times>>("repeat"),
    row<Pair<ast::SplitFunc, &ast::SplitFunc::delimiter>>("split"),
    row<Pair<ast::DateAddFunc, &ast::DateAddFunc::interval>>("date_add"),
    row<Pair<ast::DateAddFunc, &ast::DateAddFunc::interval>>("date_sub"),
    row<Pair<ast::DateDiffFunc, &ast::DateDiffFunc::expression>>("date_diff"),
    row<Pair<ast::Subscript, &ast::Subscript::index>>("subscript"),
    row<PairThenOptional<ast::SubstringFunc, &ast::SubstringFunc::start, &ast::SubstringFunc::length>>("substring"),
    row<PairThenOptional<ast::PadFunc, &ast::PadFunc::length, &ast::PadFunc::fill>>("lpad"),
    row<PairThenOptional<ast::PadFunc, &ast::PadFunc::length, &ast::PadFunc::fill>>("rpad"),
    row<Fields<ast::ReplaceFunc, Child<&ast::ReplaceFunc::this_>, Child<&ast::ReplaceFunc::old>,
               Child<&ast::ReplaceFunc::new_>>>("replace"),
    row<Fields<ast::TrimFunc, Child<&ast::TrimFunc::this_>, OptChild<&ast::TrimFunc::characters>>>("trim"),
    row<Fields<ast::LogFunc, Child<&ast::LogFunc::this_>, OptChild<&ast::LogFunc::base>>>("log"),
    row<Fields<ast::ArraySlice, Child<&ast::ArraySlice::this_>, OptChild<&ast::ArraySlice::start>,
               OptChild<&ast::ArraySlice::end>>>("array_slice"),
    row<ThisOnly<ast::FloorFunc>>("floor"),
    row<ThisOnly<ast::CeilFunc>>("ceil"),
    row<ThisOnly<ast::DateTruncFunc>>("date_trunc"),
    row<ThisOnly<ast::ExtractFunc>>("extract"),
    row<Pair<ast::JsonExtractFunc, &ast::JsonExtractFunc::path>>("json_extract"),
    row<Pair<ast::JsonExtractFunc, &ast::JsonExtractFunc::path>>("json_extract_scalar"),
    row<Fields<ast::ConcatWs, Child<&ast::ConcatWs::separator>, ExprList<&ast::ConcatWs::expressions>>>(
        "concat_ws"),
    row<Fields<ast::MapConstructor, ExprList<&ast::MapConstructor::keys>, ExprList<&ast::MapConstructor::values>>>(
        "map_func"),
    row<Fields<ast::JsonObjectFunc, JsonPairs<&ast::JsonObjectFunc::pairs>>>("json_object"),
    row<Fields<ast::Struct, NamedValues<&ast::Struct::fields>>>("struct"),
    row<Pair<ast::JSONExtract, &ast::JSONExtract::expression>>("j_s_o_n_extract"),
    row<Pair<ast::JSONExtractScalar, &ast::JSONExtractScalar::expression>>("j_s_o_n_extract_scalar"),
    row<ThisOnly<ast::StrToTime>>("str_to_time"),
    row<ThisOnly<ast::UnixToTime>>("unix_to_time"),
};

using RebuildTable = std::array<RebuildFn, kExpressionKindCount>;

// Turns the list of rows into an array indexed by kind, so that finding a rebuild is a single
// index instead of a search by key. Each row is checked on the way: its kind must have a route
// that can lead to a rebuild, and its record type must be the one the kind holds. The checks start
// from the rows, so a kind that has no row is not reported here; its entry simply stays empty.
RebuildTable build_rebuilds() {
  // The braces matter: they start each entry off empty, so a kind without a row, such as
  // "literal", yields an empty function and not an indeterminate value.
  RebuildTable table{};
  // The first row that breaks a rule ends the build with a message naming its key, so later rows
  // are not examined.
  for (const RebuildEntry& e : kRebuilds) {
    // A row knows its kind only by key text. The kind found here serves both checks below and
    // picks the slot to fill.
    ExpressionKind kind = kind_of_key(e.key);
    RewriteRoute route = rewrite_route(kind);
    // Two routes are accepted because "select", "union", "intersect" and "except" are marked
    // OpenIfPlain and still need their row when the query has one of the clauses it handles. A row
    // for "and", whose route is Open, would stop here, since the driver opens that kind itself and
    // the row would be dead.
    if (route != RewriteRoute::Rebuild && route != RewriteRoute::OpenIfPlain)
      vantrel::internal_failure("identifier rewrite: a rebuild for a kind the driver never hands over: " +
                                std::string(e.key));
    // Rows of different record types end up in one array of the same entry type, so the compiler
    // cannot tell whether a key and a record belong together. This check catches a mismatch, such
    // as a row for "repeat" built on LeftRightFunc instead of RepeatFunc, before its steps are
    // applied to the wrong record.
    if (!e.holds(kind))
      vantrel::internal_failure("identifier rewrite: the rebuild of " + std::string(e.key) +
                                " names another record than its kind holds");
    // Neither check notices a key listed twice: the later row would replace the earlier one
    // without a message, so keep one row for each key.
    table[static_cast<std::size_t>(kind)] = e.run;
  }
  return table;
}

}  // namespace

// Returns the rebuild for a kind, or an empty function when the kind has no row, so a caller
// should ask only for kinds whose route can lead to a rebuild. The table is built and checked on
// the first call, which is when a mistaken row shows up. Because the function is noexcept, an
// exception leaving that build would end the program.
RebuildFn rebuild_of(ExpressionKind kind) noexcept {
  // Built once, on first use; the language makes concurrent first calls wait for that one build,
  // and the table is read-only afterwards. Building it calls rewrite_route, whose own table is
  // also made on first use, so neither depends on the order in which source files are initialised.
  static const RebuildTable table = build_rebuilds();
  // The index is not range-checked, so the kind must be a real one, below kExpressionKindCount.
  return table[static_cast<std::size_t>(kind)];
}

}  // namespace varilex::rewrite
