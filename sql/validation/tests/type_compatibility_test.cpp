// The type compatibility predicates over the table in
// data/type_compatibility.txt (one question and its answer a line), and
// the profile table itself; the date and time literal texts; the built-in
// function signatures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/parser/core/entries.h"
#include "sql/validation/builtin_signatures.h"
#include "sql/validation/temporal_literals.h"
#include "sql/validation/type_compatibility.h"

namespace varilex::validation {
namespace {

// Checks the typing rules that validation relies on: which classes may be compared, combined or
// passed to temporal functions, which texts are dates or times, and what signatures the built-in
// functions have. The bulk comes from a text file of questions, each line naming a predicate, its
// operands and a yes or no. The helpers turn the words of such a line into expressions, type
// classes and dialects, and the table test passes these to the predicate named. The later tests
// look directly at the profile and signature tables. An unknown word is reported as a failure and
// replaced by a default, so the remaining lines still run.
TypeClass class_named(const std::string& name) {
  // The loop takes Struct as the last enumerator. A class declared after it would not be found by
  // name until this bound is moved.
  for (std::size_t i = 0; i <= static_cast<std::size_t>(TypeClass::Struct); ++i)
    if (type_class_name(static_cast<TypeClass>(i)) == name) return static_cast<TypeClass>(i);
  ADD_FAILURE() << "no class " << name;
  return TypeClass::Unknown;
}

// A class name stands for a column of that class; 'text' for a string literal.
struct Operand {
  Expression node;
  TypeClass type_class;
};

// Both the node and the class are needed, because the predicates receive the expression next to
// its class and can treat a string literal differently from a string column.
Operand operand(const std::string& word) {
  // The length check comes first: a lone quote is both front and back, and taking 2 from a size of
  // 1 would wrap around.
  if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'')
    return {string_literal(word.substr(1, word.size() - 2)), TypeClass::String};
  return {column_node(bare_identifier("c")), class_named(word)};
}

ExpressionKind operator_kind(const std::string& op) {
  if (op == "+") return ExpressionKind::Add;
  if (op == "-") return ExpressionKind::Sub;
  if (op == "*") return ExpressionKind::Mul;
  if (op == "/") return ExpressionKind::Div;
  if (op == "%") return ExpressionKind::Mod;
  ADD_FAILURE() << "no operator " << op;
  return ExpressionKind::Add;
}

// A parse failure is recorded and yields a null node, so callers get an expression either way.
Expression first_statement(const std::string& sql) {
  auto parsed = parse_one_statement(sql, DialectType::Generic, std::nullopt);
  EXPECT_TRUE(parsed.ok()) << sql;
  return parsed.ok() ? std::move(*parsed) : null_node();
}

DialectType dialect_named(const std::string& name) {
  auto d = parse_dialect_type(name);
  EXPECT_TRUE(d.ok()) << name;
  return d.ok() ? *d : DialectType::Generic;
}

// One line is one question, for example "compare DIALECT A B => yes". Blank lines and those
// starting with # are skipped, and a malformed line stops the test at once, while a wrong answer
// is only recorded and the reading goes on.
TEST(TypeCompatibility, TableOfQuestions) {
  std::ifstream in(std::string(VARILEX_VALIDATION_DATA) + "/type_compatibility.txt");
  ASSERT_TRUE(in) << "missing type_compatibility.txt";
  std::string line;
  std::size_t asked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t arrow = line.find(" => ");
    ASSERT_NE(arrow, std::string::npos) << line;
    // The separator " => " is four characters long, so the answer begins at arrow + 4.
    const std::string answer = line.substr(arrow + 4);
    ASSERT_TRUE(answer == "yes" || answer == "no") << line;
    std::istringstream words(line.substr(0, arrow));
    std::string predicate, dialect_name;
    words >> predicate;
    // Only these four predicates have a dialect as their second word. A new dialect-dependent
    // predicate must be added here too, or its dialect would be read as its first operand.
    if (predicate == "compare" || predicate == "arith" || predicate == "temporal" || predicate == "branch")
      words >> dialect_name;
    const DialectType dialect = dialect_name.empty() ? DialectType::Generic : dialect_named(dialect_name);
    bool got = false;
    if (predicate == "compare") {
      std::string a, b;
      words >> a >> b;
      const Operand l = operand(a), r = operand(b);
      got = type_class_accepts(dialect, l.node, r.node, l.type_class, r.type_class);
    } else if (predicate == "arith") {
      std::string a, op, b;
      words >> a >> op >> b;
      const Operand l = operand(a), r = operand(b);
      // The arithmetic check takes the whole operation, so the operands are joined under the node
      // of their operator; the classes are passed beside it because the bare column c carries no
      // type.
      const Expression node = binary_node(operator_kind(op), l.node, r.node);
      got = arithmetic_operands_accepted(dialect, node, l.type_class, r.type_class);
    } else if (predicate == "temporal") {
      std::string function, argument;
      words >> function >> argument;
      const Operand arg = operand(argument);
      got = temporal_argument_accepted(function, dialect, arg.node, arg.type_class);
    } else if (predicate == "branch") {
      std::string projection, type_class;
      words >> projection >> type_class;
      // Words are split at white space, so a projection writes its spaces as underscores: 'x'_AS_a
      // becomes 'x' AS a. A projection therefore cannot contain an underscore of its own.
      for (char& c : projection)
        if (c == '_') c = ' ';
      const Expression query = first_statement("SELECT " + projection);
      got = branch_column_literal_accepted(dialect, query, 0, class_named(type_class));
    } else if (predicate == "date" || predicate == "time" || predicate == "bad_temporal" || predicate == "bad_date") {
      // The literal is cut from the raw line and not from the split words, so it may contain
      // spaces, as a date with a time does. Searching backwards from the arrow finds the last
      // quote of the question, and quotes between the two stay in the text.
      const std::size_t open = line.find('\''), close = line.rfind('\'', arrow);
      ASSERT_TRUE(open != std::string::npos && close > open) << line;
      const std::string text = line.substr(open + 1, close - open - 1);
      if (predicate == "date") got = is_valid_date_literal(text);
      else if (predicate == "time") got = is_valid_time_literal(text);
      else if (predicate == "bad_temporal") got = is_invalid_temporal_text(text);
      else got = is_invalid_calendar_date(text);
    } else {
      FAIL() << "unknown predicate: " << line;
    }
    EXPECT_EQ(got ? "yes" : "no", answer) << line;
    ++asked;
  }
  // Without this, a file holding nothing but comments would pass.
  EXPECT_GT(asked, 0u);
}

// A dialect either has a typing profile that names itself or gets a null pointer, so callers have
// to test the pointer before using it. The values below pin where the profiles differ.
TEST(TypeCompatibility, ProfilesOfTheTypedDialects) {
  for (DialectType d : {DialectType::Generic, DialectType::PostgreSQL, DialectType::BigQuery,
                        DialectType::Snowflake, DialectType::DuckDB}) {
    const DialectTypingProfile* profile = typing_profile(d);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->dialect, d);
  }
  for (DialectType d : {DialectType::MySQL, DialectType::SQLite, DialectType::Oracle, DialectType::Spark})
    EXPECT_EQ(typing_profile(d), nullptr);
  const DialectTypingProfile& duckdb = *typing_profile(DialectType::DuckDB);
  // The size is asserted before the elements are read, since indexing past the end of a short list
  // would be undefined.
  ASSERT_EQ(duckdb.boolean_classes.size(), 2u);
  EXPECT_EQ(duckdb.boolean_classes[0], TypeClass::Integer);
  EXPECT_EQ(duckdb.boolean_classes[1], TypeClass::Numeric);
  EXPECT_TRUE(duckdb.string_unifies_with_scalars);
  EXPECT_TRUE(duckdb.boolean_unifies_with_numbers);
  const DialectTypingProfile& snowflake = *typing_profile(DialectType::Snowflake);
  EXPECT_EQ(snowflake.boolean_classes.size(), 3u);
  EXPECT_EQ(snowflake.compatible_pairs.size(), 8u);
  EXPECT_TRUE(snowflake.string_unifies_with_scalars);
  EXPECT_FALSE(snowflake.boolean_unifies_with_numbers);
  const DialectTypingProfile& bigquery = *typing_profile(DialectType::BigQuery);
  EXPECT_TRUE(bigquery.boolean_classes.empty());
  // BigQuery accepts a string literal where a temporal value is wanted, but not for a number or a
  // boolean.
  EXPECT_FALSE(bigquery.string_literal_as_number);
  EXPECT_TRUE(bigquery.string_literal_as_temporal);
  EXPECT_FALSE(bigquery.string_literal_as_boolean);
}

// The index counts projections from zero. The returned node is the projection itself, alias
// included, so a caller that needs the literal must look inside the Alias. A number, a star, a
// national string or an index past the end gives null.
TEST(TypeCompatibility, BranchLiteralIsTheProjectionAsWritten) {
  const Expression aliased = first_statement("SELECT 'x' AS a, 2");
  const Expression* found = branch_column_string_literal(aliased, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->is(ExpressionKind::Alias));
  EXPECT_EQ(branch_column_string_literal(aliased, 1), nullptr);  // a number
  EXPECT_EQ(branch_column_string_literal(aliased, 2), nullptr);  // past the end
  const Expression wrapped = first_statement("SELECT * FROM (SELECT 'x') AS q");
  EXPECT_EQ(branch_column_string_literal(wrapped, 0), nullptr);  // a star, not a literal
  const Expression national = first_statement("SELECT N'x'");
  EXPECT_EQ(branch_column_string_literal(national, 0), nullptr);
}

// Lookups go by the dialect's table name and the function name exactly as stored: "ABS" finds
// nothing where "abs" does. A miss is an empty optional, not an error.
TEST(BuiltinSignatures, LookupsByDialectName) {
  const auto abs = builtin_function_signature("postgres", "abs");
  ASSERT_TRUE(abs);
  EXPECT_EQ(abs->result, ResultRule::SameAsArgument);
  // Arguments are counted from one here, while kinds is indexed from zero. BigQuery's date_trunc
  // has its temporal value first, giving 1 and kinds[0]; Snowflake's has it second, giving 2.
  EXPECT_EQ(abs->result_argument, 1);
  ASSERT_EQ(abs->kinds.size(), 2u);
  EXPECT_EQ(abs->kinds[0], ArgumentCategory::Numeric);
  EXPECT_EQ(abs->kinds[1], ArgumentCategory::Integer);
  // Only the four table names; callers pass "postgres".
  EXPECT_FALSE(builtin_function_signature("postgresql", "abs"));
  EXPECT_FALSE(builtin_function_signature("mysql", "abs"));
  EXPECT_FALSE(builtin_function_signature("", "abs"));
  EXPECT_FALSE(builtin_function_signature("duckdb", "l_trim"));
  EXPECT_FALSE(builtin_function_signature("duckdb", "ABS"));
  // Per-dialect rows.
  EXPECT_EQ(builtin_function_signature("postgres", "avg")->result, ResultRule::Derived);
  EXPECT_EQ(builtin_function_signature("snowflake", "avg")->result, ResultRule::Double);
  EXPECT_EQ(builtin_function_signature("duckdb", "avg")->kinds[0], ArgumentCategory::Any);
  const auto trunc = builtin_function_signature("bigquery", "date_trunc");
  ASSERT_TRUE(trunc);
  EXPECT_EQ(trunc->result_argument, 1);
  EXPECT_EQ(trunc->kinds[0], ArgumentCategory::Temporal);
  EXPECT_EQ(builtin_function_signature("duckdb", "date_trunc")->result, ResultRule::Timestamp);
  EXPECT_EQ(builtin_function_signature("snowflake", "date_trunc")->result_argument, 2);
  EXPECT_EQ(builtin_function_signature("duckdb", "regexp_extract")->kinds.size(), 4u);
  // This supplies the key the lookups expect; "postgresql" would miss, as shown above.
  EXPECT_EQ(signature_dialect_name(DialectType::PostgreSQL), "postgres");
  EXPECT_EQ(signature_dialect_name(DialectType::MySQL), "");
}

// Covers the argument count limits, which exist for Snowflake alone: the same function under
// "duckdb" finds nothing, and neither does a Snowflake function without an entry, such as count.
TEST(BuiltinSignatures, SnowflakeArgumentCounts) {
  const auto least = snowflake_function_signature("snowflake", "least");
  ASSERT_TRUE(least);
  EXPECT_EQ(least->min, 1u);
  // An unset maximum means no upper limit, so least takes one argument or more. That differs from
  // a maximum of 0, which rank has and which allows no arguments at all.
  EXPECT_FALSE(least->max);
  const auto iff = snowflake_function_signature("snowflake", "iff");
  ASSERT_TRUE(iff);
  EXPECT_EQ(iff->min, 3u);
  EXPECT_EQ(iff->max, 3u);
  EXPECT_EQ(snowflake_function_signature("snowflake", "rank")->max, 0u);
  EXPECT_FALSE(snowflake_function_signature("duckdb", "least"));
  EXPECT_FALSE(snowflake_function_signature("snowflake", "count"));
}

TEST(TypeCompatibility, ArgumentCategoryNames) {
  // The position in this array is the numeric value of the category, so the order must follow the
  // enum. Inserting a category in the middle shifts every name after it.
  const char* names[] = {"Any", "Numeric", "Integer", "String", "Sequence", "Temporal", "Boolean"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(argument_category_name(static_cast<ArgumentCategory>(i)), names[i]);
}

}  // namespace
}  // namespace varilex::validation
