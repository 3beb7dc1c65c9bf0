// Small readers built on the expression grammar: NEXT VALUE FOR, date-part
// words, DROP PROCEDURE, join hints, bracketed literals with slices and
// comprehensions, TRANSFORM's lambda arguments and MATCH_RECOGNIZE's DEFINE
// list.
#include "sql/parser/expressions/expr_internal.h"

namespace varilex {

using namespace expr_detail;

namespace {

using DTF = ast::DateTimeField;

// Compares exactly, so the caller must pass the word in upper case. Several spellings may share
// one tag, as DOW and DAYOFWEEK do; an unlisted word gives nullopt.
std::optional<DTF::Tag> date_time_field_word(std::string_view w) {
  using Tag = DTF::Tag;
  static constexpr std::pair<std::string_view, Tag> kWords[] = {
      {"YEAR", Tag::Year},           {"MONTH", Tag::Month},
      {"DAY", Tag::Day},             {"HOUR", Tag::Hour},
      {"MINUTE", Tag::Minute},       {"SECOND", Tag::Second},
      {"MILLISECOND", Tag::Millisecond}, {"MICROSECOND", Tag::Microsecond},
      {"DOW", Tag::DayOfWeek},       {"DAYOFWEEK", Tag::DayOfWeek},
      {"DOY", Tag::DayOfYear},       {"DAYOFYEAR", Tag::DayOfYear},
      {"WEEK", Tag::Week},           {"QUARTER", Tag::Quarter},
      {"EPOCH", Tag::Epoch},         {"TIMEZONE", Tag::Timezone},
      {"TIMEZONE_HOUR", Tag::TimezoneHour}, {"TIMEZONE_MINUTE", Tag::TimezoneMinute},
      {"DATE", Tag::Date},           {"TIME", Tag::Time},
  };
  for (const auto& [word, tag] : kWords)
    if (word == w) return tag;
  return std::nullopt;
}

// Needs at least one part, since parts[0] is read without a check. One part becomes a plain column
// and two become a column with its qualifier, so for s.q the second part is the name and the first
// the table.
Expression name_parts_expression(std::vector<ast::Identifier> parts) {
  if (parts.size() == 1) return column_node(std::move(parts[0]));
  if (parts.size() == 2) return column_node(std::move(parts[1]), std::move(parts[0]));
  // Longer names nest to the left: a.b.c starts as a, becomes Dot(a, b), then Dot(Dot(a, b), c).
  Expression e = Expression::make(K::Identifier, std::move(parts[0]));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    ast::DotAccess d;
    d.this_ = std::move(e);
    d.field = std::move(parts[i]);
    e = Expression::make(K::Dot, std::move(d));
  }
  return e;
}

// One element of a bracketed literal: a named entry, else an expression.
ParseResult<Expression> parse_literal_element(Parser& p) {
  if (auto named = try_parse_named_argument(p)) return std::move(*named);
  return grown_expression(p);
}

// Expects the cursor on FOR, with the opening bracket and the element already read, and consumes
// the closing bracket itself. In [x + 1 FOR x IN xs IF x > 0], the element is x + 1, `expression`
// is x, `iterator` is xs and `condition` is x > 0.
ParseResult<Expression> parse_comprehension(Parser& p, Expression element) {
  ++p.cursor;  // FOR
  ast::Comprehension c;
  c.this_ = std::move(element);
  // The loop variables are read as primaries so that IN is left for the check below; a full
  // expression could take x IN xs as a membership test.
  VANTREL_ASSIGN_OR_RETURN(c.expression, guarded_primary(p));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(c.position, guarded_primary(p));
  }
  if (!p.eat(T::In)) return vantrel::make_err(make_parse_error(p, "Expected IN in comprehension"));
  VANTREL_ASSIGN_OR_RETURN(c.iterator, parse_expression_guarded(p));
  if (p.eat(T::If)) {
    VANTREL_ASSIGN_OR_RETURN(c.condition, parse_expression_guarded(p));
  }
  VANTREL_TRY(expect_token(p, T::RBracket));
  return Expression::make(K::Comprehension, std::move(c));
}

}  // namespace

// ---- NEXT VALUE FOR -------------------------------------------------------------------------

ParseResult<Expression> parse_next_value_for(Parser& p) {
  if (!match_keyword_sequence(p, {"VALUE", "FOR"})) {
    if (p.cursor > 0) --p.cursor;
    return vantrel::make_err(make_parse_error(p, "Expected VALUE FOR after NEXT"));
  }
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> first, take_identifier(p));
  if (!first) return vantrel::make_err(make_parse_error(p, "Expected sequence name after NEXT VALUE FOR"));
  std::vector<ast::Identifier> parts;
  ast::Identifier head = std::move(first->as<ast::Identifier>());
  // The later parts are built from their text alone, so dropping the head's span leaves the parts
  // alike.
  head.span.reset();
  parts.push_back(std::move(head));
  while (p.eat(T::Dot)) {
    const T t = kind_at(p);
    if (!is_name_token(t) && !(p.current() && token_can_be_identifier(p))) break;
    ast::Identifier part = bare_identifier(std::string(text_at(p)));
    part.quoted = t == T::QuotedIdentifier;
    ++p.cursor;
    parts.push_back(std::move(part));
  }
  ast::NextValueFor n;
  n.this_ = name_parts_expression(std::move(parts));
  if (p.eat(T::Over) && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(n.order, parse_order_by(p));
    VANTREL_TRY(expect_token(p, T::RParen));
  }
  return Expression::make(K::NextValueFor, std::move(n));
}

// ---- Date-part words ------------------------------------------------------------------------

ParseResult<ast::DateTimeField> parse_date_time_field(Parser& p) {
  // Consumes one token whatever it is. The lookup uses an upper-case copy, so a word outside the
  // table still reaches Custom spelled as it was written.
  VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
  const std::string upper = ascii_upper(tok.text);
  auto tag = date_time_field_word(upper);
  if (!tag) return DTF(DTF::Custom{std::move(tok.text)});
  // Only WEEK takes a modifier: WEEK(MONDAY) yields WeekWithModifier holding MONDAY. After another
  // field word an opening parenthesis stays unread for the caller.
  if (*tag == DTF::Tag::Week && p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::string modifier, expect_identifier(p));
    VANTREL_TRY(expect_token(p, T::RParen));
    return DTF(DTF::WeekWithModifier{std::move(modifier)});
  }
  return DTF(*tag);
}

// Keeps a function call as it is but converts its first argument, recursively, so in WEEK(MONDAY)
// the name MONDAY becomes a Var while WEEK stays a Function. Later arguments are not touched.
Expression date_part_to_var(Expression e) {
  if (e.is(K::Function)) {
    auto& f = e.as<ast::Function>();
    if (!f.args.empty()) f.args[0] = date_part_to_var(std::move(f.args[0]));
    return e;
  }
  return bare_name_to_var(std::move(e));
}

// Only the name's text survives in the Var; the quoted flag and the span are dropped. A column
// with a table qualifier is not a bare name and comes back unchanged, as does an expression of
// another kind.
Expression bare_name_to_var(Expression e) {
  if (e.is(K::Identifier)) return Expression::make(K::Var, ast::Var{std::move(e.as<ast::Identifier>().name)});
  if (e.is(K::Column) && !e.as<ast::Column>().table)
    return Expression::make(K::Var, ast::Var{std::move(e.as<ast::Column>().name.name)});
  return e;
}

// ---- DROP PROCEDURE and join hints ------------------------------------------------------------

std::optional<std::string> parse_join_hint(Parser& p) {
  // A match returns the spelling from this list, not the token's own text, and consumes the word.
  for (std::string_view hint : {"LOOP", "HASH", "REMOTE"}) {
    if (check_identifier_keyword_at(p, 0, hint)) {
      ++p.cursor;
      return std::string(hint);
    }
  }
  // MERGE has its own token kind, so it is tested apart from the words above, and it counts as a
  // hint only directly before JOIN. Otherwise it stays unread.
  if (p.check(T::Merge) && next_is(p, 1, T::Join)) {
    ++p.cursor;
    return std::string("MERGE");
  }
  return std::nullopt;
}

// ---- Bracketed literals -----------------------------------------------------------------------

ParseResult<std::optional<Expression>> parse_slice_or_comprehension(Parser& p) {
  using Out = std::optional<Expression>;
  // Braces give a Struct whose fields have no name in the pair; a named entry carries its name
  // inside its NamedArgument expression. Empty braces give a Struct without fields.
  if (p.eat(T::LBrace)) {
    ast::Struct s;
    if (!p.check(T::RBrace)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression e, parse_literal_element(p));
        s.fields.emplace_back(std::nullopt, std::move(e));
        if (!p.eat(T::Comma)) break;
      }
    }
    VANTREL_TRY(expect_token(p, T::RBrace));
    return Out{Expression::make(K::Struct, std::move(s))};
  }
  // With neither opening token present, nothing is consumed and the empty result tells the caller
  // to try another reading.
  if (!p.eat(T::LBracket)) return Out{};
  ast::Array a;
  if (!p.check(T::RBracket)) {
    Expression first;
    // A colon straight after the bracket is a slice without a start, as in [:3], so it is tested
    // before an element is read.
    if (p.check(T::Colon)) {
      VANTREL_ASSIGN_OR_RETURN(Out slice, parse_slice_tail(p, std::nullopt));
      first = std::move(*slice);
    } else if (auto named = try_parse_named_argument(p)) {
      first = std::move(*named);
    } else {
      VANTREL_ASSIGN_OR_RETURN(first, grown_expression(p));
      // Reached only after the named reading declined. In [1:3] the key 1 is a number, so the
      // colon starts a slice here, whereas [a:3] was already taken above as an entry named a.
      if (p.check(T::Colon)) {
        VANTREL_ASSIGN_OR_RETURN(Out slice, parse_slice_tail(p, std::move(first)));
        first = std::move(*slice);
      }
    }
    // A comprehension can follow only the first element. parse_comprehension consumes the closing
    // bracket, so this path must return without reaching the expect_token below.
    if (p.check(T::For)) {
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comprehension(p, std::move(first)));
      return Out{std::move(c)};
    }
    a.expressions.push_back(std::move(first));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_literal_element(p));
      a.expressions.push_back(std::move(e));
    }
  }
  VANTREL_TRY(expect_token(p, T::RBracket));
  return Out{Expression::make(K::Array, std::move(a))};
}

// key ":" value or key "=>" value. A key that is neither a name nor a
// string has no place in the entry's name, so the attempt declines and the
// element is read as a plain expression instead.
std::optional<Expression> try_parse_named_argument(Parser& p) {
  // Each exit that declines puts the cursor back here, because callers then read the same tokens
  // again as a plain expression.
  const std::size_t start = p.cursor;
  auto key = guarded_primary(p);
  if (!key.ok()) {
    p.cursor = start;
    return std::nullopt;
  }
  ast::Identifier name;
  const Expression k = std::move(key).value();
  const auto* id = k.is(K::Identifier) ? k.get_if<ast::Identifier>() : nullptr;
  const auto* col = k.is(K::Column) ? k.get_if<ast::Column>() : nullptr;
  const auto* lit = k.is(K::Literal) ? k.get_if<ast::Literal>() : nullptr;
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (id != nullptr) {
    name = *id;
  } else if (col != nullptr && !col->table) {
    name = col->name;
  } else if (text != nullptr) {
    name = bare_identifier(text->value);
  } else {
    p.cursor = start;
    return std::nullopt;
  }
  // Checked after the key, since a name or string alone is also a valid plain element.
  if (!p.eat(T::Colon) && !p.eat(T::FArrow)) {
    p.cursor = start;
    return std::nullopt;
  }
  // An error in the value is not reported from here: the attempt declines, and the caller's second
  // reading decides the outcome.
  auto value = grown_expression(p);
  if (!value.ok()) {
    p.cursor = start;
    return std::nullopt;
  }
  ast::NamedArgument n;
  n.name = std::move(name);
  n.value = std::move(value).value();
  // Both spellings are stored with the same separator, so the tree does not record whether a colon
  // or an arrow was written.
  n.separator = ast::NamedArgumentSeparator::DArrow;
  return Expression::make(K::NamedArgument, std::move(n));
}

// ---- TRANSFORM and MATCH_RECOGNIZE ---------------------------------------------------------------

ParseResult<std::vector<Expression>> parse_transform_arguments(Parser& p) {
  std::vector<Expression> args;
  while (true) {
    // Each argument is first tried as a lambda with one parameter, either x -> body or x INT ->
    // body. If no arrow turns up, the cursor returns here and the argument is read as an ordinary
    // expression.
    const std::size_t start = p.cursor;
    std::optional<Expression> arg;
    // Taken before advance_token moves on, because the parameter's quoted flag depends on it.
    const T t = kind_at(p);
    if (p.current() && !p.at_end() && (is_name_token(t) || token_can_be_alias(p))) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      ast::LambdaExpr lambda;
      lambda.parameters.push_back(identifier_from_token(tok, t == T::QuotedIdentifier));
      if (p.eat(T::Arrow)) {
        VANTREL_ASSIGN_OR_RETURN(lambda.body, grown_expression(p));
        arg = Expression::make(K::Lambda, std::move(lambda));
      } else if (!p.at_end() && !p.check(T::ColonEq) && !p.check(T::FArrow) && is_type_word_token(p)) {
        VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
        if (p.eat(T::Arrow)) {
          VANTREL_ASSIGN_OR_RETURN(lambda.body, grown_expression(p));
          // Filled only for the typed form; an untyped lambda leaves parameter_types empty.
          lambda.parameter_types.push_back(std::move(type));
          arg = Expression::make(K::Lambda, std::move(lambda));
        }
      }
      if (!arg) p.cursor = start;
    }
    if (!arg) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, grown_expression(p));
      arg = std::move(e);
    }
    args.push_back(std::move(*arg));
    // The list ends at the first argument without a comma after it, and the token found there is
    // left for the caller. At least one argument is required, as the loop reads before it tests.
    if (!p.eat(T::Comma)) return args;
  }
}

// Reads name AS condition entries, as in A AS x > 1, B AS x < 1, and keeps them in written order
// without merging repeated names. An entry must follow each comma, and the token after the last
// condition stays unread.
ParseResult<std::vector<std::pair<ast::Identifier, Expression>>> parse_pattern_definitions(Parser& p) {
  std::vector<std::pair<ast::Identifier, Expression>> out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, with_token_span(p, [&] { return expect_identifier_token(p); }));
    VANTREL_TRY(expect_token(p, T::As));
    VANTREL_ASSIGN_OR_RETURN(Expression condition, grown_expression(p));
    out.emplace_back(std::move(name), std::move(condition));
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace varilex
