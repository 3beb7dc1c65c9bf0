// FROM lists, table references (primary and suffixes) and joins.
#include <string>

#include "sql/parser/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/small_readers.h"
#include "sql/parser/statements.h"

namespace varilex::queries {

namespace {

bool word_at(const Parser& p, std::size_t ahead, std::string_view w) {
  const Token* t = p.peek(ahead);
  return t && (t->token_type == T::Var || t->token_type == T::Identifier) && ascii_iequals(token_text(*t), w);
}

// Tokens that end a table factor instead of being read as its implicit alias.
bool table_alias_stop(const Parser& p) {
  const Token* t = p.current();
  if (!t) return true;
  switch (t->token_type) {
    case T::From: case T::Into: case T::Where: case T::Group: case T::GroupBy: case T::Having: case T::Qualify:
    case T::Window: case T::Order: case T::OrderBy: case T::Limit: case T::Offset: case T::Fetch: case T::For:
    case T::Union: case T::Intersect: case T::Except: case T::Settings: case T::Format: case T::Prewhere:
    case T::Connect: case T::Start: case T::Distribute: case T::Cluster: case T::Sort: case T::Lateral:
    case T::Join: case T::Left: case T::Right: case T::Full: case T::Inner: case T::Outer: case T::Cross:
    case T::Natural: case T::On: case T::Using: case T::Semicolon: case T::Eof: case T::Semi: case T::Anti:
    case T::AsOf: case T::Apply: case T::StraightJoin: case T::Pivot: case T::Unpivot: case T::Final:
    case T::Partition: case T::With: case T::Sample: case T::TableSample: case T::Values: case T::Returning:
    case T::Set: case T::Merge: case T::Select: case T::Match: case T::MatchRecognize: case T::All: case T::Any:
    case T::Array:
      return true;
    default:
      break;
  }
  if (t->token_type == T::Var || t->token_type == T::Identifier) {
    static constexpr std::string_view words[] = {"SEMI",  "ANTI", "POSITIONAL", "ASOF", "GLOBAL", "ARRAY",
                                                 "PASTE", "DIRECTED", "MATCH_CONDITION", "LOOP", "HASH",
                                                 "REMOTE", "CHANGES", "TABLESAMPLE", "INDEXED"};
    for (auto w : words)
      if (ascii_iequals(token_text(*t), w)) return true;
    // Time-travel points AT(...) / BEFORE(...); a bare AT is an alias.
    if ((ascii_iequals(token_text(*t), "AT") || ascii_iequals(token_text(*t), "BEFORE")) && p.check_next(T::LParen))
      return true;
  }
  return false;
}

struct TableAliasParts {
  std::optional<ast::Identifier> name;
  std::vector<ast::Identifier> columns;
  bool explicit_as = false;
};

ParseResult<std::optional<TableAliasParts>> parse_table_alias(Parser& p) {
  using Out = std::optional<TableAliasParts>;
  TableAliasParts a;
  if (p.eat(T::As)) {
    a.explicit_as = true;
    if (p.check(T::String)) {
      a.name = take_string_as_identifier(p);
    } else if (!p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(a.name, expect_alias_name(p));
    }
  } else if (!table_alias_stop(p) && (p.check(T::Identifier) || p.check(T::QuotedIdentifier) ||
                                      p.check(T::Var) || token_can_be_alias(p))) {
    VANTREL_ASSIGN_OR_RETURN(a.name, expect_alias_name(p));
  } else {
    return Out{};
  }
  if (p.check(T::LParen)) {
    ++p.cursor;
    if (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(a.columns, parse_identifier_list(p));
    }
    VANTREL_TRY(expect_token(p, T::RParen));
  }
  return Out{std::move(a)};
}

Expression apply_alias(Expression factor, TableAliasParts a) {
  if (auto* t = factor.get_if<ast::TableRef>(); t && factor.is(K::Table) && !t->alias) {
    t->alias = std::move(a.name);
    t->alias_explicit_as = a.explicit_as;
    t->column_aliases = std::move(a.columns);
    return factor;
  }
  if (auto* s = factor.get_if<ast::Subquery>(); s && factor.is(K::Subquery) && !s->alias) {
    s->alias = std::move(a.name);
    s->alias_explicit_as = a.explicit_as;
    s->column_aliases = std::move(a.columns);
    return factor;
  }
  if (auto* v = factor.get_if<ast::Values>(); v && factor.is(K::Values) && !v->alias) {
    v->alias = std::move(a.name);
    v->column_aliases = std::move(a.columns);
    return factor;
  }
  if (auto* j = factor.get_if<ast::JoinedTable>(); j && factor.is(K::JoinedTable) && !j->alias && a.columns.empty()) {
    j->alias = std::move(a.name);
    return factor;
  }
  ast::Alias al;
  al.this_ = std::move(factor);
  al.alias = a.name ? std::move(*a.name) : ast::Identifier{};
  al.column_aliases = std::move(a.columns);
  al.alias_explicit_as = a.explicit_as;
  return Expression::make(K::Alias, std::move(al));
}

// The statement inside "(" ... ")" (cursor after "("), as a Subquery.
ParseResult<Expression> parse_parenthesized_query(Parser& p) {
  Expression inner;
  if (p.check(T::Values)) {
    VANTREL_ASSIGN_OR_RETURN(inner, parse_values_list(p, true));
  } else {
    VANTREL_ASSIGN_OR_RETURN(inner, parse_statement(p));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  ast::Subquery s;
  s.this_ = std::move(inner);
  s.trailing_comments = previous_token_trailing_comments(p);
  return Expression::make(K::Subquery, std::move(s));
}

// "(" table reference [joins] ")" (cursor after "(").
ParseResult<Expression> parse_nested_join(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression left, parse_table_reference(p));
  VANTREL_ASSIGN_OR_RETURN(auto joins, parse_joins(p));
  VANTREL_TRY(expect_token(p, T::RParen));
  if (joins.empty()) {
    // A set operation read inside the parentheses is a derived table.
    if (left.is(K::Union) || left.is(K::Intersect) || left.is(K::Except)) {
      ast::Subquery s;
      s.this_ = std::move(left);
      return Expression::make(K::Subquery, std::move(s));
    }
    return left;
  }
  ast::JoinedTable jt;
  jt.left = std::move(left);
  jt.joins = std::move(joins);
  return Expression::make(K::JoinedTable, std::move(jt));
}

bool query_start(TokenType t) { return t == T::Select || t == T::With || t == T::Values || t == T::From; }

ParseResult<Expression> parse_table_factor(Parser& p) {
  const Token* t = p.current();
  if (!t) return vantrel::make_err(unexpected_end_error(p));
  if (t->token_type == T::LParen) {
    const Token* n = p.peek(1);
    ++p.cursor;
    if (n && query_start(n->token_type)) {
      VANTREL_ASSIGN_OR_RETURN(Expression q, parse_parenthesized_query(p));
      return parse_set_operations(p, std::move(q));
    }
    if (n && n->token_type == T::LParen) {
      // Either a nested join or a parenthesised query: try the join first.
      const std::size_t start = p.cursor;
      auto joined = parse_nested_join(p);
      if (joined.ok()) return joined;
      if (depth_failure_error(*p.guard)) return joined;
      p.cursor = start;
      auto q = parse_parenthesized_query(p);
      if (!q.ok()) return joined;
      return parse_set_operations(p, std::move(*q));
    }
    return parse_nested_join(p);
  }
  if (t->token_type == T::Lateral && p.check_next(T::LParen) && p.peek(2) && query_start(p.peek(2)->token_type)) {
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(Expression q, parse_parenthesized_query(p));
    q.as<ast::Subquery>().lateral = true;
    return q;
  }
  if (t->token_type == T::Values) return parse_values_list(p, false);
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef ref, parse_qualified_name(p));
  if (p.check(T::LParen)) {
    // A table function: read it as a call from its name.
    p.cursor = start;
    return guarded_step(p, [&] { return parse_primary(p); });
  }
  ref.trailing_comments = previous_token_trailing_comments(p);
  return Expression::make(K::Table, std::move(ref));
}

// Suffixes this reader does not build yet. Each is refused by name rather
// than left for the statement level, and never read and dropped.
std::optional<std::string> unread_suffix(const Parser& p) {
  auto next_is = [&](T k) { return p.check_next(k); };
  if (p.check(T::For) && (word_at(p, 1, "SYSTEM_TIME") || word_at(p, 1, "VERSION") || word_at(p, 1, "TIMESTAMP")))
    return std::string("FOR ") + ascii_upper(token_text(p.tokens[p.cursor + 1])) + " time travel";
  if ((at_word(p, "AT") || at_word(p, "BEFORE") || at_word(p, "END")) && next_is(T::LParen))
    return ascii_upper(token_text(p.tokens[p.cursor])) + " time travel";
  if (at_word(p, "CHANGES") && next_is(T::LParen)) return std::string("CHANGES");
  if (p.check(T::Partition) && next_is(T::LParen)) return std::string("PARTITION list");
  if (p.check(T::TableSample) || (p.check(T::Sample) && !p.is(DialectType::ClickHouse)))
    return std::string("table sampling");
  if (p.check(T::With) && next_is(T::LParen)) return std::string("table hints");
  if ((p.check(T::Use) || at_word(p, "FORCE") || p.check(T::Ignore)) &&
      (p.check_next(T::Index) || p.check_next(T::Key)))
    return std::string("index hints");
  if (at_word(p, "INDEXED") || (p.check(T::Not) && word_at(p, 1, "INDEXED"))) return std::string("INDEXED BY");
  if (p.check(T::MatchRecognize)) return std::string("MATCH_RECOGNIZE");
  return std::nullopt;
}

ParseResult<Expression> parse_table_factor_suffixes(Parser& p, Expression factor) {
  if (auto what = unread_suffix(p)) return vantrel::make_err(unsupported_construct(p, std::move(*what)));
  if (factor.is(K::Table) && p.is(DialectType::ClickHouse) && p.eat(T::Final)) factor.as<ast::TableRef>().final_ = true;
  VANTREL_ASSIGN_OR_RETURN(auto alias, parse_table_alias(p));
  if (alias) factor = apply_alias(std::move(factor), std::move(*alias));
  if (auto what = unread_suffix(p)) return vantrel::make_err(unsupported_construct(p, std::move(*what)));
  while (p.check(T::Pivot) || p.check(T::Unpivot)) {
    const bool pivot = p.check(T::Pivot);
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(factor, pivot ? parse_pivot_body(p, std::move(factor))
                                           : parse_unpivot_body(p, std::move(factor)));
  }
  return factor;
}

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
  auto read_hint = [&] {
    for (std::string_view w : {"LOOP", "HASH", "MERGE", "REMOTE"}) {
      const Token* c = p.current();
      if (c && ascii_iequals(token_text(*c), w) && !is_quoted_token_type(c->token_type) && p.check_next(T::Join)) {
        op.hint = std::string(w);
        ++p.cursor;
        return;
      }
    }
  };
  if (p.is(DialectType::ClickHouse)) {
    std::vector<std::string> words;
    if (at_word(p, "GLOBAL")) {
      words.push_back("GLOBAL");
      ++p.cursor;
    }
    if (at_word(p, "ARRAY") || p.check(T::Array)) {
      if (p.check_next(T::Join)) {
        ++p.cursor;
        op.kind = ast::JoinKind::Array;
        return op;
      }
    }
    if (p.check(T::Left) && (word_at(p, 1, "ARRAY") || (p.peek(1) && p.peek(1)->token_type == T::Array)) &&
        p.peek(2) && p.peek(2)->token_type == T::Join) {
      p.cursor += 2;
      op.kind = ast::JoinKind::LeftArray;
      return op;
    }
    if (at_word(p, "PASTE") && p.check_next(T::Join)) {
      ++p.cursor;
      op.kind = ast::JoinKind::Paste;
      return op;
    }
    std::optional<std::string> strictness;
    std::optional<ast::JoinKind> side;
    for (int round = 0; round < 2; ++round) {
      if (!strictness && (p.check(T::All) || p.check(T::Any) || p.check(T::Anti) || p.check(T::Semi) ||
                          p.check(T::AsOf) || at_word(p, "ANTI") || at_word(p, "SEMI") || at_word(p, "ASOF"))) {
        strictness = ascii_upper(token_text(p.tokens[p.cursor]));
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
      if (side != T::Full) {
        if (p.eat(T::Semi) || match_identifier_keyword(p, "SEMI"))
          op.kind = side == T::Left ? ast::JoinKind::LeftSemi : ast::JoinKind::RightSemi;
        else if (p.eat(T::Anti) || match_identifier_keyword(p, "ANTI"))
          op.kind = side == T::Left ? ast::JoinKind::LeftAnti : ast::JoinKind::RightAnti;
        else if (side == T::Left && p.check(T::Lateral) && p.check_next(T::Join)) {
          ++p.cursor;
          op.kind = ast::JoinKind::LeftLateral;
        }
      }
      read_hint();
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
      if (word_at(p, 1, "VIEW") || p.check_next(T::View)) return fail();
      ++p.cursor;
      op.kind = ast::JoinKind::Lateral;
      return op;
    default:
      break;
  }
  if ((t->token_type == T::Var || t->token_type == T::Identifier) && p.check_next(T::Join)) {
    std::string up = ascii_upper(token_text(*t));
    if (up == "SEMI" || up == "ANTI" || up == "POSITIONAL" || up == "ASOF") {
      ++p.cursor;
      op.kind = up == "SEMI" ? ast::JoinKind::Semi
                : up == "ANTI" ? ast::JoinKind::Anti
                : up == "ASOF" ? ast::JoinKind::AsOf
                               : ast::JoinKind::Positional;
      return op;
    }
    if (up == "LOOP" || up == "HASH" || up == "REMOTE") {
      read_hint();
      return op;
    }
  }
  return std::nullopt;
}

bool condition_may_follow(const Parser& p) { return !p.at_end(); }

}  // namespace

ParseResult<std::vector<Expression>> parse_from_sources(Parser& p) {
  std::vector<Expression> out;
  while (true) {
    std::vector<std::string> moved;
    if (p.cursor < p.tokens.size() && !p.at_end()) moved = p.tokens[p.cursor].comments.take();
    VANTREL_ASSIGN_OR_RETURN(Expression ref, parse_table_reference(p));
    if (!moved.empty()) {
      if (auto* t = ref.get_if<ast::TableRef>(); t && ref.is(K::Table)) {
        for (auto& c : moved) t->trailing_comments.push_back(std::move(c));
      } else if (ref.is(K::Pivot)) {
        auto& pv = ref.as<ast::Pivot>();
        if (auto* inner = pv.this_.get_if<ast::TableRef>(); inner && pv.this_.is(K::Table))
          inner->leading_comments = std::move(moved);
      }
    }
    out.push_back(std::move(ref));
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
        return out;
      case T::Unpivot:
        if (!p.is(DialectType::Redshift)) {
          ++p.cursor;
          return out;
        }
        break;
      default:
        break;
    }
    ++p.cursor;
  }
  return out;
}

ParseResult<Expression> parse_table_reference(Parser& p) {
  return guarded_step(p, [&]() -> ParseResult<Expression> {
    bool only = false;
    if (p.check(T::Only) && !p.check_next(T::LParen) && !p.check_next(T::Dot)) {
      ++p.cursor;
      only = true;
    }
    VANTREL_ASSIGN_OR_RETURN(Expression factor, parse_table_factor(p));
    if (only) {
      if (auto* t = factor.get_if<ast::TableRef>(); t && factor.is(K::Table))
        t->only = true;
      else
        return vantrel::make_err(unsupported_construct(p, "ONLY before a non-table source"));
    }
    return parse_table_factor_suffixes(p, std::move(factor));
  });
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
      if (clause_start < p.tokens.size()) j.comments = p.tokens[clause_start].comments.vec();
      for (std::size_t i = clause_start; i < p.cursor; ++i)
        for (const auto& c : p.tokens[i].trailing_comments.vec()) j.comments.push_back(c);
      j.kind = op->kind;
      j.use_inner_keyword = op->inner;
      j.use_outer_keyword = op->outer;
      j.join_hint = std::move(op->hint);
      j.nesting_group = group;
      if (op->needs_join) {
        if (match_identifier_keyword(p, "DIRECTED")) j.directed = true;
        VANTREL_TRY(expect_token(p, T::Join));
      }
      if (j.kind == ast::JoinKind::Array || j.kind == ast::JoinKind::LeftArray) {
        std::vector<Expression> items;
        if (!p.at_end() && !p.check(T::RParen) && !p.check(T::Semicolon)) {
          while (true) {
            VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
            if (p.eat(T::As)) {
              ast::Alias a;
              a.this_ = std::move(e);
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
        VANTREL_ASSIGN_OR_RETURN(j.this_, parse_table_reference(p));
      }
      if (at_word(p, "MATCH_CONDITION")) {
        ++p.cursor;
        VANTREL_TRY(expect_token(p, T::LParen));
        VANTREL_ASSIGN_OR_RETURN(Expression mc, parse_expression_guarded(p));
        VANTREL_TRY(expect_token(p, T::RParen));
        j.match_condition = std::move(mc);
      }
      if (p.eat(T::Using)) {
        const bool paren = p.eat(T::LParen);
        VANTREL_ASSIGN_OR_RETURN(j.using_, parse_using_column_list(p));
        if (paren) VANTREL_TRY(expect_token(p, T::RParen));
      } else if (p.eat(T::On)) {
        VANTREL_ASSIGN_OR_RETURN(Expression on, parse_expression_guarded(p));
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
        const bool paren = p.eat(T::LParen);
        if (!(paren && p.check(T::RParen))) {
          VANTREL_ASSIGN_OR_RETURN(j.using_, parse_using_column_list(p));
        }
        if (paren) VANTREL_TRY(expect_token(p, T::RParen));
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
