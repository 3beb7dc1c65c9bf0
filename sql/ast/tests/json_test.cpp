// The JSON form of hand-built trees, one golden text per case, grouped by
// family of records.
#include <gtest/gtest.h>

#include <functional>

#include "sql/ast/json.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/tests/build.h"
#include "sql/support/json/writer.h"

#include "sql/ast/generated/records_operators.h"

namespace varilex {
namespace {

using namespace ast_test;

// The span is unset here, so it leaves no key at all, while the empty comment list is still
// written as [].
const char* kIdA = R"({"name":"a","quoted":false,"trailing_comments":[]})";

// Expected text of an identifier record without a span. The name is spliced in without escaping,
// so pass only names that need none in JSON.
std::string id_json(const char* name) {
  return std::string(R"({"name":")") + name + R"(","quoted":false,"trailing_comments":[]})";
}
// Wraps the column record in its kind key, so the result fits wherever a whole node is expected.
// An absent table is written as null, but an absent inferred type or span has no key. A place that
// holds the bare column record must spell its text out instead.
std::string col_json(const char* name) {
  return std::string(R"({"column":{"name":)") + id_json(name) +
         R"(,"table":null,"join_mark":false,"trailing_comments":[]}})";
}
// The value of a number literal is a JSON string, so "1" keeps its quotes. Most cases below reuse
// this text for num("1").
const std::string kOne = R"({"literal":{"literal_type":"number","value":"1"}})";

// One golden case. The tree is built only when the case runs, and the whole output is compared
// with `json`, so the order of keys matters as much as their values.
struct JsonCase {
  const char* name;
  std::function<Expression()> build;
  std::string json;
};

// Uses EXPECT, so a mismatch reports the name of its case and the remaining cases still run.
void run(const std::vector<JsonCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(expression_json(c.build()), c.json) << c.name;
}

TEST(Json, LeavesLiteralsAndNames) {
  run({
      {"null", [] { return Expression(); }, R"({"null":null})"},
      {"current date", [] { return Expression::empty(K::CurrentDate); }, R"({"current_date":null})"},
      {"string literal", [] { return str("abc"); }, R"({"literal":{"literal_type":"string","value":"abc"}})"},
      {"number is a string", [] { return num("1"); }, kOne},
      {"triple quoted",
       [] { return Expression::make(Literal(Literal::TripleQuotedString{{"x", '"'}})); },
       R"({"literal":{"literal_type":"triple_quoted_string","value":["x","\""]}})"},
      {"boolean", [] { return Expression::make(BooleanLiteral{false}); }, R"({"boolean":{"value":false}})"},
      {"identifier without span", [] { return ident("a"); }, std::string(R"({"identifier":)") + kIdA + "}"},
      {"identifier with span",
       [] {
         auto i = id("a");
         i.span = Span{1, 2, 3, 4294967295u};  // the largest column a span holds
         return Expression::make(std::move(i));
       },
       R"({"identifier":{"name":"a","quoted":false,"trailing_comments":[],"span":{"start":1,"end":2,"line":3,"column":4294967295}}})"},
      {"unqualified column", [] { return col("c"); }, col_json("c")},
      {"column with type last",
       [] {
         // The inferred type is the one key that col_json does not have. It comes after the
         // comment list, and the type is written with its own data_type tag inside.
         Column c;
         c.name = id("c");
         c.table = id("t");
         c.inferred_type = DataType(DataType::Int{});
         return Expression::make(std::move(c));
       },
       std::string(R"({"column":{"name":)") + id_json("c") + R"(,"table":)" + id_json("t") +
           R"(,"join_mark":false,"trailing_comments":[],"inferred_type":{"data_type":"int","length":null}}})"},
      {"bare star", [] { return Expression::make(Star{}); },
       R"({"star":{"table":null,"except":null,"replace":null,"rename":null}})"},
      {"star with empty except list",
       [] {
         // Assigning an empty vector makes the optional present, so the key holds [] where the
         // bare star above has null.
         Star s;
         s.except = std::vector<Identifier>{};
         return Expression::make(std::move(s));
       },
       R"({"star":{"table":null,"except":[],"replace":null,"rename":null}})"},
      {"parameter without name", [] { return Expression::make(Parameter{}); },
       R"({"parameter":{"name":null,"index":null,"style":"Question","quoted":false,"string_quoted":false,"expression":null}})"},
      {"placeholder in place", [] { return Expression::make(Placeholder{7}); }, R"({"placeholder":{"index":7}})"},
      {"braced wildcard", [] { return Expression::wrap(K::BracedWildcard, col("c")); },
       R"({"braced_wildcard":)" + col_json("c") + "}"},
  });
}

TEST(Json, Operators) {
  // Closes the record of a binary operator: three empty comment lists and one brace. The brace of
  // the outer kind object is added by each case.
  const std::string bin_tail = R"(,"left_comments":[],"operator_comments":[],"trailing_comments":[]})";
  run({
      {"eq", [] { return bin(K::Eq, col("a"), num("1")); },
       R"({"eq":{"left":)" + col_json("a") + R"(,"right":)" + kOne + bin_tail + "}"},
      {"neq differs in the key only", [] { return bin(K::Neq, col("a"), num("1")); },
       R"({"neq":{"left":)" + col_json("a") + R"(,"right":)" + kOne + bin_tail + "}"},
      {"like", [] {
         // `negated` stays false and leaves no key, unlike the `escape` and `quantifier` values,
         // which are written as null when absent.
         LikeOp l;
         l.left = col("a");
         l.right = str("x%");
         return Expression::make(K::Like, std::move(l));
       },
       R"({"like":{"left":)" + col_json("a") +
           R"(,"right":{"literal":{"literal_type":"string","value":"x%"}},"escape":null,"quantifier":null}})"},
      {"not like puts negated first", [] {
         // The same record serves both LIKE kinds, so the kind is passed to make and decides the
         // outer key, here i_like. Once `negated` is true its key appears, ahead of the operands
         // and not at the end.
         LikeOp l;
         l.negated = true;
         l.left = col("a");
         l.right = str("x");
         return Expression::make(K::ILike, std::move(l));
       },
       R"({"i_like":{"negated":true,"left":)" + col_json("a") +
           R"(,"right":{"literal":{"literal_type":"string","value":"x"}},"escape":null,"quantifier":null}})"},
      {"in with a value list", [] {
         // Only the value list is filled. The absent query still shows as null and the false `not`
         // flag is still written, so a reader of the JSON finds all four keys.
         In i;
         i.this_ = col("a");
         i.expressions.push_back(num("1"));
         return Expression::make(std::move(i));
       },
       R"({"in":{"this":)" + col_json("a") + R"(,"expressions":[)" + kOne + R"(],"query":null,"not":false}})"},
      {"between without symmetric", [] {
         // An unset `symmetric` is written as null, which keeps it distinct from a present false.
         Between b;
         b.this_ = col("a");
         b.low = num("1");
         b.high = num("1");
         return Expression::make(std::move(b));
       },
       R"({"between":{"this":)" + col_json("a") + R"(,"low":)" + kOne + R"(,"high":)" + kOne +
           R"(,"not":false,"symmetric":null}})"},
      {"searched case without else", [] {
         // Each WHEN is a pair, written as an array of condition and result. One branch therefore
         // gives a list within a list: [[a,1]].
         Case c;
         c.whens.emplace_back(col("a"), num("1"));
         return Expression::make(std::move(c));
       },
       R"({"case":{"operand":null,"whens":[[)" + col_json("a") + "," + kOne + R"(]],"else_":null}})"},
      {"cast without format or default", [] {
         // The record is shared between cast kinds, so TryCast must be named in the call to make.
         // The target type appears as its tag alone because DATE carries no data here.
         ast::Cast c;
         c.this_ = col("a");
         c.to = DataType(DataType::Tag::Date);
         return Expression::make(K::TryCast, std::move(c));
       },
       R"({"try_cast":{"this":)" + col_json("a") +
           R"(,"to":{"data_type":"date"},"trailing_comments":[],"double_colon_syntax":false}})"},
      {"struct with an unnamed field", [] {
         // A field is a pair of optional name and value. Without a name the first element is null
         // rather than dropped, so the value stays in second place.
         Struct s;
         s.fields.emplace_back(std::nullopt, num("1"));
         return Expression::make(std::move(s));
       },
       R"({"struct":{"fields":[[null,)" + kOne + "]]}}"},
      {"overlaps of two periods", [] {
         OverlapsExpr o;
         o.this_ = col("a");
         o.expression = col("b");
         return Expression::make(std::move(o));
       },
       R"({"overlaps":{"this":)" + col_json("a") + R"(,"expression":)" + col_json("b") + "}}"},
      {"quantified without operator", [] {
         // The comparison operator is left unset and must appear as null, so the key is there even
         // when no operator was given.
         QuantifiedExpr q;
         q.this_ = col("a");
         q.subquery = col("b");
         return Expression::make(K::Any, std::move(q));
       },
       R"({"any":{"this":)" + col_json("a") + R"(,"subquery":)" + col_json("b") + R"(,"op":null}})"},
  });
}

TEST(Json, FunctionCallsAndWindows) {
  run({
      {"aggregate without order, limit or nulls", [] {
         // The ordering, limit and null treatment leave no keys when absent, but an absent filter
         // is written as null. The two rules live side by side in one record, so check both when
         // adding a field.
         AggregateFunction f;
         f.name = "f";
         return Expression::make(std::move(f));
       },
       R"({"aggregate_function":{"name":"f","args":[],"distinct":false,"filter":null}})"},
      {"function has seven keys", [] {
         // The seven keys are name, args, distinct, trailing_comments, use_bracket_syntax,
         // no_parens and quoted. The false flags are all written; the unset span is not.
         Function f;
         f.name = "g";
         f.args.push_back(num("1"));
         return Expression::make(std::move(f));
       },
       R"({"function":{"name":"g","args":[)" + kOne +
           R"(],"distinct":false,"trailing_comments":[],"use_bracket_syntax":false,"no_parens":false,"quoted":false}})"},
      {"rows between 1 preceding and current row", [] {
         // Shows both shapes of a frame bound: one with data is an object keyed by its tag,
         // {"Preceding":...}, and one without data is the plain string "CurrentRow". The unset
         // `exclude` is written as null.
         WindowSpec w;
         WindowFrame f;
         f.kind = WindowFrameKind::Rows;
         f.start = WindowFrameBound(WindowFrameBound::Preceding{num("1")});
         f.end = WindowFrameBound(WindowFrameBound::Tag::CurrentRow);
         w.frame = std::move(f);
         return Expression::make(K::WindowSpec, std::move(w));
       },
       R"({"window_spec":{"partition_by":[],"order_by":[],"frame":{"kind":"Rows","start":{"Preceding":)" + kOne +
           R"(},"end":"CurrentRow","exclude":null}}})"},
      {"over naming a window", [] {
         // Naming a window does not shorten the record: the empty partition and order lists, the
         // null frame and the null alias are still written.
         Over o;
         o.window_name = id("w");
         return Expression::make(std::move(o));
       },
       R"({"over":{"window_name":)" + id_json("w") + R"(,"partition_by":[],"order_by":[],"frame":null,"alias":null}})"},
  });
}

TEST(Json, DataTypesAndIntervals) {
  // Builds INT in either spelling. Only the true flag is written, so the plain form has just the
  // tag and a null length.
  auto int_type = [](bool integer) {
    DataType::Int i;
    i.integer_spelling = integer;
    return DataType(std::move(i));
  };
  run({
      {"int", [&] { return Expression::make(int_type(false)); }, R"({"data_type":{"data_type":"int","length":null}})"},
      {"integer spelling", [&] { return Expression::make(int_type(true)); },
       R"({"data_type":{"data_type":"int","length":null,"integer_spelling":true}})"},
      {"date has the tag only", [] { return Expression::make(DataType(DataType::Tag::Date)); },
       R"({"data_type":{"data_type":"date"}})"},
      {"array without dimension", [&] { return Expression::make(DataType(DataType::Array{int_type(false), {}})); },
       R"({"data_type":{"data_type":"array","element_type":{"data_type":"int","length":null}}})"},
      {"vector writes dimension as null", [] { return Expression::make(DataType(DataType::Vector{})); },
       R"({"data_type":{"data_type":"vector","element_type":null,"dimension":null}})"},
      {"interval type without to", [] { return Expression::make(DataType(DataType::Interval{})); },
       R"({"data_type":{"data_type":"interval","unit":null}})"},
      {"oracle number with negative scale", [] {
         // The scale is signed: -2 must come out as a negative number. The inner type has its own
         // tag key, oracle_data_type, within the object under oracle_type.
         OracleDataType::Number n{10u, -2};
         return Expression::make(DataType(DataType::Oracle{OracleDataType(std::move(n))}));
       },
       R"({"data_type":{"data_type":"oracle","oracle_type":{"oracle_data_type":"number","precision":10,"scale":-2}}})"},
      {"interval day", [] {
         // A unit carries its tag in a `type` key beside its fields, unlike the frame bounds
         // above, whose tag is the key of an outer object.
         Interval i;
         i.this_ = str("1");
         i.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{IntervalUnit::Day, false});
         return Expression::make(std::move(i));
       },
       R"({"interval":{"this":{"literal":{"literal_type":"string","value":"1"}},"unit":{"type":"simple","unit":"Day","use_plural":false}}})"},
      {"interval year to month", [] {
         // The IntervalSpan inside the variant adds no level of its own: its two units sit next to
         // `type`. The value was never set and is written as null.
         Interval i;
         i.unit = IntervalUnitSpec(IntervalUnitSpec::Span{IntervalSpan{IntervalUnit::Year, IntervalUnit::Month}});
         return Expression::make(std::move(i));
       },
       R"({"interval":{"this":null,"unit":{"type":"span","this":"Year","expression":"Month"}}})"},
      {"interval unit given by a column", [] {
         // The node's own kind object is merged with the tag, so "column" stands beside
         // "type":"expr". That is why the text is spelled out here: col_json would bring its own
         // outer braces.
         Interval i;
         i.this_ = num("1");
         i.unit = IntervalUnitSpec(IntervalUnitSpec::Expr{col("c")});
         return Expression::make(std::move(i));
       },
       R"({"interval":{"this":)" + kOne + R"(,"unit":{"type":"expr","column":{"name":)" + id_json("c") +
           R"(,"table":null,"join_mark":false,"trailing_comments":[]}}}})"},
      {"interval span node", [] { return Expression::make(IntervalSpan{IntervalUnit::Day, IntervalUnit::Second}); },
       R"({"interval_span":{"this":"Day","expression":"Second"}})"},
  });
}

TEST(Json, QueriesAndSetOperations) {
  // Everything after the `expressions` key of a SELECT: 25 keys, then the closing braces of the
  // record and of the kind object. With `expressions` that makes the 26 keys counted in the next
  // test.
  std::string select_tail =
      R"(,"from":null,"joins":[],"lateral_views":[],"where_clause":null,"group_by":null,"having":null,"qualify":null,)"
      R"("order_by":null,"distribute_by":null,"cluster_by":null,"sort_by":null,"limit":null,"offset":null,)"
      R"("fetch":null,"distinct":false,"distinct_on":null,"top":null,"with":null,"sample":null,"windows":null,)"
      R"("hint":null,"connect":null,"into":null,"locks":[],"leading_comments":[]}})";
  run({
      {"minimal select", [] { return select_of(num("1")); }, R"({"select":{"expressions":[)" + kOne + "]" + select_tail},
  });
}

TEST(Json, SelectKeyCountAndFromShape) {
  // 26 keys at least; a FROM clause is an object whose `expressions` holds the
  // sources (the SQL test planner navigates by these keys).
  std::string j = expression_json(select_of(num("1")));
  // Depth 1 is the kind object and depth 2 the SELECT record, so a colon at depth 2 marks one key
  // of the record. The colon after "select" is at depth 1, and those inside the `expressions` list
  // lie deeper than 2.
  int keys = 0, depth = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    if (j[i] == '{' || j[i] == '[') ++depth;
    if (j[i] == '}' || j[i] == ']') --depth;
    if (depth == 2 && j[i] == ':' ) ++keys;
    // Jumps to the closing quote so that braces and colons inside strings are not counted. It
    // takes the next quote as the end, which holds as long as the text has no escaped quotes.
    if (j[i] == '"') i = j.find('"', i + 1);
  }
  EXPECT_EQ(keys, 26);
  Select s;
  // `from` is optional, so it is given a value before its members are reached through the arrow.
  s.from = From{};
  s.from->expressions.push_back(col("x"));
  EXPECT_NE(expression_json(Expression::make(std::move(s))).find(R"("from":{"expressions":[{"column")"),
            std::string::npos);
}

TEST(Json, RoutineAndDdlEnumerations) {
  // These values are mostly not nodes, so each case supplies a function that produces the text by
  // itself: through write_json for a bare value, through expression_json for the column positions,
  // which are nodes too.
  struct EnumCase {
    const char* name;
    std::function<std::string()> write;
    const char* json;
  } cases[] = {
      {"dollar quoted body without tag",
       [] {
         std::string out;
         // The writer puts its text into `out`, which must therefore be declared before it.
         vantrel::json::Writer w(out);
         write_json(w, FunctionBody(FunctionBody::DollarQuoted{"select 1", std::nullopt}));
         return out;
       },
       R"({"DollarQuoted":{"content":"select 1","tag":null}})"},
      {"set option from current",
       [] {
         std::string out;
         vantrel::json::Writer w(out);
         // A tag without data is a bare JSON string, with no object around it.
         write_json(w, FunctionSetValue(FunctionSetValue::Tag::FromCurrent));
         return out;
       },
       R"("FromCurrent")"},
      {"sequence bound value",
       [] {
         std::string out;
         vantrel::json::Writer w(out);
         // A tag with a single value holds that value directly, {"Value":5}, whereas the
         // dollar-quoted body above holds an object of named fields.
         write_json(w, SequenceBound(SequenceBound::Value{5}));
         return out;
       },
       R"({"Value":5})"},
      {"update event without columns",
       [] {
         std::string out;
         vantrel::json::Writer w(out);
         // The absent column list gives {"Update":null} and not the string "Update", so this tag
         // keeps its object form even with nothing to list.
         write_json(w, TriggerEvent(TriggerEvent::Update{}));
         return out;
       },
       R"({"Update":null})"},
      {"column position first",
       [] { return expression_json(Expression::make(ColumnPosition(ColumnPosition::Tag::First))); },
       R"({"column_position":"First"})"},
      {"column position after",
       [] { return expression_json(Expression::make(ColumnPosition(ColumnPosition::After{id("a")}))); },
       R"({"column_position":{"After":{"name":"a","quoted":false,"trailing_comments":[]}}})"},
      {"date time field with modifier",
       [] {
         std::string out;
         vantrel::json::Writer w(out);
         write_json(w, DateTimeField(DateTimeField::WeekWithModifier{"MONDAY"}));
         return out;
       },
       R"({"WeekWithModifier":"MONDAY"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.write(), c.json) << c.name;
}

TEST(Json, ProcedureParensAndOptionalLists) {
  CreateProcedure p;
  p.name.name = id("p");
  // This flag works the other way round from the usual one: true is the value that leaves no key,
  // and false is written. Code reading the JSON must take a missing has_parens as true.
  p.has_parens = true;
  std::string with_parens = expression_json(Expression::make(p));
  EXPECT_EQ(with_parens.find("has_parens"), std::string::npos);
  p.has_parens = false;
  EXPECT_NE(expression_json(Expression::make(p)).find(R"("has_parens":false)"), std::string::npos);

  // For these optional lists absent means no key, while a present empty list is written as [].
  CreateFunction f;
  std::string plain = expression_json(Expression::make(f));
  EXPECT_EQ(plain.find("packages"), std::string::npos);
  EXPECT_EQ(plain.find("set_options"), std::string::npos);
  f.packages = std::vector<std::string>{};
  EXPECT_NE(expression_json(Expression::make(f)).find(R"("packages":[])"), std::string::npos);

  // Here an absent list is written as null instead of being left out, so the rule for optional
  // lists differs by record and cannot be carried over from CreateFunction.
  DropFunction d;
  EXPECT_NE(expression_json(Expression::make(K::DropFunction, d)).find(R"("parameters":null)"), std::string::npos);
  d.parameters = std::vector<DataType>{};
  EXPECT_NE(expression_json(Expression::make(K::DropFunction, d)).find(R"("parameters":[])"), std::string::npos);
}

TEST(Json, InMemoryValueKeepsKeyOrder) {
  // The same tree form as a value in memory rather than as text. Members are read by position
  // below, so the test would notice a container that reorders keys.
  Select s;
  s.from = From{};
  s.from->expressions.push_back(Expression::make(K::Table, TableRef{}));
  auto v = serialize_expression(Expression::make(std::move(s)));
  // Asserts rather than expects, because the value is dereferenced right after and a failed result
  // has none to read.
  ASSERT_TRUE(v.ok()) << v.error();
  const auto* sel = v->find("select");
  ASSERT_NE(sel, nullptr);
  const auto& members = sel->as_object();
  EXPECT_EQ(members.at_index(0).key, "expressions");
  EXPECT_EQ(members.at_index(1).key, "from");
  const auto* from = sel->find("from");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(from->find("expressions"), nullptr);
  EXPECT_TRUE(from->find("expressions")->is_array());
}

// Key counts of records with every optional value absent, every list empty
// and every flag false: each record's rules decide which keys stay.
TEST(Json, KeyCountsOfDefaultRecords) {
  struct CountCase {
    ExpressionKind kind;
    std::function<Expression()> build;
    std::size_t keys;
  };
// Expands to the first two members of a CountCase, the kind and the builder, separated by a comma;
// the braces around each use add the count. It works only where the record and its kind share a
// name.
#define VARILEX_DEFAULT(R) \
  K::R, [] { return Expression::make(K::R, R{}); }
  const CountCase cases[] = {
      {VARILEX_DEFAULT(Select), 26},          {VARILEX_DEFAULT(Insert), 22},
      {VARILEX_DEFAULT(Update), 15},          {VARILEX_DEFAULT(Delete), 17},
      {VARILEX_DEFAULT(CreateTable), 24},     {VARILEX_DEFAULT(AlterTable), 3},
      {VARILEX_DEFAULT(CreateIndex), 10},     {VARILEX_DEFAULT(CreateView), 15},
      {VARILEX_DEFAULT(Truncate), 7},         {VARILEX_DEFAULT(JSONObject), 5},
      {VARILEX_DEFAULT(JSONObjectAgg), 5},    {VARILEX_DEFAULT(OpenJSONColumnDef), 4},
      {VARILEX_DEFAULT(MultitableInserts), 4}, {VARILEX_DEFAULT(StageReference), 4},
      {VARILEX_DEFAULT(AlterSequence), 10},   {VARILEX_DEFAULT(CreateFunction), 16},
      {VARILEX_DEFAULT(Function), 7},         {VARILEX_DEFAULT(AggregateFunction), 4},
      {VARILEX_DEFAULT(In), 4},               {VARILEX_DEFAULT(JSONStripNulls), 4},
  };
#undef VARILEX_DEFAULT
  for (const auto& c : cases) {
    auto v = serialize_expression(c.build());
    ASSERT_TRUE(v.ok());
    // The counted keys are those of the record under the kind key, not of the outer object, which
    // has just that one member.
    const auto* rec = v->find(kind_key(c.kind));
    ASSERT_NE(rec, nullptr) << kind_name(c.kind);
    // A failure prints the whole JSON, so the added or missing key can be found without a
    // debugger.
    EXPECT_EQ(rec->as_object().size(), c.keys) << kind_name(c.kind) << ": " << expression_json(c.build());
  }
  // Kept apart from the table because its name list is filled first. The two entries are
  // default-made, and the count covers the record's own keys, not the items of its lists.
  DropTable d;
  d.names.resize(2);
  auto v = serialize_expression(Expression::make(std::move(d)));
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->find("drop_table")->as_object().size(), 9u);
}

TEST(Json, DdlActionsAndConstraints) {
  // Generic over the argument, so write_json is chosen by the type of each value passed in.
  auto text = [](const auto& v) {
    std::string out;
    vantrel::json::Writer w(out);
    write_json(w, v);
    return out;
  };
  EXPECT_EQ(text(AlterColumnAction(AlterColumnAction::Tag::DropNotNull)), R"("DropNotNull")");
  EXPECT_EQ(text(AlterIndexAction(AlterIndexAction::Visible{false})), R"({"Visible":false})");
  EXPECT_EQ(text(DatabaseOption(DatabaseOption::Location{"/x"})), R"({"Location":"/x"})");
  std::string rename = text(AlterTableAction(AlterTableAction::RenameTable{TableRef{}}));
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix.
  EXPECT_EQ(rename.rfind(R"({"RenameTable":{"name":)", 0), 0u) << rename;
  std::string change = text(AlterTableAction(AlterTableAction::ChangeColumn{}));
  EXPECT_EQ(change.find("data_type"), std::string::npos) << change;
  AlterTableAction::AddColumn add;
  // The position comes last. The closing braces in the expected text pin this down: a key written
  // after it would break the match.
  add.position = ColumnPosition(ColumnPosition::Tag::First);
  std::string added = text(AlterTableAction(std::move(add)));
  EXPECT_NE(added.find(R"(,"if_not_exists":false,"position":"First"}})"), std::string::npos) << added;
  std::string pk = text(TableConstraint(TableConstraint::PrimaryKey{}));
  EXPECT_EQ(pk.find("timeseries_columns"), std::string::npos);
  EXPECT_EQ(pk.rfind(R"({"PrimaryKey":{"name":null,"columns":[],"include_columns":[],"modifiers":{)", 0), 0u) << pk;
  SplitTable split;
  // Only the mode is set. The partition scope still appears, as {"type":"table"}, because that is
  // its default value and it is not dropped.
  split.mode = SplitTableMode(SplitTableMode::Between{});
  std::string st = expression_json(Expression::make(std::move(split)));
  EXPECT_NE(st.find(R"("partition_scope":{"type":"table"})"), std::string::npos) << st;
  EXPECT_NE(st.find(R"("mode":{"type":"between","lower":[],"upper":[],"regions":0})"), std::string::npos) << st;
  // Each capital after the first starts a new word, even within a run of capitals, so TTL becomes
  // t_t_l.
  EXPECT_EQ(kind_key(K::MergeTreeTTLAction), "merge_tree_t_t_l_action");
}

}  // namespace
}  // namespace varilex
