// The CREATE statement: the modifiers that stand between CREATE and the object
// kind (OR REPLACE / OR ALTER, TEMPORARY, MATERIALIZED, the MySQL view options,
// SECURE, one table-kind word, the Teradata table words), then the reader of
// the kind. A modifier that the kind's node cannot hold would be lost, so such
// a statement is kept whole as its source text instead; a kind no reader
// knows is kept as text too.
#include <string>

#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"
#include "sql/parser/primary/primary.h"

#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;

// What the head read before the object kind.
struct CreateHead {
  std::size_t start = 0;
  std::vector<std::string> leading_comments;
  bool or_replace = false;
  bool or_alter = false;
  bool temporary = false;
  bool materialized = false;
  bool secure = false;
  std::optional<std::string> algorithm;
  std::optional<std::string> definer;
  std::optional<ast::FunctionSecurity> security;
  std::optional<std::string> table_modifier;
};

// The modifiers a kind's reader takes; any other one that was written makes
// the statement a Command.
enum Takes : unsigned {
  kNothing = 0,
  kOrReplace = 1u << 0,
  kOrAlter = 1u << 1,
  kTemporary = 1u << 2,
  kMaterialized = 1u << 3,
  kViewOptions = 1u << 4,  // ALGORITHM, DEFINER, SQL SECURITY
  kSecure = 1u << 5,
  kModifier = 1u << 6,
};

bool drops_a_modifier(const CreateHead& h, unsigned takes) {
  auto lost = [&](bool written, Takes t) { return written && !(takes & t); };
  return lost(h.or_replace, kOrReplace) || lost(h.or_alter, kOrAlter) || lost(h.temporary, kTemporary) ||
         lost(h.materialized, kMaterialized) || lost(h.secure, kSecure) ||
         lost(h.algorithm || h.definer || h.security, kViewOptions) || lost(h.table_modifier.has_value(), kModifier);
}

// The kind's statement, or the whole statement as its source text when a
// written modifier has no place in it.
ParseResult<Expression> keep_modifiers(Parser& p, const CreateHead& h, unsigned takes, ParseResult<Expression> r) {
  if (!r.ok() || !drops_a_modifier(h, takes)) return r;
  return Expression::make(K::Command, ast::Command{token_range_source_text(p, h.start, p.cursor), {}});
}


// Databricks CREATE FLOW f AS AUTO CDC INTO ...: "auto", "cdc" and INTO close
// behind CREATE.
bool databricks_auto_cdc_flow(const Parser& p) {
  if (!p.is(DialectType::Databricks) || !p.peek(1) || token_word(*p.peek(1)) != Word::Flow) return false;
  for (std::size_t ahead = 2; ahead <= 7; ++ahead) {
    const Token* a = p.peek(ahead);
    const Token* c = p.peek(ahead + 1);
    const Token* i = p.peek(ahead + 2);
    if (a && c && i && token_word(*a) == Word::Auto && token_word(*c) == Word::Cdc &&
        i->token_type == T::Into)
      return true;
  }
  return false;
}

bool at_view_option_word(const Parser& p) {
  return check_plain_word(p, Word::Algorithm) || check_plain_word(p, Word::Definer) || check_plain_word(p, Word::Sql);
}

// ALGORITHM = name, DEFINER = user, SQL SECURITY DEFINER | INVOKER, in any
// order; a word without its continuation is consumed and records nothing.
ParseStatus read_view_options(Parser& p, CreateHead& h) {
  while (!p.at_end() && at_view_option_word(p)) {
    const Word word = token_word(p.tokens[p.cursor++]);
    if (word == Word::Definer && p.eat(T::Eq)) {
      const std::size_t first = p.cursor;
      while (!p.at_end() && !p.check(T::View) && !at_view_option_word(p) && !check_plain_word(p, Word::Security)) ++p.cursor;
      // The user as written: `u`@`host` keeps its quotes.
      h.definer = token_range_source_text(p, first, p.cursor);
    } else if (word == Word::Algorithm && p.eat(T::Eq)) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
      h.algorithm = ascii_upper(name);
    } else if (word == Word::Sql && match_plain_word(p, Word::Security)) {
      if (match_plain_word(p, Word::Definer))
        h.security = ast::FunctionSecurity::Definer;
      else if (match_plain_word(p, Word::Invoker))
        h.security = ast::FunctionSecurity::Invoker;
    }
  }
  return vantrel::ok_unit();
}

std::optional<std::string> read_table_modifier(Parser& p) {
  for (Word w : {Word::Dynamic, Word::Iceberg, Word::External, Word::Hybrid, Word::Transient, Word::Unlogged, Word::Dictionary})
    if (match_plain_word(p, w)) return std::string(word_spelling(w));
  if (p.eat(T::Dictionary)) return "DICTIONARY";
  return std::nullopt;
}

// Teradata: MULTISET, VOLATILE, GLOBAL, SET and TEMPORARY before TABLE, kept
// as the table kind in upper case.
std::optional<std::string> read_teradata_table_words(Parser& p) {
  std::string words;
  while (true) {
    const Token* t = p.current();
    if (!t) break;
    const bool word = check_plain_word(p, Word::Multiset) || check_plain_word(p, Word::Volatile) ||
                      check_plain_word(p, Word::Global) || t->token_type == T::Set ||
                      t->token_type == T::Temporary;
    if (!word) break;
    if (!words.empty()) words += ' ';
    words += ascii_upper(token_text(p, *t));
    ++p.cursor;
  }
  if (words.empty()) return std::nullopt;
  return words;
}

CreateViewOptions view_options(const CreateHead& h) {
  CreateViewOptions o;
  o.or_replace = h.or_replace;
  o.or_alter = h.or_alter;
  o.materialized = h.materialized;
  o.temporary = h.temporary;
  o.algorithm = h.algorithm;
  o.definer = h.definer;
  o.security = h.security;
  o.secure = h.secure;
  o.statement_start = h.start;
  return o;
}

// The rest of the statement kept as text: the kinds no reader knows.
Expression raw_statement(Parser& p, const CreateHead& h) {
  while (!p.at_end() && !p.check(T::Semicolon)) ++p.cursor;
  return Expression::make(K::Raw, ast::Raw{token_range_source_text(p, h.start, p.cursor)});
}

ParseResult<Expression> parse_create_synonym(Parser& p, const CreateHead& h) {
  ++p.cursor;
  ast::CreateSynonym s;
  VANTREL_ASSIGN_OR_RETURN(s.name, parse_qualified_name(p));
  VANTREL_TRY(expect_kind(p, T::For));
  VANTREL_ASSIGN_OR_RETURN(s.target, parse_qualified_name(p));
  return keep_modifiers(p, h, kNothing, Expression::make(K::CreateSynonym, std::move(s)));
}

bool at_index_word(const Parser& p) {
  return check_plain_word(p, Word::Clustered) || check_plain_word(p, Word::Nonclustered) ||
         (check_plain_word(p, Word::Columnstore) && p.check_next(T::Index));
}

// CLUSTERED / NONCLUSTERED [COLUMNSTORE] INDEX and COLUMNSTORE INDEX.
ParseResult<Expression> route_index_words(Parser& p, const CreateHead& h) {
  std::string kind = "NONCLUSTERED COLUMNSTORE";
  if (!match_plain_word(p, Word::Columnstore)) {
    kind = ascii_upper(token_text(p, p.tokens[p.cursor++]));
    if (match_plain_word(p, Word::Columnstore)) kind += " COLUMNSTORE";
  }
  return keep_modifiers(p, h, kNothing, parse_create_index(p, false, std::move(kind)));
}

// The kinds that are words rather than keyword tokens.
ParseResult<Expression> route_word_kind(Parser& p, const CreateHead& h) {
  if (at_index_word(p)) return route_index_words(p, h);
  if (check_plain_word(p, Word::Tag)) return keep_modifiers(p, h, kOrReplace, parse_create_tag(p, h.or_replace));
  if (check_plain_word(p, Word::Stage))
    return keep_modifiers(p, h, kOrReplace | kTemporary, parse_create_stage(p, h.or_replace, h.temporary));
  if (check_plain_word(p, Word::Task)) return keep_modifiers(p, h, kOrReplace, parse_create_task(p, h.or_replace));
  const Token* n = p.peek(1);
  if ((check_plain_word(p, Word::File) || p.check(T::File)) && n && token_word(*n) == Word::Format)
    return keep_modifiers(p, h, kOrReplace | kTemporary, parse_create_file_format(p, h.or_replace, h.temporary));
  if (check_plain_word(p, Word::Synonym)) return parse_create_synonym(p, h);
  // CREATE STREAM, STREAMING TABLE, LIVE TABLE and every other kind: the
  // statement as written.
  return raw_statement(p, h);
}

ParseResult<Expression> route_unique_index(Parser& p, const CreateHead& h) {
  ++p.cursor;
  std::optional<std::string> kind;
  if (match_plain_word(p, Word::Clustered))
    kind = "CLUSTERED";
  else if (match_plain_word(p, Word::Nonclustered))
    kind = "NONCLUSTERED";
  if (match_plain_word(p, Word::Columnstore)) kind = kind ? *kind + " COLUMNSTORE" : "COLUMNSTORE";
  return keep_modifiers(p, h, kNothing, parse_create_index(p, true, std::move(kind)));
}

ParseResult<Expression> route_table(Parser& p, CreateHead& h) {
  // MATERIALIZED takes the place of the table-kind word; a word written
  // beside it has no place left.
  unsigned takes = kOrReplace | kTemporary | kMaterialized | (h.materialized ? 0u : unsigned(kModifier));
  std::optional<std::string> kind = h.materialized ? std::optional<std::string>("MATERIALIZED") : h.table_modifier;
  return keep_modifiers(p, h, takes,
                        parse_create_table_body(p, h.or_replace, h.temporary, h.leading_comments, std::move(kind)));
}

ParseResult<Expression> route_kind(Parser& p, CreateHead& h) {
  const T kind = current_token_or_last(p).token_type;
  switch (kind) {
    case T::Table:
      if (p.check_next(T::Function)) {
        ++p.cursor;
        return keep_modifiers(p, h, kOrReplace | kOrAlter | kTemporary,
                              parse_create_function(p, h.or_replace, h.or_alter, h.temporary, true));
      }
      return route_table(p, h);
    case T::Dictionary:
      return keep_modifiers(p, h, kOrReplace | kTemporary,
                            parse_create_table_body(p, h.or_replace, h.temporary, h.leading_comments, "DICTIONARY"));
    case T::Function:
      return keep_modifiers(p, h, kOrReplace | kOrAlter | kTemporary,
                            parse_create_function(p, h.or_replace, h.or_alter, h.temporary, false));
    case T::View:
      return keep_modifiers(p, h, kOrReplace | kOrAlter | kMaterialized | kTemporary | kViewOptions | kSecure,
                            parse_create_view(p, view_options(h)));
    case T::Database:
      return keep_modifiers(p, h, kNothing, parse_create_database(p, h.start));
    case T::Schema:
      return keep_modifiers(p, h, kNothing, parse_create_schema(p, h.leading_comments));
    case T::Index:
      return keep_modifiers(p, h, kNothing, parse_create_index(p, false, std::nullopt));
    case T::Unique:
      return route_unique_index(p, h);
    case T::Procedure:
      return keep_modifiers(p, h, kOrReplace | kOrAlter, parse_create_procedure(p, h.or_replace, h.or_alter));
    case T::Sequence:
      return keep_modifiers(p, h, kTemporary | kOrReplace, parse_create_sequence(p, h.temporary, h.or_replace));
    case T::Constraint:
    case T::Trigger: {
      const bool constraint = p.eat(T::Constraint);
      return keep_modifiers(p, h, kOrReplace | kOrAlter,
                            parse_create_trigger(p, h.or_replace, h.or_alter, constraint, h.start));
    }
    case T::Type:
      return keep_modifiers(p, h, kNothing, parse_create_type(p));
    case T::Domain:
      return keep_modifiers(p, h, kNothing, parse_create_domain(p));
    default:
      return route_word_kind(p, h);
  }
}

}  // namespace

ParseResult<Expression> parse_create_statement(Parser& p) {
  if (databricks_auto_cdc_flow(p)) return make_raw_command(p, p.cursor);
  if (p.is(DialectType::ClickHouse) && check_plain_word_at(p, 1, Word::User)) return make_raw_command(p, p.cursor);
  CreateHead h;
  h.start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(OwnedToken create, expect_token(p, T::Create));
  h.leading_comments = create.comments.vec();
  // CREATE keeps no comment after it either: those lead the statement too.
  if (!create.trailing_comments.empty()) {
    const std::vector<std::string>& after = create.trailing_comments;
    h.leading_comments.insert(h.leading_comments.end(), after.begin(), after.end());
  }
  if (p.check(T::Or) && p.check_next(T::Replace)) {
    p.cursor += 2;
    h.or_replace = true;
  } else {
    h.or_alter = match_words(p, {Word::Or, Word::Alter});
  }
  h.temporary = p.eat(T::Temporary);
  h.materialized = p.eat(T::Materialized);
  VANTREL_TRY(read_view_options(p, h));
  h.secure = match_plain_word(p, Word::Secure);
  // Snowflake writes CREATE SECURE MATERIALIZED VIEW.
  if (h.secure && !h.materialized) h.materialized = p.eat(T::Materialized);
  h.table_modifier = read_table_modifier(p);
  if (p.is(DialectType::Teradata)) {
    if (auto words = read_teradata_table_words(p)) h.table_modifier = std::move(words);
  }
  if (h.table_modifier && *h.table_modifier == "DICTIONARY")
    return keep_modifiers(p, h, kOrReplace | kTemporary | kModifier,
                          parse_create_table_body(p, h.or_replace, h.temporary, h.leading_comments, "DICTIONARY"));
  const std::vector<std::string> leading = h.leading_comments;
  ParseResult<Expression> created = route_kind(p, h);
  // Only a table and a schema have a place for the comments before CREATE
  // and after it; any other statement keeps them on its wrapper, before it.
  if (created.ok() && !leading.empty()) {
    const Expression& made = ast::unwrap_annotated(created.value());
    if (!made.is(ExpressionKind::CreateTable) && !made.is(ExpressionKind::CreateSchema)) {
      auto& kept = ast::wrapper_leading_comments(created.value()).edit();
      kept.insert(kept.begin(), leading.begin(), leading.end());
    }
  }
  return created;
}

}  // namespace varilex
