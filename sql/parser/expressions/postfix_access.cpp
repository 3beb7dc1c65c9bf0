// The postfix loop after a value that a primary reader has just produced:
// operator casts, the JSON arrow operators and their operand, SingleStore's
// double-colon extraction, COLLATE, the outer-join mark, member access after
// a dot, and the bracket suffixes (subscripts, slices, LIST/ARRAY/MAP
// constructors). Suffixes apply left to right.
#include "sql/dialects/operator_ranks.h"
#include "sql/parser/expressions/expr_internal.h"
#include "sql/tokens/tokenizer.h"

#include "sql/ast/records.h"

namespace varilex {

using namespace expr_detail;

namespace {

// ---- Casts and JSON ------------------------------------------------------------------

// T-SQL's type::Method(...) (geography::Point(1, 2, 4326)): "::" before a
// name and "(" calls a static method of the type; T-SQL has no "::" cast.
bool static_method_follows(const Parser& p) {
  // The offsets count from the "::" under the cursor. Either peek can be null near the end of the
  // input, so both are tested before use. A quoted name does not match, which leaves the "::" to
  // be read as a cast.
  const Token* name = p.peek(1);
  const Token* open = p.peek(2);
  return name && open && (name->token_type == T::Identifier || name->token_type == T::Var) &&
         open->token_type == T::LParen;
}

[[gnu::noinline]] ParseResult<Expression> parse_scope_resolution(Parser& p, Expression type) {
  // The method's name as written and its arguments; what follows the call
  // (.STArea()) applies to the whole.
  std::string name(token_text(p, p.tokens[p.cursor + 1]));
  // Steps over "::", the name and "(" in one move. This is only valid because
  // static_method_follows has already seen all three, and the name has to be copied out first,
  // while its token is still at cursor + 1.
  p.cursor += 3;
  std::vector<Expression> args;
  // The argument reader is called only when something stands before ")", so an empty call such as
  // T::M() yields an empty argument list.
  if (!p.check(T::RParen)) {
    VANTREL_ASSIGN_OR_RETURN(args, parse_function_arguments(p));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  Expression method = function_node(std::move(name), std::move(args));
  ast::ScopeResolution s;
  s.this_ = std::move(type);
  s.expression = std::move(method);
  return Expression::make(K::ScopeResolution, std::move(s));
}

[[gnu::noinline]] ParseResult<Expression> parse_operator_cast(Parser& p, Expression value) {
  // The operator's index is kept because the cursor will have moved past the type by the time the
  // comments are gathered.
  const std::size_t op_at = p.cursor;
  const T op = p.tokens[op_at].token_type;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(ast::DataType to, parse_cast_target_type(p));
  Expression cast;
  // QDColon and the default pass true as the last argument, ColonGt and NColonGt pass false. The
  // default takes all four double-colon tokens, since parse_json_path_access sends each of them
  // here outside SingleStore.
  switch (op) {
    case T::ColonGt: cast = cast_node(K::Cast, std::move(value), std::move(to), false); break;
    case T::NColonGt: cast = cast_node(K::TryCast, std::move(value), std::move(to), false); break;
    case T::QDColon: cast = cast_node(K::TryCast, std::move(value), std::move(to), true); break;
    default: cast = cast_node(K::Cast, std::move(value), std::move(to), true); break;
  }
  // The type keeps no comment: those after the operator and inside the
  // type follow the cast.
  if (p.tokens.comment_entry_count() != 0 && p.cursor > op_at + 1) [[unlikely]] {
    std::vector<std::string> held;
    append_untaken_comments(p, op_at, p.cursor - 1, held);
    if (auto* c = cast.get_if<ast::Cast>(); c != nullptr && !held.empty()) {
      // The held comments go in front of those the cast already has, because they were written
      // earlier in the source.
      auto& kept = c->trailing_comments.edit();
      kept.insert(kept.begin(), held.begin(), held.end());
    }
  }
  return cast;
}

// ".:" and a type; in ClickHouse a backquoted type is read from its own text.
[[gnu::noinline]] ParseResult<Expression> parse_json_cast(Parser& p, Expression value) {
  ++p.cursor;
  ast::DataType to;
  if (p.is(DialectType::ClickHouse) && p.check(T::QuotedIdentifier)) {
    std::string text(text_at(p));
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::vector<OwnedToken> owned, tokenize_owned(default_tokenizer_settings(), text));
    // Quoted text that yields no tokens has nothing for the type reader to work on, so the text
    // itself becomes a custom type.
    if (owned.empty()) {
      to = tb::custom(std::move(text));
    } else {
      // Read the type from the new tokens, then put the parser back as it was.
      TokenList saved_tokens = std::move(p.tokens);
      // The cursor is already past the quoted token here, so restoring this value resumes the
      // outer parse right after the type. The two IF records are set aside with it, so that what
      // was noted about the outer tokens is not applied to the inner ones.
      std::size_t saved_cursor = p.cursor;
      auto saved_memo = std::move(p.failed_if_positions);
      auto saved_outcomes = std::move(p.if_outcomes);
      // Moving from a container leaves it in an unspecified state, so it is cleared explicitly
      // before the inner parse uses it. The same holds for failed_if_positions below.
      p.if_outcomes.clear();
      p.tokens = convert_parser_tokens(std::move(owned));
      p.cursor = 0;
      p.failed_if_positions.clear();
      auto r = parse_data_type(p);
      // Everything is put back before the result is examined. If the error return came first, the
      // caller would be left with the inner token list and a cursor that does not belong to its
      // own.
      p.tokens = std::move(saved_tokens);
      p.cursor = saved_cursor;
      p.failed_if_positions = std::move(saved_memo);
      p.if_outcomes = std::move(saved_outcomes);
      if (!r.ok()) return vantrel::make_err(std::move(r).error());
      to = std::move(r).value();
    }
  } else {
    VANTREL_ASSIGN_OR_RETURN(to, parse_data_type(p));
  }
  return Expression::make(K::JSONCast, ast::JSONCast{std::move(value), std::move(to)});
}

[[gnu::noinline]] ParseResult<Expression> parse_json_arrow(Parser& p, Expression value) {
  const std::size_t at = p.cursor;
  const T op = p.tokens[p.cursor].token_type;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_arrow_path_operand(p));
  // Comments written between the arrow and its operand go onto the operand. This has to happen
  // before the operand is moved into the node.
  keep_arrow_comments(p, at, operand);
  return json_arrow_node(op, std::move(value), std::move(operand));
}

[[gnu::noinline]] ParseResult<Expression> parse_collation_suffix(Parser& p, Expression value) {
  ++p.cursor;
  ast::CollationExpr c;
  // The flags record how the name was written: double_quoted for a quoted identifier, quoted for a
  // string, and neither for a bare name, which goes through the ordinary identifier reader.
  if (p.check(T::QuotedIdentifier)) {
    c.collation = std::string(text_at(p));
    c.double_quoted = true;
    ++p.cursor;
  } else if (p.check(T::String)) {
    c.collation = std::string(text_at(p));
    c.quoted = true;
    ++p.cursor;
  } else {
    VANTREL_ASSIGN_OR_RETURN(c.collation, expect_identifier(p));
  }
  c.this_ = std::move(value);
  return Expression::make(K::Collation, std::move(c));
}

// ClickHouse "x[]", "x[][]": a JSON cast to arrays of JSON.
bool at_empty_brackets(const Parser& p) { return p.check(T::LBracket) && next_is(p, 1, T::RBracket); }

[[gnu::noinline]] Expression clickhouse_json_array_cast(Parser& p, Expression value) {
  // The caller has already matched the first "[]", so both tokens can be skipped unchecked.
  p.cursor += 2;
  ast::DataType type = tb::json();
  while (at_empty_brackets(p)) {
    p.cursor += 2;
    type = tb::array(std::move(type), std::nullopt);
  }
  // This last wrap stands for the pair skipped at the top. For "x[]" the loop does not run and the
  // type is an array of JSON; for "x[][]" it runs once and the result is an array of arrays of
  // JSON.
  type = tb::array(std::move(type), std::nullopt);
  return Expression::make(K::JSONCast, ast::JSONCast{std::move(value), std::move(type)});
}

// ---- Member access ------------------------------------------------------------------------

// The dotted text of a value as a star qualifier.
std::string dotted_text(const Expression& e) {
  // The walk goes from the outermost field inwards, so the parts come out back to front and are
  // appended in reverse. With column a.b under fields c and d, parts holds d, c, the base gives
  // "a.b", and the result is "a.b.c.d". The pointers refer into e, which must stay unchanged
  // meanwhile.
  std::vector<const ast::Identifier*> parts;
  const Expression* n = &e;
  while (n->is(K::Dot)) {
    parts.push_back(&n->as<ast::DotAccess>().field);
    n = &n->as<ast::DotAccess>().this_;
  }
  std::string out;
  if (n->is(K::Column)) {
    const auto& c = n->as<ast::Column>();
    if (c.table) out = c.table->name + ".";
    out += c.name.name;
  } else if (n->is(K::Identifier)) {
    out = n->as<ast::Identifier>().name;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    out += '.';
    out += (*it)->name;
  }
  return out;
}

std::optional<Span> value_span(const Expression& e) {
  if (const auto* id = e.get_if<ast::Identifier>(); id && e.is(K::Identifier)) return id->span;
  if (e.is(K::Column)) return e.as<ast::Column>().span;
  if (e.is(K::Dot)) {
    const auto& d = e.as<ast::DotAccess>();
    auto inner = value_span(d.this_);
    // One link without a span makes the whole result absent, so a span never covers just part of
    // the chain. With a base at 0 to 3 and a field at 4 to 7, the result is 0 to 7.
    if (!inner || !d.field.span) return std::nullopt;
    return Span::covering(*inner, *d.field.span);
  }
  return std::nullopt;
}

// An EXCEPT or REPLACE column transformer of ClickHouse after "t.*". It is
// kept on the Star when the star has no such list yet; anywhere else (after
// APPLY, or a second list) there is no field for it, so it is refused rather
// than dropped.
ParseResult<Expression> parse_clickhouse_star_list_transformer(Parser& p, Expression value) {
  // EXCLUDE takes the same path as EXCEPT, since whatever is not REPLACE counts as an except list.
  const bool except = !p.check(T::Replace);
  // This points into value, so value must not be moved until the lists have been stored. The final
  // return then hands back the same star, edited in place.
  ast::Star* star = value.is(K::Star) ? &value.as<ast::Star>() : nullptr;
  if (!star || (except ? star->except.has_value() : star->replace.has_value())) {
    return vantrel::make_err(
        unsupported_syntax_error(p, except ? "EXCEPT column transformer" : "REPLACE column transformer"));
  }
  // No qualifier is passed because the existing star already has its own. Only the lists are taken
  // from the Star that comes back.
  VANTREL_ASSIGN_OR_RETURN(ast::Star modifiers, parse_star_modifiers(p, std::nullopt, {}));
  // One read can bring back other lists than the one that started it, so REPLACE and RENAME are
  // compared with the star's own lists before anything is overwritten.
  if ((modifiers.replace && star->replace) || (modifiers.rename && star->rename))
    return vantrel::make_err(make_parse_error(p, "Unsupported syntax: repeated star modifier"));
  if (modifiers.except) {
    star->except = std::move(modifiers.except);
    star->except_tables = std::move(modifiers.except_tables);
  }
  if (modifiers.replace) {
    star->replace = std::move(modifiers.replace);
    star->replace_tables = std::move(modifiers.replace_tables);
  }
  if (modifiers.rename) {
    star->rename = std::move(modifiers.rename);
    star->rename_tables = std::move(modifiers.rename_tables);
  }
  return value;
}

ParseResult<Expression> parse_clickhouse_column_transformers(Parser& p, Expression value) {
  while (p.cursor < p.size()) {
    // Each APPLY wraps everything read so far, so a chain nests from left to right. After the
    // first one the value is no longer a Star, and a later EXCEPT or REPLACE is therefore refused
    // by the list reader.
    if (p.check(T::Apply)) {
      ++p.cursor;
      Expression applied;
      // Parentheses around the applied expression are consumed without a Paren node, so both
      // spellings give the same tree.
      if (p.eat(T::LParen)) {
        VANTREL_ASSIGN_OR_RETURN(applied, grown_expression(p));
        VANTREL_TRY(expect_kind(p, T::RParen));
      } else {
        VANTREL_ASSIGN_OR_RETURN(applied, grown_expression(p));
      }
      ast::Apply a;
      a.this_ = std::move(value);
      a.expression = std::move(applied);
      value = Expression::make(K::Apply, std::move(a));
    } else if ((p.check(T::Except) && !except_starts_set_operation(p)) || p.check(T::Exclude) || p.check(T::Replace)) {
      // An EXCEPT that begins a set operation does not get here: the loop stops at it and leaves
      // the token for the query reader. EXCLUDE and REPLACE need no such test.
      VANTREL_ASSIGN_OR_RETURN(value, parse_clickhouse_star_list_transformer(p, std::move(value)));
    } else {
      break;
    }
  }
  return value;
}

ParseResult<Expression> parse_qualified_star_after_dot(Parser& p, Expression value) {
  ++p.cursor;  // the star
  std::optional<ast::Identifier> table;
  // The qualifier depends on the shape of the value. A lone column name is copied whole, which
  // keeps its quoting, while a longer name is flattened into one bare identifier: s.t.* gets the
  // qualifier "s.t".
  if (value.is(K::Column)) {
    auto& c = value.as<ast::Column>();
    if (!c.table) {
      table = c.name;
    } else {
      table = bare_identifier(c.table->name + "." + c.name.name);
    }
  } else if (value.is(K::Dot)) {
    table = bare_identifier(dotted_text(value));
  } else {
    // A value that is neither a column nor a dotted chain, such as a call result, cannot be named
    // as a qualifier. The star becomes a field called "*" on it, and no star modifiers are read on
    // this path.
    ast::DotAccess d;
    d.this_ = std::move(value);
    d.field = bare_identifier("*");
    // The star of expr.* keeps its place, as a star of a select list does.
    d.field.span = p.tokens[p.cursor - 1].span;
    return Expression::make(K::Dot, std::move(d));
  }
  table->span = value_span(value);
  VANTREL_ASSIGN_OR_RETURN(ast::Star star, parse_star_modifiers(p, std::move(table), {}));
  Expression result = Expression::make(K::Star, std::move(star));
  // Only ClickHouse continues with a chain of column transformers; elsewhere the star ends with
  // the modifiers just read.
  if (p.is(DialectType::ClickHouse)) return parse_clickhouse_column_transformers(p, std::move(result));
  return result;
}

[[gnu::noinline]] ParseResult<Expression> parse_member_access(Parser& p, Expression value) {
  ++p.cursor;  // the dot
  const T t = kind_at(p);
  // kind_at alone does not prove that a token is there, so current() is checked too before the
  // star is consumed.
  if (t == T::Star && p.current()) return parse_qualified_star_after_dot(p, std::move(value));
  if (is_name_token(t) || (p.current() && token_can_be_identifier(p))) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    const bool quoted = t == T::QuotedIdentifier;
    ast::Identifier name = identifier_from_token(tok, quoted);
    // An unquoted name directly before "(" is a call on the value. A quoted name stays a plain
    // field, and the "(" is left for the suffix loop to judge.
    if (!quoted && p.check(T::LParen)) {
      ++p.cursor;
      std::vector<Expression> args;
      if (!p.check(T::RParen)) {
        VANTREL_ASSIGN_OR_RETURN(args, parse_settings_list(p));
      }
      VANTREL_TRY(expect_kind(p, T::RParen));
      return prefix_safe_function_name(p.dialect(), std::move(value), std::move(name), std::move(args));
    }
    ast::DotAccess d;
    d.this_ = std::move(value);
    d.field = std::move(name);
    // The comments after the dot, which no other reader sees, follow the
    // field.
    if (const Token& dot = p.tokens[p.cursor - 2]; dot.comment_entry != 0) [[unlikely]]
      d.field.trailing_comments = token_trailing_comments(p, dot);
    return Expression::make(K::Dot, std::move(d));
  }
  std::optional<std::string> field;
  // A numeric field is accepted in every dialect and kept as its text. The signed and prefixed
  // forms below belong to ClickHouse alone.
  if (t == T::Number) {
    field = std::string(text_at(p));
    ++p.cursor;
  } else if (p.is(DialectType::ClickHouse) && t == T::Dash && next_is(p, 1, T::Number)) {
    // The sign and the number are two tokens but one field: ".-1" gives the field "-1".
    field = "-" + std::string(text_at(p, 1));
    p.cursor += 2;
  } else if (p.is(DialectType::ClickHouse) && (t == T::Colon || t == T::Caret)) {
    // The mark becomes the first character of the field name, so ".^a" gives "^a". The name after
    // it is optional, and without one the field is the mark alone.
    field = t == T::Colon ? ":" : "^";
    ++p.cursor;
    if (p.current() && (is_word_token(kind_at(p)) || token_can_be_identifier(p))) {
      *field += text_at(p);
      ++p.cursor;
    }
  }
  if (!field) return vantrel::make_err(make_parse_error(p, "Expected field name after dot"));
  ast::DotAccess d;
  d.this_ = std::move(value);
  d.field = bare_identifier(std::move(*field));
  return Expression::make(K::Dot, std::move(d));
}

// ---- Bracket suffixes ----------------------------------------------------------------------

// The bare name LIST, ARRAY or MAP that a bracket constructor follows.
// The name of an identifier or unqualified column as written; empty for
// anything else.
std::string_view bare_name(const Expression& v) {
  // The returned view points into v, so it is valid only while v is neither moved nor changed. A
  // column with a table is not bare, which keeps t.array[1] a subscript.
  if (const auto* id = v.is(K::Identifier) ? v.get_if<ast::Identifier>() : nullptr) return id->name;
  const auto* c = v.is(K::Column) ? v.get_if<ast::Column>() : nullptr;
  if (c != nullptr && !c->table) return c->name.name;
  return {};
}

// One bound of a subscript or slice: absent before "]" or ":", minus one for
// a lone "-", else an expression with the boolean levels. Its failures are
// reported, so a bound that does not parse is never read as an empty one.
ParseResult<std::optional<Expression>> parse_slice_bound(Parser& p) {
  using Out = std::optional<Expression>;
  // The closing token is only looked at here. The caller needs to see it to tell an index from a
  // slice.
  if (p.check(T::RBracket) || p.check(T::Colon)) return Out{};
  // Only a "-" directly before ":" means minus one; in "-1" the sign belongs to the expression and
  // is read below. The ":" stays unread for the caller.
  if (p.check(T::Dash) && next_is(p, 1, T::Colon)) {
    ++p.cursor;
    return Out{minus_one()};
  }
  // Brackets can nest through their bounds, so the recursion runs under a guard that can extend
  // the stack.
  VANTREL_ASSIGN_OR_RETURN(Expression e, vantrel::with_stack_growth([&]() -> ParseResult<Expression> {
    // Each step passes its result on as the left operand of the next looser level: comparison,
    // AND, XOR, OR. So "a AND b OR c" groups as "(a AND b) OR c".
    VANTREL_ASSIGN_OR_RETURN(Expression c, parse_comparison(p));
    VANTREL_ASSIGN_OR_RETURN(c, parse_and_rest(p, std::move(c)));
    VANTREL_ASSIGN_OR_RETURN(c, parse_xor_rest(p, std::move(c)));
    return parse_or_rest(p, std::move(c));
  }));
  return Out{std::move(e)};
}

ParseResult<Expression> parse_map_brackets(Parser& p) {
  // Materialize writes key => value pairs. Each becomes a PropertyEQ inside an unnamed struct
  // field, and the struct is wrapped in ToMap. Empty brackets are valid here, but a comma must be
  // followed by another pair.
  if (p.is(DialectType::Materialize)) {
    ast::Struct s;
    if (!p.eat(T::RBracket)) {
      while (true) {
        VANTREL_ASSIGN_OR_RETURN(Expression key, grown_expression(p));
        VANTREL_TRY(expect_kind(p, T::FArrow));
        VANTREL_ASSIGN_OR_RETURN(Expression val, grown_expression(p));
        s.fields.emplace_back(std::nullopt, binary_node(K::PropertyEQ, std::move(key), std::move(val)));
        if (!p.eat(T::Comma)) break;
      }
      VANTREL_TRY(expect_kind(p, T::RBracket));
    }
    return Expression::make(K::ToMap, ast::ToMap{Expression::make(K::Struct, std::move(s))});
  }
  // Other dialects take exactly two expressions, the keys and then the values, so neither one can
  // be left out.
  VANTREL_ASSIGN_OR_RETURN(Expression keys, grown_expression(p));
  VANTREL_TRY(expect_kind(p, T::Comma));
  VANTREL_ASSIGN_OR_RETURN(Expression values, grown_expression(p));
  VANTREL_TRY(expect_kind(p, T::RBracket));
  std::vector<Expression> args;
  args.push_back(std::move(keys));
  args.push_back(std::move(values));
  Expression f = function_node("MAP", std::move(args));
  // Records that the call was written with brackets, which its name and arguments alone do not
  // tell.
  f.as<ast::Function>().use_bracket_syntax = true;
  return f;
}

// ARRAY[...] and LIST[...], cursor after "[".
// The node is built before the items are read into it, so that this frame
// holds no record while they nest.
[[gnu::noinline]] ParseResult<Expression> parse_array_brackets(Parser& p, bool list) {
  Expression node = Expression::make(K::ArrayFunc, ast::ArrayConstructor{});
  // This refers into the record held by node, so the items are read straight into their final
  // place. It must not be used once node has been moved.
  ast::ArrayConstructor& a = node.as<ast::ArrayConstructor>();
  a.use_list_keyword = list;
  if (!p.eat(T::RBracket)) {
    VANTREL_TRY(read_function_arguments(p, a.expressions));
    VANTREL_TRY(expect_kind(p, T::RBracket));
  }
  return node;
}

[[gnu::noinline]] ParseResult<Expression> parse_subscript_or_slice(Parser& p, Expression value);

[[gnu::noinline]] ParseResult<Expression> parse_bracket_suffix(Parser& p, Expression value) {
  // The position of "[" is kept because the comments are gathered from there once the whole form
  // has been read.
  const std::size_t open = p.cursor;
  ++p.cursor;  // "["
  // bare views the name inside value. That is sound because value is moved only in the last
  // branch, after the comparisons are done.
  const std::string_view bare = bare_name(value);
  const bool list = ascii_iequals(bare, "LIST");
  // LIST, ARRAY and MAP are taken as constructor keywords, and the value that held the word is
  // dropped because the new node stands for it. In ClickHouse, map[1] stays a subscript of
  // something named map.
  ParseResult<Expression> read = list || ascii_iequals(bare, "ARRAY") ? parse_array_brackets(p, list)
                                 : ascii_iequals(bare, "MAP") && !p.is(DialectType::ClickHouse)
                                     ? parse_map_brackets(p)
                                     : parse_subscript_or_slice(p, std::move(value));
  // The comments after "[" and the separators, and after an index that
  // keeps none of its own, follow the bracket form.
  if (read.ok()) keep_untaken_comments(p, open, read.value());
  return read;
}

// value[i], value[a:b], value[a:b:c]; cursor after "[".
ParseResult<Expression> parse_subscript_or_slice(Parser& p, Expression value) {
  // The colons decide the form. "x[1]" ends after the first bound and is an index, "x[1:2]" has
  // start 1 and end 2, and "x[:2]" begins with a colon, so start stays absent.
  std::optional<Expression> start;
  if (!p.eat(T::Colon)) {
    VANTREL_ASSIGN_OR_RETURN(start, parse_slice_bound(p));
    if (!p.eat(T::Colon)) {
      VANTREL_TRY(expect_kind(p, T::RBracket));
      // The bound may be absent, since "x[]" gets this far outside ClickHouse; a null node then
      // fills the index.
      return Expression::make(K::Subscript, ast::Subscript{std::move(value), start ? std::move(*start) : null_node()});
    }
  }
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> end, parse_slice_bound(p));
  std::optional<Expression> step;
  if (p.eat(T::Colon)) {
    VANTREL_ASSIGN_OR_RETURN(step, parse_slice_bound(p));
  }
  VANTREL_TRY(expect_kind(p, T::RBracket));
  // Two bounds make an ArraySlice. A step has no place there, so "x[1:2:3]" becomes a Subscript
  // whose index is a Slice holding 1, 2 and 3.
  if (!step) {
    ast::ArraySlice s;
    s.this_ = std::move(value);
    s.start = std::move(start);
    s.end = std::move(end);
    return Expression::make(K::ArraySlice, std::move(s));
  }
  ast::Slice slice{std::move(start), std::move(end), std::move(step)};
  return Expression::make(K::Subscript, ast::Subscript{std::move(value), Expression::make(K::Slice, std::move(slice))});
}

}  // namespace

namespace expr_detail {

bool is_double_colon_token(T t) {
  return t == T::DColon || t == T::DColonDollar || t == T::DColonPercent || t == T::DColonQMark;
}

// SingleStore reads "::" as JSON extraction, never as a cast: j::a,
// j::$a (string), j::%a (double) and j::?a (the key marked with "?").
[[gnu::noinline]] ParseResult<Expression> parse_singlestore_json_extraction(Parser& p, Expression value) {
  const T op = p.tokens[p.cursor].token_type;
  ++p.cursor;
  const T key = kind_at(p);
  // A number is a valid key only after the plain "::", so j::0 is read while j::$0 is refused.
  const bool accepted = key == T::Identifier || key == T::Var || (op == T::DColon && key == T::Number);
  if (!accepted || !p.current()) {
    const char* msg = op == T::DColon         ? "Expected identifier after ::"
                      : op == T::DColonDollar ? "Expected identifier after ::$"
                      : op == T::DColonPercent ? "Expected identifier after ::%"
                                               : "Expected identifier after ::?";
    return vantrel::make_err(make_parse_error(p, msg));
  }
  std::string text(text_at(p));
  ++p.cursor;
  // The operator picks the function: j::$a becomes JSON_EXTRACT_STRING(j, 'a') and j::%a uses
  // JSON_EXTRACT_DOUBLE. One key is read per call, and the suffix loop nests longer paths, so
  // j::a::$b extracts 'b' as a string from the JSON extracted for 'a'.
  const char* name = op == T::DColonDollar ? "JSON_EXTRACT_STRING"
                     : op == T::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                              : "JSON_EXTRACT_JSON";
  // The mark has no function of its own. It travels in the key, so j::?a becomes
  // JSON_EXTRACT_JSON(j, '?a').
  if (op == T::DColonQMark) text = "?" + text;
  std::vector<Expression> args;
  args.push_back(std::move(value));
  args.push_back(string_literal(std::move(text)));
  return function_node(name, std::move(args));
}

ParseResult<Expression> parse_array_constructor(Parser& p, bool list) {
  ++p.cursor;  // "["
  VANTREL_ASSIGN_OR_RETURN(Expression array, parse_array_brackets(p, list));
  // The finished array goes through the suffix loop as well, so in ARRAY[1, 2][1] the second
  // bracket is a subscript of the array.
  return parse_json_path_access(p, std::move(array));
}

}  // namespace expr_detail

void keep_arrow_comments(const Parser& p, std::size_t at, Expression& path) {
  if (p.tokens[at].comment_entry == 0) [[likely]]
    return;
  std::vector<std::string> after_arrow;
  append_untaken_comments(p, at, at + 1, after_arrow);
  // The arrow's comments may all have been taken by another reader; the path then stays unwrapped.
  if (after_arrow.empty()) return;
  // The wrapper changes the node's kind to Annotated, so code that tests the kind of a path has to
  // look inside it.
  ast::Annotated a;
  a.this_ = std::move(path);
  a.leading_comments = std::move(after_arrow);
  path = Expression::make(K::Annotated, std::move(a));
}

Expression json_arrow_node(T op, Expression value, Expression path) {
  // This operator has a node of its own that holds a list of paths, here always with one entry.
  if (op == T::HashArrow) {
    ast::JsonPathFunc f;
    f.this_ = std::move(value);
    f.paths.push_back(std::move(path));
    return Expression::make(K::JsonExtractPath, std::move(f));
  }
  ast::JsonExtractFunc f;
  f.this_ = std::move(value);
  f.path = std::move(path);
  // Exactly one of the two flags is set. DArrow and DHashArrow share the JsonExtractScalar kind,
  // so the flags are what tells them apart afterwards.
  f.arrow_syntax = op != T::DHashArrow;
  f.hash_arrow_syntax = op == T::DHashArrow;
  return Expression::make(op == T::Arrow ? K::JsonExtract : K::JsonExtractScalar, std::move(f));
}

ParseResult<Expression> parse_json_path_access(Parser& p, Expression value) {
  while (true) {
    // This has to come before the general "[" case, which would read the empty pair as a subscript
    // with a null index.
    if (p.is(DialectType::ClickHouse) && at_empty_brackets(p)) {
      value = clickhouse_json_array_cast(p, std::move(value));
      continue;
    }
    // Nearly every operand has no suffix: it returns here, before a result
    // is made for the step. The ClickHouse "[]" above starts with "[", which
    // this test admits.
    if (!path_suffix_may_follow(p)) return value;
    // A placeholder: every case that leaves the switch by break has assigned it. Each step
    // consumes value and returns the larger expression, so x[1]::INT is first a subscript of x and
    // on the next pass a cast of that subscript.
    ParseResult<Expression> next = Expression();
    switch (p.tokens[p.cursor].token_type) {
      case T::DColon: case T::DColonDollar: case T::DColonPercent: case T::DColonQMark:
        // Only the plain "::" can start a static method call. If no name and "(" follow, the T-SQL
        // family takes the same route as the other dialects.
        if (tsql_family(p) && p.check(T::DColon) && static_method_follows(p)) {
          next = parse_scope_resolution(p, std::move(value));
          break;
        }
        next = p.is(DialectType::SingleStore) ? parse_singlestore_json_extraction(p, std::move(value))
                                              : parse_operator_cast(p, std::move(value));
        break;
      case T::ColonGt: case T::NColonGt: case T::QDColon:
        next = parse_operator_cast(p, std::move(value));
        break;
      case T::DotColon:
        next = parse_json_cast(p, std::move(value));
        break;
      case T::Dot:
        next = parse_member_access(p, std::move(value));
        break;
      case T::LBracket:
        next = parse_bracket_suffix(p, std::move(value));
        break;
      case T::Collate:
        next = parse_collation_suffix(p, std::move(value));
        break;
      case T::Arrow:
        // In ClickHouse "->" introduces a lambda body, so it is left unread for the caller.
        if (p.is(DialectType::ClickHouse)) return value;
        [[fallthrough]];
      case T::DArrow: case T::HashArrow: case T::DHashArrow:
        // Where the arrows have an operator rank, the operator climb reads them.
        if (json_arrow_rank(p.dialect()) != OperatorRank::None) return value;
        // The operand reader takes a single operand and stops before a further arrow, so chains
        // group to the left: in j -> 'a' -> 'b' the second arrow applies to the result of the
        // first.
        next = parse_json_arrow(p, std::move(value));
        break;
      case T::LParen:
        // The outer-join mark ends the loop; it belongs to columns only.
        if (value.is(K::Column) && next_is(p, 1, T::Plus) && next_is(p, 2, T::RParen)) {
          // Skips "(", "+" and ")", all three matched before any is consumed. Any other "(" stays
          // unread for the caller.
          p.cursor += 3;
          value.as<ast::Column>().join_mark = true;
        }
        return value;
      default:
        return value;
    }
    // By now value has been moved into the failed step, so there is no earlier expression to fall
    // back on and the error must be returned.
    if (!next.ok()) return vantrel::make_err(std::move(next).error());
    value = std::move(next).value();
  }
}

// ---- Slice tail and arrow operand ---------------------------------------------------------

ParseResult<std::optional<Expression>> parse_slice_tail(Parser& p, std::optional<Expression> start) {
  using Out = std::optional<Expression>;
  // Without a colon there is no slice, and start goes back unchanged, even when absent. With
  // "1:2:3" the node holds start 1, end 2 and step 3. The closing "]" is left for the caller.
  if (!p.eat(T::Colon)) return start;
  ast::Slice s;
  s.this_ = std::move(start);
  if (p.check(T::RBracket) || p.check(T::Colon)) {
    // no end
  } else if (p.check(T::Dash) && next_is(p, 1, T::Colon)) {
    ++p.cursor;
    s.expression = minus_one();
  } else {
    // Bounds are read at the unary level here, tighter than in parse_slice_bound, so a binary
    // operator after the operand is not part of the bound.
    VANTREL_ASSIGN_OR_RETURN(s.expression, parse_unary(p));
  }
  // The second colon is consumed even when "]" follows; the step is then simply absent.
  if (p.eat(T::Colon) && !p.check(T::RBracket)) {
    VANTREL_ASSIGN_OR_RETURN(s.step, parse_unary(p));
  }
  return Out{Expression::make(K::Slice, std::move(s))};
}

ParseResult<Expression> parse_arrow_path_operand(Parser& p) {
  // A negative index is two tokens and is read here as the negation of a number, because the
  // switch below has no case for a leading "-".
  if (p.check(T::Dash) && next_is(p, 1, T::Number)) {
    std::string text(text_at(p, 1));
    p.cursor += 2;
    return unary(K::Neg, number_literal(std::move(text)));
  }
  const T t = kind_at(p);
  switch (t) {
    case T::LParen: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression inner, grown_expression(p));
      VANTREL_TRY(expect_kind(p, T::RParen));
      // The parentheses are kept as a node, so the grouping stays visible in the tree.
      ast::Paren paren;
      paren.this_ = std::move(inner);
      return Expression::make(K::Paren, std::move(paren));
    }
    case T::LBracket: {
      ++p.cursor;
      ast::ArrayConstructor a;
      a.bracket_notation = true;
      if (!p.eat(T::RBracket)) {
        while (true) {
          VANTREL_ASSIGN_OR_RETURN(Expression e, grown_expression(p));
          a.expressions.push_back(std::move(e));
          // A comma directly before "]" also ends the list, so "[1, 2, ]" has two items.
          if (!p.eat(T::Comma) || p.check(T::RBracket)) break;
        }
        VANTREL_TRY(expect_kind(p, T::RBracket));
      }
      return Expression::make(K::ArrayFunc, std::move(a));
    }
    case T::String: {
      std::string text(text_at(p));
      ++p.cursor;
      return string_literal(std::move(text));
    }
    case T::Number: {
      std::optional<Expression> n = parse_number_literal(p);
      return std::move(*n);
    }
    default:
      break;
  }
  if (is_name_token(t) || (p.current() && t != T::Eof && token_can_be_alias(p))) {
    ast::Column c;
    if (is_name_token(t)) {
      VANTREL_ASSIGN_OR_RETURN(c.name, expect_identifier_or_number(p));
    } else {
      c.name = bare_identifier(std::string(text_at(p)));
      ++p.cursor;
    }
    if (p.eat(T::Dot)) {
      if (is_name_token(kind_at(p))) {
        // The first name was read as a column name. Now that another follows the dot it turns out
        // to be the table, so in "b.c" b moves to table and c becomes the name. Only one dot is
        // read here.
        c.table = std::move(c.name);
        VANTREL_ASSIGN_OR_RETURN(c.name, expect_identifier_or_number(p));
        return box_column_expression(std::move(c));
      }
      if (p.current() && !p.at_end() && token_can_be_alias(p)) {
        c.table = std::move(c.name);
        c.name = bare_identifier(std::string(text_at(p)));
        ++p.cursor;
        return box_column_expression(std::move(c));
      }
    }
    c.span = c.name.span;
    return Expression::make(K::Column, std::move(c));
  }
  std::string msg = "Unexpected token in JSON path: ";
  // With an empty token list there is no last token to name, so "Eof" is written directly.
  msg += p.tokens.empty() ? std::string_view("Eof") : token_type_name(current_token_or_last(p).token_type);
  return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
}

}  // namespace varilex
