// Rewrites of calls by name into the construct the target reads:
// constructors, the internal marker calls, UUID functions and string
// functions. Date and time rewrites are in function_date_rewrites.cpp.
#include "sql/generator/expressions/function_rewrites.h"

#include <string>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;
using vantrel::ascii::iequals;


// The type of a ROW field for the value it holds (Trino and Presto casts).
std::string_view row_field_type(const Expression& e) {
  // Literals are typed by their tag, and numbers by whether their text holds a point: 42 gives
  // INTEGER, 1.5 gives DOUBLE. The returned views point at string constants, so they outlive the
  // expression.
  if (const auto* lit = e.get_if<ast::Literal>()) {
    using T = ast::Literal::Tag;
    switch (lit->tag()) {
      case T::Number:
        return lit->get_if<ast::Literal::Number>()->value.find('.') == std::string::npos ? "INTEGER" : "DOUBLE";
      case T::Date: return "DATE";
      case T::Timestamp:
      case T::Datetime: return "TIMESTAMP";
      default: return "VARCHAR";
    }
  }
  switch (e.kind()) {
    case K::Boolean: return "BOOLEAN";
    case K::Array:
    case K::ArrayFunc: return "ARRAY(VARCHAR)";
    case K::Struct:
    case K::StructFunc: return "ROW";
    // Calls are typed only for the few names listed, compared without regard to case; the result
    // of any other function counts as VARCHAR.
    case K::Function: {
      const std::string& n = e.as<ast::Function>().name;
      if (iequals(n, "now") || iequals(n, "current_timestamp")) return "TIMESTAMP";
      if (iequals(n, "current_date")) return "DATE";
      if (iequals(n, "struct")) return "ROW";
      return "VARCHAR";
    }
    default: return "VARCHAR";
  }
}

// The value of a struct entry: an alias gives its inner expression.
const Expression& entry_value(const Expression& arg) {
  // Returns a reference into the tree, not a copy, which is why write_struct_call may store its
  // address.
  return arg.is(K::Alias) ? arg.as<ast::Alias>().this_ : arg;
}

// Writes STRUCT(...) in one of three shapes: keyed entries for Snowflake and DuckDB, a ROW cast to
// a named row type for Trino and Presto when every argument has an alias, and a plain ROW(...) in
// all other cases.
GenStatus write_struct_call(Generator& g, const ast::Function& f) {
  const auto& args = f.args;
  if (g.targets(D::Snowflake) || g.targets(D::DuckDB)) {
    std::vector<KeyedEntry> entries;
    entries.reserve(args.size());
    for (const auto& arg : args) {
      // An argument without an alias keeps an empty key, and write_keyed_entries gets it in that
      // state.
      std::optional<std::string_view> key;
      if (arg.is(K::Alias)) key = arg.as<ast::Alias>().alias.name;
      entries.push_back({key, &entry_value(arg)});
    }
    return write_keyed_entries(g, g.targets(D::Snowflake), entries);
  }
  // Starting from !args.empty() keeps STRUCT() out of the typed form, which would otherwise cast
  // to a row type without fields. A single argument without an alias also turns the typed form
  // off.
  bool all_named = !args.empty();
  for (const auto& a : args) all_named = all_named && a.is(K::Alias);
  const bool typed_row = (g.targets(D::Trino) || g.targets(D::Presto)) && all_named;
  if (typed_row) {
    write_keyword(g, "CAST");
    g.write('(');
  }
  write_keyword(g, "ROW");
  g.write('(');
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, entry_value(args[i])));
  }
  g.write(')');
  if (!typed_row) return gen_ok();
  // The second pass repeats the arguments in the same order as names and types, since row fields
  // match by position: STRUCT(1 AS a, 'x' AS b) gives CAST(ROW(1, 'x') AS ROW(a INTEGER, b
  // VARCHAR)).
  write_keyword(g, " AS ");
  write_keyword(g, "ROW");
  g.write('(');
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) g.write(", ");
    // Every argument is an alias here, because typed_row holds only when all_named does.
    const auto& alias = args[i].as<ast::Alias>();
    write_name(g, alias.alias.name, alias.alias.quoted);
    g.write(' ');
    write_keyword(g, row_field_type(alias.this_));
  }
  g.write("))");
  return gen_ok();
}

// Start of a scalar subquery that lays out the first 32 hex digits of a SHA-1 hash as a UUID. The
// digit 5 replaces the 13th one as the version, and "& 63 | 128" forces the top two bits of the
// ninth byte to 10: 0xff becomes 191, written bf. The text stops inside REPLACE(, so
// write_uuid_string must add the rest and close every parenthesis left open.
constexpr std::string_view kDuckdbUuidV5Head =
    "(SELECT LOWER(SUBSTRING(h, 1, 8) || '-' || SUBSTRING(h, 9, 4) || '-' || '5' || SUBSTRING(h, 14, 3) || '-' || "
    "FORMAT('{:02x}', CAST('0x' || SUBSTRING(h, 17, 2) AS INT) & 63 | 128) || SUBSTRING(h, 19, 2) || '-' || "
    "SUBSTRING(h, 21, 12)) FROM (SELECT SUBSTRING(SHA1(UNHEX(REPLACE(";

GenStatus write_uuid_string(Generator& g, const ast::Function& f) {
  const D d = g.dialect();
  const auto bare_call = [&g](std::string_view name) -> GenStatus {
    write_keyword(g, name);
    g.write("()");
    return gen_ok();
  };
  // Trino's UUID() gives a value of type UUID, while UUID_STRING gives text, hence the cast.
  const auto cast_call = [&g](std::string_view type) -> GenStatus {
    write_keyword(g, "CAST");
    g.write('(');
    write_keyword(g, "UUID");
    g.write("() ");
    write_keyword(g, "AS");
    g.write(' ');
    write_keyword(g, type);
    g.write(')');
    return gen_ok();
  };
  switch (d) {
    case D::Hive: case D::Spark: case D::Databricks: return cast_call("STRING");
    case D::Trino: case D::Presto: return cast_call("VARCHAR");
    case D::PostgreSQL: case D::Redshift: return bare_call("GEN_RANDOM_UUID");
    case D::BigQuery: return bare_call("GENERATE_UUID");
    case D::DuckDB:
      if (f.args.size() == 2) {
        // A name-based UUID (version 5) from a namespace UUID and a name.
        g.write(kDuckdbUuidV5Head);
        // The namespace loses its hyphens and is turned into bytes before the name's bytes are
        // appended, as a version 5 UUID hashes the two joined. The closing pieces below match the
        // parentheses opened in kDuckdbUuidV5Head and must change together with it.
        VANTREL_TRY(generate_subexpression(g, f.args[0]));
        g.write(", '-', '')) || ENCODE(");
        VANTREL_TRY(generate_subexpression(g, f.args[1]));
        g.write(")), 1, 32) AS h))");
        return gen_ok();
      }
      return bare_call("UUID");
    default:
      return bare_call("UUID");
  }
}

}  // namespace

// Tests the name, argument count and target in turn, and the first match writes the whole call and
// returns. The flag `applied` is set to true up front, so a branch that returns need not touch it.
// Only the date rewrites at the end can set it back to false.
GenStatus write_function_rewrite(Generator& g, const ast::Function& f, bool& applied) {
  applied = true;
  const std::string& name = f.name;
  const auto& args = f.args;
  const auto n = args.size();

  // Internal marker calls, for every target.
  if (iequals(name, "__PG_BITWISE_XOR__") && n == 2) {
    VANTREL_TRY(generate_subexpression(g, args[0]));
    g.write(" # ");
    return generate_subexpression(g, args[1]);
  }
  if (iequals(name, "__SS_JSON_PATH_QMARK__") && n == 2) {
    VANTREL_TRY(generate_subexpression(g, args[0]));
    // The key follows the "::?" operator: a literal 'name' gives col::?name, while 'first name'
    // keeps its quotes.
    g.write("::?");
    // A key stands bare only while it is one word; anything else stays a
    // string literal.
    if (const std::string* key = expr_detail::string_literal_text(args[1]); key != nullptr && is_word(*key)) {
      g.write(*key);
      return gen_ok();
    }
    return generate_subexpression(g, args[1]);
  }

  if (iequals(name, "ARRAY_CONSTRUCT_COMPACT") && g.targets(D::DuckDB)) {
    // ARRAY_CONSTRUCT_COMPACT leaves NULL items out, and a DuckDB list literal keeps them, so the
    // filter removes them again.
    g.write("LIST_FILTER([");
    VANTREL_TRY(generate_list(g, args, ", "));
    g.write("], _u -> _u IS NOT NULL)");
    return gen_ok();
  }
  if (g.targets(D::Snowflake)) {
    // Array and ArrayFunc nodes are different records, so each is read through its own type to
    // reach the items. Both end up as TO_VARIANT(ARRAY_CONSTRUCT(1, 2)).
    if (iequals(name, "TO_VARIANT") && n == 1 && (args[0].is(K::Array) || args[0].is(K::ArrayFunc))) {
      const auto& items =
          args[0].is(K::Array) ? args[0].as<ast::Array>().expressions : args[0].as<ast::ArrayConstructor>().expressions;
      CallWriter call(g, "TO_VARIANT");
      write_keyword(g, "ARRAY_CONSTRUCT");
      g.write('(');
      VANTREL_TRY(generate_list(g, items, ", "));
      g.write(')');
      return call.close();
    }
    // DuckDB's LIST_DISTINCT drops NULLs but Snowflake's ARRAY_DISTINCT keeps one, so
    // ARRAY_COMPACT removes them first.
    if (iequals(name, "LIST_DISTINCT") && n == 1) {
      CallWriter call(g, "ARRAY_DISTINCT");
      write_keyword(g, "ARRAY_COMPACT");
      g.write('(');
      VANTREL_TRY(generate_subexpression(g, args[0]));
      g.write(')');
      return call.close();
    }
    // LIST over a value is the aggregate and maps to ARRAY_AGG; LIST over a SELECT is kept out of
    // this rewrite.
    if (iequals(name, "LIST") && n == 1 && !args[0].is(K::Select)) {
      CallWriter call(g, "ARRAY_AGG");
      VANTREL_TRY(call.arg(args[0]));
      return call.close();
    }
    // Positional arguments get names by their place: GENERATOR(10, 5) becomes GENERATOR(ROWCOUNT
    // => 10, TIMELIMIT => 5). A call whose first argument is already named is skipped, or it would
    // get a second name.
    if (iequals(name, "GENERATOR") && n >= 1 && !args[0].is(K::NamedArgument)) {
      write_keyword(g, "GENERATOR");
      g.write('(');
      for (std::size_t i = 0; i < n; ++i) {
        if (i) g.write(", ");
        if (i < 2) {
          write_keyword(g, i == 0 ? "ROWCOUNT" : "TIMELIMIT");
          g.write(" => ");
        }
        VANTREL_TRY(generate_subexpression(g, args[i]));
      }
      g.write(')');
      return gen_ok();
    }
  }
  if (iequals(name, "STRUCT") && !targets_any(g, {D::BigQuery, D::Hive, D::Spark, D::Databricks, kNoDialect}))
    return write_struct_call(g, f);
  if (iequals(name, "UUID_STRING") && !g.targets(D::Snowflake) && !g.targets(kNoDialect))
    return write_uuid_string(g, f);

  // Only the inner expression is left: TRY(a / b) becomes a / b.
  if (iequals(name, "TRY") && n == 1 && targets_any(g, {D::Hive, D::Spark, D::Databricks}))
    return generate_subexpression(g, args[0]);
  if (iequals(name, "SUBSTRING") && targets_any(g, {D::Trino, D::Presto, D::Athena})) {
    CallWriter call(g, "SUBSTR");
    VANTREL_TRY(call.args(args));
    return call.close();
  }
  if (g.targets(D::Redshift) && n >= 2) {
    if (iequals(name, "CONCAT")) return generate_list(g, args, " || ");
    // args[0] is the separator and is written again in each gap: CONCAT_WS(',', a, b, c) becomes a
    // || ',' || b || ',' || c. With one value the loop does not run and no separator appears.
    if (iequals(name, "CONCAT_WS")) {
      VANTREL_TRY(generate_subexpression(g, args[1]));
      for (std::size_t i = 2; i < n; ++i) {
        g.write(" || ");
        VANTREL_TRY(generate_subexpression(g, args[0]));
        g.write(" || ");
        VANTREL_TRY(generate_subexpression(g, args[i]));
      }
      return gen_ok();
    }
  }
  // Must stay last: it overwrites `applied`, which becomes false when no date rewrite matches
  // either.
  return write_date_function_rewrite(g, f, applied);
}

}  // namespace varilex
