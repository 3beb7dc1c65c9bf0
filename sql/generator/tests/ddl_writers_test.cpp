// Statement writers over hand-built trees: CREATE SEQUENCE, CREATE TRIGGER,
// CREATE FUNCTION with its options and bodies, the Oracle type mapping and
// the projection aliases of a derived table.
#include <gtest/gtest.h>

#include "sql/ast/builders.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generator.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;
using P = ast::SequencePropertyKind;
using F = ast::FunctionPropertyKind;

// Sets the name and leaves the rest of the reference at its defaults, so wherever a test uses it
// the expected text shows just the bare name.
ast::TableRef table(std::string name) {
  ast::TableRef t;
  t.name = ident(std::move(name));
  return t;
}

// The baseline for the sequence cases: a name and no options. Each case sets fields on its own
// copy, so whatever follows "s" in the expected text comes from those fields.
ast::CreateSequence sequence() {
  ast::CreateSequence s;
  s.name = table("s");
  return s;
}

TEST(DdlWriters, CreateSequence) {
  // With no property_order the writer falls back to its own order: INCREMENT comes before START
  // although neither order is asked for here. The expected text has no ORDER word, even though the
  // field is set.
  ast::CreateSequence defaults = sequence();
  defaults.increment = 2;
  defaults.start = 10;
  defaults.cycle = true;
  defaults.order = true;
  ast::CreateSequence ordered = sequence();
  ordered.start = 1;
  ordered.increment = 1;
  // NoCacheWord and NoOrder have no matching field set here. Their entries in the list are enough
  // to write NOCACHE and NOORDER, and START now comes before INCREMENT because the list says so.
  ordered.property_order = {P::Start, P::Increment, P::NoCacheWord, P::NoOrder};
  ast::CreateSequence bounds = sequence();
  // A bound has three states: unset writes nothing, Tag::None writes NO MINVALUE, and a Value
  // writes its number with its sign, as in MAXVALUE -100.
  bounds.minvalue = ast::SequenceBound(ast::SequenceBound::Tag::None);
  bounds.maxvalue = ast::SequenceBound(ast::SequenceBound::Value{-100});
  bounds.property_order = {P::Minvalue, P::Maxvalue, P::NoCycle};
  ast::CreateSequence words = sequence();
  words.sharing = "METADATA";
  words.scale_modifier = "EXTEND";
  words.shard_modifier = "";
  // Start is listed but holds no value, so it adds nothing to the text. The row runs with
  // lower-case keywords: scale, extend and shard are lowered, while SHARING=METADATA keeps its
  // capitals.
  words.property_order = {P::Sharing, P::Scale, P::Shard, P::Start};
  ast::CreateSequence head = sequence();
  head.or_replace = true;
  head.temporary = true;
  head.if_not_exists = true;
  head.comment = "it's";
  head.start = 1;
  // The list puts Comment last, yet COMMENT is expected directly after the name. Its place is
  // fixed, and the list entry neither moves it nor writes it a second time.
  head.property_order = {P::Start, P::Comment};
  ast::CreateSequence owned_none = sequence();
  owned_none.owned_by = table("t");
  // This flag wins over the table set above it: no OWNED BY clause is written for t, and the
  // dropped clause is reported as a message instead.
  owned_none.owned_by_none = true;
  owned_none.property_order = {P::OwnedBy};
  // Options that hold a value but that the order list leaves out are
  // written after the listed ones.
  ast::CreateSequence unlisted = sequence();
  unlisted.start = 5;
  unlisted.cache = 20;
  unlisted.cycle = true;
  // Keep is a bare word carried by the list alone. The listed START WITH 5 KEEP comes first, then
  // the leftover fields follow as CACHE 20 CYCLE.
  unlisted.property_order = {P::Start, P::Keep};
  // After the expected text a row may give, in order, the dialect, lower-case keywords, pretty
  // output, the unsupported-feature level, whether the text is an error, the expected messages and
  // a change to the config. Omitted fields keep their defaults.
  run({
      {"default order", node(defaults), "CREATE SEQUENCE s INCREMENT BY 2 START WITH 10 CYCLE"},
      {"source order", node(ordered), "CREATE SEQUENCE s START WITH 1 INCREMENT BY 1 NOCACHE NOORDER"},
      {"bounds", node(bounds), "CREATE SEQUENCE s NO MINVALUE MAXVALUE -100 NO CYCLE"},
      {"words", node(words), "create sequence s SHARING=METADATA scale extend shard", kNoDialect, true},
      {"head and comment", node(head),
       "CREATE OR REPLACE TEMPORARY SEQUENCE IF NOT EXISTS s COMMENT='it''s' START WITH 1"},
      {"owned by none", node(owned_none), "CREATE SEQUENCE s", kNoDialect, false, false, 1, false,
       {"OWNED BY NONE is not written"}},
      {"unlisted options", node(unlisted), "CREATE SEQUENCE s START WITH 5 KEEP CACHE 20 CYCLE"},
  });
}

TEST(DdlWriters, CreateTrigger) {
  ast::CreateTrigger before;
  before.name = ident("trg");
  before.table = table("t");
  before.timing = ast::TriggerTiming::Before;
  // An update event without a column list writes plain UPDATE. The block case below passes a list
  // and gets UPDATE OF a, b.
  before.events = {ast::TriggerEvent(ast::TriggerEvent::Update{std::nullopt})};
  before.for_each = ast::TriggerForEach::Row;
  before.body = ast::TriggerBody(ast::TriggerBody::Execute{table("f"), {}});
  // The three other triggers start as copies of this first one, so a field added to it above shows
  // up in their expected texts too, unless they override it.
  ast::CreateTrigger constraint = before;
  constraint.constraint = true;
  constraint.timing = ast::TriggerTiming::After;
  constraint.events = {ast::TriggerEvent(ast::TriggerEvent::Tag::Insert)};
  // The deferral words belong between the table and FOR EACH ROW, not at the end of the statement,
  // and the expected text pins that position.
  constraint.deferrable = true;
  constraint.initially_deferred = true;
  constraint.body = ast::TriggerBody(ast::TriggerBody::Execute{table("f"), {var("1"), id("x")}});
  ast::CreateTrigger block = before;
  // With both flags set, OR ALTER is written and OR REPLACE is left out; the two are not combined.
  block.or_alter = true;
  block.or_replace = true;
  block.timing = ast::TriggerTiming::InsteadOf;
  // Events are joined with OR in the order of this list, and the column list stays attached to
  // UPDATE: INSERT OR UPDATE OF a, b OR DELETE.
  block.events = {ast::TriggerEvent(ast::TriggerEvent::Tag::Insert),
                  ast::TriggerEvent(ast::TriggerEvent::Update{std::vector<ast::Identifier>{ident("a"), ident("b")}}),
                  ast::TriggerEvent(ast::TriggerEvent::Tag::Delete)};
  // The copied value was Row, so it has to be cleared for the statement to come out without a FOR
  // EACH clause.
  block.for_each.reset();
  // The block text goes between BEGIN and END as it stands. Its own semicolon is the one in the
  // output; the writer adds none.
  block.body = ast::TriggerBody(ast::TriggerBody::Block{"SELECT 1;"});
  ast::CreateTrigger statement = before;
  // The first two names are written as OLD TABLE AS o and NEW TABLE AS n. The two empty ones add
  // nothing.
  statement.referencing = ast::TriggerReferencing{ident("o"), ident("n"), std::nullopt, std::nullopt};
  statement.for_each = ast::TriggerForEach::Statement;
  statement.when = id("x");
  // The parentheses around the condition come from this flag, not from the condition's tree, which
  // is a bare x.
  statement.when_paren = true;
  // False is not the same as unset. Here it writes NOT DEFERRABLE and, for the next field,
  // INITIALLY IMMEDIATE, whereas the first trigger leaves both unset and gets neither.
  statement.deferrable = false;
  statement.initially_deferred = false;
  run({
      {"before update", node(before), "CREATE TRIGGER trg BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION f()"},
      {"constraint trigger", node(constraint),
       "CREATE CONSTRAINT TRIGGER trg AFTER INSERT ON t DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
       "f(1, x)"},
      {"block", node(block),
       "CREATE OR ALTER TRIGGER trg INSTEAD OF INSERT OR UPDATE OF a, b OR DELETE ON t BEGIN SELECT 1; END"},
      {"referencing and when", node(statement),
       "create trigger trg before update on t referencing old table as o new table as n not deferrable initially "
       "immediate for each statement when (x) execute function f()",
       kNoDialect, true},
  });
}

// The baseline for the function cases. has_parens is set so that a function without parameters is
// written as f() and not as f.
ast::CreateFunction function() {
  ast::CreateFunction f;
  f.name = table("f");
  f.has_parens = true;
  return f;
}

ast::FunctionParameter parameter(std::string name) {
  ast::FunctionParameter p;
  p.name = ident(std::move(name));
  p.data_type = ast::DataType(ast::DataType::Int{});
  return p;
}

// Holds a type by its spelling alone. The cases use it to check which spellings the writer
// recognises, such as Table and Integer, and when it passes them through unchanged.
ast::DataType custom_type(std::string name) { return ast::DataType(ast::DataType::Custom{std::move(name)}); }

TEST(DdlWriters, CreateFunctionHeadAndReturns) {
  ast::CreateFunction head = function();
  head.or_alter = true;
  head.or_replace = true;
  head.is_table_function = true;
  head.if_not_exists = true;
  ast::CreateFunction no_parens = function();
  // The flag decides on its own: without it the whole list is dropped, even though a parameter is
  // present.
  no_parens.has_parens = false;
  no_parens.parameters = {parameter("a")};
  ast::CreateFunction params = function();
  params.parameters = {parameter("a"), parameter("b")};
  ast::CreateFunction returns_table = function();
  returns_table.return_type = custom_type("Table");
  ast::CreateFunction language_first = returns_table;
  // Moves LANGUAGE and the data access clause ahead of RETURNS. On this path the type keeps its
  // spelling, RETURNS Table, while the ordinary path above writes the keyword TABLE for the same
  // type.
  language_first.language_first = true;
  language_first.language = "sql";
  language_first.sql_data_access = ast::FunctionDataAccess::ReadsSqlData;
  ast::CreateFunction duckdb = function();
  // The DuckDB row expects the return type to be left out and reported as a message, so the loss
  // does not pass silently.
  duckdb.return_type = ast::DataType(ast::DataType::Int{});
  ast::CreateFunction integer = function();
  // One tree is run for two dialects: PostgreSQL turns the custom name into INT, Snowflake keeps
  // Integer exactly as spelled.
  integer.return_type = custom_type("Integer");
  run({
      {"head", node(head), "CREATE OR ALTER TABLE FUNCTION IF NOT EXISTS f()"},
      {"no parameter list", node(no_parens), "CREATE FUNCTION f"},
      {"tsql pretty parameters", node(params), "CREATE FUNCTION f(\n    a INTEGER, b INTEGER\n)", D::TSQL, false, true},
      {"returns table", node(returns_table), "CREATE FUNCTION f() RETURNS TABLE"},
      {"language first", node(language_first), "CREATE FUNCTION f() LANGUAGE sql READS SQL DATA RETURNS Table"},
      {"duckdb writes no return type", node(duckdb), "CREATE FUNCTION f()", D::DuckDB, false, false, 1, false,
       {"the return type of a DuckDB macro is not written"}},
      {"postgresql integer", node(integer), "CREATE FUNCTION f() RETURNS INT", D::PostgreSQL},
      {"integer elsewhere", node(integer), "CREATE FUNCTION f() RETURNS Integer", D::Snowflake},
  });
}

TEST(DdlWriters, CreateFunctionProperties) {
  // Sets many properties at once and no order list, which pins the default order. The same tree is
  // run for MySQL too, where the one change besides the letter case is SQL SECURITY in place of
  // SECURITY.
  ast::CreateFunction all = function();
  all.language = "python";
  // False is written as VOLATILE here, and BigQuery has its own wording, checked in
  // RoutineOptionWriters. Leaving the field unset writes nothing.
  all.deterministic = false;
  all.returns_null_on_null_input = true;
  // Selects the short form: with the null-input field true as well, STRICT is written instead of
  // RETURNS NULL ON NULL INPUT.
  all.strict = true;
  all.security = ast::FunctionSecurity::Invoker;
  all.sql_data_access = ast::FunctionDataAccess::ContainsSql;
  all.handler = "it's";
  all.runtime_version = "3.11";
  all.packages = std::vector<std::string>{"numpy", "a'b"};
  all.body = ast::FunctionBody(ast::FunctionBody::StringLiteral{"x"});
  ast::CreateFunction bq = function();
  // BigQuery takes determinism before LANGUAGE, while in the default order above it comes after
  // the language and the data access clause.
  bq.deterministic = true;
  bq.language = "js";
  ast::CreateFunction pg = function();
  pg.language = "sql";
  pg.returns_null_on_null_input = false;
  pg.body = ast::FunctionBody(ast::FunctionBody::Block{"SELECT 1"});
  // As is listed first, but PostgreSQL writes the body last. The remaining entries keep their
  // listed order: LANGUAGE, then CALLED ON NULL INPUT.
  pg.property_order = {F::As, F::Language, F::NullInput};
  ast::CreateFunction bq_order = function();
  bq_order.language = "sql";
  bq_order.options = {node(K::Eq, ast::BinaryOp{id("a"), var("1")})};
  bq_order.body = ast::FunctionBody(ast::FunctionBody::Expression{id("x")});
  // BigQuery writes OPTIONS ahead of the body, so the last two entries of this list come out
  // swapped.
  bq_order.property_order = {F::Language, F::As, F::Options};
  // Present properties that the order list lacks are written after it.
  ast::CreateFunction unlisted = function();
  unlisted.language = "sql";
  unlisted.security = ast::FunctionSecurity::Definer;
  unlisted.parameter_style = "JAVA";
  unlisted.body = ast::FunctionBody(ast::FunctionBody::Expression{id("x")});
  // Of the leftovers, SECURITY comes first, then PARAMETER STYLE, and the body closes the
  // statement.
  unlisted.property_order = {F::Language};
  ast::CreateFunction empty_packages = function();
  // An empty list is still a present one and writes PACKAGES=(). An unset field would write no
  // clause at all.
  empty_packages.packages = std::vector<std::string>{};
  empty_packages.handler = "h";
  // Chooses HANDLER = 'h' over the form without an equals sign, which the default-order case
  // expects.
  empty_packages.handler_uses_eq = true;
  run({
      {"default order", node(all),
       "CREATE FUNCTION f() LANGUAGE python CONTAINS SQL VOLATILE STRICT SECURITY INVOKER HANDLER 'it''s' "
       "RUNTIME_VERSION='3.11' PACKAGES=('numpy', 'a''b') AS 'x'"},
      {"mysql security", node(all),
       "create function f() language python contains sql volatile strict sql security invoker handler 'it''s' "
       "runtime_version='3.11' packages=('numpy', 'a''b') as 'x'",
       D::MySQL, true},
      {"bigquery determinism first", node(bq), "CREATE FUNCTION f() DETERMINISTIC LANGUAGE js", D::BigQuery},
      {"postgresql body last", node(pg), "CREATE FUNCTION f() LANGUAGE sql CALLED ON NULL INPUT AS $$SELECT 1$$",
       D::PostgreSQL},
      {"bigquery options before the body", node(bq_order), "CREATE FUNCTION f() LANGUAGE sql OPTIONS (a=1) AS x",
       D::BigQuery},
      {"unlisted properties", node(unlisted), "CREATE FUNCTION f() LANGUAGE sql SECURITY DEFINER PARAMETER STYLE JAVA AS x"},
      {"empty packages", node(empty_packages), "CREATE FUNCTION f() HANDLER = 'h' PACKAGES=()"},
  });
}

// Wraps a body in the bare f(), so everything after the parentheses in the expected text is the
// work of the body writer.
Expression with_body(ast::FunctionBody body) {
  ast::CreateFunction f = function();
  f.body = std::move(body);
  return node(std::move(f));
}

TEST(DdlWriters, FunctionBodies) {
  using B = ast::FunctionBody;
  ast::CreateFunction table_return = function();
  // For DuckDB this type is not written as a return type, but it still matters: it turns the body
  // into AS TABLE q.
  table_return.return_type = custom_type("table");
  table_return.body = B(B::Return{id("q")});
  // Raw block text is quoted by dialect: Snowflake escapes quotes and backslashes with a
  // backslash, PostgreSQL uses dollar quotes, the generic form doubles the quote. Text ending in $
  // cannot use plain $$: "a$" would give $$a$$$, which closes one character early and leaves a
  // stray $. The writer therefore switches to $body$. A given tag is replaced in the same way when
  // it occurs in the text, as $t$ does.
  run({
      {"block, snowflake", with_body(B(B::Block{"O'Brien\\"})), "CREATE FUNCTION f() AS 'O\\'Brien\\\\'",
       D::Snowflake},
      {"block, generic", with_body(B(B::Block{"O'Brien"})), "CREATE FUNCTION f() AS 'O''Brien'"},
      {"block, postgresql", with_body(B(B::Block{"O'Brien"})), "CREATE FUNCTION f() AS $$O'Brien$$", D::PostgreSQL},
      // The dollar quote is one whose closing text does not occur earlier.
      {"block holding $$", with_body(B(B::Block{"a $$ b"})), "CREATE FUNCTION f() AS $body$a $$ b$body$",
       D::PostgreSQL},
      {"block ending in $", with_body(B(B::Block{"a$"})), "CREATE FUNCTION f() AS $body$a$$body$", D::PostgreSQL},
      {"block, tsql", with_body(B(B::Block{"RETURN 1"})), "CREATE FUNCTION f() AS BEGIN RETURN 1 END", D::TSQL},
      {"block, bigquery pretty", with_body(B(B::Block{"x"})), "CREATE FUNCTION f() AS\n'x'", D::BigQuery, false,
       true},
      {"external", with_body(B(B::External{"lib'x"})), "CREATE FUNCTION f() EXTERNAL NAME 'lib''x'"},
      {"statements none", with_body(B(B::Statements{})), "CREATE FUNCTION f() AS BEGIN  END"},
      {"statements", with_body(B(B::Statements{{id("s1"), id("s2")}})), "CREATE FUNCTION f() AS BEGIN s1; s2; END"},
      {"dollar quoted", with_body(B(B::DollarQuoted{"x", "body"})), "CREATE FUNCTION f() AS $body$x$body$",
       D::DuckDB},
      {"dollar quoted without tag", with_body(B(B::DollarQuoted{"x", std::nullopt})), "CREATE FUNCTION f() AS $$x$$",
       D::PostgreSQL},
      {"dollar tag occurring in the body", with_body(B(B::DollarQuoted{"a $t$ b", "t"})),
       "CREATE FUNCTION f() AS $body$a $t$ b$body$", D::PostgreSQL},
      {"dollar quoted, bigquery", with_body(B(B::DollarQuoted{"it's", "t"})), "CREATE FUNCTION f() AS 'it\\'s'",
       D::BigQuery},
      {"return, duckdb table", node(table_return), "CREATE FUNCTION f() AS TABLE q", D::DuckDB, false, false, 1,
       false, {"the return type of a DuckDB macro is not written"}},
      {"return, tsql pretty", with_body(B(B::Return{id("x")})), "CREATE FUNCTION f() AS\nRETURN x", D::TSQL, false,
       true},
      {"return without AS", with_body(B(B::Return{id("x")})), "CREATE FUNCTION f() RETURN x", D::Databricks, false,
       false, 1, false, {}, [](GeneratorConfig& c) { c.function_body_as = false; }},
      {"raw block", with_body(B(B::RawBlock{"BEGIN END"})), "CREATE FUNCTION f() \nBEGIN END"},
  });
}

// Calls the option writers directly, without a statement around them. Each non-empty clause brings
// its own leading space, so clauses can be appended one after another, and an absent option must
// leave no space behind.
TEST(DdlWriters, RoutineOptionWriters) {
  struct Row {
    DialectType target;
    bool upper;
    std::function<void(Generator&)> write;
    const char* expected;
  };
  // In the null-input rows the last argument matters only when the option is true: with the option
  // unset nothing is written, and with false the text is CALLED ON NULL INPUT, though the last
  // argument is true in both.
  const Row rows[] = {
      {D::BigQuery, true, [](Generator& g) { generate_function_determinism(g, false); }, " NOT DETERMINISTIC"},
      {D::DuckDB, true, [](Generator& g) { generate_function_determinism(g, false); }, " VOLATILE"},
      {kNoDialect, true, [](Generator& g) { generate_function_determinism(g, std::nullopt); }, ""},
      {kNoDialect, true, [](Generator& g) { generate_function_null_input(g, std::nullopt, true); }, ""},
      {kNoDialect, true, [](Generator& g) { generate_function_null_input(g, false, true); }, " CALLED ON NULL INPUT"},
      {kNoDialect, true, [](Generator& g) { generate_function_null_input(g, true, false); },
       " RETURNS NULL ON NULL INPUT"},
      {D::MySQL, false, [](Generator& g) { generate_function_security(g, ast::FunctionSecurity::Invoker); },
       " sql security invoker"},
      {D::Snowflake, true, [](Generator& g) { generate_function_security(g, ast::FunctionSecurity::None); },
       " SECURITY NONE"},
      {kNoDialect, true, [](Generator& g) { generate_sql_data_access(g, ast::FunctionDataAccess::ModifiesSqlData); },
       " MODIFIES SQL DATA"},
      {kNoDialect, true,
       [](Generator& g) {
         (void)generate_function_using_resources(g, std::vector<ast::FunctionUsingResource>{{"JAR", "a.jar"},
                                                                                            {"FILE", "it's"}});
       },
       " USING JAR 'a.jar' FILE 'it''s'"},
      {kNoDialect, true, [](Generator& g) { (void)generate_function_using_resources(g, {}); }, ""},
  };
  // Every row gets a fresh config and generator, so the output starts empty and no dialect or
  // letter case carries over from the row before.
  for (const Row& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = r.target;
    config->upper_keywords = r.upper;
    Generator g(config);
    r.write(g);
    EXPECT_EQ(g.output, r.expected);
  }
}

// Scale is signed because Oracle allows a negative one, which rounds to the left of the decimal
// point. A missing precision with a scale present is written as NUMBER(*, 2).
ast::OracleDataType oracle_number(std::optional<std::uint32_t> p, std::optional<std::int32_t> s) {
  return ast::OracleDataType(ast::OracleDataType::Number{p, s});
}

// Puts the type inside a cast so that it goes through whole-tree generation. The level 3 case at
// the end of the next test needs this, because there the expected result is an error from
// generating the tree.
Expression cast_to_oracle(ast::OracleDataType type) {
  ast::Cast c;
  c.this_ = id("x");
  c.to = ast::DataType(ast::DataType::Oracle{std::move(type)});
  return node(K::Cast, std::move(c));
}

// A type without an exact counterpart is still written as the nearest one, and the loss is
// recorded as a message. For example, TIMESTAMP(9) with local time zone becomes TIMESTAMPTZ(6) in
// PostgreSQL with two messages, one for the cut precision and one for the zone.
TEST(DdlWriters, OracleTypesPerTarget) {
  using O = ast::OracleDataType;
  struct Row {
    ast::OracleDataType type;
    DialectType target;
    bool upper;
    const char* expected;
    // The full list in the order it is reported. An empty list asserts that the mapping reports no
    // loss.
    std::vector<std::string> messages;
  };
  const std::string semantics = "Oracle CHAR length semantics require a national-character approximation in T-SQL";
  // The NUMBER rows sit at the limits. Without a scale, or with scale 0, 9 digits give INT, 10 and
  // 18 give BIGINT, and 19 gives DECIMAL(19, 0). A negative scale widens the precision: NUMBER(5,
  // -2) needs 5 + 2 = 7 digits, and NUMBER(37, -5) would need 42, so T-SQL caps it at 38. MySQL
  // cuts scale 35 to 30. T-SQL raises precision 5 to 10 to cover scale 10.
  const Row rows[] = {
      {oracle_number(10, 2), D::Oracle, true, "NUMBER(10, 2)", {}},
      {oracle_number(std::nullopt, 2), kNoDialect, true, "NUMBER(*, 2)", {}},
      {oracle_number(5, -2), D::Oracle, true, "NUMBER(5, -2)", {}},
      {oracle_number(10, 2), D::MySQL, true, "DECIMAL(10, 2)", {}},
      {oracle_number(38, 35), D::MySQL, true, "DECIMAL(38, 30)", {"Oracle NUMBER(38, 35) exceeds MySQL DECIMAL limits"}},
      {oracle_number(5, 10), D::TSQL, true, "DECIMAL(10, 10)", {"Oracle NUMBER(5, 10) exceeds T-SQL DECIMAL limits"}},
      {oracle_number(5, 10), D::PostgreSQL, true, "DECIMAL(5, 10)", {}},
      {oracle_number(5, -2), D::PostgreSQL, true, "NUMERIC(5, -2)", {}},
      {oracle_number(5, -2), D::MySQL, true, "DECIMAL(7, 0)",
       {"Oracle NUMBER(5, -2) negative-scale rounding cannot be enforced by MySQL"}},
      {oracle_number(37, -5), D::TSQL, true, "DECIMAL(38, 0)",
       {"Oracle NUMBER(37, -5) negative-scale rounding cannot be enforced by T-SQL"}},
      {oracle_number(9, std::nullopt), D::Generic, true, "INT", {}},
      {oracle_number(10, std::nullopt), D::Snowflake, true, "BIGINT", {}},
      {oracle_number(18, 0), D::DuckDB, true, "BIGINT", {}},
      {oracle_number(19, std::nullopt), D::Generic, true, "DECIMAL(19, 0)", {}},
      {oracle_number(std::nullopt, 2), D::Snowflake, true, "DECIMAL", {"Oracle NUMBER(*, 2) has no exact target mapping"}},
      {oracle_number(std::nullopt, std::nullopt), D::MySQL, false, "decimal(65, 30)",
       {"Oracle NUMBER without precision or scale has no exact MySQL mapping"}},
      {oracle_number(10, 2), D::MySQL, false, "DECIMAL(10, 2)", {}},
      {oracle_number(std::nullopt, std::nullopt), D::PostgreSQL, true, "NUMERIC", {}},
      {oracle_number(std::nullopt, std::nullopt), D::TSQL, true, "DECIMAL(38, 10)",
       {"Oracle NUMBER without precision or scale has no exact T-SQL mapping"}},
      {O(O::Float{std::nullopt}), D::TSQL, true, "FLOAT(53)", {"Oracle FLOAT(126) exceeds T-SQL FLOAT precision"}},
      {O(O::Float{24}), D::PostgreSQL, true, "REAL", {}},
      {O(O::Float{25}), D::PostgreSQL, true, "DOUBLE PRECISION", {}},
      {O(O::Float{30}), D::Oracle, true, "FLOAT(30)", {}},
      {O(O::Character{ast::OracleCharacterKind::VarChar, 20, ast::LengthSemantics::Char}), D::TSQL, true,
       "NVARCHAR(20)", {semantics}},
      {O(O::Character{ast::OracleCharacterKind::Char, 10, ast::LengthSemantics::Char}), D::TSQL, true, "NCHAR(10)",
       {semantics}},
      {O(O::Character{ast::OracleCharacterKind::Char, std::nullopt, std::nullopt}), D::Snowflake, true, "CHAR(1)", {}},
      {O(O::Character{ast::OracleCharacterKind::VarChar, 20, ast::LengthSemantics::Byte}), D::MySQL, true,
       "VARCHAR(20)", {"Oracle BYTE character length semantics cannot be enforced by the target type"}},
      {O(O::Character{ast::OracleCharacterKind::VarChar, 20, ast::LengthSemantics::Byte}), D::TSQL, true,
       "VARCHAR(20)", {}},
      {O(O::Character{ast::OracleCharacterKind::NVarChar, 10, std::nullopt}), D::PostgreSQL, true, "VARCHAR(10)", {}},
      {O(O::Character{ast::OracleCharacterKind::VarChar, 20, ast::LengthSemantics::Char}), D::Oracle, true,
       "VARCHAR2(20 CHAR)", {}},
      {O(O::Timestamp{9, ast::OracleTimeZone::WithLocalTimeZone}), D::PostgreSQL, true, "TIMESTAMPTZ(6)",
       {"Oracle timestamp precision 9 exceeds the target maximum of 6",
        "Oracle TIMESTAMP WITH LOCAL TIME ZONE has only an approximate PostgreSQL mapping"}},
      {O(O::Timestamp{9, ast::OracleTimeZone::WithLocalTimeZone}), D::Snowflake, true, "TIMESTAMPTZ(9)", {}},
      {O(O::Timestamp{std::nullopt, ast::OracleTimeZone::None}), D::TSQL, true, "DATETIME2(6)", {}},
      {O(O::Timestamp{std::nullopt, ast::OracleTimeZone::WithTimeZone}), D::MySQL, true, "DATETIME(6)",
       {"Oracle TIMESTAMP WITH TIME ZONE loses its time zone in MySQL"}},
      {O(O::Timestamp{3, ast::OracleTimeZone::WithTimeZone}), D::Oracle, false, "timestamp(3) with time zone", {}},
      {O(O::Tag::Date), D::PostgreSQL, true, "TIMESTAMP(0)", {}},
      {O(O::Tag::Date), D::Oracle, true, "DATE", {}},
      {O(O::IntervalYearToMonth{2}), D::PostgreSQL, true, "INTERVAL YEAR TO MONTH",
       {"Oracle INTERVAL YEAR leading precision cannot be preserved"}},
      {O(O::IntervalDayToSecond{std::nullopt, 3}), D::Generic, true, "INTERVAL(3) DAY TO SECOND", {}},
      {O(O::IntervalDayToSecond{2, 3}), D::Oracle, true, "INTERVAL DAY(2) TO SECOND(3)", {}},
      {O(O::IntervalDayToSecond{2, 3}), D::TSQL, true, "VARCHAR(30)",
       {"Oracle INTERVAL DAY TO SECOND has no native target column type"}},
      {O(O::Clob{true}), D::TSQL, true, "NVARCHAR(MAX)", {}},
      {O(O::Long{true}), D::MySQL, true, "LONGBLOB", {}},
      {O(O::Raw{16}), D::PostgreSQL, true, "BYTEA", {"Oracle RAW length constraint is lost in PostgreSQL"}},
      {O(O::Raw{16}), D::Snowflake, true, "VARBINARY(16)", {}},
      {O(O::Tag::RowId), D::DuckDB, true, "CHAR(18)",
       {"Oracle ROWID physical row identity is reduced to its text representation"}},
      {O(O::Tag::BinaryDouble), D::TSQL, true, "FLOAT", {}},
  };
  for (const Row& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = r.target;
    config->upper_keywords = r.upper;
    Generator g(config);
    // A failed ASSERT leaves the whole test, so later rows do not run. The two checks after it let
    // the loop continue. The expected text is streamed to identify the row.
    ASSERT_TRUE(generate_oracle_data_type(g, r.type).ok()) << r.expected;
    EXPECT_EQ(g.output, r.expected);
    EXPECT_EQ(g.unsupported_messages, r.messages) << r.expected;
  }
  // At level 3 the loss is the error and nothing of the type is written.
  run({{"rowid at level 3", cast_to_oracle(ast::OracleDataType(ast::OracleDataType::Tag::RowId)),
        "Generation error: Oracle ROWID physical row identity is reduced to its text representation", D::TSQL, false,
        false, 3, true}});
}

TEST(DdlWriters, ProjectionAliasesOfADerivedTable) {
  using tree_cases::ident;
  ast::Column qualified;
  qualified.table = ident("t");
  // The name is quoted and has a comment of its own, so the checks below can tell which parts the
  // new alias copies.
  qualified.name = ast::Identifier{"b", true, {"note"}, std::nullopt};
  ast::Select inner;
  // This query serves both as the scalar subquery and as the FROM source, so one shape shows that
  // the rewrite reaches inside both places.
  inner.expressions = {node(K::Column, ast::Column{.name = ident("x")})};
  ast::Select outer;
  // One item for each case: a bare name and a qualified column, which gain an alias, then an
  // existing alias, a star and a scalar subquery, which must not be wrapped.
  outer.expressions = {id("a"), node(K::Column, qualified), node(ast::Alias{.this_ = id("d"), .alias = ident("e")}),
                       node(ast::Star{}), node(ast::Subquery{.this_ = node(inner)})};
  outer.from.emplace();
  outer.from->expressions.push_back(node(ast::Subquery{.this_ = node(inner), .alias = ident("q")}));
  const Expression rewritten = rewrite_query_projections(node(outer));
  const auto& items = rewritten.as<ast::Select>().expressions;
  // The count must hold before the list is indexed below. It also shows that the rewrite neither
  // adds nor drops items.
  ASSERT_EQ(items.size(), 5u);
  ASSERT_TRUE(items[0].is(K::Alias));
  EXPECT_EQ(items[0].as<ast::Alias>().alias.name, "a");
  // The original expression sits unchanged under the new alias.
  EXPECT_TRUE(items[0].as<ast::Alias>().this_ == id("a"));
  // The alias copies the name with its quoting, not the table, nor the
  // name's comments, which the column writes.
  const auto& second = items[1].as<ast::Alias>();
  EXPECT_EQ(second.alias.name, "b");
  EXPECT_TRUE(second.alias.quoted);
  EXPECT_TRUE(second.alias.trailing_comments.empty());
  // The column below the alias keeps its table and its comment. If the alias copied the comment
  // too, it would be written twice.
  EXPECT_TRUE(second.this_ == node(K::Column, qualified));
  EXPECT_EQ(items[2].as<ast::Alias>().alias.name, "e");
  EXPECT_TRUE(items[3].is(K::Star));
  // A scalar subquery gets no alias; its own list does.
  ASSERT_TRUE(items[4].is(K::Subquery));
  const auto& sub_items = items[4].as<ast::Subquery>().this_.as<ast::Select>().expressions;
  EXPECT_TRUE(sub_items[0].is(K::Alias));
  const auto& source = rewritten.as<ast::Select>().from->expressions[0].as<ast::Subquery>();
  // The source query is rewritten inside, but the name the outer query knows it by must stay the
  // same.
  EXPECT_EQ(source.alias, ident("q"));
  EXPECT_TRUE(source.this_.as<ast::Select>().expressions[0].is(K::Alias));
  // A set operation is returned as it came.
  const Expression set_op = node(ast::Union{.left = node(inner), .right = node(inner)});
  // Equality covers the whole tree, so this also shows that the SELECTs on both sides of the union
  // gained no aliases.
  EXPECT_TRUE(rewrite_query_projections(set_op) == set_op);
}


TEST(DdlWriters, CreateType) {
  using TD = ast::TypeDefinition;
  // Builds a CREATE TYPE tree named ty around any definition. The definition also picks the
  // statement's keyword: a Domain comes out as CREATE DOMAIN, the others as CREATE TYPE.
  const auto type = [](TD definition, bool if_not_exists = false) {
    ast::CreateType t;
    t.name = table("ty");
    t.definition = std::move(definition);
    t.if_not_exists = if_not_exists;
    return node(std::move(t));
  };
  // The third member is the collation, written after the type as COLLATE C. The attribute below
  // has none and gets no clause.
  ast::TypeAttribute a{ident("a"), ast::DataType(ast::DataType::Int{}), ident("C")};
  ast::TypeAttribute b{ident("b"), ast::DataType(ast::DataType::Tag::Text), std::nullopt};
  // The default comes before the constraints. The first check has a name and gets CONSTRAINT
  // positive in front, the second is written as a plain CHECK.
  TD::Domain domain{ast::DataType(ast::DataType::Int{}), num("0"),
                    {ast::DomainConstraint{ident("positive"), var("VALUE > 0")}, ast::DomainConstraint{std::nullopt, var("VALUE < 9")}}};
  // NOT NULL as the reader keeps it: the bare word VALUE; a written check
  // reads VALUE as a column.
  const auto value_not_null = [](Expression value) {
    ast::IsNull n;
    n.this_ = std::move(value);
    n.not_ = true;
    return node(K::IsNull, std::move(n));
  };
  // The three constraints differ in one point each. An unnamed test on the bare word becomes NOT
  // NULL. The same test on a column stays a CHECK. With a name, even the bare word is written as a
  // CHECK, after CONSTRAINT nn.
  TD::Domain not_null{ast::DataType(ast::DataType::Int{}), std::nullopt,
                      {ast::DomainConstraint{std::nullopt, value_not_null(id("VALUE"))},
                       ast::DomainConstraint{std::nullopt, value_not_null(column_node(ident("VALUE")))},
                       ast::DomainConstraint{ident("nn"), value_not_null(id("VALUE"))}}};
  // Empty enums and composites keep their parentheses. A range given just a subtype omits the
  // other two settings, and a length of -1 is written as it stands.
  run({
      {"domain not null", type(TD(not_null)),
       "CREATE DOMAIN ty AS INT NOT NULL CHECK (VALUE IS NOT NULL) CONSTRAINT nn CHECK (VALUE IS NOT NULL)", D::PostgreSQL},
      {"enum, labels escaped", type(TD(TD::Enum{{"a", "it's"}}), true), "CREATE TYPE IF NOT EXISTS ty AS ENUM ('a', 'it''s')"},
      {"empty enum", type(TD(TD::Enum{{}})), "CREATE TYPE ty AS ENUM ()"},
      {"composite", type(TD(TD::Composite{{a, b}})), "CREATE TYPE ty AS (a INT COLLATE C, b TEXT)"},
      {"empty composite", type(TD(TD::Composite{{}})), "CREATE TYPE ty AS ()"},
      {"range, postgresql names", type(TD(TD::Range{ast::DataType(ast::DataType::Double{}), "float8mi", "canon"})),
       "CREATE TYPE ty AS RANGE (subtype = DOUBLE PRECISION, subtype_diff = float8mi, canonical = canon)", D::PostgreSQL},
      {"range elsewhere, lower", type(TD(TD::Range{ast::DataType(ast::DataType::Int{})})),
       "create type ty as range (subtype = int)", kNoDialect, true},
      {"name only", type(TD(TD::Base{"", "", std::nullopt})), "CREATE TYPE ty"},
      {"base with negative length", type(TD(TD::Base{"in_f", "", -1})),
       "CREATE TYPE ty AS (INPUT = in_f, OUTPUT = , INTERNALLENGTH = -1)"},
      {"domain", type(TD(domain)), "CREATE DOMAIN ty AS INT DEFAULT 0 CONSTRAINT positive CHECK (VALUE > 0) CHECK (VALUE < 9)"},
  });
}

}  // namespace
}  // namespace varilex
