// The SELECT statement: its head (hint, TOP, DISTINCT, modifiers, projection,
// INTO) and the fixed sequence of clauses after it, each read at most once.
#include <algorithm>
#include <string>

#include "sql/ast/node_ops.h"
#include "sql/ast/wrappers.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/ast/generated/fields.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/traversal/walk.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

namespace queries {

void keep_comments_before_query(Expression& query, std::vector<std::string> comments) {
  if (comments.empty()) return;
  Expression* e = &query;
  while (true) {
    if (auto* sub = e->get_if<ast::Subquery>(); sub != nullptr && e->is(K::Subquery)) {
      e = &sub->this_;
    } else if (e->is(K::Paren) || e->is(K::Annotated)) {
      e = &ast::strip_paren_annotated(*e);
    } else if (e->is(K::Union)) {
      e = &e->as<ast::Union>().left;
    } else if (e->is(K::Intersect)) {
      e = &e->as<ast::Intersect>().left;
    } else if (e->is(K::Except)) {
      e = &e->as<ast::Except>().left;
    } else {
      break;
    }
  }
  if (e->is(K::Select)) {
    auto& kept = e->as<ast::Select>().leading_comments.edit();
    kept.insert(kept.begin(), comments.begin(), comments.end());
  } else {
    auto& kept = ast::wrapper_comments(query).edit();
    kept.insert(kept.end(), comments.begin(), comments.end());
  }
}

void keep_opening_comments(const Parser& p, std::size_t open, Expression& query) {
  if (p.tokens.comment_entry_count() == 0) [[likely]]
    return;
  std::vector<std::string> held = token_comments(p, p.tokens[open]).copy();
  append_untaken_comments(p, open, open + 1, held);
  keep_comments_before_query(query, std::move(held));
}

Expression subquery_of(Expression inner, std::vector<std::string> trailing_comments) {
  ast::Subquery s;
  s.this_ = std::move(inner);
  s.trailing_comments = std::move(trailing_comments);
  return Expression::make(K::Subquery, std::move(s));
}

namespace {

// Whether `list` starts with `comments`.
bool starts_with_comments(const std::vector<std::string>& list, const std::vector<std::string>& comments) {
  return list.size() >= comments.size() && std::equal(comments.begin(), comments.end(), list.begin());
}

// Whether a node of the item keeps the comments before the item's first
// token: the predicate level puts them on the first operand when a
// comparison or predicate follows it, and the boolean levels on the operand
// after AND or OR. Asked only of an item with such comments.
bool item_holds_comments(const Expression& item, const std::vector<std::string>& comments) {
  std::vector<const Expression*> pending{&item};
  while (!pending.empty()) {
    const Expression* e = pending.back();
    pending.pop_back();
    const ::vantrel::CommentList* held =
        ast_detail::field_trailing_comments(e->kind(), const_cast<Expression*>(e)->payload());
    if (held != nullptr && starts_with_comments(held->vec(), comments)) return true;
    append_direct_children(*e, pending);
  }
  return false;
}

bool mysql_family(const Parser& p) {
  return p.is(DialectType::MySQL) || p.is(DialectType::Doris) || p.is(DialectType::StarRocks) ||
         p.is(DialectType::SingleStore) || p.is(DialectType::TiDB);
}

bool string_alias_dialect(const Parser& p) {
  return p.is(DialectType::MySQL) || p.is(DialectType::SQLite) || p.is(DialectType::TSQL) ||
         p.is(DialectType::Fabric);
}

// Clause and operator keywords that end an item rather than name it, even
// where the keyword tests would take them as names.
bool clause_keyword_after_item(const Parser& p) {
  switch (p.current()->token_type) {
    case T::From: case T::Into: case T::Where: case T::Group: case T::GroupBy: case T::Having: case T::Qualify:
    case T::Window: case T::Order: case T::OrderBy: case T::Limit: case T::Offset: case T::Fetch: case T::For:
    case T::Union: case T::Intersect: case T::Except: case T::Settings: case T::Format: case T::Prewhere:
    case T::Connect: case T::Start: case T::Distribute: case T::Cluster: case T::Sort: case T::Lateral:
    case T::Join: case T::Inner: case T::Cross: case T::Natural: case T::On: case T::Using: case T::Semicolon:
    case T::Exclude: case T::Sample: case T::TableSample:
      return true;
    case T::Else: case T::End:
      // In T-SQL a query may be the branch of an IF or stand in a block:
      // ELSE and END end it (both are reserved there).
      return p.is(DialectType::TSQL) || p.is(DialectType::Fabric);
    case T::Left: case T::Right: case T::Full: case T::Outer: {
      // A side word before a set operator (FULL OUTER UNION) or a join.
      std::size_t i = p.cursor + 1;
      if (i < p.tokens.size() && (p.tokens[i].token_type == T::Outer || p.tokens[i].token_type == T::Inner)) ++i;
      if (i >= p.tokens.size()) return false;
      const T k = p.tokens[i].token_type;
      return k == T::Union || k == T::Intersect || k == T::Except || k == T::Join;
    }
    default:
      return false;
  }
}

// The alias readers below work on the item in place: it is replaced by the
// node that holds it when an alias form applies. Their value is whether one
// applied (consumed the tokens after the item); when none did, the list keeps
// the item's leading comments on it.

// The implicit form: a name written right after the item. `from_name`
// skips the keyword tests that only apply to words.
// Whether the item writes the comments after it itself, so the alias must
// not write them again. A plain column is written by name inside the
// alias, without its comments: those move after the alias.
bool item_writes_own_comments(const Expression& item, const std::vector<std::string>& comments) {
  return !item.is(K::Column) && keeps_trailing(item, comments);
}

// The comments written after the alias for an item that does not write
// them: those after its last token, and those a qualified column keeps
// ahead of them (around its dots).
const std::vector<std::string>& comments_before_alias(const Expression& item,
                                                      const std::vector<std::string>& item_trailing) {
  if (item.is(K::Column)) {
    const std::vector<std::string>& held = item.as<ast::Column>().trailing_comments.vec();
    if (held.size() > item_trailing.size() && std::equal(item_trailing.rbegin(), item_trailing.rend(), held.rbegin()))
      return held;
  }
  return item_trailing;
}

// Whether an alias whose name is the token at `name_at` is bare: no
// comment on that token or on `through` (the AS before it, or the name
// again), none before or after the item or pending for it, and none a
// column item holds. The alias is then the item and the name alone, and
// the readers below build it without their comment bookkeeping.
bool bare_alias(const Parser& p, const Expression& item, const std::vector<std::string>& item_leading,
                const std::vector<std::string>& item_trailing, std::size_t through, std::size_t name_at) {
  if (!p.holds(name_at)) return false;
  const Token& name = p.tokens[name_at];
  return is_name_token(name.token_type) && (name.comment_entry | p.tokens[through].comment_entry) == 0 &&
         item_leading.empty() && item_trailing.empty() && p.pending_comments.empty() &&
         !(item.is(K::Column) && !item.as<ast::Column>().trailing_comments.empty());
}

// The bare alias bare_alias found, its name at the cursor, replacing `item`.
void take_bare_alias(Parser& p, Expression& item, bool explicit_as) {
  Expression node = Expression::make_default<ast::Alias>(K::Alias);
  ast::Alias& a = node.as<ast::Alias>();
  a.alias_explicit_as = explicit_as;
  fill_token_identifier(p, p.tokens[p.cursor++], a.alias);
  place_operand(a.this_, std::move(item));
  place_operand(item, std::move(node));
}

ParseResult<bool> implicit_alias(Parser& p, Expression& item, const std::vector<std::string>& item_leading,
                                 const std::vector<std::string>& item_trailing, bool from_name) {
  if (!from_name) {
    if (check_word(p, Word::Bulk) && check_word_at(p, 1, Word::Collect) && check_word_at(p, 2, Word::Into))
      return false;
    if (p.is(DialectType::ClickHouse) && (p.check(T::Format) || p.check(T::Settings))) return false;
    if (p.check(T::Fetch)) return false;
    if ((p.check(T::Limit) || p.check(T::Offset)) && !(p.is(DialectType::Hive) || p.is(DialectType::Spark)))
      return false;
    if (!is_quoted_token_type(p.current()->token_type)) {
      if (check_plain_word_at(p, 0, Word::Group) && check_plain_word_at(p, 1, Word::By)) return false;
      if (check_plain_word_at(p, 0, Word::Order) && check_plain_word_at(p, 1, Word::By)) return false;
    }
  }
  const bool string_alias = p.check(T::String) && string_alias_dialect(p);
  if (!string_alias) {
    if (p.is(DialectType::ClickHouse) && check_plain_word_at(p, 0, Word::Parallel) && p.check_next(T::With))
      return false;
    if (p.check(T::Qualify)) return false;
    if (window_clause_at(p)) return false;
  }
  if (!string_alias && bare_alias(p, item, item_leading, item_trailing, p.cursor, p.cursor)) {
    take_bare_alias(p, item, false);
    return true;
  }
  // Filled in the node's own block, so the record is never moved.
  Expression node = Expression::make_default<ast::Alias>(K::Alias);
  ast::Alias& a = node.as<ast::Alias>();
  // Those on the lines before the alias go after it, with those after it.
  std::vector<std::string> before_alias;
  if (const Token* t = p.current(); t != nullptr && t->comment_entry != 0) [[unlikely]]
    before_alias = token_comments(p, *t).vec();
  if (string_alias) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    a.alias = identifier_from_token(tok, true);
  } else {
    VANTREL_TRY(read_identifier_into(p, a.alias));
  }
  a.this_ = std::move(item);
  if (const auto& pre = comments_before_alias(a.this_, item_trailing);
      !pre.empty() && !item_writes_own_comments(a.this_, pre))
    a.pre_alias_comments = pre;
  a.trailing_comments = std::move(before_alias);
  for (const auto& c : previous_token_trailing_comments(p)) a.trailing_comments.edit().push_back(c);
  // The item's leading comments follow the alias, as with AS.
  if (!p.pending_comments.empty()) {
    for (auto& c : p.pending_comments) a.trailing_comments.push_back(std::move(c));
    p.pending_comments.clear();
  } else {
    for (const auto& c : item_leading) a.trailing_comments.push_back(c);
  }
  item = std::move(node);
  return true;
}

ParseResult<bool> explicit_alias(Parser& p, Expression& item, const std::vector<std::string>& item_leading,
                                 const std::vector<std::string>& item_trailing) {
  // ClickHouse keeps the AS as written. bare_alias takes only a name token,
  // so anything else after AS (DuckDB's AS '' among them) is read below.
  if (!p.is(DialectType::ClickHouse) && bare_alias(p, item, item_leading, item_trailing, p.cursor, p.cursor + 1)) {
    ++p.cursor;
    take_bare_alias(p, item, true);
    return true;
  }
  const Token& as_token = p.tokens[p.cursor];
  std::optional<std::string> keyword;
  if (p.is(DialectType::ClickHouse)) {
    std::string written = source_text_slice(p.source, as_token.span.start(), as_token.span.end(), as_token.span.unit());
    keyword = written.empty() ? std::string(token_text(p, as_token)) : std::move(written);
  }
  ++p.cursor;
  // Copied only when there are any: nearly every alias has none.
  std::vector<std::string> as_comments;
  if (const auto& after = previous_token_trailing_comments(p); !after.empty()) as_comments = after;
  // Filled in the node's own block, so the record is never moved.
  Expression node = Expression::make_default<ast::Alias>(K::Alias);
  ast::Alias& a = node.as<ast::Alias>();
  a.alias_explicit_as = true;
  a.alias_keyword = std::move(keyword);
  if (const auto& pre = comments_before_alias(item, item_trailing);
      !pre.empty() && !item_writes_own_comments(item, pre))
    a.pre_alias_comments = pre;
  if (p.eat(T::LParen)) {
    // AS (x, y): column names without a relation name; a missing ")" is
    // accepted.
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, take_identifier(p));
      if (!name) break;
      a.column_aliases.push_back(std::move(name->as<ast::Identifier>()));
      if (!p.eat(T::Comma)) break;
    }
    p.eat(T::RParen);
    a.this_ = std::move(item);
    a.trailing_comments = as_comments;
    for (const auto& c : previous_token_trailing_comments(p)) a.trailing_comments.push_back(c);
    item = std::move(node);
    return true;
  }
  bool string_alias = false;
  if (p.check(T::String) && (string_alias_dialect(p) || p.is(DialectType::DuckDB))) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    a.alias = identifier_from_token(tok, true);
    string_alias = true;
  } else {
    VANTREL_TRY(read_identifier_into(p, a.alias));
  }
  std::vector<std::string> trailing = std::move(as_comments);
  for (const auto& c : previous_token_trailing_comments(p)) trailing.push_back(c);
  if (!p.pending_comments.empty()) {
    for (auto& c : p.pending_comments) trailing.push_back(std::move(c));
    p.pending_comments.clear();
  } else {
    for (const auto& c : item_leading) trailing.push_back(c);
  }
  if (string_alias && p.is(DialectType::DuckDB) && a.alias.name.empty()) {
    // AS '' names nothing: the item stays as it is, with its comments.
    const std::vector<std::string_view> own = ast::trailing_comments_of(item);
    std::vector<std::string> kept;
    for (const auto& c : item_trailing)
      if (std::find(own.begin(), own.end(), std::string_view(c)) == own.end()) kept.push_back(c);
    for (auto& c : trailing) kept.push_back(std::move(c));
    if (kept.empty()) return true;
    ast::Annotated an;
    an.this_ = std::move(item);
    an.trailing_comments = std::move(kept);
    item = Expression::make(K::Annotated, std::move(an));
    return true;
  }
  a.this_ = std::move(item);
  a.trailing_comments = std::move(trailing);
  item = std::move(node);
  return true;
}

// name: value, where the item read so far is the name.
ParseResult<bool> prefix_alias(Parser& p, Expression& item, const std::vector<std::string>& item_trailing) {
  ast::Identifier name;
  if (item.is(K::Identifier))
    name = std::move(item.as<ast::Identifier>());
  else
    name = std::move(item.as<ast::Column>().name);
  ++p.cursor;  // ":"
  const std::vector<std::string> colon_comments = previous_token_trailing_comments(p);
  VANTREL_ASSIGN_OR_RETURN(Expression value, vantrel::with_stack_growth([&] { return parse_expression(p); }));
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = std::move(name);
  a.trailing_comments = item_trailing;
  for (const auto& c : colon_comments) a.trailing_comments.push_back(c);
  for (const auto& c : previous_token_trailing_comments(p)) a.trailing_comments.push_back(c);
  item = Expression::make(K::Alias, std::move(a));
  return true;
}

// The alias after a projection item, chosen by the token after it.
ParseResult<bool> parse_projection_alias(Parser& p, Expression& item, const std::vector<std::string>& item_leading) {
  // Copied only when there are any: nearly every item has none.
  std::vector<std::string> item_trailing;
  if (p.cursor > 0)
    if (const auto& after = previous_token_trailing_comments(p); !after.empty()) item_trailing = after;
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Colon: {
      if (p.check_next(T::Colon)) break;
      const bool name_item =
          item.is(K::Identifier) || (item.is(K::Column) && !item.as<ast::Column>().table);
      if (name_item) return prefix_alias(p, item, item_trailing);
      // The colon separates nothing: the list ends there.
      return true;
    }
    case T::String:
      if (string_alias_dialect(p)) return implicit_alias(p, item, item_leading, item_trailing, true);
      break;
    case T::As:
      return explicit_alias(p, item, item_leading, item_trailing);
    case T::QuotedIdentifier:
      return implicit_alias(p, item, item_leading, item_trailing, true);
    case T::Eof:
      return false;
    default:
      break;
  }
  if (clause_keyword_after_item(p)) {
    // LIMIT and OFFSET name an item in Hive and Spark.
    const bool hive_limit = (p.check(T::Limit) || p.check(T::Offset)) &&
                            (p.is(DialectType::Hive) || p.is(DialectType::Spark)) && keyword_may_be_alias(p);
    if (!hive_limit) return false;
  }
  // A T-SQL reserved word names no item without AS: it starts the next
  // statement (SELECT 1 PRINT 'x' inside a block).
  if (tsql_reserved_at(p)) return false;
  switch (t->token_type) {
    case T::Var: case T::If: case T::All: case T::Full: case T::Left: case T::Next: case T::Only: case T::Outer:
    case T::Right:
      return implicit_alias(p, item, item_leading, item_trailing, false);
    case T::Not:
      // An operator, never a name: "x NOT FROM t" has no alias.
      return false;
    default:
      break;
  }
  if (token_can_be_alias(p) || keyword_may_be_alias(p) || p.check(T::Overlaps) ||
      (p.is(DialectType::ClickHouse) && p.check(T::Apply) && !p.check_next(T::LParen)))
    return implicit_alias(p, item, item_leading, item_trailing, false);
  return false;
}

void keep_star_comments(const Parser& p, ast::Star& star, const std::vector<std::string>& leading) {
  auto& kept = star.trailing_comments.edit();
  if (const auto& after = previous_token_trailing_comments(p);
      !after.empty() && !(kept.size() >= after.size() && std::equal(after.begin(), after.end(), kept.end() - after.size())))
    kept.insert(kept.end(), after.begin(), after.end());
  kept.insert(kept.end(), leading.begin(), leading.end());
}

inline constexpr TokenKindSet kProjectionEnds =
    token_kind_set({T::Union, T::Where, T::Order, T::OrderBy, T::Qualify, T::Eof, T::Except, T::From, T::Intersect,
                    T::Into, T::Limit, T::Semicolon, T::RParen});

bool projection_ends(const Parser& p) {
  const Token* t = p.current();
  if (!t) return true;
  if (in_kind_set(kProjectionEnds, t->token_type)) return true;
  // The token's word is looked at first: the call is only made for BULK.
  return t->word == Word::Bulk && check_plain_word(p, Word::Bulk) && check_word_at(p, 1, Word::Collect) &&
         check_word_at(p, 2, Word::Into);
}

ParseResult<ast::Top> parse_top(Parser& p) {
  ++p.cursor;  // TOP
  ast::Top top;
  // The comments inside the clause follow its count: TOP keeps none.
  std::vector<std::string> comments;
  append_unkept_comments(p, comments);
  if (p.eat(T::LParen)) {
    if (p.check(T::Select) || p.check(T::With)) {
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_statement(p));
      top.this_ = subquery_of(std::move(q));
    } else {
      VANTREL_ASSIGN_OR_RETURN(top.this_, parse_expression_guarded(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    top.parenthesized = true;
  } else {
    VANTREL_ASSIGN_OR_RETURN(top.this_, guarded_step(p, [&] { return parse_primary(p); }));
  }
  if (p.eat(T::Percent)) top.percent = true;
  if (p.check(T::With) && p.check_next(T::Ties)) {
    p.cursor += 2;
    top.with_ties = true;
  }
  append_unkept_comments(p, comments, &top.this_);
  if (!comments.empty()) {
    ast::Annotated a;
    a.this_ = std::move(top.this_);
    a.trailing_comments = std::move(comments);
    top.this_ = Expression::make(K::Annotated, std::move(a));
  }
  return top;
}

bool top_starts(const Parser& p) { return p.check(T::Top) && !p.check_next(T::Dot); }

ParseResult<ast::SelectInto> parse_into_targets(Parser& p, Expression first, bool read_first_as_expression) {
  ast::SelectInto into;
  std::vector<Expression> targets;
  targets.push_back(std::move(first));
  while (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
    targets.push_back(std::move(e));
  }
  (void)read_first_as_expression;
  if (targets.size() == 1) {
    into.this_ = std::move(targets.front());
  } else {
    into.this_ = Expression::empty(K::Null);
    into.expressions = std::move(targets);
  }
  return into;
}

// ClickHouse: FROM or EXCEPT standing where an item may be, followed by a
// token that can only continue an item, is a column of that name.
bool clickhouse_keyword_column(const Parser& p) {
  if (!p.is(DialectType::ClickHouse) || !(p.check(T::From) || p.check(T::Except))) return false;
  const Token* n = p.peek(1);
  if (!n) return true;
  switch (n->token_type) {
    case T::RParen: case T::LBracket: case T::Comma: case T::Dot: case T::Dash: case T::Plus: case T::Semicolon:
    case T::Star: case T::Slash: case T::Lt: case T::Lte: case T::Gt: case T::Gte: case T::Not: case T::Eq:
    case T::Neq: case T::And: case T::Or: case T::Amp: case T::DPipe: case T::Pipe: case T::Between: case T::From:
    case T::In: case T::Is: case T::Like: case T::Percent: case T::As:
      return true;
    default:
      return false;
  }
}

// ClickHouse: a column list transformer after an APPLY chain or a COLUMNS
// matcher. The star keeps such lists in its own fields; after APPLY or on a
// matcher no node has a place for them, so they are refused rather than
// dropped.
bool column_transformer_follows(const Parser& p, const Expression& item) {
  if (!(p.check(T::Except) || p.check(T::Exclude) || p.check(T::Replace))) return false;
  bool matcher = item.is(K::Apply) || item.is(K::Columns);
  if (const auto* fn = item.get_if<ast::Function>(); fn && item.is(K::Function))
    matcher = matcher || ascii_iequals(fn->name, "columns");
  if (!matcher) return false;
  // EXCEPT [(] SELECT ... is a set operation.
  std::size_t i = p.cursor + 1;
  while (i < p.tokens.size() && p.tokens[i].token_type == T::LParen) ++i;
  if (i < p.tokens.size()) {
    const T k = p.tokens[i].token_type;
    if (k == T::Select || k == T::With || k == T::Values || k == T::From) return false;
  }
  return true;
}

// OPTION ( ... ) query hints as one text: "OPTION(" + the tokens inside,
// written back one by one + ")".
ParseResult<std::optional<std::string>> parse_query_option_text(Parser& p) {
  using Out = std::optional<std::string>;
  const Token* t = p.current();
  if (!t || !(t->token_type == T::Var || t->token_type == T::Identifier) || token_word(*t) != Word::Option ||
      !p.check_next(T::LParen))
    return Out{};
  p.cursor += 2;
  std::string text = "OPTION(";
  bool blank = false;
  std::size_t depth = 0;
  while (true) {
    const Token* tok = p.current();
    if (!tok) return vantrel::make_err(unexpected_end_error(p));
    if (tok->token_type == T::RParen && depth == 0) break;
    if (tok->token_type == T::LParen) ++depth;
    if (tok->token_type == T::RParen) --depth;
    if (tok->token_type == T::Comma) {
      text += ", ";
      blank = false;
    } else if (tok->token_type == T::Eq) {
      text += " = ";
      blank = false;
    } else {
      if (blank) text += ' ';
      if (tok->token_type == T::String) {
        text += '\'';
        for (char c : token_text(p, *tok)) {
          if (c == '\'') text += '\'';
          text += c;
        }
        text += '\'';
      } else {
        text += token_text(p, *tok);
      }
      blank = true;
    }
    ++p.cursor;
  }
  ++p.cursor;
  text += ')';
  return Out{std::move(text)};
}

}  // namespace

namespace {

// A ClickHouse keyword read as a column name (FROM or EXCEPT first in the
// list), which only a list separator or an alias may follow.
[[gnu::noinline]] ParseResult<Expression> clickhouse_keyword_item(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(OwnedToken word, advance_token(p));
  ast::Column col;
  col.name = identifier_from_token(word, false);
  Expression item = Expression::make(K::Column, std::move(col));
  if (!p.check(T::Comma) && !p.check(T::From) && !p.check(T::As) && !p.check(T::RParen) && !p.at_end())
    return vantrel::make_err(unsupported_syntax_error(p, "operator after a FROM or EXCEPT column"));
  return item;
}

}  // namespace

ParseResult<std::vector<Expression>> parse_select_expressions(Parser& p) {
  // Most projections are short: room for a few items up front spares the
  // list its first regrowths.
  std::vector<Expression> items;
  items.reserve(4);
  const bool trailing_comma_rule =
      p.is(DialectType::ClickHouse) || p.is(DialectType::Snowflake) || p.options.allow_trailing_commas;
  // One list for every item's leading comments: nearly every item has none,
  // and a list made per item costs its destructor call each time.
  std::vector<std::string> leading;
  while (true) {
    const bool keyword_column = clickhouse_keyword_column(p);
    if (!keyword_column && projection_ends(p)) break;
    leading.clear();
    // A comment after the separating comma, on its line, belongs to the item
    // that follows.
    if (!items.empty() && previous_token_has_comments(p)) leading = previous_token_trailing_comments(p);
    const std::size_t first = p.cursor;
    // The comments on the lines before the item: the predicate level puts
    // them on the item's first operand when a comparison or predicate
    // follows it, and leaves them pending otherwise; only those left pending
    // go with the item, or they would be written twice.
    const std::size_t leading_from_comma = leading.size();
    if (const CommentList& before = token_comments(p, *p.current()); !before.empty())
      for (const auto& c : before) leading.push_back(c);
    // The item is read into a result that stays in this frame, and taken
    // from there into the list: no move through a variable of its own.
    ParseResult<Expression> read = keyword_column ? clickhouse_keyword_item(p) : parse_expression(p);
    if (!read.ok()) return std::move(read).take_error();
    Expression& item = read.value();
    if (leading.size() > leading_from_comma && !keyword_column && p.pending_comments.empty() &&
        item_holds_comments(item, std::vector<std::string>(leading.begin() + leading_from_comma, leading.end())))
      leading.resize(leading_from_comma);
    if (p.is(DialectType::ClickHouse) && column_transformer_follows(p, item))
      return vantrel::make_err(unsupported_syntax_error(p, "EXCEPT, EXCLUDE or REPLACE after APPLY or COLUMNS"));
    if (item.is(K::Star)) {
      // The star keeps its leading comments and those after it.
      if (!leading.empty() || previous_token_has_comments(p)) [[unlikely]]
        keep_star_comments(p, item.as<ast::Star>(), leading);
      items.push_back(std::move(item));
    } else {
      // Nearly every item ends at a comma, FROM or ")", where no alias can
      // stand: the alias reader is only asked about the other tokens.
      const Token* next = p.current();
      bool consumed = false;
      if (next != nullptr && next->token_type != T::Comma && next->token_type != T::From &&
          next->token_type != T::RParen) {
        VANTREL_ASSIGN_OR_RETURN(consumed, parse_projection_alias(p, item, leading));
      }
      if (!consumed) {
        // Comments after the item's last token that no node of it keeps
        // would be lost: they join the leading ones on an Annotated wrapper.
        annotate_unkept_comments(p, item, std::move(leading));
      }
      items.push_back(std::move(item));
    }
    // The predicate level leaves the item's leading comments pending for an
    // enclosing level; the item has taken them, so no later node may.
    if (!p.pending_comments.empty() && p.pending_comments == token_comments(p, p.tokens[first]).vec())
      p.pending_comments.clear();
    if (!p.eat(T::Comma)) break;
    if (trailing_comma_rule) {
      const Token* n = p.current();
      if (!n) break;
      switch (n->token_type) {
        case T::From: case T::Union: case T::Where: case T::Order: case T::Eof: case T::GroupBy:
        case T::Having: case T::Intersect: case T::Limit: case T::RParen: case T::Semicolon:
          return items;
        default:
          break;
      }
    }
  }
  // A comment on a line of its own before FROM belongs to no source: it
  // goes after the last item, where it stood.
  if (!items.empty() && p.check(T::From) && p.tokens[p.cursor].comment_entry != 0) [[unlikely]] {
    std::vector<std::string> before = token_comments(p, p.tokens[p.cursor]).vec();
    if (!before.empty()) {
      Expression& last = items.back();
      if (vantrel::CommentList* held = ast_detail::field_trailing_comments(last.kind(), last.payload())) {
        held->insert(held->end(), before.begin(), before.end());
      } else {
        ast::Annotated a;
        a.this_ = std::move(last);
        a.trailing_comments = std::move(before);
        last = Expression::make(K::Annotated, std::move(a));
      }
    }
  }
  return items;
}

namespace {

// DISTINCT [ON (...)], Oracle UNIQUE, MySQL DISTINCTROW or ALL.
ParseStatus read_distinct(Parser& p, ast::Select& s) {
  if (p.check(T::Distinct) || (p.is(DialectType::Oracle) && p.check(T::Unique))) {
    ++p.cursor;
    s.distinct = true;
    if (p.eat(T::On)) {
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(auto on, parse_function_arguments(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      s.distinct_on = std::move(on);
    }
  } else if (match_plain_word(p, Word::Distinctrow)) {
    s.distinct = true;
  } else if (p.check(T::All) && !p.check_next(T::Dot)) {
    ++p.cursor;
  }
  return vantrel::ok_unit();
}

// The MySQL words between SELECT and the projection (SQL_NO_CACHE ...).
std::vector<std::string> read_operation_modifiers(Parser& p) {
  std::vector<std::string> out;
  while (true) {
    if (p.check(T::StraightJoin)) {
      out.push_back("STRAIGHT_JOIN");
    } else if (p.check(T::Var)) {
      const Word w = word_at(p);
      if (w != Word::SqlNoCache && w != Word::HighPriority && w != Word::StraightJoin && w != Word::SqlBigResult &&
          w != Word::SqlSmallResult && w != Word::SqlBufferResult && w != Word::SqlCalcFoundRows)
        break;
      out.emplace_back(word_spelling(w));
    } else {
      break;
    }
    ++p.cursor;
  }
  return out;
}

// BULK COLLECT INTO targets, or INTO [TEMPORARY | TEMP | UNLOGGED] table.
ParseResult<std::optional<ast::SelectInto>> parse_select_into(Parser& p) {
  using Out = std::optional<ast::SelectInto>;
  if (match_words(p, {Word::Bulk, Word::Collect, Word::Into})) {
    VANTREL_ASSIGN_OR_RETURN(Expression first, parse_expression_guarded(p));
    VANTREL_ASSIGN_OR_RETURN(ast::SelectInto into, parse_into_targets(p, std::move(first), true));
    into.bulk_collect = true;
    return Out{std::move(into)};
  }
  if (p.check(T::Into)) {
    bool temporary = false, unlogged = false;
    // INTO /* c */ [TEMP /* d */] x: the comments go with the name, ahead of
    // its own, those after INTO first.
    std::vector<std::string> after_into;
    // With those on the lines before the next word, which no reader of
    // these words or of the name keeps.
    ++p.cursor;
    append_comments_before_cursor(p, after_into);
    if (p.eat(T::Temporary) || match_plain_word(p, Word::Temp)) {
      temporary = true;
      append_comments_before_cursor(p, after_into);
    } else if (match_plain_word(p, Word::Unlogged)) {
      unlogged = true;
      append_comments_before_cursor(p, after_into);
    }
    // PostgreSQL's optional TABLE before the new table's name.
    if (p.check(T::Table) && !next_is(p, 1, T::From) && !next_is(p, 1, T::Comma)) {
      ++p.cursor;
      append_comments_before_cursor(p, after_into);
    }
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef target, parse_qualified_name(p));
    if (!after_into.empty()) [[unlikely]]
      target.trailing_comments.insert(target.trailing_comments.begin(), after_into.begin(), after_into.end());
    VANTREL_ASSIGN_OR_RETURN(ast::SelectInto into,
                             parse_into_targets(p, Expression::make(K::Table, std::move(target)), false));
    into.temporary = temporary;
    into.unlogged = unlogged;
    return Out{std::move(into)};
  }
  return Out{};
}

// Likewise a source named just before LIMIT: its own comments (after its
// name, its alias, FROM's) may stand on either side of those taken.
void give_up_source(Expression& source, const std::vector<std::string>& taken) {
  vantrel::CommentList* held = source.is(K::Table) ? &source.as<ast::TableRef>().trailing_comments
                                                   : ast_detail::field_trailing_comments(source.kind(), source.payload());
  if (held == nullptr || held->empty()) return;
  const std::vector<std::string>& h = held->vec();
  const auto at = std::search(h.begin(), h.end(), taken.begin(), taken.end());
  if (at == h.end()) return;
  std::vector<std::string> rest(h.begin(), at);
  rest.insert(rest.end(), at + static_cast<std::ptrdiff_t>(taken.size()), h.end());
  *held = std::move(rest);
}

// The Select node with its row limits. ClickHouse LIMIT n BY x LIMIT m: the
// Select holds one count, so the second LIMIT applies to the rows the first
// query gives, as it does in ClickHouse.
Expression select_with_row_limits(Expression node, RowLimits& limits, ClickHouseOutputClauses out) {
  ast::Select& s = node.as<ast::Select>();
  // LIMIT took the comments after the clause before it; that clause gives
  // them up so that they are written once.
  if (limits.limit && limits.taken_from_clause != 0) {
    const std::vector<std::string>& all = limits.limit->comments;
    const std::vector<std::string> taken(all.begin(), all.begin() + limits.taken_from_clause);
    const auto give_up = [&taken](Expression& e) { release_trailing_comments(e, taken, Holders::Any); };
    if (s.order_by && !s.order_by->expressions.empty()) {
      give_up(s.order_by->expressions.back().this_);
    } else if (s.qualify && (s.qualify_after_window || !s.windows)) {
      give_up(s.qualify->this_);
    } else if (s.windows) {
      // A window definition ends with ")", which keeps no comment: nothing
      // before it holds a copy.
    } else if (s.having) {
      give_up(s.having->this_);
    } else if (s.group_by && !s.group_by->expressions.empty()) {
      give_up(s.group_by->expressions.back());
    } else if (s.where_clause && !s.group_by) {
      give_up(s.where_clause->this_);
    } else if (!s.joins.empty() && !s.where_clause && !s.group_by && s.joins.back().on) {
      give_up(*s.joins.back().on);
    } else if (!s.joins.empty() && !s.where_clause && !s.group_by && !s.having && s.joins.back().using_.empty()) {
      give_up_source(s.joins.back().this_, taken);
    } else if (s.from && !s.from->expressions.empty() && s.joins.empty() && !s.where_clause && !s.group_by &&
               !s.having) {
      give_up_source(s.from->expressions.back(), taken);
    } else if (!s.from && s.joins.empty() && !s.where_clause && !s.group_by && !s.having && !s.into &&
               !s.expressions.empty()) {
      // SELECT 2 /* c */ LIMIT 1: the last projection is the clause before.
      give_up(s.expressions.back());
    }
  }
  s.limit = std::move(limits.limit);
  s.offset = std::move(limits.offset);
  s.limit_by = std::move(limits.limit_by);
  s.fetch = std::move(limits.fetch);
  if (limits.outer_limit) {
    ast::Select outer;
    outer.expressions.push_back(Expression::make(K::Star, ast::Star{}));
    ast::From from;
    from.expressions.push_back(subquery_of(std::move(node)));
    outer.from = std::move(from);
    outer.limit = std::move(limits.outer_limit);
    outer.offset = std::move(limits.outer_offset);
    outer.settings = std::move(out.settings);
    outer.format = std::move(out.format);
    return Expression::make(K::Select, std::move(outer));
  }
  s.settings = std::move(out.settings);
  s.format = std::move(out.format);
  return node;
}

// The clause groups of SELECT, each in a frame of its own: a query nested in
// one clause holds only that group's locals on the stack, not every clause's.

// Hints, TOP, DISTINCT, the MySQL modifiers and AS STRUCT / AS VALUE.
[[gnu::noinline]] ParseStatus read_select_head(Parser& p, ast::Select& s) {
  if (p.check(T::Hint)) {
    // The comments after the hint are left untaken: the caller keeps them
    // with those after SELECT.
    ast::Hint h;
    std::string_view text = trim_unicode_whitespace(token_text(p, p.tokens[p.cursor++]));
    if (!text.empty()) h.expressions.push_back(ast::HintExpression(ast::HintExpression::Raw{std::string(text)}));
    s.hint = std::move(h);
  }
  if (top_starts(p)) {
    VANTREL_ASSIGN_OR_RETURN(s.top, parse_top(p));
  }
  VANTREL_TRY(read_distinct(p, s));
  if (!s.top && top_starts(p)) {
    VANTREL_ASSIGN_OR_RETURN(s.top, parse_top(p));
  }
  if (mysql_family(p)) s.operation_modifiers = read_operation_modifiers(p);
  if (p.check(T::As)) {
    ++p.cursor;
    if (match_plain_word(p, Word::Struct) || (p.check(T::Struct) && p.eat(T::Struct)))
      s.kind = "STRUCT";
    else if (match_plain_word(p, Word::Value))
      s.kind = "VALUE";
    else
      --p.cursor;
  }
  return vantrel::ok_unit();
}

// The projection, Redshift's EXCLUDE list and SELECT ... INTO.
[[gnu::noinline]] ParseStatus read_select_projection(Parser& p, ast::Select& s) {
  VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_select_expressions(p));
  if (p.is(DialectType::Redshift) && p.eat(T::Exclude)) {
    std::vector<Expression> ex;
    bool paren = p.eat(T::LParen);
    while (!p.at_end() && !p.check(T::RParen) && !p.check(T::From) && !p.check(T::Where) && !p.check(T::Semicolon)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      ex.push_back(std::move(e));
      if (!p.eat(T::Comma)) break;
    }
    if (paren) VANTREL_TRY(expect_kind(p, T::RParen));
    if (!ex.empty()) s.exclude = std::move(ex);
  }
  VANTREL_ASSIGN_OR_RETURN(s.into, parse_select_into(p));
  return vantrel::ok_unit();
}

// The joins with their PIVOTs, and LATERAL VIEWs.
// Tokens that start no join and no LATERAL VIEW in any dialect: a clause
// word, ")", ";", a set operator or the end.
bool ends_joins(const Parser& p) {
  const Token* t = p.current();
  if (!t) return true;
  switch (t->token_type) {
    case T::Eof: case T::Semicolon: case T::RParen: case T::Union: case T::Intersect: case T::Except: case T::Where:
    case T::Group: case T::GroupBy: case T::Order: case T::OrderBy: case T::Having: case T::Limit:
      return true;
    default:
      return false;
  }
}

[[gnu::noinline]] ParseStatus read_select_joins(Parser& p, ast::Select& s) {
  // Most sources end where no join can start (often at WHERE): the readers
  // are not asked, and the fresh record keeps its empty lists.
  if (ends_joins(p)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(s.joins, parse_joins(p));
  while (!s.joins.empty() && (p.check(T::Pivot) || p.check(T::Unpivot))) {
    const bool pivot = p.check(T::Pivot);
    ++p.cursor;
    Expression source = Expression::empty(K::Null);
    VANTREL_ASSIGN_OR_RETURN(Expression node, pivot ? parse_pivot_body(p, std::move(source))
                                                     : parse_unpivot_body(p, std::move(source)));
    s.joins.back().pivots.push_back(std::move(node));
  }
  VANTREL_ASSIGN_OR_RETURN(s.lateral_views, parse_lateral_views(p));
  return vantrel::ok_unit();
}

// FROM, then the joins. The sources are read in place (a failure drops the
// whole query), and the joins in a frame of their own: a subquery in FROM
// nests under this frame.
[[gnu::noinline]] ParseStatus read_select_sources(Parser& p, ast::Select& s) {
  if (p.eat(T::From)) VANTREL_TRY(read_from_sources(p, s.from.emplace().expressions));
  return read_select_joins(p, s);
}

// At ")", ";", the end or a set operator no clause of a query can start.
[[gnu::always_inline]] inline bool query_ends_here(const Parser& p) {
  const Token* t = p.current();
  if (!t) return true;
  switch (t->token_type) {
    case T::Eof: case T::Semicolon: case T::RParen: case T::Union: case T::Intersect: case T::Except:
      return true;
    default:
      return false;
  }
}

// CONNECT BY through SORT BY, once one of them may start. The rarer ones
// are asked only at a token they may start with.
[[gnu::noinline]] ParseStatus read_select_middle_clauses(Parser& p, ast::Select& s) {
  if (p.check(T::Start) || p.check(T::Connect)) {
    VANTREL_ASSIGN_OR_RETURN(s.connect, parse_connect_by_clause(p));
  }
  VANTREL_ASSIGN_OR_RETURN(s.group_by, parse_group_by_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.having, parse_having_clause(p));
  const Token* t = p.current();
  if (!t) return vantrel::ok_unit();
  switch (t->token_type) {
    case T::Qualify: case T::Window: case T::Distribute: case T::Cluster: case T::Sort:
      break;
    default:
      return vantrel::ok_unit();
  }
  VANTREL_ASSIGN_OR_RETURN(s.qualify, parse_qualify_clause(p));
  const std::size_t window_at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(s.windows, parse_window_clause(p));
  // Those on the lines before WINDOW are written before it.
  if (s.windows) s.window_comments = token_comments(p, p.tokens[window_at]);
  if (!s.qualify) {
    VANTREL_ASSIGN_OR_RETURN(s.qualify, parse_qualify_clause(p));
    s.qualify_after_window = s.qualify.has_value();
  }
  VANTREL_ASSIGN_OR_RETURN(s.distribute_by, parse_distribute_by_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.cluster_by, parse_cluster_by_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.sort_by, parse_sort_by_clause(p));
  return vantrel::ok_unit();
}

// The tokens the clauses between WHERE and ORDER BY start with: START WITH
// and CONNECT BY, GROUP BY (ClickHouse: WITH TOTALS, ROLLUP or CUBE),
// HAVING, QUALIFY, WINDOW, DISTRIBUTE BY, CLUSTER BY and SORT BY. A reader
// added there must have its first token here, or it is never asked.
bool middle_clause_may_start(const Parser& p) {
  const Token* t = p.current();
  if (!t) return false;
  switch (t->token_type) {
    case T::Start: case T::Connect: case T::Group: case T::GroupBy: case T::With: case T::Having: case T::Qualify:
    case T::Window: case T::Distribute: case T::Cluster: case T::Sort:
      return true;
    default:
      return false;
  }
}

// PREWHERE through ORDER BY, in their fixed order.
[[gnu::noinline]] ParseStatus read_select_filters(Parser& p, ast::Select& s) {
  // A fresh SELECT's clause fields are empty: where the query ends (often
  // right after FROM or WHERE) the remaining readers are not asked.
  if (query_ends_here(p)) return vantrel::ok_unit();
  VANTREL_ASSIGN_OR_RETURN(s.prewhere, parse_prewhere_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.where_clause, parse_where_clause(p));
  if (query_ends_here(p)) return vantrel::ok_unit();
  // Each reader below looks at the cursor's token first and consumes
  // nothing when its clause does not start there: at any other token they
  // would all hand back nothing, and only ORDER BY is asked.
  if (middle_clause_may_start(p)) VANTREL_TRY(read_select_middle_clauses(p, s));
  VANTREL_ASSIGN_OR_RETURN(s.order_by, parse_order_by_clause(p));
  return vantrel::ok_unit();
}

// The row limits, FETCH, the sample, the locking and FOR clauses, the query
// option and the ClickHouse output clauses; gives the finished node.
[[gnu::noinline]] ParseResult<Expression> read_select_tail(Parser& p, Expression node) {
  // Most queries end at ")", ";", the end or a set operator, where none of
  // these clauses can start: their readers are not asked, and the fresh
  // record keeps its empty tail.
  if (query_ends_here(p)) return node;
  ast::Select& s = node.as<ast::Select>();
  RowLimits limits;
  VANTREL_TRY(read_row_limit_clauses(p, limits));
  // Most tails are a LIMIT that ends the query: the readers after it would
  // all find nothing there.
  if (query_ends_here(p)) return select_with_row_limits(std::move(node), limits, {});
  const std::size_t sample_at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(s.sample, parse_query_sample(p));
  if (s.sample && p.tokens.comment_entry_count() != 0) [[unlikely]] {
    // Those before the clause, and those inside and after it that no part
    // of it keeps, are written after it.
    std::vector<std::string> held = token_comments(p, p.tokens[sample_at]).vec();
    append_untaken_comments(p, sample_at, p.cursor, held);
    s.sample->comments = std::move(held);
  }
  {
    VANTREL_ASSIGN_OR_RETURN(LockingClauses trailing, parse_locking_and_for_clauses(p));
    s.locks = std::move(trailing.locks);
    s.for_xml = std::move(trailing.for_xml);
    s.for_json = std::move(trailing.for_json);
  }
  if (p.is(DialectType::TSQL) && p.check(T::For) && check_word_at(p, 1, Word::Browse)) {
    p.cursor += 2;
    s.option = "FOR BROWSE";
  } else {
    VANTREL_ASSIGN_OR_RETURN(s.option, parse_query_option_text(p));
  }
  VANTREL_ASSIGN_OR_RETURN(ClickHouseOutputClauses out, parse_clickhouse_output_clauses(p));
  return select_with_row_limits(std::move(node), limits, std::move(out));
}

// The empty record is built in a frame of its own: a temporary of it would
// otherwise sit in parse_select's frame at every level of nesting.
[[gnu::noinline]] Expression empty_select_node() { return Expression::make_default<ast::Select>(K::Select); }

[[gnu::noinline]] vantrel::Err<SqlError> select_expected(Parser& p) {
  return expect_token(p, T::Select).take_error();
}

}  // namespace

}  // namespace queries

using namespace queries;

// The Select is built in its node from the start, so the record never sits
// in this frame while a nested query is read.
ParseResult<Expression> parse_select(Parser& p) {
  if (!p.check(T::Select)) return select_expected(p);
  Expression node = empty_select_node();
  ast::Select& s = node.as<ast::Select>();
  const Token& select_token = p.tokens[p.cursor++];
  s.leading_comments = token_comments(p, select_token);
  s.post_select_comments = token_trailing_comments(p, select_token);
  // After the "(" that opens a subquery no reader takes them: they go with
  // the SELECT's own.
  if (const std::size_t open = p.cursor - 2; p.cursor >= 2 && p.tokens[open].token_type == T::LParen &&
                                             p.tokens[open].comment_entry != 0) [[unlikely]] {
    std::vector<std::string> held;
    append_untaken_comments(p, open, open + 1, held);
    auto& kept = s.post_select_comments.edit();
    kept.insert(kept.begin(), held.begin(), held.end());
  }
  const std::size_t head = p.cursor;
  VANTREL_TRY(read_select_head(p, s));
  // After DISTINCT (ON), ALL or AS STRUCT no reader takes them either.
  if (p.cursor > head && p.tokens.comment_entry_count() != 0) [[unlikely]] {
    std::vector<std::string> held;
    append_untaken_comments(p, head, p.cursor, held);
    if (!held.empty()) {
      auto& kept = s.post_select_comments.edit();
      kept.insert(kept.end(), held.begin(), held.end());
    }
  }
  VANTREL_TRY(read_select_projection(p, s));
  VANTREL_TRY(read_select_sources(p, s));
  VANTREL_TRY(read_select_filters(p, s));
  return read_select_tail(p, std::move(node));
}

// FROM t [joins] [SELECT list] [clauses]: a query written source first; the
// projection is a plain star when no SELECT follows. Its clauses are read by
// the same readers as SELECT's, in this order: PREWHERE, WHERE, GROUP BY,
// HAVING, ORDER BY, LIMIT / OFFSET.
ParseResult<Expression> parse_from_first_query(Parser& p) {
  VANTREL_TRY(expect_kind(p, T::From));
  ast::Select s;
  ast::From from;
  VANTREL_ASSIGN_OR_RETURN(from.expressions, parse_from_sources(p));
  s.from = std::move(from);
  VANTREL_ASSIGN_OR_RETURN(s.joins, parse_joins(p));
  if (p.eat(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(s.expressions, parse_select_expressions(p));
  } else {
    s.expressions.push_back(Expression::make(K::Star, ast::Star{}));
  }
  VANTREL_ASSIGN_OR_RETURN(s.prewhere, parse_prewhere_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.where_clause, parse_where_clause(p));
  // GROUP or ORDER without BY is an error here, not a clause left over.
  if (p.check(T::Group) && !p.check_next(T::By)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::By));
  }
  VANTREL_ASSIGN_OR_RETURN(s.group_by, parse_group_by_clause(p));
  VANTREL_ASSIGN_OR_RETURN(s.having, parse_having_clause(p));
  if (p.check(T::Order) && !p.check_next(T::By)) {
    ++p.cursor;
    VANTREL_TRY(expect_kind(p, T::By));
  }
  VANTREL_ASSIGN_OR_RETURN(s.order_by, parse_order_by_clause(p));
  RowLimits limits;
  VANTREL_TRY(read_row_limit_clauses(p, limits));
  return parse_set_operations(p, select_with_row_limits(Expression::make(K::Select, std::move(s)), limits, {}));
}

ParseResult<std::vector<Expression>> parse_settings_list(Parser& p) { return parse_function_arguments(p); }

ParseResult<std::optional<Expression>> parse_query_or_expression(Parser& p) {
  return guarded_step(p, [&] { return parse_query_or_expression_body(p); });
}

ParseResult<std::optional<Expression>> parse_query_or_expression_body(Parser& p) {
  if (p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression q, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(q, parse_set_operations(p, std::move(q)));
    return std::optional<Expression>{std::move(q)};
  }
  std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto e, parse_disjunction(p));
  if (!e) p.cursor = start;
  return e;
}

}  // namespace varilex
