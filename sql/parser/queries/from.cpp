// FROM lists, the table reference frame (ONLY, ROWS FROM, the UNPIVOT source) and joins.
#include <string>

#include "sql/ast/wrappers.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"
#include "sql/parser/queries/query_readers.h"
#include "sql/parser/core/statements.h"

#include "sql/ast/records.h"
#include "sql/ast/generated/fields.h"

namespace varilex::queries {

namespace {

// The join-operator words at the cursor.
struct JoinOperator {
  ast::JoinKind kind = ast::JoinKind::Inner;
  bool needs_join = true;
  bool inner = false;
  bool outer = false;
  std::optional<std::string> hint;
};

bool set_operator_at(const Parser& p, std::size_t ahead) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Union || t->token_type == T::Intersect || t->token_type == T::Except);
}

std::optional<JoinOperator> read_join_kind(Parser& p) {
  const std::size_t start = p.cursor;
  JoinOperator op;
  const Token* t = p.current();
  if (!t) return std::nullopt;
  auto fail = [&]() -> std::optional<JoinOperator> {
    p.cursor = start;
    return std::nullopt;
  };
  // A T-SQL hint word before JOIN, or before the SEMI / ANTI / LATERAL that
  // ends LEFT and RIGHT joins.
  auto read_hint = [&] {
    const Token* n = p.peek(1);
    const bool before_join =
        p.check_next(T::Join) ||
        (n && (n->token_type == T::Semi || n->token_type == T::Anti || n->token_type == T::Lateral ||
               check_plain_word_at(p, 1, Word::Semi) || check_plain_word_at(p, 1, Word::Anti)));
    for (Word w : {Word::Loop, Word::Hash, Word::Merge, Word::Remote}) {
      if (check_word(p, w) && before_join) {
        op.hint = std::string(word_spelling(w));
        ++p.cursor;
        return;
      }
    }
  };
  if (p.is(DialectType::ClickHouse)) {
    std::vector<std::string> words;
    if (check_plain_word(p, Word::Global)) {
      words.push_back("GLOBAL");
      ++p.cursor;
    }
    if (check_plain_word(p, Word::Array) || p.check(T::Array)) {
      if (p.check_next(T::Join)) {
        ++p.cursor;
        op.kind = ast::JoinKind::Array;
        return op;
      }
    }
    if (p.check(T::Left) && (check_plain_word_at(p, 1, Word::Array) || (p.peek(1) && p.peek(1)->token_type == T::Array)) &&
        p.peek(2) && p.peek(2)->token_type == T::Join) {
      p.cursor += 2;
      op.kind = ast::JoinKind::LeftArray;
      return op;
    }
    if (check_plain_word(p, Word::Paste) && p.check_next(T::Join)) {
      ++p.cursor;
      op.kind = ast::JoinKind::Paste;
      return op;
    }
    std::optional<std::string> strictness;
    std::optional<ast::JoinKind> side;
    for (int round = 0; round < 2; ++round) {
      if (!strictness && (p.check(T::All) || p.check(T::Any) || p.check(T::Anti) || p.check(T::Semi) ||
                          p.check(T::AsOf) || check_plain_word(p, Word::Anti) || check_plain_word(p, Word::Semi) ||
                          check_plain_word(p, Word::Asof))) {
        strictness = ascii_upper(token_text(p, p.tokens[p.cursor]));
        ++p.cursor;
      }
      if (!side) {
        if (p.eat(T::Left)) {
          side = ast::JoinKind::Left;
          if (p.eat(T::Outer)) op.outer = true;
        } else if (p.eat(T::Right)) {
          side = ast::JoinKind::Right;
          if (p.eat(T::Outer)) op.outer = true;
        } else if (p.eat(T::Full)) {
          side = ast::JoinKind::Full;
          if (p.eat(T::Outer)) op.outer = true;
        } else if (p.eat(T::Inner)) {
          side = ast::JoinKind::Inner;
          op.inner = true;
        }
      }
    }
    if ((strictness || !words.empty()) && p.check(T::Join)) {
      op.kind = side.value_or(ast::JoinKind::Inner);
      if (strictness) words.push_back(*strictness);
      std::string h;
      for (auto& w : words) {
        if (!h.empty()) h += ' ';
        h += w;
      }
      op.hint = std::move(h);
      return op;
    }
    p.cursor = start;
    op = JoinOperator{};
  }
  switch (t->token_type) {
    case T::Join:
      return op;
    case T::Comma:
      ++p.cursor;
      op.kind = ast::JoinKind::Implicit;
      op.needs_join = false;
      return op;
    case T::StraightJoin:
      ++p.cursor;
      op.kind = ast::JoinKind::Straight;
      op.needs_join = false;
      return op;
    case T::Inner:
      if (set_operator_at(p, 1)) return fail();
      ++p.cursor;
      op.inner = true;
      read_hint();
      return op;
    case T::Left:
    case T::Right:
    case T::Full: {
      if (set_operator_at(p, 1) || ((p.check_next(T::Inner) || p.check_next(T::Outer)) && set_operator_at(p, 2)))
        return fail();
      const T side = t->token_type;
      ++p.cursor;
      if (p.eat(T::Outer)) op.outer = true;
      if (side != T::Full && p.eat(T::Inner)) op.inner = true;
      op.kind = side == T::Left ? ast::JoinKind::Left : side == T::Right ? ast::JoinKind::Right : ast::JoinKind::Full;
      read_hint();
      if (side != T::Full) {
        if (p.eat(T::Semi) || match_plain_word(p, Word::Semi))
          op.kind = side == T::Left ? ast::JoinKind::LeftSemi : ast::JoinKind::RightSemi;
        else if (p.eat(T::Anti) || match_plain_word(p, Word::Anti))
          op.kind = side == T::Left ? ast::JoinKind::LeftAnti : ast::JoinKind::RightAnti;
        else if (side == T::Left && p.check(T::Lateral) && p.check_next(T::Join)) {
          ++p.cursor;
          op.kind = ast::JoinKind::LeftLateral;
        }
      }
      return op;
    }
    case T::Outer:
      if (set_operator_at(p, 1)) return fail();
      ++p.cursor;
      op.outer = true;
      if (p.eat(T::Apply)) {
        op.kind = ast::JoinKind::OuterApply;
        op.needs_join = false;
      } else {
        op.kind = ast::JoinKind::Outer;
      }
      return op;
    case T::Cross:
      ++p.cursor;
      if (p.eat(T::Apply)) {
        op.kind = ast::JoinKind::CrossApply;
        op.needs_join = false;
      } else {
        op.kind = ast::JoinKind::Cross;
      }
      return op;
    case T::Natural:
      ++p.cursor;
      op.kind = ast::JoinKind::Natural;
      if (p.eat(T::Inner)) {
        op.inner = true;
      } else if (p.is(DialectType::ClickHouse) && p.eat(T::Cross)) {
        // ClickHouse NATURAL CROSS JOIN is a natural join.
      } else if (p.check(T::Left) || p.check(T::Right) || p.check(T::Full)) {
        const T side = p.tokens[p.cursor].token_type;
        ++p.cursor;
        op.kind = side == T::Left    ? ast::JoinKind::NaturalLeft
                  : side == T::Right ? ast::JoinKind::NaturalRight
                                     : ast::JoinKind::NaturalFull;
        if (p.eat(T::Outer)) op.outer = true;
      }
      return op;
    case T::Semi:
      ++p.cursor;
      op.kind = ast::JoinKind::Semi;
      return op;
    case T::Anti:
      ++p.cursor;
      op.kind = ast::JoinKind::Anti;
      return op;
    case T::AsOf:
      ++p.cursor;
      op.kind = ast::JoinKind::AsOf;
      if (p.eat(T::Inner)) {
        op.inner = true;
      } else if (p.check(T::Left) || p.check(T::Right)) {
        op.kind = p.check(T::Left) ? ast::JoinKind::AsOfLeft : ast::JoinKind::AsOfRight;
        ++p.cursor;
        if (p.eat(T::Outer)) op.outer = true;
      }
      return op;
    case T::Lateral:
      if (check_plain_word_at(p, 1, Word::View) || p.check_next(T::View)) return fail();
      ++p.cursor;
      op.kind = ast::JoinKind::Lateral;
      return op;
    default:
      break;
  }
  if ((t->token_type == T::Var || t->token_type == T::Identifier) && p.check_next(T::Join)) {
    const Word w = token_word(*t);
    if (w == Word::Semi || w == Word::Anti || w == Word::Positional || w == Word::Asof) {
      ++p.cursor;
      op.kind = w == Word::Semi   ? ast::JoinKind::Semi
                : w == Word::Anti ? ast::JoinKind::Anti
                : w == Word::Asof ? ast::JoinKind::AsOf
                                  : ast::JoinKind::Positional;
      return op;
    }
    if (w == Word::Loop || w == Word::Hash || w == Word::Remote) {
      read_hint();
      return op;
    }
    // DIRECTED JOIN: an inner join; the word is read with the JOIN.
    if (w == Word::Directed) return op;
  }
  return std::nullopt;
}

bool condition_may_follow(const Parser& p) { return !p.at_end(); }

}  // namespace

namespace {

// The source a source begins with, when it is led by one.
Expression* leading_source(Expression& ref) {
  if (ref.is(K::MatchRecognize)) {
    auto& m = ref.as<ast::MatchRecognize>();
    return m.this_ ? &*m.this_ : nullptr;
  }
  if (ref.is(K::Pivot)) return &ref.as<ast::Pivot>().this_;
  if (ref.is(K::Unpivot)) return &ref.as<ast::Unpivot>().this_;
  if (ref.is(K::JoinedTable)) return &ref.as<ast::JoinedTable>().left;
  return nullptr;
}

// Comments after JOIN go with the joined source, written after it as those
// after FROM are.
[[gnu::noinline]] void keep_comments_on_source(Expression& ref, std::vector<std::string> before) {
  if (before.empty()) return;
  vantrel::CommentList* held = nullptr;
  if (auto* t = ref.get_if<ast::TableRef>(); t && ref.is(K::Table))
    held = &t->trailing_comments;
  else
    held = ast_detail::field_trailing_comments(ref.kind(), ref.payload());
  Expression* unnest = ref.is(K::Unnest) ? &ref : nullptr;
  if (ref.is(K::Lateral) && ref.as<ast::Lateral>().this_.is(K::Unnest)) unnest = &ref.as<ast::Lateral>().this_;
  if (held == nullptr && unnest != nullptr) {
    // An UNNEST keeps them after its value, which each of its forms writes.
    Expression& value = unnest->as<ast::UnnestFunc>().this_;
    held = &ast::wrapper_comments(value);
  }
  if (held == nullptr) {
    // A source led by another (MATCH_RECOGNIZE, PIVOT, a join in
    // parentheses) keeps them on that one; a source with no place of its own
    // (JSON_TABLE, ROWS FROM, a stage) on a comment wrapper, after it.
    if (Expression* inner = leading_source(ref)) return keep_comments_on_source(*inner, std::move(before));
    held = &ast::wrapper_comments(ref);
  }
  for (const auto& c : held->vec()) before.push_back(c);
  *held = std::move(before);
}

// The comments after USING, "(", the commas and ")" of a join's column list
// (from `using_at` to the cursor), which no name keeps, go after its last
// name.
void keep_using_comments(const Parser& p, std::size_t using_at, std::vector<ast::Identifier>& names) {
  if (names.empty() || p.tokens.comment_entry_count() == 0) [[likely]]
    return;
  // Those on the lines before USING first, then those after its tokens.
  std::vector<std::string> held = token_comments(p, p.tokens[using_at]).vec();
  append_untaken_comments(p, using_at, p.cursor, held);
  auto& kept = names.back().trailing_comments;
  kept.insert(kept.end(), held.begin(), held.end());
}

// Appends a source read, with the comments taken from its first token.
// Out of line, so that the growth of the list takes no room in the frame
// that holds it while a source nests.
[[gnu::noinline]] void add_source(std::vector<Expression>& out, Expression&& read, std::vector<std::string>& moved) {
  Expression& ref = out.emplace_back(std::move(read));
  if (moved.empty()) return;
  if (auto* t = ref.get_if<ast::TableRef>(); t && ref.is(K::Table)) {
    for (auto& c : moved) t->trailing_comments.push_back(std::move(c));
  } else if (ref.is(K::Pivot)) {
    auto& pv = ref.as<ast::Pivot>();
    if (auto* inner = pv.this_.get_if<ast::TableRef>(); inner && pv.this_.is(K::Table)) {
      auto& kept = inner->leading_comments;
      kept.insert(kept.begin(), moved.begin(), moved.end());
    } else {
      keep_comments_on_source(ref, std::move(moved));
    }
  } else {
    // A subquery or other source with a place for them keeps them too.
    keep_comments_on_source(ref, std::move(moved));
  }
}

}  // namespace

ParseResult<std::vector<Expression>> parse_from_sources(Parser& p) {
  std::vector<Expression> out;
  VANTREL_TRY(read_from_sources(p, out));
  return out;
}

// On the path of nested subqueries in FROM: the frame holds the taken
// comments and one read result while a source nests.
ParseStatus read_from_sources(Parser& p, std::vector<Expression>& out) {
  // Comma-separated sources are common: room for a few up front spares the
  // list its first regrowths, as the projection's list does.
  if (out.empty()) out.reserve(4);
  while (true) {
    // The comments after FROM or the comma on its line come first.
    std::vector<std::string> moved = previous_token_trailing_comments(p).copy();
    if (!p.at_end())
      for (auto& c : p.tokens.take_comments(p.tokens[p.cursor])) moved.push_back(std::move(c));
    ParseResult<Expression> read = parse_table_reference(p);
    if (!read.ok()) return std::move(read).take_error();
    add_source(out, std::move(read).value(), moved);
    // A comma continues the list only when another reference follows; the
    // joins reader treats a comma as an implicit join otherwise.
    if (!p.check(T::Comma)) break;
    const Token* n = p.peek(1);
    if (!n) {
      ++p.cursor;
      break;
    }
    switch (n->token_type) {
      case T::RParen: case T::Semicolon: case T::Cluster: case T::Eof: case T::Distribute: case T::Except:
      case T::GroupBy: case T::Having: case T::Intersect: case T::Limit: case T::Offset: case T::Pivot:
      case T::Qualify: case T::Union: case T::Where: case T::Window: case T::Order: case T::OrderBy:
        ++p.cursor;
        return vantrel::Unit{};
      case T::Unpivot:
        if (!p.is(DialectType::Redshift)) {
          ++p.cursor;
          return vantrel::Unit{};
        }
        break;
      default:
        break;
    }
    ++p.cursor;
  }
  return vantrel::Unit{};
}

ParseResult<Expression> parse_table_alias_columns(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
  ast::TableAlias ta;
  ta.this_ = identifier_node(std::move(name));
  if (p.eat(T::LParen)) VANTREL_TRY(parse_alias_column_definitions(p, ta));
  return Expression::make(K::TableAlias, std::move(ta));
}

ParseStatus parse_alias_column_definitions(Parser& p, ast::TableAlias& alias) {
  while (!p.check(T::RParen)) {
    ast::ColumnDef def;
    VANTREL_ASSIGN_OR_RETURN(def.name, parse_identifier(p));
    VANTREL_ASSIGN_OR_RETURN(def.data_type, parse_data_type(p));
    alias.columns.push_back(Expression::make(K::ColumnDef, std::move(def)));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::Unit{};
}

namespace {

// ROWS FROM ( f(...) [AS alias(columns)], ... ) [WITH ORDINALITY] [AS alias].
// `lateral`: written after LATERAL (which its calls are anyway), kept.
[[gnu::noinline]] ParseResult<Expression> parse_rows_from(Parser& p, bool only, bool lateral) {
  if (only) return vantrel::make_err(unsupported_syntax_error(p, "ONLY before ROWS FROM"));
  VANTREL_TRY(expect_kind(p, T::LParen));
  ast::RowsFrom rf;
  rf.lateral = lateral;
  while (true) {
    // A quoted name names another routine than the folded one: the call
    // keeps the quotes, as a call anywhere else does.
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    VANTREL_TRY(expect_kind(p, T::LParen));
    ast::Function f;
    f.name = std::move(name);
    f.quoted = quoted;
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(f.args, parse_table_function_arguments(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    Expression item = Expression::make(K::Function, std::move(f));
    if (p.eat(T::As)) {
      // A call's AS holds only the definitions of the record it returns,
      // without a name; a name before them is read as well.
      ast::TableAlias defs;
      if (!p.check(T::LParen)) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
        defs.this_ = identifier_node(std::move(name));
      }
      VANTREL_TRY(expect_kind(p, T::LParen));
      VANTREL_TRY(parse_alias_column_definitions(p, defs));
      Expression alias = Expression::make(K::TableAlias, std::move(defs));
      ast::Tuple tup;
      tup.expressions.push_back(std::move(item));
      tup.expressions.push_back(std::move(alias));
      item = Expression::make(K::Tuple, std::move(tup));
    }
    rf.expressions.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  if (p.check(T::With) && p.check_next(T::Ordinality)) {
    p.cursor += 2;
    rf.ordinality = true;
  }
  // [AS] alias [(column, ...)]: the list names the columns, untyped. With
  // a single call and no ordinality it may define the columns of the record
  // the call returns instead, typed; elsewhere each call's own AS does.
  if (p.eat(T::As) || tables_detail::implicit_alias_at(p)) {
    ast::TableAlias ta;
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
    ta.this_ = identifier_node(std::move(name));
    if (p.eat(T::LParen)) {
      if (tables_detail::looks_like_column_definition(p)) {
        if (rf.expressions.size() > 1)
          return vantrel::make_err(
              make_parse_error(p, "A column definition list after ROWS FROM with several calls belongs to each call"));
        if (rf.ordinality)
          return vantrel::make_err(make_parse_error(p, "A column definition list after WITH ORDINALITY belongs to the call"));
        VANTREL_TRY(parse_alias_column_definitions(p, ta));
        rf.alias = Expression::make(K::TableAlias, std::move(ta));
        return Expression::make(K::RowsFrom, std::move(rf));
      }
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier column, parse_identifier(p));
        ta.columns.push_back(identifier_node(std::move(column)));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    rf.alias = Expression::make(K::TableAlias, std::move(ta));
  }
  return Expression::make(K::RowsFrom, std::move(rf));
}

// UNPIVOT source [AS name [AT name]] as a table reference.
[[gnu::noinline]] ParseResult<Expression> parse_unpivot_source(Parser& p, bool only) {
  if (only) return vantrel::make_err(unsupported_syntax_error(p, "ONLY before UNPIVOT"));
  ast::Pivot pv;
  pv.unpivot = true;
  VANTREL_ASSIGN_OR_RETURN(pv.this_, guarded_step(p, [&] { return parse_primary(p); }));
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
    if (match_word(p, Word::At)) {
      VANTREL_ASSIGN_OR_RETURN(std::string second, expect_identifier(p));
      name += " AT " + second;
    }
    pv.alias = bare_identifier(std::move(name));
  }
  return Expression::make(K::Pivot, std::move(pv));
}

// DuckDB and ClickHouse: "(" FROM/SELECT/WITH ... ")" read as one statement.
[[gnu::noinline]] ParseResult<Expression> parse_parenthesized_statement_factor(Parser& p) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression stmt, parse_statement(p));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return subquery_of(std::move(stmt), previous_token_trailing_comments(p).copy());
}

// Inlined into parse_table_reference: one frame per nested reference.
[[gnu::always_inline]] inline ParseResult<Expression> parse_table_reference_body(Parser& p) {
  // ONLY is a table name when a qualified name or nothing follows it.
  const Token* after_only = p.peek(1);
  const bool only = p.check(T::Only) && after_only && after_only->token_type != T::Dot &&
                    after_only->token_type != T::Eof && after_only->token_type != T::Comma && p.eat(T::Only);
  if (match_words(p, {Word::Rows, Word::From})) return parse_rows_from(p, only, false);
  if (!only && p.check(T::Lateral) && check_word_at(p, 1, Word::Rows) && check_word_at(p, 2, Word::From)) {
    p.cursor += 3;
    return parse_rows_from(p, false, true);
  }
  // UNPIVOT source; UNPIVOT with no source after it names a table.
  const Token* after = p.peek(1);
  if (p.check(T::Unpivot) && after &&
      (after->token_type == T::Identifier || after->token_type == T::QuotedIdentifier ||
       after->token_type == T::Var || after->token_type == T::LParen)) {
    ++p.cursor;
    return parse_unpivot_source(p, only);
  }
  const Token* next = p.peek(1);
  const bool statement = (p.is(DialectType::DuckDB) || p.is(DialectType::ClickHouse)) && p.check(T::LParen) && next &&
                         (next->token_type == T::From || next->token_type == T::Select || next->token_type == T::With);
  ParseResult<Expression> factor = statement ? parse_parenthesized_statement_factor(p) : parse_table_factor(p);
  if (!factor.ok()) return factor;
  return parse_table_factor_suffixes(p, std::move(factor).value(), only);
}

// The reference on a fresh stack segment; out of line, so that the frame of
// parse_table_reference holds no room for the segment's context.
[[gnu::noinline, gnu::cold]] ParseResult<Expression> table_reference_on_fresh_segment(Parser& p) {
  auto body = [&p] { return parse_table_reference_body(p); };
  return vantrel::run_on_new_stack_segment(body);
}

}  // namespace

// guarded_step with its rarely taken stack switch out of line: nested
// subqueries in FROM pass here once per level.
ParseResult<Expression> parse_table_reference(Parser& p) {
  auto held = enter_depth_guard(p, 1);
  if (!held.ok()) return std::move(held).take_error();
  ParseResult<Expression> result = !vantrel::stack_runs_low()
                                       ? parse_table_reference_body(p)
                                       : table_reference_on_fresh_segment(p);
  if (const DepthFailure* f = p.guard->first_failure()) return depth_failure_err(*f);
  return result;
}

ParseResult<std::vector<ast::Join>> parse_joins(Parser& p) {
  std::vector<ast::Join> joins;
  std::uint64_t group = 0;
  while (true) {
    const std::size_t run_start = joins.size();
    while (true) {
      const std::size_t clause_start = p.cursor;
      auto op = read_join_kind(p);
      if (!op) break;
      ast::Join j;
      // Those before and after each of the join's words, in their order;
      // after a last word that no JOIN follows (CROSS APPLY, STRAIGHT_JOIN),
      // they go with the source, as after JOIN.
      for (std::size_t i = clause_start; i < p.cursor; ++i) {
        if (p.tokens[i].comment_entry == 0) [[likely]]
          continue;
        for (const auto& c : token_comments(p, p.tokens[i]).vec()) j.comments.push_back(c);
        if (op->needs_join || i + 1 < p.cursor)
          for (const auto& c : token_trailing_comments(p, p.tokens[i]).vec()) j.comments.push_back(c);
      }
      j.kind = op->kind;
      j.use_inner_keyword = op->inner;
      j.use_outer_keyword = op->outer;
      j.join_hint = std::move(op->hint);
      j.nesting_group = group;
      if (op->needs_join) {
        const std::size_t words_end = p.cursor;
        if (match_plain_word(p, Word::Directed)) j.directed = true;
        VANTREL_TRY(expect_kind(p, T::Join));
        // Those before DIRECTED, after it and on the lines before JOIN go
        // with the join's other words'; those after JOIN, with the source.
        for (std::size_t i = words_end; i < p.cursor; ++i) {
          if (p.tokens[i].comment_entry == 0) [[likely]]
            continue;
          for (const auto& c : token_comments(p, p.tokens[i]).vec()) j.comments.push_back(c);
          if (i + 1 < p.cursor)
            for (const auto& c : token_trailing_comments(p, p.tokens[i]).vec()) j.comments.push_back(c);
        }
      }
      if (j.kind == ast::JoinKind::Array || j.kind == ast::JoinKind::LeftArray) {
        std::vector<Expression> items;
        if (!p.at_end() && !p.check(T::RParen) && !p.check(T::Semicolon)) {
          while (true) {
            VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
            if (p.eat(T::As)) {
              ast::Alias a;
              a.this_ = std::move(e);
              keep_aliased_column_comments(a);
              VANTREL_ASSIGN_OR_RETURN(a.alias, expect_alias_name(p));
              e = Expression::make(K::Alias, std::move(a));
            }
            items.push_back(std::move(e));
            if (!p.eat(T::Comma)) break;
          }
        }
        if (items.size() == 1) {
          j.this_ = std::move(items.front());
        } else {
          ast::Tuple tup;
          tup.expressions = std::move(items);
          j.this_ = Expression::make(K::Tuple, std::move(tup));
        }
      } else {
        std::vector<std::string> after_join = previous_token_trailing_comments(p).copy();
        VANTREL_ASSIGN_OR_RETURN(j.this_, parse_table_reference(p));
        keep_comments_on_source(j.this_, std::move(after_join));
      }
      if (check_plain_word(p, Word::MatchCondition)) {
        ++p.cursor;
        VANTREL_TRY(expect_kind(p, T::LParen));
        VANTREL_ASSIGN_OR_RETURN(Expression mc, parse_expression_guarded(p));
        VANTREL_TRY(expect_kind(p, T::RParen));
        j.match_condition = std::move(mc);
      }
      if (p.check(T::Using)) {
        const std::size_t using_at = p.cursor++;
        const bool paren = p.eat(T::LParen);
        VANTREL_ASSIGN_OR_RETURN(j.using_, parse_using_column_list(p));
        if (paren) VANTREL_TRY(expect_kind(p, T::RParen));
        keep_using_comments(p, using_at, j.using_);
      } else if (p.eat(T::On)) {
        std::vector<std::string> after_on = previous_token_trailing_comments(p).copy();
        VANTREL_ASSIGN_OR_RETURN(Expression on, parse_expression_guarded(p));
        // As after WHERE: comments after ON or after a condition that keeps
        // none go with the condition.
        annotate_unkept_comments(p, on, std::move(after_on));
        j.on = std::move(on);
      }
      joins.push_back(std::move(j));
    }
    // Deferred conditions (a JOIN b JOIN c ON p ON q): the innermost join,
    // the last without a condition, takes the first ON.
    std::vector<std::size_t> pending;
    for (std::size_t i = run_start; i < joins.size(); ++i)
      if (!joins[i].on && joins[i].using_.empty() && joins[i].kind != ast::JoinKind::Implicit &&
          joins[i].kind != ast::JoinKind::Cross && joins[i].kind != ast::JoinKind::Array &&
          joins[i].kind != ast::JoinKind::LeftArray)
        pending.push_back(i);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
      ast::Join& j = joins[*it];
      if (p.eat(T::On)) {
        VANTREL_ASSIGN_OR_RETURN(Expression on, parse_expression_guarded(p));
        j.on = std::move(on);
      } else if (p.eat(T::Using)) {
        const std::size_t using_at = p.cursor - 1;
        const bool paren = p.eat(T::LParen);
        if (!(paren && p.check(T::RParen))) {
          VANTREL_ASSIGN_OR_RETURN(j.using_, parse_using_column_list(p));
        }
        if (paren) VANTREL_TRY(expect_kind(p, T::RParen));
        keep_using_comments(p, using_at, j.using_);
      } else {
        break;
      }
      j.deferred_condition = true;
    }
    if (joins.size() == run_start || !condition_may_follow(p)) return joins;
    {
      const std::size_t save = p.cursor;
      auto next = read_join_kind(p);
      p.cursor = save;
      if (!next) return joins;
    }
    ++group;
  }
}

}  // namespace varilex::queries
