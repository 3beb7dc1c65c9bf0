// Snowflake KEY = value options after a table or view definition
// (TARGET_LAG = '1 minute' WAREHOUSE = wh ...), kept as (key, value) texts
// and turned into key=value Raw nodes by their callers.
#include <array>
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_other_statements.h"

namespace varilex {

namespace {

using T = TokenType;

constexpr std::array<Word, 13> kOptionWords = {
    Word::TargetLag,    Word::ChangeTracking, Word::DataRetentionTimeInDays, Word::Catalog,
    Word::ExternalVolume, Word::BaseLocation, Word::RefreshMode,           Word::Initialize,
    Word::Location,     Word::Partition,      Word::PartitionType,         Word::FileFormat,
    Word::AutoRefresh};

bool starts_option(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  if (t->token_type == T::Warehouse) return true;
  if (!is_word_type(t->token_type)) return false;
  for (Word word : kOptionWords)
    if (token_word(*t) == word) return true;
  return false;
}

// Without "=", the value may follow the key directly when it is a name, a
// string, a number or a word that may stand as one.
bool value_follows_directly(const Parser& p) {
  const Token* t = p.current();
  if (!t || p.at_end()) return false;
  const T k = t->token_type;
  return is_name_token(k) || k == T::String || k == T::Number || token_can_be_alias(p) ||
         token_can_be_identifier(p);
}

}  // namespace

ParseResult<std::vector<std::pair<std::string, std::string>>> parse_snowflake_table_options(Parser& p) {
  std::vector<std::pair<std::string, std::string>> options;
  while (starts_option(p)) {
    const std::size_t key_at = p.cursor++;
    std::string key(token_text(p, p.tokens[key_at]));
    if (!p.eat(T::Eq) && !value_follows_directly(p)) {
      p.cursor = key_at;
      break;
    }
    VANTREL_ASSIGN_OR_RETURN(std::string value, parse_snowflake_option_value(p));
    options.emplace_back(std::move(key), std::move(value));
  }
  return options;
}

Expression raw_option_node(std::pair<std::string, std::string> option) {
  return Expression::make(ExpressionKind::Raw, ast::Raw{std::move(option.first) + "=" + std::move(option.second)});
}

}  // namespace varilex
