// Keys and indexes in node form, CLUSTER BY, and the table options of CREATE
// TABLE: TiDB options per target, the SYSTEM_VERSIONING setting, the Doris
// PROPERTIES list and the T-SQL YEAR argument of a computed column.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sql/generator/data_types.h"
#include "sql/generator/ddl/constraints.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/tree_cases.h"

#include "sql/ast/records.h"

namespace varilex {
namespace {

using namespace tree_cases;
using D = DialectType;
using K = ExpressionKind;

// Moves both operands into one Eq node. The same node comes out with blanks around the sign in an
// index's WITH (fillfactor = 70) and without them in PROPERTIES (a=1), so the spacing belongs to
// the clause writer and not to the tree built here.
Expression eq(Expression left, Expression right) {
  ast::BinaryOp op;
  op.left = std::move(left);
  op.right = std::move(right);
  return node(K::Eq, std::move(op));
}

// The records are built on one another by copying, so the order of the statements counts: a field
// set on an earlier record before the copy shows up in the later one too.
TEST(KeyWriters, PrimaryAndForeignKeys) {
  ast::PrimaryKey named;
  named.this_ = id("pk");
  named.expressions = {id("a"), id("b")};
  // The copy is taken while the name is still set and the name is then cleared, so this record
  // keeps the columns a and b and its text goes from PRIMARY KEY straight to (a, b).
  ast::PrimaryKey full = named;
  full.this_.reset();
  // The whole phrase is the text of one var. It stays in capitals in a row whose keywords are
  // lower case, because a var is written as stored.
  full.include = var("INCLUDE (c)");
  full.options = {var("o1"), var("o2")};
  ast::Reference target;
  target.this_ = id("u");
  target.expressions = {id("b")};
  // Without columns of its own the key writes no empty parentheses; the list (b) in the expected
  // text belongs to the referenced table.
  ast::ForeignKey reference_only;
  reference_only.reference = node(target);
  ast::ForeignKey actions;
  actions.expressions = {id("a")};
  actions.reference = node(target);
  actions.update = var("SET NULL");
  actions.delete_ = var("CASCADE");
  actions.options = {var("NOT ENFORCED")};
  // A final true in a row goes with an expected text whose keywords are lower case. Names and var
  // texts in those rows keep their stored letters.
  run({
      {"bare primary key", node(ast::PrimaryKey{}), "PRIMARY KEY"},
      {"primary key with a name and columns", node(named), "PRIMARY KEY pk (a, b)"},
      {"primary key with include and options", node(full), "primary key (a, b) INCLUDE (c) o1 o2", kNoDialect, true},
      {"bare foreign key", node(ast::ForeignKey{}), "FOREIGN KEY"},
      {"foreign key without columns", node(reference_only), "FOREIGN KEY REFERENCES u (b)"},
      // ON DELETE first whatever the source order.
      {"foreign key with both actions", node(actions),
       "FOREIGN KEY (a) REFERENCES u (b) ON DELETE CASCADE ON UPDATE SET NULL NOT ENFORCED"},
  });
}

TEST(KeyWriters, IndexOptions) {
  using O = ast::IndexConstraintOption;
  // Starts from an option with no field set and lets the row's lambda fill in what it needs, so an
  // empty lambda gives the option whose text is empty.
  const auto option = [](std::function<void(O&)> set) {
    O o;
    set(o);
    return node(o);
  };
  run({
      {"key block size", option([](O& o) { o.key_block_size = num("8"); }), "KEY_BLOCK_SIZE = 8"},
      {"using", option([](O& o) { o.using_ = var("BTREE"); }), "USING BTREE"},
      {"parser", option([](O& o) { o.parser = id("ngram"); }), "WITH PARSER ngram"},
      {"comment", option([](O& o) { o.comment = str("it's"); }), "COMMENT 'it''s'"},
      {"visibility", option([](O& o) { o.visible = var("INVISIBLE"); }), "INVISIBLE"},
      {"engine attribute", option([](O& o) { o.engine_attr = str("x"); }), "engine_attribute = 'x'", kNoDialect, true},
      {"secondary engine attribute", option([](O& o) { o.secondary_engine_attr = str("y"); }),
       "SECONDARY_ENGINE_ATTRIBUTE = 'y'"},
      {"only the first present field", option([](O& o) {
         // The comment is assigned before the method, yet the row expects USING HASH: the writer's
         // own field order picks the winner, not the order of assignment, and the comment does not
         // reach the text.
         o.comment = str("c");
         o.using_ = var("HASH");
       }),
       "USING HASH"},
      {"no field", option([](O&) {}), ""},
  });
}

TEST(KeyWriters, IndexParametersAndIndexes) {
  ast::IndexParameters method;
  method.using_ = var("btree");
  method.columns = {id("a"), id("b")};
  ast::IndexParameters tablespace;
  tablespace.tablespace = id("ts");
  ast::IndexParameters on_only;
  on_only.on = id("t");
  // Copied after the method and the columns are set, so this record begins with USING btree(a, b)
  // and adds the other parts behind it.
  ast::IndexParameters every = method;
  every.partition_by = id("p");
  every.where_ = node(ast::Where{id("w"), {}});
  every.include = id("c");
  every.with_storage = eq(var("fillfactor"), num("70"));
  every.tablespace = id("ts");
  // A name that would stand out in the output. The row with every part filled expects no trace of
  // it.
  every.on = id("never");
  ast::Index unique_primary;
  unique_primary.unique = true;
  // The x never appears in the expected text. The fields primary and amp act as flags: their
  // presence gives the words PRIMARY and AMP, whatever they hold.
  unique_primary.primary = var("x");
  unique_primary.params = {id("a")};
  ast::Index amp;
  amp.primary = var("x");
  amp.amp = var("x");
  amp.params = {id("a"), id("b")};
  // With a name or a table set, the word INDEX is left out and the text is i ON t(a). It appears
  // in the rows that have neither, also for the empty index, whose text therefore ends in a blank.
  ast::Index named_on;
  named_on.this_ = id("i");
  named_on.table = id("t");
  named_on.params = {id("a")};
  ast::Index table_only = named_on;
  // Clearing the name alone must not leave a leading blank: the text starts with ON itself.
  table_only.this_.reset();
  ast::Opclass opclass{id("a"), var("text_pattern_ops")};
  run({
      {"method and columns", node(method), "USING btree(a, b)"},
      // From PARTITION BY on every part brings its own leading blank.
      {"tablespace alone", node(tablespace), " USING INDEX TABLESPACE ts"},
      {"ON is never written", node(on_only), ""},
      {"every part", node(every),
       "USING btree(a, b) PARTITION BY p WHERE w INCLUDE (c) WITH (fillfactor = 70) USING INDEX TABLESPACE ts"},
      {"unique primary index", node(unique_primary), "UNIQUE PRIMARY INDEX (a)"},
      {"primary amp index", node(amp), "PRIMARY AMP INDEX (a, b)"},
      {"name on a table", node(named_on), "i ON t(a)"},
      {"table without name", node(table_only), "on t(a)", kNoDialect, true},
      {"nothing at all", node(ast::Index{}), "INDEX "},
      {"operator class", node(opclass), "a text_pattern_ops"},
  });
}

// The first key leaves desc at its default and gets no direction word, the second gets DESC. An
// empty key list still writes its parentheses.
TEST(KeyWriters, ClusterBy) {
  ast::Ordered a;
  a.this_ = id("a");
  ast::Ordered b;
  b.this_ = id("b");
  b.desc = true;
  run({
      {"keys", node(ast::ClusterBy{{a, b}}), "CLUSTER BY (a, b DESC)"},
      {"no keys", node(ast::ClusterBy{}), "cluster by ()", kNoDialect, true},
  });
}

// --- TiDB table options ------------------------------------------------------------------

using TiDB = ast::TiDBTableOptionKind;

// Both parts are optional because the TTL writer has to cope with an interval that lacks either. A
// missing unit leaves the record's field untouched instead of storing an empty unit.
ast::Interval interval(std::optional<Expression> value, std::optional<ast::IntervalUnit> unit) {
  ast::Interval i;
  i.this_ = std::move(value);
  if (unit.has_value()) i.unit = ast::IntervalUnitSpec(ast::IntervalUnitSpec::Simple{*unit, false});
  return i;
}

// Fixes the column at c and the unit at DAY, so rows differ in the value, the enabled flag and the
// comment form. Leaving enabled unset omits TTL_ENABLE altogether, which is not the same as false,
// written as 'OFF'.
ast::TiDBTableOption ttl(std::optional<Expression> value, std::optional<bool> enabled = std::nullopt,
                         bool comment = false) {
  return {TiDB(TiDB::Ttl{ident("c"), interval(std::move(value), ast::IntervalUnit::Day), enabled}), comment};
}

// Rows fill the members by position, so a new member belongs at the end. The defaults describe the
// common case: TiDB as target, no FORCE, upper-case keywords, nothing reported.
struct TiDBRow {
  const char* what;
  ast::TiDBTableOption option;
  DialectType target = D::TiDB;
  const char* expected = "";
  bool force = false;
  bool lower = false;
  std::vector<std::string> messages = {};
  // At level 1 a report is collected in unsupported_messages and the call succeeds. At level 3 the
  // same report becomes the error of the call, and the message list stays empty.
  std::uint8_t level = 1;
};

TEST(TableOptionWriters, TiDBOptions) {
  const std::string mysql_warning = "MySQL ignores TiDB table-option executable comments";
  // The same sentence is expected twice for a target without these options: inside the SQL comment
  // that takes the option's place, and in the list of messages.
  const std::string unsupported = "TiDB table options are not supported by the target dialect";
  // The tag of the executable comment follows the option: TTL settings carry [ttl], a placement
  // policy carries [placement], and the shard and split settings carry none.
  const TiDBRow rows[] = {
      {"bare for TiDB", {TiDB(TiDB::ShardRowIdBits{4}), false}, D::TiDB, "SHARD_ROW_ID_BITS=4"},
      {"executable comment for TiDB", {TiDB(TiDB::PreSplitRegions{2}), true}, D::TiDB, "/*T! PRE_SPLIT_REGIONS=2 */"},
      {"FORCE", {TiDB(TiDB::AutoRandomBase{5}), false}, D::TiDB, "FORCE AUTO_RANDOM_BASE=5", true},
      {"placement policy DEFAULT", {TiDB(TiDB::PlacementPolicy{std::nullopt}), true}, D::TiDB,
       "/*T![placement] PLACEMENT POLICY=DEFAULT */"},
      {"placement policy name", {TiDB(TiDB::PlacementPolicy{ident("p1")}), false}, D::TiDB, "PLACEMENT POLICY=p1"},
      {"ttl in its comment",
       {TiDB(TiDB::Ttl{ident("created_at"), interval(str("3"), ast::IntervalUnit::Month), false}), true}, D::TiDB,
       "/*T![ttl] TTL=created_at + INTERVAL 3 MONTH TTL_ENABLE='OFF' */"},
      {"ttl lower case", ttl(str("1"), true, true), D::TiDB, "/*T![ttl] ttl=c + interval 1 day ttl_enable='ON' */",
       false, true},
      {"ttl without value or unit", {TiDB(TiDB::Ttl{ident("c"), ast::Interval{}, std::nullopt}), false}, D::TiDB,
       "TTL=c + INTERVAL"},
      {"ttl number value", ttl(num("7")), D::TiDB, "TTL=c + INTERVAL 7 DAY"},
      {"ttl enable", {TiDB(TiDB::TtlEnable{false}), true}, D::TiDB, "/*T![ttl] TTL_ENABLE='OFF' */"},
      {"ttl job interval", {TiDB(TiDB::TtlJobInterval{"1h"}), false}, D::TiDB, "ttl_job_interval='1h'", false, true},
      // MySQL reads the option only as a comment: always in it, and reported.
      {"mysql", {TiDB(TiDB::ShardRowIdBits{4}), false}, D::MySQL, "/*T! SHARD_ROW_ID_BITS=4 */", false, false,
       {mysql_warning}},
      {"mysql, fail at once", {TiDB(TiDB::ShardRowIdBits{4}), false}, D::MySQL, "", false, false, {}, 3},
      {"other target", {TiDB(TiDB::ShardRowIdBits{4}), false}, D::PostgreSQL,
       "/* TiDB table options are not supported by the target dialect */", false, false, {unsupported}},
      {"no target", ttl(str("1")), kNoDialect, "/* TiDB table options are not supported by the target dialect */",
       false, false, {unsupported}},
  };
  for (const TiDBRow& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = r.target;
    config->upper_keywords = !r.lower;
    config->unsupported_level = r.level;
    // Output and messages are kept in the generator, so a new one per row stops text from one row
    // running into the next.
    Generator g(config);
    auto status = generate_tidb_table_options(g, r.option, r.force);
    EXPECT_EQ(g.output, r.expected) << r.what;
    EXPECT_EQ(g.unsupported_messages, r.messages) << r.what;
    // The output and the messages were compared above, before the status, so the failing row also
    // proves that no partial text was written.
    if (r.level == 3) {
      // An ASSERT, because the next line reads the error, which exists only when the call has
      // failed.
      ASSERT_FALSE(status.ok()) << r.what;
      EXPECT_NE(to_string(status.error()).find(mysql_warning), std::string::npos) << r.what;
    } else {
      EXPECT_TRUE(status.ok()) << r.what;
    }
  }
}

// The value arrives as a string literal. Words such as inf and NaN are in the list because common
// number parsers accept them, so a test that merely asks whether the text converts to a double
// would let them through bare. 1e is quoted because its exponent has no digits.
TEST(TableOptionWriters, TtlIntervalValues) {
  // Only a decimal number goes bare: a word would read as a name.
  const std::pair<const char*, const char*> rows[] = {
      {"1.5", "1.5"}, {"-2", "-2"}, {"+3", "+3"}, {"1e3", "1e3"}, {".5", ".5"}, {"2.5E-1", "2.5E-1"},
      {"inf", "'inf'"}, {"NaN", "'NaN'"}, {"Infinity", "'Infinity'"}, {"abc", "'abc'"}, {"1e", "'1e'"},
      {"", "''"}, {"-", "'-'"}, {"1 DAY", "'1 DAY'"}, {"1;", "'1;'"},
  };
  auto config = std::make_shared<GeneratorConfig>();
  config->dialect = D::TiDB;
  for (const auto& [value, written] : rows) {
    Generator g(config);
    ASSERT_TRUE(generate_tidb_table_options(g, ttl(str(value)), false).ok());
    // For the value 1.5 this compares with TTL=c + INTERVAL 1.5 DAY, and for abc with TTL=c +
    // INTERVAL 'abc' DAY.
    EXPECT_EQ(g.output, std::string("TTL=c + INTERVAL ") + written + " DAY") << value;
  }
}

// --- SYSTEM_VERSIONING and PROPERTIES ------------------------------------------------------

TEST(TableOptionWriters, SystemVersioningClause) {
  using S = ast::WithSystemVersioningProperty;
  // Gives the clause with a history table, with or without the ON field. Both forms expect the
  // same text, since naming a history table already means ON.
  const auto history = [](bool on) {
    S s;
    if (on) s.on = var("ON");
    s.this_ = var("dbo.h");
    return s;
  };
  // The retention period is set before the consistency check but is expected after it.
  S all = history(true);
  all.retention_period = var("6 MONTHS");
  all.data_consistency = var("ON");
  S only_on;
  only_on.on = var("ON");
  S lower = history(false);
  lower.data_consistency = Expression::empty(K::Null);
  // Under level 3 this node cannot be written, which makes the clause fail through its history
  // table value.
  S failing;
  failing.this_ = Expression::empty(K::SessionUser);
  struct Row {
    const char* what;
    S clause;
    const char* expected;
    bool lower = false;
  };
  const Row rows[] = {
      {"history table", history(true), "SYSTEM_VERSIONING=ON(HISTORY_TABLE=dbo.h)"},
      {"history table without ON", history(false), "SYSTEM_VERSIONING=ON(HISTORY_TABLE=dbo.h)"},
      {"only ON", only_on, "SYSTEM_VERSIONING=ON"},
      {"nothing", S{}, "SYSTEM_VERSIONING=OFF"},
      {"settings in fixed order", all,
       "SYSTEM_VERSIONING=ON(HISTORY_TABLE=dbo.h, DATA_CONSISTENCY_CHECK=ON, HISTORY_RETENTION_PERIOD=6 MONTHS)"},
      // The prefixes stay upper case; the values follow the run's settings.
      {"lower case", lower, "system_versioning=on(HISTORY_TABLE=dbo.h, DATA_CONSISTENCY_CHECK=null)", true},
  };
  for (const Row& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->upper_keywords = !r.lower;
    Generator g(config);
    ASSERT_TRUE(generate_system_versioning_clause(g, r.clause).ok()) << r.what;
    EXPECT_EQ(g.output, r.expected) << r.what;
  }
  // A value that fails leaves the output as it was.
  auto strict = std::make_shared<GeneratorConfig>();
  strict->unsupported_level = 3;
  Generator g(strict);
  // The x stands for text a caller has already written. The clause is appended whole or not at
  // all, so after the failure the output must be exactly x, without the start of a
  // SYSTEM_VERSIONING clause behind it.
  g.write("x");
  EXPECT_FALSE(generate_system_versioning_clause(g, failing).ok());
  EXPECT_EQ(g.output, "x");
}

// Equalities lose the blanks around their sign here, any other item is written as it is, and an
// empty list keeps its parentheses. The lower-case row changes the word PROPERTIES but no name or
// value.
TEST(TableOptionWriters, PropertiesClause) {
  const std::vector<Expression> items = {eq(id("a"), num("1")), eq(id("b"), str("it's"))};
  struct Row {
    std::vector<Expression> items;
    bool lower;
    const char* expected;
  };
  const Row rows[] = {
      {items, false, "PROPERTIES (a=1, b='it''s')"},
      {items, true, "properties (a=1, b='it''s')"},
      {{}, false, "PROPERTIES ()"},
      {{var("x")}, false, "PROPERTIES (x)"},
  };
  for (const Row& r : rows) {
    auto config = std::make_shared<GeneratorConfig>();
    config->upper_keywords = !r.lower;
    Generator g(config);
    ASSERT_TRUE(generate_properties_clause(g, r.items).ok());
    EXPECT_EQ(g.output, r.expected);
  }
}

// --- the T-SQL YEAR argument ----------------------------------------------------------------

Expression year_call(std::vector<Expression> args, std::string name = "Year") {
  // The default name is in mixed case on purpose of the rows that use it: they expect YEAR, so the
  // function must be recognised whatever the case of its stored name.
  ast::Function f;
  f.name = std::move(name);
  f.args = std::move(args);
  return node(K::Function, std::move(f));
}

// Builds beforehand the very cast the T-SQL writer would add, so a row can show that an argument
// which is already a date is not cast a second time.
Expression date_cast(Expression value) {
  ast::Cast c;
  c.this_ = std::move(value);
  c.to = ast::DataType(ast::DataType::Tag::Date);
  return node(K::Cast, std::move(c));
}

// Returns the bare record, because the rows pair it with different kinds: K::Year, which gets the
// cast, and K::Upper, which does not.
ast::UnaryFunc unary(Expression argument) {
  ast::UnaryFunc u;
  u.this_ = std::move(argument);
  return u;
}

// For T-SQL and Fabric a YEAR call follows AS without parentheses, and its argument is cast when
// there is exactly one. Other calls and other targets get the parentheses and no cast. A persisted
// column keeps the cast but has the parentheses again, with the persistence word behind them.
TEST(TableOptionWriters, TsqlYearOfComputedColumn) {
  struct Row {
    const char* what;
    Expression expression;
    DialectType target;
    const char* expected;
    std::optional<std::string> persistence = std::nullopt;
  };
  const Row rows[] = {
      {"function", year_call({id("d")}), D::TSQL, "AS YEAR(CAST(d AS DATE))"},
      {"year node", node(K::Year, unary(id("d"))), D::Fabric, "AS YEAR(CAST(d AS DATE))"},
      {"already a date", year_call({date_cast(id("d"))}, "YEAR"), D::TSQL, "AS YEAR(CAST(d AS DATE))"},
      {"two arguments", year_call({id("a"), id("b")}, "YEAR"), D::TSQL, "AS YEAR(a, b)"},
      {"persisted", year_call({id("d")}), D::TSQL, "AS (YEAR(CAST(d AS DATE))) PERSISTED", "PERSISTED"},
      {"other call", node(K::Upper, unary(id("d"))), D::TSQL, "AS (UPPER(d))"},
      {"other target", year_call({id("d")}, "YEAR"), D::PostgreSQL, "AS (YEAR(d))"},
  };
  for (const Row& r : rows) {
    ast::ComputedColumn c;
    c.expression = r.expression;
    c.persistence_kind = r.persistence;
    // Taken before the writer runs. A cast put into the column's own tree, and not just into the
    // text, would make the comparison at the end of the loop fail.
    const Expression before = c.expression;
    auto config = std::make_shared<GeneratorConfig>();
    config->dialect = r.target;
    Generator g(config);
    ASSERT_TRUE(generate_computed_column(g, c).ok()) << r.what;
    EXPECT_EQ(g.output, r.expected) << r.what;
    EXPECT_EQ(c.expression, before) << r.what << ": the column's own tree is not changed";
  }
}

}  // namespace
}  // namespace varilex
