// Small readers and builders shared by the query, DML and DDL parsers.
#include "sql/parser/small_readers.h"

#include <string>

#include "sql/ast/display.h"
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/quoted_text.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using ast::IntervalUnit;

bool is_name_type(T t) { return t == T::Identifier || t == T::Var; }

ParseResult<Expression> parse_value_item(Parser& p) {
  if (p.check(T::Default)) {
    ++p.cursor;
    return Expression::make(K::Var, ast::Var{"DEFAULT"});
  }
  return parse_expression_guarded(p);
}

}  // namespace

// ---- VALUES lists ---------------------------------------------------------------

ParseResult<std::vector<Expression>> parse_value_row_items(Parser& p) {
  std::vector<Expression> items;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression item, parse_value_item(p));
    const std::vector<std::string>& comments = previous_token_trailing_comments(p);
    if (!comments.empty() && (item.is(K::Literal) || item.is(K::Boolean) || item.is(K::Null))) {
      ast::Annotated a;
      a.this_ = std::move(item);
      a.trailing_comments = comments;
      item = Expression::make(K::Annotated, std::move(a));
    }
    if (p.eat(T::As)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
      ast::Alias alias;
      alias.this_ = std::move(item);
      alias.alias = std::move(name);
      item = Expression::make(K::Alias, std::move(alias));
    }
    items.push_back(std::move(item));
    if (!p.eat(T::Comma)) break;
    if (p.check(T::RParen)) break;
  }
  return items;
}

ParseResult<Expression> parse_values_list(Parser& p, bool allow_set_operations) {
  VANTREL_TRY(expect_token(p, T::Values));
  ast::Values values;
  if (!p.check(T::LParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      ast::Tuple row;
      row.expressions.push_back(std::move(e));
      values.expressions.push_back(std::move(row));
      if (!p.eat(T::Comma)) break;
    }
  } else {
    while (true) {
      VANTREL_TRY(expect_token(p, T::LParen));
      VANTREL_ASSIGN_OR_RETURN(auto items, parse_value_row_items(p));
      VANTREL_TRY(expect_token(p, T::RParen));
      values.expressions.push_back(ast::Tuple{std::move(items)});
      if (!p.eat(T::Comma)) break;
      // ClickHouse ends the rows at a comma not followed by "(".
      if (p.is(DialectType::ClickHouse) && !p.check(T::LParen)) break;
    }
  }
  bool alias = false;
  if (p.check(T::Var)) {
    values.alias = bare_identifier(std::string(token_text(p.tokens[p.cursor++])));
    alias = true;
  } else if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
    values.alias = bare_identifier(std::move(name));
    alias = true;
  }
  if (alias && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(values.column_aliases, parse_dotted_name(p));
    VANTREL_TRY(expect_token(p, T::RParen));
  }
  Expression node = Expression::make(K::Values, std::move(values));
  if (allow_set_operations) return parse_set_operations(p, std::move(node));
  return node;
}

// ---- Interval unit names -----------------------------------------------------------

std::optional<IntervalUnit> lookup_interval_unit(std::string_view u) {
  struct Row {
    std::string_view text;
    IntervalUnit unit;
  };
  static constexpr Row kRows[] = {
      {"Y", IntervalUnit::Year},          {"YR", IntervalUnit::Year},           {"YY", IntervalUnit::Year},
      {"YEAR", IntervalUnit::Year},       {"YYYY", IntervalUnit::Year},         {"Q", IntervalUnit::Quarter},
      {"QQ", IntervalUnit::Quarter},      {"QTR", IntervalUnit::Quarter},       {"QUARTER", IntervalUnit::Quarter},
      {"MM", IntervalUnit::Month},        {"MON", IntervalUnit::Month},         {"MONTH", IntervalUnit::Month},
      {"W", IntervalUnit::Week},          {"WK", IntervalUnit::Week},           {"WW", IntervalUnit::Week},
      {"WEEK", IntervalUnit::Week},       {"D", IntervalUnit::Day},             {"DD", IntervalUnit::Day},
      {"DAY", IntervalUnit::Day},         {"H", IntervalUnit::Hour},            {"HH", IntervalUnit::Hour},
      {"HR", IntervalUnit::Hour},         {"HOUR", IntervalUnit::Hour},         {"N", IntervalUnit::Minute},
      {"MI", IntervalUnit::Minute},       {"MIN", IntervalUnit::Minute},        {"MINUTE", IntervalUnit::Minute},
      {"S", IntervalUnit::Second},        {"SS", IntervalUnit::Second},         {"SEC", IntervalUnit::Second},
      {"SECOND", IntervalUnit::Second},   {"MS", IntervalUnit::Millisecond},    {"MSEC", IntervalUnit::Millisecond},
      {"MSECOND", IntervalUnit::Millisecond}, {"MILLISEC", IntervalUnit::Millisecond},
      {"MILLISECON", IntervalUnit::Millisecond}, {"MILLISECOND", IntervalUnit::Millisecond},
      {"US", IntervalUnit::Microsecond},  {"MCS", IntervalUnit::Microsecond},   {"USEC", IntervalUnit::Microsecond},
      {"USECOND", IntervalUnit::Microsecond}, {"MICROSEC", IntervalUnit::Microsecond},
      {"MICROSECOND", IntervalUnit::Microsecond}, {"NS", IntervalUnit::Nanosecond},
      {"NSEC", IntervalUnit::Nanosecond}, {"NSECOND", IntervalUnit::Nanosecond}, {"NANOSEC", IntervalUnit::Nanosecond},
      {"NANOSECOND", IntervalUnit::Nanosecond},
  };
  for (const auto& r : kRows)
    if (r.text == u) return r.unit;
  return std::nullopt;
}

std::optional<IntervalUnit> interval_unit_from_text(std::string_view text) {
  std::string u = ascii_upper(trim_unicode_whitespace(text));
  if (auto unit = lookup_interval_unit(u)) return unit;
  if (u.size() > 1 && u.back() == 'S') return lookup_interval_unit(std::string_view(u).substr(0, u.size() - 1));
  return std::nullopt;
}

// ---- Query tails ----------------------------------------------------------------------

ParseResult<ClickHouseOutputClauses> parse_clickhouse_output_clauses(Parser& p) {
  ClickHouseOutputClauses out;
  if (!p.is(DialectType::ClickHouse)) return out;
  while (true) {
    if (!out.settings && p.check(T::Settings)) {
      ++p.cursor;
      std::vector<Expression> settings;
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
        settings.push_back(std::move(e));
        if (!p.eat(T::Comma)) break;
      }
      out.settings = std::move(settings);
      continue;
    }
    if (!out.format && p.check(T::Format)) {
      ++p.cursor;
      if (p.check(T::Null)) {
        out.format = identifier_node(bare_identifier(std::string(token_text(p.tokens[p.cursor++]))));
      } else {
        VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_identifier(p));
        name.span.reset();
        out.format = identifier_node(std::move(name));
      }
      // Inline data after FORMAT has no place in the tree: refuse it rather
      // than skip it.
      if (!p.at_end() && !p.check(T::Semicolon) && !p.check(T::Settings))
        return vantrel::make_err(make_parse_error(p, "Unsupported syntax: inline data after FORMAT"));
      continue;
    }
    return out;
  }
}

SetOperationTail take_set_operation_tail(Expression& query) {
  SetOperationTail tail;
  auto* select = query.get_if<ast::Select>();
  if (!select || !query.is(K::Select)) return tail;
  tail.order_by = std::move(select->order_by);
  select->order_by.reset();
  if (select->limit) {
    ast::Limit& l = *select->limit;
    if (l.percent || !l.comments.empty())
      tail.limit = Expression::make(K::Limit, std::move(l));
    else
      tail.limit = std::move(l.this_);
    select->limit.reset();
  }
  if (select->offset) {
    ast::Offset& o = *select->offset;
    if (o.rows.has_value())
      tail.offset = Expression::make(K::Offset, std::move(o));
    else
      tail.offset = std::move(o.this_);
    select->offset.reset();
  }
  return tail;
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

// ---- Call and alias node builders --------------------------------------------------------

// ---- Option pairs --------------------------------------------------------------------------

std::optional<std::pair<std::string, std::string>> option_pair_from_equality(const Expression& e) {
  if (!e.is(K::Eq)) return std::nullopt;
  const auto& op = e.as<ast::BinaryOp>();
  const auto* column = op.left.get_if<ast::Column>();
  if (!column || !op.right.is(K::Literal)) return std::nullopt;
  const auto& lit = op.right.as<ast::Literal>();
  std::string value;
  if (const auto* s = lit.get_if<ast::Literal::String>()) value = s->value;
  return std::pair<std::string, std::string>{column->name.name, std::move(value)};
}

// ---- Index key parts ------------------------------------------------------------------------

ParseResult<std::vector<ast::IndexKeyPart>> parse_index_key_parts(Parser& p) {
  std::vector<ast::IndexKeyPart> parts;
  while (true) {
    ast::IndexKeyPart part;
    if (p.check(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(part.expression, parse_expression_guarded(p));
    } else {
      Span start = current_or_last_span(p);
      bool quoted = p.check(T::QuotedIdentifier);
      VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
      const Token& last = previous_token(p);
      ast::Identifier id;
      id.name = std::move(name);
      id.quoted = quoted;
      id.trailing_comments = last.trailing_comments;
      id.span = Span{start.start, last.span.end, last.span.line, last.span.column, last.span.unit};
      part.expression = identifier_node(std::move(id));
      if (p.eat(T::LParen)) {
        if (!p.check(T::Number))
          return vantrel::make_err(
              make_parse_error(p, "Expected a numeric prefix length or a parenthesized index expression"));
        part.prefix_length = std::string(token_text(p.tokens[p.cursor++]));
        VANTREL_TRY(expect_token(p, T::RParen));
      }
    }
    if (p.eat(T::Asc))
      part.asc = true;
    else if (p.eat(T::Desc))
      part.desc = true;
    parts.push_back(std::move(part));
    if (!p.eat(T::Comma)) break;
  }
  return parts;
}

// ---- OPTIONS and PARTITION BY properties ------------------------------------------------------

ParseResult<std::optional<Expression>> parse_options_property(Parser& p) {
  using Out = std::optional<Expression>;
  if (!(p.current() && is_name_type(p.current()->token_type) && ascii_iequals(token_text(*p.current()), "options")))
    return Out{};
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto items, parse_parenthesized_expression_list(p));
  std::vector<ast::OptionEntry> entries;
  for (const auto& item : items) {
    const ast::BinaryOp* op = item.is(K::Eq) ? &item.as<ast::BinaryOp>() : nullptr;
    std::optional<ast::Identifier> key;
    if (op) {
      if (const auto* id = op->left.get_if<ast::Identifier>()) {
        key = *id;
      } else if (const auto* c = op->left.get_if<ast::Column>(); c && !c->table) {
        key = c->name;
      } else if (const auto* v = op->left.get_if<ast::Var>(); v && op->left.is(K::Var)) {
        key = bare_identifier(v->this_);
      }
    }
    if (!key) return Out{Expression::make(K::Properties, ast::Properties{std::move(items)})};
    entries.push_back(ast::OptionEntry{std::move(*key), op->right});
  }
  return Out{Expression::make(K::OptionsProperty, ast::OptionsProperty{std::move(entries)})};
}

std::optional<Expression> parse_partition_by_property(Parser& p) {
  std::size_t start = p.cursor;
  if (p.check(T::PartitionBy)) {
    ++p.cursor;
  } else if (p.check(T::Partition) && p.check_next(T::By)) {
    p.cursor += 2;
  } else {
    return std::nullopt;
  }
  std::vector<Expression> expressions;
  while (true) {
    const Token* t = p.current();
    if (!t || t->token_type == T::RParen || t->token_type == T::Semicolon || t->token_type == T::Cluster ||
        t->token_type == T::As || t->token_type == T::Eof ||
        (is_name_type(t->token_type) && ascii_iequals(token_text(*t), "options")))
      break;
    auto e = parse_expression_guarded(p);
    if (!e.ok()) {
      p.cursor = start;
      return std::nullopt;
    }
    expressions.push_back(std::move(e).value());
    if (!p.eat(T::Comma)) break;
  }
  if (expressions.empty()) {
    p.cursor = start;
    return std::nullopt;
  }
  return Expression::make(K::PartitionByProperty, ast::PartitionByProperty{std::move(expressions)});
}

// ---- Teradata CREATE TABLE tail ------------------------------------------------------------------

TeradataTableTail parse_teradata_table_tail(Parser& p) {
  TeradataTableTail tail;
  auto index_tail = [&](ast::TeradataIndexKind kind, bool read_index) {
    if (read_index) p.eat(T::Index);
    ast::TeradataIndex idx;
    idx.kind = kind;
    if (p.check(T::Identifier) || p.check(T::QuotedIdentifier) || p.check(T::Var))
      idx.name = std::string(token_text(p.tokens[p.cursor++]));
    if (p.eat(T::LParen)) {
      idx.columns = parse_name_text_list(p);
      p.eat(T::RParen);
    }
    tail.indexes.push_back(std::move(idx));
    p.eat(T::Comma);
  };
  while (const Token* t = p.current()) {
    switch (t->token_type) {
      case T::No: {
        ++p.cursor;
        p.eat(T::PrimaryKey);
        p.eat(T::Index);
        tail.indexes.push_back(ast::TeradataIndex{ast::TeradataIndexKind::NoPrimary, std::nullopt, {}});
        p.eat(T::Comma);
        continue;
      }
      case T::Unique: {
        ++p.cursor;
        auto kind = p.eat(T::PrimaryKey) ? ast::TeradataIndexKind::UniquePrimary : ast::TeradataIndexKind::Unique;
        index_tail(kind, true);
        continue;
      }
      case T::Index:
        ++p.cursor;
        index_tail(ast::TeradataIndexKind::Secondary, false);
        continue;
      case T::PrimaryKey: {
        ++p.cursor;
        auto kind = ast::TeradataIndexKind::Primary;
        if (match_identifier_keyword(p, "AMP")) kind = ast::TeradataIndexKind::PrimaryAmp;
        index_tail(kind, true);
        continue;
      }
      case T::With: {
        ++p.cursor;
        tail.with_data = !p.eat(T::No);
        match_identifier_keyword(p, "DATA");
        if (p.eat(T::And)) {
          tail.with_statistics = !p.eat(T::No);
          match_identifier_keyword(p, "STATISTICS");
        }
        continue;
      }
      default:
        return tail;
    }
  }
  return tail;
}

// ---- Raw clause text -------------------------------------------------------------------------------

std::string join_option_token_texts(std::vector<std::pair<std::string, TokenType>> tokens) {
  std::string out;
  std::optional<T> prev;
  for (auto& [text, kind] : tokens) {
    bool prev_glues = prev && (*prev == T::LParen || *prev == T::Dot || *prev == T::Eq);
    bool this_glues = kind == T::LParen || kind == T::RParen || kind == T::Comma || kind == T::Dot || kind == T::Eq;
    if (!out.empty() && !prev_glues && !this_glues) out += ' ';
    out += text;
    prev = kind;
  }
  return out;
}

void append_parenthesized_token_text(Parser& p, std::string& out) {
  if (!p.check(T::LParen)) return;
  ++p.cursor;
  out += '(';
  int depth = 1;
  const Token* prev = nullptr;
  while (!p.at_end() && depth > 0) {
    const Token& t = p.tokens[p.cursor++];
    if (t.token_type == T::LParen) {
      ++depth;
    } else if (t.token_type == T::RParen && --depth == 0) {
      break;
    }
    // One blank after a comma, and wherever the source had a gap, so that
    // "(x int)" keeps its two words apart.
    if (prev && (prev->token_type == T::Comma || t.span.start > prev->span.end || t.span.line != prev->span.line))
      out += ' ';
    if (t.token_type == T::String)
      append_quoted(out, token_text(t), '\'');
    else
      out += token_text(t);
    prev = &t;
  }
  out += ')';
}

std::string quote_identifier_for_text(const ast::Identifier& id) {
  bool space = false;
  for (std::size_t i = 0; i < id.name.size() && !space;) {
    std::size_t j = i + 1;
    while (j < id.name.size() && (static_cast<unsigned char>(id.name[j]) & 0xC0) == 0x80) ++j;
    space = trim_unicode_whitespace(std::string_view(id.name).substr(i, j - i)).empty();
    i = j;
  }
  if (!id.quoted && !space) return id.name;
  // A backquote inside the name is doubled so that the text reads back.
  return quoted(id.name, '`');
}

// ---- COLLATE suffix of ordered items ---------------------------------------------------------------

ParseResult<Expression> parse_collate_suffix(Parser& p, Expression e) {
  if (!p.is(DialectType::ClickHouse)) return e;
  const Token* t = p.current();
  bool collate = t && (t->token_type == T::Collate ||
                       (is_name_type(t->token_type) && ascii_iequals(token_text(*t), "collate")));
  if (!collate) return e;
  ++p.cursor;
  const Token* n = p.current();
  std::string name;
  if (n && (n->token_type == T::Identifier || n->token_type == T::QuotedIdentifier || n->token_type == T::Var)) {
    name = std::string(token_text(*n));
  } else if (n && n->token_type == T::String) {
    name = quoted(token_text(*n), '\'');
  } else if (n && token_can_be_identifier(p)) {
    name = std::string(token_text(*n));
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected collation after COLLATE"));
  }
  ++p.cursor;
  std::string text = ast::fmt_expression(e);
  text += " COLLATE ";
  text += name;
  return Expression::make(K::Raw, ast::Raw{std::move(text)});
}

// ---- Dotted name text ---------------------------------------------------------------------------------

std::string dotted_name_text(const Expression& e) {
  if (const auto* c = e.get_if<ast::Column>()) return c->table ? c->table->name + "." + c->name.name : c->name.name;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    return dotted_name_text(d.this_) + "." + d.field.name;
  }
  return {};
}

}  // namespace varilex
