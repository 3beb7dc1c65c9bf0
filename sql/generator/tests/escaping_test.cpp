// Hostile stored texts through every writer of stored text, for each target
// with settings of its own (and for no target): what is written reads back,
// with the same dialect, as exactly the text that was stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/lib.h"
#include "sql/parser/core/entries.h"

namespace varilex {
namespace {

const std::vector<std::string>& hostile_texts() {
  static const std::vector<std::string> texts = {
      "it's",        "a\"b",       "back\\slash\\",    "end\\'",         "*/ x /*",     "-- dash",
      "$$ body $$",  "`tick`",     "[br]]acket]",      "tab\tline\nret\r", std::string("nul\0x", 5),
      "\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80", "'; DROP TABLE t; --", "\\x41\\n",
  };
  return texts;
}

const DialectType kTargets[] = {DialectType::Generic,   DialectType::PostgreSQL, DialectType::BigQuery,
                                DialectType::Snowflake, DialectType::DuckDB,     DialectType::TSQL,
                                DialectType::Databricks};

std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20) {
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
      Generator g(dialect.generator_settings);
      write_string_literal(g, text);
      auto tokens = tokenize_sql(dialect, g.output);
      const std::string where = std::string(dialect_type_name(d)) + ": " + printable(text) + " as " + printable(g.output);
      ASSERT_TRUE(tokens.ok()) << where << ": " << to_string(tokens.error());
      ASSERT_EQ(tokens->size(), 1u) << where;
      EXPECT_EQ((*tokens)[0].token_type, TokenType::String) << where;
      EXPECT_EQ((*tokens)[0].text, text) << where;
    }
  }
}

TEST(GeneratorEscaping, QuotedNamesReadBackAsStored) {
  for (DialectType d : kTargets) {
    const Dialect dialect = dialect_from_type(d);
    for (const auto& text : hostile_texts()) {
      if (text.find('\0') != std::string::npos) continue;  // no dialect allows NUL in a name
      ast::TableRef table;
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
      ASSERT_EQ(parsed->size(), 1u) << where;
      const auto& back = (*parsed)[0].as<ast::Select>();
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
      EXPECT_EQ((*tokens)[2].token_type, TokenType::From) << where;
    }
  }
}

}  // namespace
}  // namespace varilex

namespace varilex {
namespace {

Expression text_literal(ast::Literal lit) { return Expression::make(ExpressionKind::Literal, std::move(lit)); }

Expression plain_column(std::string n) {
  ast::Column c;
  c.name.name = std::move(n);
  return Expression::make(ExpressionKind::Column, std::move(c));
}

// Node writers that put a stored text between quotes: each builds a node
// around the text.
struct StoredTextWriter {
  const char* what;
  Expression (*build)(const std::string& text);
};

const StoredTextWriter kStoredTextWriters[] = {
    {"date literal", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::Date{t})); }},
    {"timestamp literal", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::Timestamp{t})); }},
    {"national string", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::NationalString{t})); }},
    {"dollar string",
     [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::DollarString{"tag" + std::string(1, '\0') + t})); }},
    {"raw string", [](const std::string& t) { return text_literal(ast::Literal(ast::Literal::RawString{t})); }},
    {"struct key",
     [](const std::string& t) {
       return Expression::make(ExpressionKind::Struct, ast::Struct{{{t, text_literal(ast::Literal(ast::Literal::Number{"1"}))}}});
     }},
    {"TO_CHAR format",
     [](const std::string& t) { return Expression::make(ExpressionKind::ToChar, ast::ToChar{plain_column("x"), t}); }},
    {"COMPRESS method",
     [](const std::string& t) { return Expression::make(ExpressionKind::Compress, ast::Compress{plain_column("x"), t}); }},
    {"TO_BINARY format",
     [](const std::string& t) { return Expression::make(ExpressionKind::ToBinary, ast::ToBinary{plain_column("x"), t}); }},
    {"PARSE_TIME format",
     [](const std::string& t) { return Expression::make(ExpressionKind::ParseTime, ast::ParseTime{plain_column("x"), t}); }},
    {"COLLATE text",
     [](const std::string& t) {
       return Expression::make(ExpressionKind::Collation, ast::CollationExpr{plain_column("x"), t, true});
     }},
    {"PUT source",
     [](const std::string& t) {
       return Expression::make(ExpressionKind::Put, ast::PutStmt{t, true, plain_column("stage")});
     }},
    {"@ parameter name",
     [](const std::string& t) {
       return Expression::make(ExpressionKind::Parameter,
                               ast::Parameter{t, std::nullopt, ast::ParameterMarkerStyle::At, false, true});
     }},
};

// The stored text comes back from the written SQL as one token (a string,
// or a quoted name where the target writes one).
bool reads_back(const Dialect& dialect, const std::string& sql, const std::string& text) {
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
        if (text.find('\0') != std::string::npos) continue;
        auto sql = generate_sql(dialect, writer.build(text));
        ASSERT_TRUE(sql.ok()) << writer.what << ": " << to_string(sql.error());
        EXPECT_TRUE(reads_back(dialect, *sql, text))
            << dialect_type_name(d) << ", " << writer.what << ": " << printable(text) << " as " << printable(*sql);
      }
    }
  }
}

}  // namespace
}  // namespace varilex
