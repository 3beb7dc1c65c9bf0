// Hostile stored texts through every writer of stored text, for every
// dialect (Generic writes with no target): what is written reads back,
// with the same dialect, as exactly the text that was stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/parser/core/entries.h"

namespace varilex {
namespace {

// The list is built once, on the first call, and shared by reference. A text added here runs
// through each test in this file, so it has to be one that strings, names and comments can hold,
// or be filtered out as the NUL text is.
const std::vector<std::string>& hostile_texts() {
  // The NUL entry gives its length, 5, because building a string from the bare literal would stop
  // at the NUL and leave "nul". The last entry is six plain characters, backslash x41 backslash n,
  // which a reader that resolves escapes would shorten if the writer did not protect the
  // backslashes.
  static const std::vector<std::string> texts = {
      "it's",        "a\"b",       "back\\slash\\",    "end\\'",         "*/ x /*",     "-- dash",
      "$$ body $$",  "`tick`",     "[br]]acket]",      "tab\tline\nret\r", std::string("nul\0x", 5),
      "\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80", "'; DROP TABLE t; --", "\\x41\\n",
  };
  return texts;
}

// Every dialect: each writes for itself.
const std::vector<DialectType> kTargets = [] {
  std::vector<DialectType> all;
  // The cast relies on the enum values running from 0 to kDialectTypeCount - 1 without gaps; a new
  // dialect is then covered with no change here.
  for (std::size_t i = 0; i < kDialectTypeCount; ++i) all.push_back(static_cast<DialectType>(i));
  return all;
}();

// Makes control bytes visible in failure messages; a newline, 0x0a, becomes \x0a from its high
// half 0 and low half 10. Bytes from 0x20 up pass through unchanged, so UTF-8 text stays as it is.
// The result is for reading and never goes back into a comparison.
std::string printable(const std::string& s) {
  std::string out;
  // The loop variable has to be unsigned: where char is signed, the bytes of the UTF-8 text would
  // be negative, pass the test below 0x20 and index the digit table out of range.
  for (unsigned char c : s) {
    if (c < 0x20) {
      // The first digit is wrapped in a std::string so that + joins text; a literal plus a char
      // would be pointer arithmetic.
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

TEST(GeneratorEscaping, StringLiteralsReadBackAsStored) {
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& text : hostile_texts()) {
      // The output accumulates inside the generator, so each text gets a new one and the token
      // count below speaks of that text alone.
      Generator g(dialect.generator_settings);
      write_string_literal(g, text);
      auto tokens = tokenize_sql(dialect, g.output);
      const std::string where = std::string(dialect_type_name(d)) + ": " + printable(text) + " as " + printable(g.output);
      ASSERT_TRUE(tokens.ok()) << where << ": " << to_string(tokens.error());
      // Exactly one token means that no quote or backslash in the text closed the literal early
      // and left a remainder. The check is fatal because the next lines index the first token, and
      // a failure here ends the whole test, later dialects included.
      ASSERT_EQ(tokens->size(), 1u) << where;
      EXPECT_EQ((*tokens)[0].token_type, TokenType::String) << where;
      EXPECT_EQ((*tokens)[0].text, text) << where;
    }
  }
}

TEST(GeneratorEscaping, QuotedNamesReadBackAsStored) {
  // Names take the longer way round: a whole SELECT * FROM statement is generated and parsed
  // again, so the name is also seen to be accepted where a table name belongs.
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& text : hostile_texts()) {
      if (text.find('\0') != std::string::npos) continue;  // no dialect allows NUL in a name
      ast::TableRef table;
      // The second member marks the name as quoted, so the writer has to pick the dialect's quotes
      // and escape whatever in the text matches them.
      table.name = ast::Identifier{text, true, {}, std::nullopt};
      ast::Select select;
      select.expressions.push_back(Expression::make(ExpressionKind::Star, ast::Star{}));
      select.from.emplace();
      select.from->expressions.push_back(Expression::make(ExpressionKind::Table, std::move(table)));
      auto sql = generate_sql(dialect, Expression::make(ExpressionKind::Select, std::move(select)));
      ASSERT_TRUE(sql.ok()) << to_string(sql.error());
      const std::string where = std::string(dialect_type_name(d)) + ": " + printable(text) + " as " + printable(*sql);
      auto parsed = parse_sql(dialect, *sql);
      ASSERT_TRUE(parsed.ok()) << where << ": " << to_string(parsed.error());
      // More than one statement would mean the name had ended early, for instance at the semicolon
      // in '; DROP TABLE t; --.
      ASSERT_EQ(parsed->size(), 1u) << where;
      const auto& back = (*parsed)[0].as<ast::Select>();
      // FROM and the kind of its first entry are confirmed before the entry is read as a TableRef,
      // so a text that changed the statement's shape fails with the message and not inside the
      // cast.
      ASSERT_TRUE(back.from.has_value()) << where;
      ASSERT_TRUE(back.from->expressions[0].is(ExpressionKind::Table)) << where;
      EXPECT_EQ(back.from->expressions[0].as<ast::TableRef>().name.name, text) << where;
    }
  }
}

TEST(GeneratorEscaping, CommentsStayComments) {
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& text : hostile_texts()) {
      if (text.find('\0') != std::string::npos) continue;
      Generator g(dialect.generator_settings);
      g.write("SELECT * ");
      write_comment(g, text);
      g.write(" FROM t");
      auto tokens = tokenize_sql(dialect, g.output);
      const std::string where = std::string(dialect_type_name(d)) + ": " + printable(g.output);
      ASSERT_TRUE(tokens.ok()) << where << ": " << to_string(tokens.error());
      // SELECT, *, FROM, t: the comment hides nothing and opens nothing.
      ASSERT_EQ(tokens->size(), 4u) << where;
      // Counting from zero, SELECT is token 0 and the star token 1, so FROM directly after them
      // shows that the comment left no token behind.
      EXPECT_EQ((*tokens)[2].token_type, TokenType::From) << where;
    }
  }
}

// --- stored text through the expression writers ------------------------------

bool is_string_token(TokenType t) {
  // These are the token kinds a stored string may come back as. Quoted names are missing because
  // some dialects' name quotes must not pass for a string; expect_reads_back tests for them
  // separately.
  return t == TokenType::String || t == TokenType::DollarString || t == TokenType::NationalString;
}

// A dollar-quoted token can carry its tag in front of the body, parted by a NUL, as the dollar
// string entry further down builds it. Only the body is the stored text, so the tag is dropped
// before comparing; other kinds are compared whole.
std::string token_value(const OwnedToken& t) {
  if (t.token_type == TokenType::DollarString) return split_at_nul(t.text).body;
  return std::string(t.text);
}

using Construct = std::function<Expression(const std::string& text)>;

// Writes the construct with a benign text and with the stored one: both
// read back as the same tokens, the stored text where the benign one was.
// `keep` leaves out the texts a construct cannot hold at all (a NUL in a
// name or a dollar-quoted body).
void expect_reads_back(const char* what, const Construct& build, const std::string& benign, bool names,
                       std::initializer_list<DialectType> targets,
                       const std::function<bool(const std::string&)>& keep = nullptr) {
  for (DialectType d : targets) {
    const Dialect dialect = dialect_from_type(d);
    // Builds the tree and writes it with a new generator. The status check is EXPECT because
    // ASSERT returns without a value, which a lambda returning a string does not allow; after a
    // failure the partial output is still returned and compared.
    const auto written = [&](const std::string& text) {
      Generator g(dialect.generator_settings);
      const Expression tree = build(text);
      auto status = generate_expression(g, tree);
      EXPECT_TRUE(status.ok()) << what << ": " << to_string(status.error());
      return g.output;
    };
    const std::string plain = written(benign);
    // The benign text fixes the expected token sequence for this dialect. Each dialect is measured
    // against its own spelling, so a construct needs no expected SQL of its own.
    auto plain_tokens = tokenize_sql(dialect, plain);
    // A fatal failure in this helper leaves only this call. The calling test goes on to its next
    // construct.
    ASSERT_TRUE(plain_tokens.ok()) << what << ": " << plain;
    for (const auto& text : hostile_texts()) {
      if (names && text.find('\0') != std::string::npos) continue;  // no dialect allows NUL in a name
      // An omitted filter is an empty std::function, which tests false, so then no text is dropped
      // here.
      if (keep && !keep(text)) continue;
      const std::string sql = written(text);
      const std::string where =
          std::string(what) + " for " + std::string(dialect_type_name(d)) + ": " + printable(text) + " as " + printable(sql);
      auto tokens = tokenize_sql(dialect, sql);
      ASSERT_TRUE(tokens.ok()) << where << ": " << to_string(tokens.error());
      // Equal counts show that the stored text opened no extra tokens and hid none. They also let
      // the loop below index both lists with the same i.
      ASSERT_EQ(tokens->size(), plain_tokens->size()) << where;
      for (std::size_t i = 0; i < tokens->size(); ++i) {
        const OwnedToken& b = (*plain_tokens)[i];
        const OwnedToken& h = (*tokens)[i];
        // Finds the places of the stored text by looking for the benign one. It must come back as
        // a quoted name or a string, depending on names. If a dialect wrote it as a bare word, no
        // place would match and the hostile text would fail the plain comparison below. Hence
        // benign texts such as "a b" or "a-b", which are no plain words, where a writer may leave
        // plain words unquoted.
        const bool stored_here = names ? b.token_type == TokenType::QuotedIdentifier && b.text == benign
                                       : is_string_token(b.token_type) && token_value(b) == benign;
        if (stored_here) {
          EXPECT_EQ(token_value(h), text) << where;
        } else {
          // Tokens outside the stored places must have the same text in both runs, so the hostile
          // text cannot change a neighbouring keyword, name or value.
          EXPECT_EQ(h.text, b.text) << where;
        }
        // Whether a string is dollar-quoted has to be decided by the construct and the dialect,
        // not by the text. Other changes among the string kinds are let through.
        EXPECT_EQ(h.token_type == TokenType::DollarString, b.token_type == TokenType::DollarString) << where;
      }
    }
  }
}

// Supplies the fixed operands around a stored text. They are the same in both runs and so fall
// under the comparison of unchanged tokens.
Expression name_node(const char* name) {
  return Expression::make(ExpressionKind::Identifier, ast::Identifier{name, false, {}, std::nullopt});
}

// Wraps a body in a function named f with empty parentheses, so that the body is the one part that
// varies between constructs.
Expression with_body(ast::FunctionBody body) {
  ast::CreateFunction f;
  f.name.name = ast::Identifier{"f", false, {}, std::nullopt};
  f.has_parens = true;
  f.body = std::move(body);
  return Expression::make(std::move(f));
}

TEST(GeneratorEscaping, StoredTextsOfExpressionWritersReadBack) {
  // Passed as the keep filter for dollar-quoted and block bodies. The names flag cannot do this
  // job, since it would also make the helper look for quoted names where a string is expected.
  const auto without_nul = [](const std::string& t) { return t.find('\0') == std::string::npos; };
  // A fixed selection of dialects, where the tests above take them all. The list can be passed
  // around because its backing array lives as long as this variable.
  const std::initializer_list<DialectType> all = {DialectType::Generic,  DialectType::PostgreSQL, DialectType::BigQuery,
                                                  DialectType::Snowflake, DialectType::DuckDB,    DialectType::TSQL,
                                                  DialectType::Databricks};
  // The pattern of each call below: a label for messages, a builder that puts the text into one
  // node, the benign text, whether the text is a name, the dialects, and where needed a filter.
  expect_reads_back("FORMAT pattern", [](const std::string& t) {
    return Expression::make(ast::NumberToStr{name_node("x"), t, std::nullopt});
  }, "a", false, all);
  expect_reads_back("PARSE_DATETIME format", [](const std::string& t) {
    return Expression::make(ast::ParseDatetime{name_node("v"), t, std::nullopt});
  }, "a", false, all);
  expect_reads_back("FORMAT phrase", [](const std::string& t) {
    return Expression::make(ast::FormatPhrase{name_node("x"), t});
  }, "a", false, all);
  expect_reads_back("TRY_TO_DECFLOAT format", [](const std::string& t) {
    return Expression::make(ast::TryToDecfloat{name_node("x"), t});
  }, "a", false, all);
  expect_reads_back("DECOMPRESS method", [](const std::string& t) {
    return Expression::make(ast::DecompressString{name_node("x"), t});
  }, "a", false, all);
  expect_reads_back("TS_OR_DS_TO_TIME format", [](const std::string& t) {
    return Expression::make(ast::TsOrDsToTime{name_node("x"), t, std::nullopt});
  }, "a", false, all);
  // The field is stored as an identifier, yet the call passes names as false: DuckDB is expected
  // to write it as a string argument.
  expect_reads_back("STRUCT_EXTRACT field", [](const std::string& t) {
    return Expression::make(ast::StructExtractFunc{name_node("s"), ast::Identifier{t, false, {}, std::nullopt}});
  }, "a", false, {DialectType::DuckDB});
  expect_reads_back("EXTERNAL NAME", [](const std::string& t) {
    return with_body(ast::FunctionBody(ast::FunctionBody::External{t}));
  }, "a", false, all);
  // T-SQL writes a block body as statements between BEGIN and END: code,
  // not a quoted text.
  expect_reads_back("function body block", [](const std::string& t) {
    return with_body(ast::FunctionBody(ast::FunctionBody::Block{t}));
  }, "a", false, {DialectType::Generic, DialectType::PostgreSQL, DialectType::BigQuery, DialectType::Snowflake,
                  DialectType::DuckDB, DialectType::Databricks}, without_nul);
  expect_reads_back("dollar-quoted body", [](const std::string& t) {
    return with_body(ast::FunctionBody(ast::FunctionBody::DollarQuoted{t, "t"}));
  }, "a", false, all, without_nul);
  // The procedure counterpart of with_body. It is a local lambda, so the builders that use it
  // capture by reference; they run inside the call and do not outlive it.
  const auto with_procedure_body = [](ast::FunctionBody body) {
    ast::CreateProcedure p;
    p.name.name = ast::Identifier{"p", false, {}, std::nullopt};
    p.has_parens = true;
    p.body = std::move(body);
    return Expression::make(std::move(p));
  };
  expect_reads_back("procedure body block", [&](const std::string& t) {
    return with_procedure_body(ast::FunctionBody(ast::FunctionBody::Block{t}));
  }, "a", false, {DialectType::Generic, DialectType::PostgreSQL, DialectType::BigQuery, DialectType::Snowflake,
                  DialectType::DuckDB, DialectType::Databricks}, without_nul);
  expect_reads_back("procedure string, dollar-quoted and external bodies", [&](const std::string& t) {
    ast::Declare both;
    // A DECLARE node serves as a carrier that writes three procedures in one go, so a single call
    // checks three body forms. The NUL filter is needed for the dollar-quoted one and therefore
    // applies to the other two as well.
    both.expressions = {with_procedure_body(ast::FunctionBody(ast::FunctionBody::StringLiteral{t})),
                        with_procedure_body(ast::FunctionBody(ast::FunctionBody::DollarQuoted{t, "t"})),
                        with_procedure_body(ast::FunctionBody(ast::FunctionBody::External{t}))};
    return Expression::make(std::move(both));
  }, "a", false, all, without_nul);
  // The same text goes into two members, and the final true marks the stage as quoted. Both places
  // are found and compared on their own.
  expect_reads_back("quoted stage and pattern", [](const std::string& t) {
    return Expression::make(ExpressionKind::StageReference,
                            ast::StageReference{t, std::nullopt, std::nullopt, t, true});
  }, "a", false, all);
  expect_reads_back("UNIX_TO_STR format", [](const std::string& t) {
    return Expression::make(ast::UnixToStr{name_node("x"), t});
  }, "a", false, all);
  // Databricks turns the format into pattern letters: another text.
  expect_reads_back("STR_TO_UNIX format", [](const std::string& t) {
    return Expression::make(ast::StrToUnix{name_node("x"), t});
  }, "a", false, {DialectType::Generic, DialectType::PostgreSQL, DialectType::BigQuery, DialectType::Snowflake,
                  DialectType::DuckDB, DialectType::TSQL});
  expect_reads_back("HANDLER, RUNTIME_VERSION and PACKAGES", [](const std::string& t) {
    ast::CreateFunction f;
    f.name.name = ast::Identifier{"f", false, {}, std::nullopt};
    // One text in three members works because the helper checks each token that held the benign
    // text, not just the first. A mistake in any one of these writers shows up as a mismatch at
    // its place.
    f.handler = t;
    f.runtime_version = t;
    f.packages = std::vector<std::string>{t};
    return Expression::make(std::move(f));
  }, "a", false, all);
  expect_reads_back("sequence comment", [](const std::string& t) {
    ast::CreateSequence s;
    s.name.name = ast::Identifier{"s", false, {}, std::nullopt};
    s.comment = t;
    return Expression::make(std::move(s));
  }, "a", false, all);
  // Puts a column into a one-column table. The name and the type are overwritten here, so callers
  // fill in only the members under test.
  const auto column_table = [](ast::ColumnDef c, std::optional<ast::TableConstraint> constraint = std::nullopt) {
    c.name = ast::Identifier{"c", false, {}, std::nullopt};
    c.data_type = ast::DataType(ast::DataType::Int{});
    ast::CreateTable t;
    t.name.name = ast::Identifier{"t", false, {}, std::nullopt};
    t.columns.push_back(std::move(c));
    // The optional table constraint lets the index case share this helper; its index names column
    // c, the name given to the column above.
    if (constraint.has_value()) t.constraints.push_back(std::move(*constraint));
    return Expression::make(ExpressionKind::CreateTable, std::move(t));
  };
  expect_reads_back("column COMMENT, FORMAT and TITLE", [&](const std::string& t) {
    ast::ColumnDef c;
    c.format = t;
    c.title = t;
    c.constraints.emplace_back(ast::ColumnConstraint::Comment{t});
    return column_table(std::move(c));
  }, "a", false, all);
  // Each constraint name is set together with the constraint it belongs to: primary_key, nullable
  // = false for NOT NULL, and a CHECK. Names are expected back as quoted identifiers, so the
  // benign text holds a space to force the quotes.
  expect_reads_back("column constraint names", [&](const std::string& t) {
    ast::ColumnDef c;
    c.primary_key = true;
    c.primary_key_constraint_name = t;
    c.nullable = false;
    c.not_null_constraint_name = t;
    c.constraints.emplace_back(ast::ColumnConstraint::Check{name_node("x")});
    c.check_constraint_name = t;
    return column_table(std::move(c));
  }, "a b", true, all);
  expect_reads_back("index COMMENT and ENGINE_ATTRIBUTE", [&](const std::string& t) {
    ast::TableConstraint::Index index;
    index.columns = {ast::Identifier{"c", false, {}, std::nullopt}};
    index.modifiers.comment = t;
    index.modifiers.engine_attribute = t;
    return column_table(ast::ColumnDef{}, ast::TableConstraint(std::move(index)));
  }, "a", false, all);
  expect_reads_back("view COMMENT, column comment and tag value", [](const std::string& t) {
    ast::CreateView v;
    v.name.name = ast::Identifier{"v", false, {}, std::nullopt};
    v.query = name_node("q");
    v.columns.push_back(ast::ViewColumn{ast::Identifier{"c", false, {}, std::nullopt}, t, {}});
    v.comment = t;
    // The tag key k stays fixed and only its value varies, so the key falls under the comparison
    // of unchanged tokens.
    v.tags = {{"k", t}};
    return Expression::make(std::move(v));
  }, "a", false, all);
  expect_reads_back("database option values", [](const std::string& t) {
    ast::CreateDatabase d;
    d.name = ast::Identifier{"d", false, {}, std::nullopt};
    d.options = {ast::DatabaseOption(ast::DatabaseOption::Location{t}), ast::DatabaseOption(ast::DatabaseOption::Collate{t})};
    return Expression::make(std::move(d));
  }, "a", false, all);
  expect_reads_back("enum labels", [](const std::string& t) {
    ast::CreateType type;
    type.name.name = ast::Identifier{"ty", false, {}, std::nullopt};
    // Two equal labels test the separator as well: a label that ended early would disturb the one
    // after it and change the token count.
    type.definition = ast::TypeDefinition(ast::TypeDefinition::Enum{{t, t}});
    return Expression::make(std::move(type));
  }, "a", false, all);
  expect_reads_back("JSON path key argument", [](const std::string& t) {
    ast::JsonExtractFunc f;
    f.this_ = name_node("x");
    // The text is stored behind "$." as a JSON path, and the PostgreSQL writer turns the path into
    // key arguments. For it's the path is $.it's and the argument must read back as it's. Of the
    // hostile texts the filter drops only [br]]acket].
    f.path = Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{"$." + t}));
    return Expression::make(ExpressionKind::JsonExtract, std::move(f));
  }, "a", false, {DialectType::PostgreSQL},
     // A dot or a bracket would cut the text into several keys.
     [](const std::string& t) { return t.find_first_of(".[") == std::string::npos; });
  // A unit is normally a bare keyword. With a-b as the benign text it is no plain word, so the
  // writer has to fall back on a string, which is the branch under test.
  expect_reads_back("stored unit", [](const std::string& t) {
    return Expression::make(ast::TimestampAdd{name_node("ts"), name_node("n"), t});
  }, "a-b", false, all);
  expect_reads_back("TABLE(...) alias", [](const std::string& t) {
    return Expression::make(ast::TableFromRows{name_node("r"), t, {}, std::nullopt, std::nullopt});
  }, "a b", true, all);
  expect_reads_back("INCLUDE alias", [](const std::string& t) {
    return Expression::make(ast::IncludeProperty{name_node("x"), t, std::nullopt});
  }, "a b", true, all);
  // The field name starts as a string literal and is expected back as a quoted name, because
  // Databricks writes it as the name of a struct field. That is why names is true although the
  // tree holds a string.
  expect_reads_back("STRUCT field name from a string", [](const std::string& t) {
    ast::NamedStructFunc s;
    s.pairs.emplace_back(Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{t})),
                         name_node("v"));
    return Expression::make(std::move(s));
  }, "a b", true, {DialectType::Databricks});
}

// The statement writers of INSERT, COPY, GRANT, SET, SHOW and the other
// statements: every stored text comes back as the one string or quoted name
// it was.
TEST(GeneratorEscaping, StoredTextsOfStatementWritersReadBack) {
  // The same seven dialects as in the test before; a construct whose spelling differs in one of
  // them needs a list of its own there.
  const std::initializer_list<DialectType> all = {DialectType::Generic,  DialectType::PostgreSQL, DialectType::BigQuery,
                                                  DialectType::Snowflake, DialectType::DuckDB,    DialectType::TSQL,
                                                  DialectType::Databricks};
  // Leaves the quoted flag off, so quotes in the output come from the writer's judgement of the
  // text and not from the tree.
  const auto ident = [](const std::string& t) { return ast::Identifier{t, false, {}, std::nullopt}; };
  const auto table = [&](const std::string& t) {
    ast::TableRef r;
    r.name = ident(t);
    return r;
  };
  // Wraps the text as a string literal node, for members that hold an expression and not a bare
  // string.
  const auto string_node = [](const std::string& t) {
    return Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{t}));
  };
  // Strings.
  expect_reads_back("INSERT OVERWRITE DIRECTORY path and row format", [&](const std::string& t) {
    ast::Insert i;
    i.table = table("t");
    ast::RowFormat f;
    f.fields_terminated_by = t;
    f.collection_items_terminated_by = t;
    f.map_keys_terminated_by = t;
    f.lines_terminated_by = t;
    f.null_defined_as = t;
    i.directory = ast::DirectoryInsert{false, t, f, std::nullopt};
    return Expression::make(std::move(i));
  }, "a", false, all);
  expect_reads_back("INSERT OR action and STORED AS", [&](const std::string& t) {
    ast::Insert i;
    i.table = table("t");
    // The action word is stored as free text. A value that is no plain word, like a-b, must be
    // written as a string so that it cannot add syntax between INSERT and the table.
    i.conflict_action = t;
    i.query = name_node("q");
    return Expression::make(std::move(i));
  }, "a-b", false, all);
  expect_reads_back("COPY option values and credentials", [&](const std::string& t) {
    ast::CopyStmt c;
    c.this_ = name_node("t");
    // The key and the value of the pair both carry the text, together with a further member and
    // one option value, so four strings are checked. The option name p stays fixed.
    c.credentials = ast::Credentials{{{t, t}}, t, std::nullopt};
    c.params = {ast::CopyParameter{"p", string_node(t), {}, true}};
    return Expression::make(ExpressionKind::Copy, std::move(c));
  }, "a b", false, all);
  expect_reads_back("COPY credential without a key", [&](const std::string& t) {
    return Expression::make(ast::Credentials{{{"", t}}, std::nullopt, std::nullopt});
  }, "a", false, all);
  expect_reads_back("WITH MARK", [&](const std::string& t) {
    return Expression::make(ast::Transaction{name_node("t1"), std::nullopt, string_node(t)});
  }, "a", false, all);
  // The text is an identifier on the value side of the item named TRANSACTION, and there it is
  // expected as a string. The SET item name case below puts the same kind of node on the name side
  // and expects a quoted name.
  expect_reads_back("SET TRANSACTION characteristics", [&](const std::string& t) {
    return Expression::make(
        ast::SetStatement{{ast::SetItem{name_node("TRANSACTION"), Expression::make(ExpressionKind::Identifier, ident(t)),
                                        std::nullopt, false}}});
  }, "a-b", false, all);
  // The privilege word and the object kind are keywords kept as text, so anything that is no plain
  // word must come back as a string. Columns of a privilege are names and have their own case
  // further down.
  expect_reads_back("privilege and object kind words", [&](const std::string& t) {
    ast::Grant g;
    g.privileges = {ast::Privilege{t, {}}};
    g.kind = t;
    g.securable = ident("x");
    return Expression::make(std::move(g));
  }, "a-b", false, all);
  expect_reads_back("SHOW words", [&](const std::string& t) {
    ast::Show show;
    show.this_ = t;
    show.scope_kind = t;
    show.privileges = {t};
    return Expression::make(std::move(show));
  }, "a-b", false, all);
  expect_reads_back("ANALYZE words", [&](const std::string& t) {
    ast::Analyze a;
    a.kind = t;
    a.expression = Expression::make(ast::AnalyzeDelete{t});
    return Expression::make(std::move(a));
  }, "a-b", false, all);
  expect_reads_back("refresh trigger words", [&](const std::string& t) {
    return Expression::make(ast::RefreshTriggerProperty{t, t, name_node("n"), t, std::nullopt});
  }, "a-b", false, all);
  // Wraps a single action for the tag and collation cases below. Cases that need several actions
  // in one statement build the AlterTable themselves.
  const auto alter_table = [&](ast::AlterTableAction action) {
    ast::AlterTable a;
    a.name = table("t");
    a.actions.push_back(std::move(action));
    return Expression::make(std::move(a));
  };
  expect_reads_back("ALTER TABLE location and comments", [&](const std::string& t) {
    ast::AlterTable a;
    a.name = table("t");
    // Five actions share one statement, so each text also has to leave the separators and keywords
    // of the next action intact.
    a.actions = {ast::AlterTableAction::SetLocation{t},
                 ast::AlterTableAction::ChangeColumn{ident("a"), ident("b"), std::nullopt, t, false},
                 ast::AlterTableAction::AlterColumn{ident("a"), ast::AlterColumnAction::Comment{t}, false},
                 ast::AlterTableAction::SetFileFormat{t},
                 ast::AlterTableAction::AlterDistStyle{t, std::nullopt}};
    return Expression::make(std::move(a));
  }, "a b", false, all);
  // A property name is a name: what is no plain word was quoted as one.
  expect_reads_back("ALTER TABLE property names", [&](const std::string& t) {
    ast::AlterTable a;
    a.name = table("t");
    a.actions = {ast::AlterTableAction::SetProperty{{{t, name_node("v")}}},
                 ast::AlterTableAction::UnsetProperty{{t}}};
    return Expression::make(std::move(a));
  }, "a b", true, all);
  expect_reads_back("ALTER VIEW column comment and table properties", [&](const std::string& t) {
    ast::AlterView v;
    v.name = table("v");
    v.columns = {ast::ViewColumn{ident("c"), t, {}}};
    // View properties are expected as strings, for the keys as well as the values, unlike the
    // table property names above. With the column comment and the UNSET key that makes four
    // places.
    v.actions = {ast::AlterViewAction(ast::AlterViewAction::SetTblproperties{{{t, t}}}),
                 ast::AlterViewAction(ast::AlterViewAction::UnsetTblproperties{{t}})};
    return Expression::make(std::move(v));
  }, "a", false, all);
  // The path and the two trailing members get the same text, while the target table stays a fixed
  // name.
  expect_reads_back("LOAD DATA path and class names", [&](const std::string& t) {
    return Expression::make(ast::LoadData{false, t, false, name_node("t"), {}, t, t});
  }, "a", false, all);
  expect_reads_back("COMMENT ON kind", [&](const std::string& t) {
    return Expression::make(ast::Comment{name_node("x"), t, string_node("c"), false, false});
  }, "a-b", false, all);
  // Names.
  expect_reads_back("principals, privilege columns and parameter types", [&](const std::string& t) {
    ast::Grant g;
    g.privileges = {ast::Privilege{"SELECT", {t}}};
    g.securable = ident("x");
    g.function_params = {t};
    return Expression::make(std::move(g));
  }, "a;b", true, all);
  expect_reads_back("a principal alone", [&](const std::string& t) {
    return Expression::make(ast::GrantPrincipal{ident(t), true, false, false});
  }, "a b", true, all);
  expect_reads_back("USE SECONDARY ROLES", [&](const std::string& t) {
    return Expression::make(ast::Use{ast::UseKind::SecondaryRoles, ident(t)});
  }, "a b", true, all);
  expect_reads_back("SET item name", [&](const std::string& t) {
    return Expression::make(ast::SetStatement{
        {ast::SetItem{Expression::make(ExpressionKind::Identifier, ident(t)), name_node("v"), std::nullopt, false}}});
  }, "a b", true, all);
  // Only the index name varies; the table t is written in both runs and must come out the same.
  expect_reads_back("FORCE INDEX name", [&](const std::string& t) {
    ast::Delete d;
    d.table = table("t");
    d.force_index = t;
    return Expression::make(std::move(d));
  }, "a b", true, all);
  expect_reads_back("multi-table INSERT mode", [&](const std::string& t) {
    ast::MultitableInserts m;
    m.kind = t;
    return Expression::make(std::move(m));
  }, "a b", true, all);
  expect_reads_back("ALTER TABLE tag names", [&](const std::string& t) {
    return alter_table(ast::AlterTableAction::SetTag{{{t, name_node("v")}}});
  }, "a b", true, all);
  // The data type is fixed to Int because the collation is written as part of a type change. Its
  // name must come back quoted, not as a string.
  expect_reads_back("ALTER COLUMN collation", [&](const std::string& t) {
    ast::AlterColumnAction::SetDataType type;
    type.data_type = ast::DataType(ast::DataType::Int{});
    type.collate = t;
    return alter_table(ast::AlterTableAction::AlterColumn{ident("a"), std::move(type), false});
  }, "a b", true, all);
  expect_reads_back("ALTER VIEW authorization", [&](const std::string& t) {
    ast::AlterView v;
    v.name = table("v");
    v.actions = {ast::AlterViewAction(ast::AlterViewAction::SetAuthorization{t})};
    return Expression::make(std::move(v));
  }, "a b", true, all);
  // Here the credentials carry nothing but the last member, which is a name; the COPY case above
  // covers the members that are strings.
  expect_reads_back("COPY storage integration", [&](const std::string& t) {
    return Expression::make(ast::Credentials{{}, std::nullopt, t});
  }, "a b", true, all);
}

// Two layers of escaping meet here: the key is escaped inside the path, and the path is then
// written as a string of the dialect. The tokenizer undoes the outer layer and the loop at the end
// undoes the inner one. The NUL text is not skipped, since the whole path is a string.
TEST(GeneratorEscaping, JsonPathKeysReadBackAsStored) {
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& text : hostile_texts()) {
      ast::JSONPath path;
      // The root comes first and gives the leading $, which the prefix check below depends on.
      path.expressions.push_back(Expression::empty(ExpressionKind::JSONPathRoot));
      path.expressions.push_back(Expression::make(
          ast::JSONPathKey{Expression::make(ExpressionKind::Literal, ast::Literal(ast::Literal::String{text}))}));
      Generator g(dialect.generator_settings);
      ASSERT_TRUE(generate_expression(g, Expression::make(std::move(path))).ok());
      const std::string where = std::string(dialect_type_name(d)) + ": " + printable(text) + " as " + printable(g.output);
      auto tokens = tokenize_sql(dialect, g.output);
      ASSERT_TRUE(tokens.ok()) << where;
      // The whole path has to be one string token; a quote in the key that escaped the outer layer
      // would split it.
      ASSERT_EQ(tokens->size(), 1u) << where;
      // The path text holds the key in double quotes with its quotes and
      // backslashes escaped by a backslash.
      const std::string path_text = token_value((*tokens)[0]);
      ASSERT_TRUE(path_text.starts_with("$.\"") && path_text.ends_with("\"")) << where;
      std::string key;
      // The start at 3 skips the prefix $." and the bound stops before the closing quote. For the
      // key a"b the path is $."a\"b", eight characters: i takes 'a' at 3, finds the backslash at
      // 4, takes the quote at 5, then 'b' at 6, and stops.
      for (std::size_t i = 3; i + 1 < path_text.size(); ++i) {
        // The character after a backslash is taken as it is, so two backslashes give one. A last
        // backslash left unescaped would pull the closing quote into the key and fail the
        // comparison; the index still stays inside the text.
        if (path_text[i] == '\\') ++i;
        key.push_back(path_text[i]);
      }
      EXPECT_EQ(key, text) << where;
    }
  }
}

}  // namespace
}  // namespace varilex

namespace varilex {
namespace {

Expression text_literal(ast::Literal lit) { return Expression::make(ExpressionKind::Literal, std::move(lit)); }

// Sets nothing but the name, leaving the column without a table; it fills the operand that the
// format and method nodes below need.
Expression plain_column(std::string n) {
  ast::Column c;
  c.name.name = std::move(n);
  return Expression::make(ExpressionKind::Column, std::move(c));
}

// Node writers that put a stored text between quotes: each builds a node
// around the text.
struct StoredTextWriter {
  // Appears in the failure message, so that a mismatch can be traced to its entry in the table.
  const char* what;
  // A plain function pointer, so an entry may be a lambda only if it captures nothing. That is why
  // the helpers the entries share are free functions.
  Expression (*build)(const std::string& text);
};

// One row per node writer. A new row is run against each dialect and each text without a NUL, with
// no expected SQL to add.
const StoredTextWriter kStoredTextWriters[] = {
    {"date literal", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::Date{t})); }},
    {"timestamp literal", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::Timestamp{t})); }},
    {"national string", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::NationalString{t})); }},
    {"dollar string",
     [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::DollarString{"tag" + std::string(1, '\0') + t})); }},
    {"raw string", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::RawString{t})); }},
    {"struct key",
     [](const std::string& t) {
       // The text is the name of the single field and the value is a fixed 1, so the name is the
       // only stored text in the node.
       return Expression::make(ExpressionKind::Struct, ast::Struct{{{t, text_literal(ast::Literal(ast::Literal::Number{"1"}))}}});
     }},
    {"TO_CHAR format",
     [](const std::string& t) {
       ast::ToChar r;
       r.this_ = plain_column("x");
       r.format = t;
       return Expression::make(ExpressionKind::ToChar, std::move(r));
     }},
    {"COMPRESS method",
     [](const std::string& t) { return Expression::make(ExpressionKind::Compress, ast::Compress{plain_column("x"), t}); }},
    {"TO_BINARY format",
     [](const std::string& t) {
       ast::ToBinary r;
       r.this_ = plain_column("x");
       r.format = t;
       return Expression::make(ExpressionKind::ToBinary, std::move(r));
     }},
    {"PARSE_TIME format",
     [](const std::string& t) { return Expression::make(ExpressionKind::ParseTime, ast::ParseTime{plain_column("x"), t}); }},
    {"COLLATE text",
     [](const std::string& t) {
       return Expression::make(ExpressionKind::Collation, ast::CollationExpr{plain_column("x"), t, true});
     }},
    {"PUT source",
     [](const std::string& t) {
       ast::PutStmt r;
       r.source = t;
       // The flag tells the writer that the source was quoted, which keeps this entry on the
       // branch that has to escape.
       r.source_quoted = true;
       r.target = plain_column("stage");
       return Expression::make(ExpressionKind::Put, std::move(r));
     }},
    {"@ parameter name",
     [](const std::string& t) {
       ast::Parameter r;
       r.name = t;
       r.style = ast::ParameterMarkerStyle::At;
       // An @ name can also be a bare word; with this flag set it goes between quotes, where the
       // hostile texts have to be escaped.
       r.string_quoted = true;
       return Expression::make(ExpressionKind::Parameter, std::move(r));
     }},
};

// The stored text comes back from the written SQL as one token (a string,
// or a quoted name where the target writes one).
bool reads_back(const Dialect& dialect, const std::string& sql, const std::string& text) {
  // SQL that does not tokenize counts as not read back. Otherwise one token equal to the whole
  // text is enough, which leaves the dialects free to wrap it in different functions and keywords.
  auto tokens = tokenize_sql(dialect, sql);
  if (!tokens.ok()) return false;
  for (const auto& t : *tokens)
    if (t.text == text) return true;
  return false;
}

TEST(GeneratorEscaping, NodeWritersQuoteStoredTextsForTheirTarget) {
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& writer : kStoredTextWriters) {
      for (const auto& text : hostile_texts()) {
        // The NUL text is left out for the whole table, since some of its writers may produce a
        // quoted name or a dollar-quoted body.
        if (text.find('\0') != std::string::npos) continue;
        auto sql = generate_sql(dialect, writer.build(text));
        // Fatal, because the next line dereferences the result; one writer that fails for one
        // dialect ends the test. The read-back check after it is not fatal, so mismatches of the
        // other combinations are still reported.
        ASSERT_TRUE(sql.ok()) << writer.what << ": " << to_string(sql.error());
        EXPECT_TRUE(reads_back(dialect, *sql, text))
            << dialect_type_name(d) << ", " << writer.what << ": " << printable(text) << " as " << printable(*sql);
      }
    }
  }
}

}  // namespace
}  // namespace varilex
