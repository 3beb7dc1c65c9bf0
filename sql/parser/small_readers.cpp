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

// Quoted identifiers are left out on purpose of the test: parse_collate_suffix relies on this to
// tell the word collate from a quoted name.
bool is_name_type(T t) { return t == T::Identifier || t == T::Var; }

// Handles DEFAULT apart from ordinary expressions, giving it a Var node, since it stands for a
// column's default and not for a computed value.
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
  // Items are collected until no comma follows, or until a comma is followed by the closing
  // parenthesis. That parenthesis stays current, and parse_values_list consumes it.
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
  // The first token after VALUES settles the form for the whole list. Once the parenthesized form
  // is chosen, each further row must open with a parenthesis too, except that ClickHouse may stop
  // after a comma.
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
  // Records that an alias was read, since a column list in parentheses is accepted only after one.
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
  // The finished list becomes the left operand, so VALUES (1) UNION ... is read as one query when
  // the caller permits it.
  if (allow_set_operations) return parse_set_operations(p, std::move(node));
  return node;
}

// ---- Interval unit names -----------------------------------------------------------

std::optional<IntervalUnit> lookup_interval_unit(std::string_view u) {
  struct Row {
    std::string_view text;
    IntervalUnit unit;
  };
  // The keys are upper case and compared exactly, so callers must fold case first. MM is a month
  // and MI a minute; a lone M has no row and gives no unit.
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
  // The folded copy is kept in a local string because the view passed to the second lookup points
  // into it.
  std::string u = ascii_upper(trim_unicode_whitespace(text));
  // The exact spelling has to be tried before a plural S is dropped. NS is found here as
  // nanosecond; stripped first, it would become N and be taken for minute.
  if (auto unit = lookup_interval_unit(u)) return unit;
  // Drops a single S: " days " becomes DAYS, which has no row, then DAY, which has. The size test
  // keeps the shortened text from being empty.
  if (u.size() > 1 && u.back() == 'S') return lookup_interval_unit(std::string_view(u).substr(0, u.size() - 1));
  return std::nullopt;
}

// ---- Query tails ----------------------------------------------------------------------

ParseResult<ClickHouseOutputClauses> parse_clickhouse_output_clauses(Parser& p) {
  ClickHouseOutputClauses out;
  // For other dialects nothing is consumed and both fields stay unset.
  if (!p.is(DialectType::ClickHouse)) return out;
  while (true) {
    // SETTINGS and FORMAT may come in either order, at most once each. A second SETTINGS fails
    // this test, ends the loop and is left at the cursor for the caller.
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
      // NULL arrives as its own token type, not as a name, so its text is taken directly to build
      // the format name.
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

// Changes the query in place: the clauses are moved out of the SELECT, so they belong to the
// caller afterwards. Anything that is not a SELECT is left untouched and gives an empty tail.
SetOperationTail take_set_operation_tail(Expression& query) {
  SetOperationTail tail;
  auto* select = query.get_if<ast::Select>();
  if (!select || !query.is(K::Select)) return tail;
  tail.order_by = std::move(select->order_by);
  // Moving from an optional leaves it engaged with a moved-from value. The reset makes the SELECT
  // truly lose its ORDER BY, and the same holds for LIMIT and OFFSET below.
  select->order_by.reset();
  if (select->limit) {
    // This reference points into the optional, so the reset must wait until the contents have been
    // moved out. LIMIT 10 yields the bare expression 10, while LIMIT 10 PERCENT yields the whole
    // Limit node.
    ast::Limit& l = *select->limit;
    if (l.percent || !l.comments.empty())
      tail.limit = Expression::make(K::Limit, std::move(l));
    else
      tail.limit = std::move(l.this_);
    select->limit.reset();
  }
  if (select->offset) {
    ast::Offset& o = *select->offset;
    // The test is whether the flag is present, not what it holds, so either value keeps the whole
    // Offset node.
    if (o.rows.has_value())
      tail.offset = Expression::make(K::Offset, std::move(o));
    else
      tail.offset = std::move(o.this_);
    select->offset.reset();
  }
  return tail;
}

ParseResult<std::optional<Expression>> parse_query_or_expression_body(Parser& p) {
  // A leading SELECT commits to the query path, including any set operations after it. Everything
  // else goes to the expression parser.
  if (p.check(T::Select)) {
    VANTREL_ASSIGN_OR_RETURN(Expression q, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(q, parse_set_operations(p, std::move(q)));
    return std::optional<Expression>{std::move(q)};
  }
  std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto e, parse_disjunction(p));
  // An empty result is not an error: the cursor goes back to where it began, so the caller can try
  // another reading. A parse error returns earlier, without this rewind.
  if (!e) p.cursor = start;
  return e;
}

// ---- Call and alias node builders --------------------------------------------------------

// ---- Option pairs --------------------------------------------------------------------------

// ---- Index key parts ------------------------------------------------------------------------

// ---- OPTIONS and PARTITION BY properties ------------------------------------------------------

// ---- Teradata CREATE TABLE tail ------------------------------------------------------------------

// ---- Raw clause text -------------------------------------------------------------------------------

std::string join_option_token_texts(std::vector<std::pair<std::string, TokenType>> tokens) {
  std::string out;
  std::optional<T> prev;
  for (auto& [text, kind] : tokens) {
    // A comma is missing here but present in the next test, so there is no blank before it and one
    // after it. The tokens x ( 1 , 2 ) become "x(1, 2)", and a = 1 becomes "a=1".
    bool prev_glues = prev && (*prev == T::LParen || *prev == T::Dot || *prev == T::Eq);
    bool this_glues = kind == T::LParen || kind == T::RParen || kind == T::Comma || kind == T::Dot || kind == T::Eq;
    // The test for empty output keeps the text from starting with a blank.
    if (!out.empty() && !prev_glues && !this_glues) out += ' ';
    out += text;
    prev = kind;
  }
  return out;
}

void append_parenthesized_token_text(Parser& p, std::string& out) {
  // With no parenthesis at the cursor, neither the cursor nor the output changes, so callers may
  // call this for an optional group.
  if (!p.check(T::LParen)) return;
  ++p.cursor;
  out += '(';
  int depth = 1;
  // Stays null until the first inner token has been written, so a gap after the opening
  // parenthesis is dropped: "( x )" becomes "(x)".
  const Token* prev = nullptr;
  while (!p.at_end() && depth > 0) {
    const Token& t = p.tokens[p.cursor++];
    // Depth finds the matching parenthesis. In (a(b)) it rises to 2, falls to 1 at the inner
    // close, which is copied as text, and reaches 0 at the outer close, which leaves the loop and
    // is written after it.
    if (t.token_type == T::LParen) {
      ++depth;
    } else if (t.token_type == T::RParen && --depth == 0) {
      break;
    }
    // One blank after a comma, and wherever the source had a gap, so that
    // "(x int)" keeps its two words apart.
    if (prev && (prev->token_type == T::Comma || t.span.start > prev->span.end || t.span.line != prev->span.line))
      out += ' ';
    // String tokens go through append_quoted so that the text still shows them as strings and not
    // as names.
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
    // Steps over UTF-8 continuation bytes, whose top bits are 10, so that a whole character is
    // tested at once. A three-byte character moves the index by three; testing single bytes would
    // miss whitespace outside ASCII.
    std::size_t j = i + 1;
    while (j < id.name.size() && (static_cast<unsigned char>(id.name[j]) & 0xC0) == 0x80) ++j;
    // A character that trims to nothing is whitespace, and one is enough to end the scan.
    space = trim_unicode_whitespace(std::string_view(id.name).substr(i, j - i)).empty();
    i = j;
  }
  // Whitespace forces quotes even on a name that was not quoted, since my col would otherwise read
  // as two words. An empty unquoted name is returned as it is.
  if (!id.quoted && !space) return id.name;
  // A backquote inside the name is doubled so that the text reads back.
  return quoted(id.name, '`');
}

// ---- COLLATE suffix of ordered items ---------------------------------------------------------------

ParseResult<Expression> parse_collate_suffix(Parser& p, Expression e) {
  if (!p.is(DialectType::ClickHouse)) return e;
  const Token* t = p.current();
  // The word may arrive as a keyword token or as an ordinary name, and in the second case it is
  // matched without regard to case.
  bool collate = t && (t->token_type == T::Collate ||
                       (is_name_type(t->token_type) && ascii_iequals(token_text(*t), "collate")));
  if (!collate) return e;
  ++p.cursor;
  const Token* n = p.current();
  std::string name;
  if (n && (n->token_type == T::Identifier || n->token_type == T::QuotedIdentifier || n->token_type == T::Var)) {
    name = std::string(token_text(*n));
  } else if (n && n->token_type == T::String) {
    // A string collation gets its single quotes back, because the name is pasted into text below.
    name = quoted(token_text(*n), '\'');
  } else if (n && token_can_be_identifier(p)) {
    name = std::string(token_text(*n));
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected collation after COLLATE"));
  }
  ++p.cursor;
  // The ordered expression is turned into text and the result is one Raw node, such as x COLLATE
  // 'de'. Later code can no longer find the column inside it as a tree node.
  std::string text = ast::fmt_expression(e);
  text += " COLLATE ";
  text += name;
  return Expression::make(K::Raw, ast::Raw{std::move(text)});
}

// ---- Dotted name text ---------------------------------------------------------------------------------

std::string dotted_name_text(const Expression& e) {
  // A column contributes its table, if it has one, and its name, joined by a dot.
  if (const auto* c = e.get_if<ast::Column>()) return c->table ? c->table->name + "." + c->name.name : c->name.name;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    // The outermost access holds the last field, so the inner part is built first: for s.t.a, the
    // recursion returns s.t and then .a is added.
    return dotted_name_text(d.this_) + "." + d.field.name;
  }
  return {};
}

}  // namespace varilex
