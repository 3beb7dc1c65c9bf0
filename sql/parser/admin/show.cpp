// SHOW: the words after SHOW up to the first clause as the object kind, the
// target some kinds take (a name, an object, a number or a file), then the
// clauses in their fixed order (HISTORY, FOR, LIKE, IN, STARTS WITH, LIMIT,
// FROM, LIKE, WHERE, WITH PRIVILEGES).
#include "sql/ast/builders.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/admin/admin.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

// Parses SHOW with two readers that share one cursor: the first gathers the kind and its target,
// the second reads the clauses. The kind is stored in the Show node before the clauses are read,
// because the scope and FROM handling compare against its upper-case text. Absent clauses are
// skipped without error, and LIKE is tried both early and after FROM. Qualified names used as a
// target or scope go through the helper here, which moves their leading comments onto the wrapping
// expression.
Expression table_keeping_leading_comments(ast::TableRef ref) {
  ::vantrel::CommentList before = std::move(ref.leading_comments);
  // Resets the moved-from list to a definite empty state, so the comments are held by the wrapper
  // alone.
  ref.leading_comments = ::vantrel::CommentList();
  Expression e = Expression::make(ExpressionKind::Table, std::move(ref));
  if (!before.empty()) ast::wrapper_leading_comments(e) = std::move(before);
  return e;
}

namespace {

using T = TokenType;
using K = ExpressionKind;

bool text_is(const Token* t, Word word) { return t && t->token_type != T::Eof && token_word(*t) == word; }
// A Var token or a keyword that may serve as a name.
bool name_like(const Token* t) { return t && (t->token_type == T::Var || token_type_can_be_identifier(t->token_type)); }

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The token at the cursor (consumed) as a name target; a quoted name keeps
// its flag.
Expression name_target(Parser& p) {
  // There is no bounds check here: callers must first see that a usable token is at the cursor.
  const Token& t = p.tokens[p.cursor++];
  ast::Identifier id = bare_identifier(std::string(token_text(p, t)));
  id.quoted = t.token_type == T::QuotedIdentifier;
  return identifier_node(std::move(id));
}

// The mutex field has three states: true after ENGINE x MUTEX, false after ENGINE x STATUS, and
// unset otherwise.
struct KindAndTarget {
  std::string kind;
  std::optional<Expression> target;
  std::optional<bool> mutex;
};

// The words read so far decide whether a target follows. Checks above the general push compare the
// text before the current token, those below it the text including that token. For SHOW CREATE
// TABLE a.b, CREATE is pushed, TABLE completes "CREATE TABLE", and a.b is read as the target.
ParseResult<KindAndTarget> parse_show_kind(Parser& p) {
  KindAndTarget out;
  std::vector<std::string> words;
  while (!p.at_end()) {
    const Token* t = p.current();
    // The break under default leaves only the switch; later breaks leave the loop and reach the
    // final join.
    switch (t->token_type) {
      case T::For: case T::From: case T::In: case T::Like: case T::Limit: case T::Offset: case T::Settings:
      case T::Where: case T::Semicolon: case T::Eof:
      case T::With:  // WITH PRIVILEGES is a clause, not part of the kind
        out.kind = join_words(words);
        return out;
      default:
        break;
    }
    if (t->token_type == T::Comma) {
      // The comma sticks to the word before it, so BLOCK IO, CPU is joined back as "BLOCK IO,
      // CPU".
      if (!words.empty()) words.back() += ',';
      ++p.cursor;
      continue;
    }
    // HISTORY ends the kind only after at least one word, and STARTS ends it anywhere. Neither is
    // consumed, since the clause reader looks for them.
    if ((!words.empty() && text_is(t, Word::History)) || text_is(t, Word::Starts)) break;
    const std::string kind = join_words(words);
    // Tested ahead of the name check so that PLAN 12 keeps 12 as its target.
    if (kind == "PLAN" && t->token_type == T::Number) {
      out.target = number_literal_of(token_text(p, p.tokens[p.cursor++]));
      break;
    }
    if (!name_like(t)) break;
    // The current token is already the object's name here: CREATE PIPELINE p gives the kind CREATE
    // PIPELINE and the target p.
    if (kind == "CREATE PIPELINE" || kind == "CREATE PROJECTION" || kind == "CREATE AGGREGATE") {
      out.target = name_target(p);
      break;
    }
    // ON and an optional TABLE join the kind; a name after them is the target, and its absence is
    // no error.
    if (!words.empty() && text_is(t, Word::On)) {
      words.push_back("ON");
      ++p.cursor;
      if (text_is(p.current(), Word::Table)) {
        words.push_back("TABLE");
        ++p.cursor;
      }
      if (p.current() && p.current()->token_type != T::Eof && name_like(p.current())) out.target = name_target(p);
      break;
    }
    if (kind == "REPRODUCTION" && text_is(t, Word::Into)) {
      words.push_back("INTO");
      ++p.cursor;
      if (text_is(p.current(), Word::Outfile)) {
        words.push_back("OUTFILE");
        ++p.cursor;
        if (p.check(T::String)) out.target = string_literal_of(token_text(p, p.tokens[p.cursor++]));
      }
      break;
    }
    // PLAN JSON 7 gives the kind PLAN JSON and the target 7; the number may be left out.
    if (kind == "PLAN" && text_is(t, Word::Json)) {
      words.push_back("JSON");
      ++p.cursor;
      if (p.check(T::Number)) out.target = number_literal_of(token_text(p, p.tokens[p.cursor++]));
      break;
    }
    words.push_back(ascii_upper(token_text(p, *t)));
    ++p.cursor;
    const std::string now = join_words(words);
    // These kinds take a possibly dotted name, hence the qualified-name reader. If no name-like
    // token follows, the target stays unset.
    if (now == "CREATE VIEW" || now == "CREATE TABLE" || now == "CREATE DATABASE" || now == "CREATE LIVE VIEW" ||
        now == "CREATE DICTIONARY" || now == "CREATE MATERIALIZED VIEW") {
      const Token* n = p.current();
      if (n && (n->token_type == T::QuotedIdentifier || n->token_type == T::Var ||
                (n->token_type != T::Eof && token_can_be_alias(p)))) {
        VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
        out.target = table_keeping_leading_comments(std::move(ref));
      }
      break;
    }
    if (now == "ENGINE") {
      if (p.current() && p.current()->token_type != T::Eof && name_like(p.current())) {
        out.target = name_target(p);
        if (text_is(p.current(), Word::Mutex)) {
          out.mutex = true;
          ++p.cursor;
        } else if (text_is(p.current(), Word::Status)) {
          out.mutex = false;
          ++p.cursor;
        }
      }
      break;
    }
  }
  out.kind = join_words(words);
  return out;
}

// FOR words: names, numbers and strings (strings keep their quotes).
std::optional<Expression> parse_for_target(Parser& p) {
  std::vector<std::string> words;
  while (const Token* t = p.current()) {
    const T k = t->token_type;
    if (k == T::Var || k == T::Number || token_type_can_be_identifier(k) || k == T::QuotedIdentifier) {
      // Quotes must stay in the text because all the words are flattened into one bare identifier,
      // which has no flag for each word.
      words.push_back(k == T::QuotedIdentifier ? token_sql_text(p, *t) : std::string(token_text(p, *t)));
    } else if (k == T::String) {
      words.push_back(token_sql_text(p, *t));
    } else {
      break;
    }
    ++p.cursor;
  }
  if (words.empty()) return std::nullopt;
  return identifier_node(bare_identifier(join_words(words)));
}

bool at(const Parser& p, T k) { return !p.at_end() && p.check(k); }

// IN ...: the scope kind and object.
ParseStatus parse_show_scope(Parser& p, ast::Show& s) {
  auto read_scope = [&]() -> ParseStatus {
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
    s.scope = table_keeping_leading_comments(std::move(ref));
    return vantrel::ok_unit();
  };
  if (match_word(p, Word::Account)) {
    s.scope_kind = "ACCOUNT";
    return vantrel::ok_unit();
  }
  const T k = p.at_end() ? T::Eof : p.tokens[p.cursor].token_type;
  if (k == T::Database || k == T::Schema || k == T::Table || k == T::View) {
    s.scope_kind = k == T::Database ? "DATABASE" : k == T::Schema ? "SCHEMA" : k == T::Table ? "TABLE" : "VIEW";
    ++p.cursor;
    // The kind word may stand alone, as in IN DATABASE LIMIT 5; without this test the clause would
    // be read as the scope's name.
    if (p.at_end() || p.check(T::Limit) || p.check(T::Eof) || p.check(T::Semicolon) || p.check(T::Like) ||
        check_word(p, Word::Starts))
      return vantrel::ok_unit();
    return read_scope();
  }
  if (match_word(p, Word::Class)) {
    s.scope_kind = "CLASS";
    if (p.at_end() || p.check(T::Eof)) return vantrel::ok_unit();
    return read_scope();
  }
  if (match_word(p, Word::Application)) {
    s.scope_kind = match_word(p, Word::Package) ? "APPLICATION PACKAGE" : "APPLICATION";
    if (p.at_end() || p.check(T::Eof)) return vantrel::ok_unit();
    return read_scope();
  }
  // With no kind word the scope kind is inferred from what is shown: TABLES IN x gives SCHEMA,
  // PRIMARY KEYS IN x gives TABLE, and DATABASES or SCHEMAS leave it unset.
  VANTREL_TRY(read_scope());
  if (s.this_ == "PRIMARY KEYS")
    s.scope_kind = "TABLE";
  else if (s.this_ != "DATABASES" && s.this_ != "SCHEMAS")
    s.scope_kind = "SCHEMA";
  return vantrel::ok_unit();
}

// SHOW INDEX / COLUMNS FROM db.t: the database and the table apart.
void split_from(ast::Show& s) {
  // The caller must ensure that from holds a value.
  Expression& from = *s.from;
  if (const auto* table = from.get_if<ast::TableRef>()) {
    // The schema is preferred to the catalog as the database; a reference with neither is left
    // whole.
    const ast::Identifier* db = table->schema ? &*table->schema : table->catalog ? &*table->catalog : nullptr;
    if (!db) return;
    s.db = identifier_node(*db);
    // Copied out first, because table points into the expression that the next line overwrites.
    ast::Identifier name = table->name;
    from = identifier_node(std::move(name));
  } else if (const auto* column = from.get_if<ast::Column>()) {
    if (!column->table) return;
    s.db = identifier_node(*column->table);
    ast::Identifier name = column->name;
    from = identifier_node(std::move(name));
  } else if (const auto* id = from.get_if<ast::Identifier>()) {
    // A dotted name inside one identifier splits at its first dot: db.t gives db and t, and a.b.c
    // gives a and b.c.
    const std::size_t dot = id->name.find('.');
    if (dot == std::string::npos) return;
    s.db = identifier_node(bare_identifier(id->name.substr(0, dot)));
    ast::Identifier rest = bare_identifier(id->name.substr(dot + 1));
    rest.quoted = id->quoted;
    rest.trailing_comments = id->trailing_comments;
    from = identifier_node(std::move(rest));
  }
}

ParseStatus parse_show_clauses(Parser& p, ast::Show& s) {
  if (check_plain_word(p, Word::History)) {
    ++p.cursor;
    s.history = true;
  }
  if (at(p, T::For)) {
    ++p.cursor;
    s.for_target = parse_for_target(p);
  }
  if (at(p, T::Like)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.like, guarded_primary(p));
  }
  if (at(p, T::In)) {
    ++p.cursor;
    VANTREL_TRY(parse_show_scope(p, s));
  }
  if (match_word(p, Word::Starts)) {
    p.eat(T::With);
    VANTREL_ASSIGN_OR_RETURN(s.starts_with, guarded_primary(p));
  }
  if (at(p, T::Limit)) {
    ++p.cursor;
    ast::Limit limit;
    // A primary, so that a LIKE after the count stays a clause.
    VANTREL_ASSIGN_OR_RETURN(limit.this_, guarded_primary(p));
    s.limit = std::move(limit);
  }
  bool second_from = false;
  if (at(p, T::From)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.from, guarded_primary(p));
    // MySQL names the database after FROM or IN alike.
    if (at(p, T::From) || ((s.this_ == "INDEX" || s.this_ == "COLUMNS") && at(p, T::In))) {
      // FROM t FROM db names the database outright.
      ++p.cursor;
      second_from = true;
      VANTREL_ASSIGN_OR_RETURN(s.db, guarded_primary(p));
    }
  }
  // Splitting is skipped after a second FROM or IN, as it could overwrite the database just read.
  if ((s.this_ == "INDEX" || s.this_ == "COLUMNS") && s.from && !second_from) split_from(s);
  // Tried again only if the earlier position had no LIKE, so the first pattern is not replaced.
  if (!s.like && at(p, T::Like)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.like, guarded_primary(p));
  }
  if (at(p, T::Where)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(s.where_clause, parse_expression_guarded(p));
  }
  if (at(p, T::With)) {
    ++p.cursor;
    if (!match_word(p, Word::Privileges)) return vantrel::ok_unit();
    while (name_like(p.current())) {
      s.privileges.push_back(ascii_upper(token_text(p, p.tokens[p.cursor++])));
      if (!p.eat(T::Comma)) break;
    }
  }
  return vantrel::ok_unit();
}

}  // namespace

ParseResult<Expression> parse_show_statement(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::Show));
  ast::Show s;
  // TERSE must be taken before the kind is read, or it would become the kind's first word.
  if (check_plain_word(p, Word::Terse)) {
    ++p.cursor;
    s.terse = true;
  }
  VANTREL_ASSIGN_OR_RETURN(KindAndTarget head, parse_show_kind(p));
  s.this_ = std::move(head.kind);
  s.target = std::move(head.target);
  s.mutex = head.mutex;
  VANTREL_TRY(parse_show_clauses(p, s));
  return Expression::make(K::Show, std::move(s));
}

}  // namespace varilex
