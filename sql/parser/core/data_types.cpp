// The data-type entry and its structure: the guarded entry, name reading,
// NATIONAL CHARACTER, the composite words MAP, ROW, STRUCT, RECORD and ARRAY,
// the type modifiers and the standalone data-type parse.
#include "sql/parser/core/data_types.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/guard.h"
#include "sql/parser/core/quoted_text.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/grammar.h"
#include "sql/support/ascii.h"
#include "sql/traversal/ast_limits.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex {

namespace {
using T = TokenType;
}  // namespace

// The switch looks at the outer tag only. The element type of ARRAY<INT64> has already been
// through here, since parse_array_type reads it with parse_data_type. Tags not listed come back
// unchanged.
DataType bigquery_type(DataType t) {
  // Every integer name of BigQuery is INT64 and every floating one FLOAT64:
  // the types its writer spells that way.
  switch (t.tag()) {
    case DataType::Tag::Int: case DataType::Tag::SmallInt: case DataType::Tag::TinyInt:
      return tb::big_int(std::nullopt);
    case DataType::Tag::Float:
      return tb::double_(std::nullopt, std::nullopt);
    // A name that stayed a custom type is compared without regard to case, so int64 and INT64 both
    // become tb::big_int. Any other custom name is returned as it came.
    case DataType::Tag::Custom: {
      const std::string& name = t.get_if<DataType::Custom>()->name;
      if (vantrel::ascii::iequals(name, "INT64") || vantrel::ascii::iequals(name, "BYTEINT"))
        return tb::big_int(std::nullopt);
      if (vantrel::ascii::iequals(name, "FLOAT64")) return tb::double_(std::nullopt, std::nullopt);
      return t;
    }
    default:
      return t;
  }
}

// Each nested type comes back through this entry, so guarded_step covers every level of recursion.
// The BigQuery mapping runs last, on the finished type and only on success.
ParseResult<DataType> parse_data_type(Parser& p) {
  ParseResult<DataType> t = guarded_step(p, [&] { return parse_data_type_inner(p); });
  if (p.is(DialectType::BigQuery) && t.ok()) return bigquery_type(std::move(t).value());
  return t;
}

// The setting travels through the parser rather than as an argument: parse_data_type_inner takes
// it out, puts it back just before parse_type_modifiers, and parse_cast_type_suffix uses it up.
ParseResult<DataType> parse_type_before_collate(Parser& p, CollateAfterType left) {
  p.collate_after_type = left;
  ParseResult<DataType> type = parse_data_type(p);
  // Reset on success and failure alike, so that a setting nobody took cannot reach the next type
  // read.
  p.collate_after_type = CollateAfterType::Folded;
  return type;
}

ParseResult<DataType> parse_data_type_inner(Parser& p) {
  // Only the outermost type leaves its COLLATE to the caller: the types
  // nested in it fold theirs.
  const CollateAfterType collate_after = std::exchange(p.collate_after_type, CollateAfterType::Folded);
  // GEOMETRY has its own token kind and is tested before any name is read. It returns without
  // parse_type_modifiers, so what follows its arguments stays at the cursor.
  if (p.check(T::Geometry)) {
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(auto args, parse_spatial_type_arguments(p));
    return tb::geometry(std::move(args.first), args.second);
  }
  // The name is matched without its quotes; a custom type keeps them, so
  // that a quoted name reads back as the same name.
  std::string plain, written;
  // Reads a dotted name into both spellings at once: for my."Type", plain is my.Type and written
  // is my."Type".
  while (true) {
    const bool quoted_part = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(std::string part, expect_identifier(p));
    if (!plain.empty()) {
      plain += '.';
      written += '.';
    }
    plain += part;
    if (quoted_part)
      append_quoted(written, part, '"');
    else
      written += part;
    if (!p.eat(T::Dot)) break;
  }
  std::string word = ascii_upper(plain);

  // NATIONAL counts only before CHARACTER or CHAR; before anything else the word stays NATIONAL
  // and is looked up as it is. NATIONAL CHARACTER VARYING(20) returns here as a varchar of length
  // 20, while a plain NATIONAL CHARACTER goes on below as NCHAR.
  if (std::string_view(word) == "NATIONAL" && p.current()) {
    const Word next = word_at(p);
    if (next == Word::Character || next == Word::Char) {
      ++p.cursor;
      word = "NCHAR";
      if (next == Word::Character && match_plain_word(p, Word::Varying)) {
        tb::U32 length;
        if (p.eat(T::LParen)) {
          // Empty parentheses are accepted and leave the length unset, as if there were none.
          if (!p.eat(T::RParen)) {
            VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_type_number(p));
            VANTREL_TRY(expect_kind(p, T::RParen));
            length = static_cast<std::uint32_t>(n);
          }
        }
        return tb::varchar(length, false);
      }
    }
  }

  // Runs after the NATIONAL rewrite, so it sees NCHAR. An empty result leaves the cursor where it
  // was, which lets the branches below read the same type; a result is returned without
  // parse_type_modifiers.
  VANTREL_ASSIGN_OR_RETURN(auto oracle, parse_oracle_data_type(p, word));
  if (oracle) return std::move(*oracle);

  std::optional<DataType> type;
  // Compared through a view, size first (see parse_data_type_body).
  const std::string_view name = word;
  if (name == "MAP") {
    VANTREL_ASSIGN_OR_RETURN(type, parse_map_type(p));
  } else if (name == "ROW") {
    VANTREL_ASSIGN_OR_RETURN(type, parse_row_type(p));
  } else if (name == "STRUCT") {
    VANTREL_ASSIGN_OR_RETURN(type, parse_struct_type(p));
  } else if (name == "RECORD") {
    VANTREL_ASSIGN_OR_RETURN(type, parse_record_type(p));
  } else if (name == "ARRAY") {
    VANTREL_ASSIGN_OR_RETURN(type, parse_array_type(p));
  } else {
    // `name` is a view into `word`, so it must not be read after this move.
    VANTREL_ASSIGN_OR_RETURN(type, parse_data_type_body(p, std::move(word), std::move(written)));
  }
  // Restored only now: types nested in the branches above have been read with Folded, and the
  // caller's choice applies to the COLLATE after the whole type.
  p.collate_after_type = collate_after;
  return parse_type_modifiers(p, std::move(*type));
}

// Called with the cursor just past MAP. The bracket that follows picks the form: MAP(k, v), MAP[k
// => v] or MAP<k, v>, all giving the same node. With none of them, MAP is kept as a custom type
// name.
ParseResult<DataType> parse_map_type(Parser& p) {
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(DataType key, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::Comma));
    VANTREL_ASSIGN_OR_RETURN(DataType value, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::map(std::move(key), std::move(value));
  }
  if (p.eat(T::LBracket)) {
    VANTREL_ASSIGN_OR_RETURN(DataType key, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::FArrow));
    VANTREL_ASSIGN_OR_RETURN(DataType value, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::RBracket));
    return tb::map(std::move(key), std::move(value));
  }
  if (p.eat(T::Lt)) {
    VANTREL_ASSIGN_OR_RETURN(DataType key, parse_data_type(p));
    VANTREL_TRY(expect_kind(p, T::Comma));
    VANTREL_ASSIGN_OR_RETURN(DataType value, parse_data_type(p));
    // The closer may be half of a GtGt token, as in MAP<INT, ARRAY<INT>>, so it is read with
    // expect_gt and not expect_kind.
    VANTREL_TRY(expect_gt(p));
    return tb::map(std::move(key), std::move(value));
  }
  return tb::custom("MAP");
}

// The two true flags belong together: one makes the field reader stop at ")" and require names,
// the other marks the struct as written with parentheses.
ParseResult<DataType> parse_row_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("ROW");
  VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::struct_(std::move(fields), true);
}

ParseResult<DataType> parse_record_type(Parser& p) {
  if (!p.eat(T::LParen)) return tb::custom("RECORD");
  VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
  VANTREL_TRY(expect_kind(p, T::RParen));
  return tb::struct_(std::move(fields), true);
}

// Only the angle form may hold fields without names. The flag given to tb::struct_ keeps which
// bracket was used; with neither bracket, STRUCT is a custom type name.
ParseResult<DataType> parse_struct_type(Parser& p) {
  if (p.eat(T::Lt)) {
    VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, false));
    VANTREL_TRY(expect_gt(p));
    return tb::struct_(std::move(fields), false);
  }
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto fields, parse_nested_type_arguments(p, true));
    VANTREL_TRY(expect_kind(p, T::RParen));
    return tb::struct_(std::move(fields), true);
  }
  return tb::custom("STRUCT");
}

ParseResult<DataType> parse_array_type(Parser& p) {
  // Nested ARRAY levels are read in a loop; each inner level holds a unit.
  std::vector<T> closers;
  // Holds one unit fewer than `closers`: the outermost ARRAY is already covered by the
  // guarded_step around parse_data_type.
  std::vector<DepthGuard> units;
  if (p.eat(T::LParen))
    closers.push_back(T::RParen);
  else if (p.eat(T::Lt))
    closers.push_back(T::Gt);
  else
    return tb::custom("ARRAY");
  // Goes on only when an opener follows ARRAY, so a bare or quoted inner ARRAY is left to
  // parse_data_type below.
  while (p.current() && p.current()->token_type != T::QuotedIdentifier &&
         token_word(*p.current()) == Word::Array && (p.check_next(T::LParen) || p.check_next(T::Lt))) {
    VANTREL_ASSIGN_OR_RETURN(DepthGuard g, enter_depth_guard(p, 1));
    // Moved into the vector so that the unit outlives this turn of the loop and is held until its
    // level closes.
    units.push_back(std::move(g));
    ++p.cursor;
    closers.push_back(p.check(T::Lt) ? T::Gt : T::RParen);
    ++p.cursor;
  }
  VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
  // Closes from the inside out. For ARRAY<ARRAY<INT>> the first turn makes an array of INT and the
  // second wraps that in another array.
  while (!closers.empty()) {
    T closer = closers.back();
    closers.pop_back();
    if (closer == T::Gt) {
      VANTREL_TRY(expect_gt(p));
    } else {
      VANTREL_TRY(expect_kind(p, T::RParen));
    }
    type = tb::array(std::move(type), std::nullopt);
    // Inner levels never pass through parse_data_type_inner, so their modifiers are read here: in
    // ARRAY<ARRAY<INT>[3]> the [3] applies before the outer level wraps. The outermost level's
    // modifiers are left to parse_data_type_inner, which restores the COLLATE setting first.
    if (!closers.empty()) {
      VANTREL_ASSIGN_OR_RETURN(type, parse_type_modifiers(p, std::move(type)));
      units.pop_back();
    }
  }
  return type;
}

ParseResult<std::vector<ast::StructField>> parse_nested_type_arguments(Parser& p, bool parenthesized) {
  return guarded_step(p, [&]() -> ParseResult<std::vector<ast::StructField>> {
    std::vector<ast::StructField> fields;
    auto at_closer = [&] {
      return parenthesized ? p.check(T::RParen) : (p.check(T::Gt) || p.check(T::GtGt));
    };
    // An empty list is allowed only here, at the start; after a comma another field must follow.
    if (at_closer()) return fields;
    while (true) {
      // A field without a name (STRUCT<INT64, STRING>, STRUCT<ARRAY<INT>>):
      // its type ends at "," or the closer, or goes on with "<".
      const T after = p.peek(1) ? p.peek(1)->token_type : T::Eof;
      // In STRUCT<a INT64> the token after `a` is none of these four, so `a` is read as a name. An
      // unnamed field keeps an empty name.
      const bool unnamed = !parenthesized && !p.check(T::QuotedIdentifier) &&
                           (after == T::Comma || after == T::Gt || after == T::GtGt || after == T::Lt);
      std::string name;
      if (!unnamed) {
        VANTREL_ASSIGN_OR_RETURN(name, expect_identifier(p));
        // The colon is optional: `a: INT` and `a INT` read the same.
        p.eat(T::Colon);
      }
      VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
      std::optional<std::string> comment;
      if (p.check(T::Comment)) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(comment, expect_string(p));
      }
      // BigQuery's field OPTIONS (description = '...').
      std::vector<Expression> options;
      if (p.current() && is_word_type(p.current()->token_type) && token_word(*p.current()) == Word::Options &&
          p.check_next(T::LParen)) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(options, parse_parenthesized_expression_list(p));
      }
      fields.push_back(tb::struct_field(std::move(name), std::move(type), std::move(options), std::move(comment)));
      if (!p.eat(T::Comma)) break;
    }
    return fields;
  });
}

// Each turn wraps the type once more, so INT[3][] becomes an array without a dimension whose
// elements are arrays of dimension 3.
ParseResult<DataType> parse_array_dimensions(Parser& p, DataType t) {
  while (true) {
    if (p.check(T::LBracket)) {
      ++p.cursor;
      tb::U32 dimension;
      if (p.check(T::Number)) {
        VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
        dimension = static_cast<std::uint32_t>(n);
      }
      VANTREL_TRY(expect_kind(p, T::RBracket));
      t = tb::array(std::move(t), dimension);
      continue;
    }
    // INT ARRAY and INT ARRAY[3]: the word ARRAY after a type.
    if (p.check(T::Array) && !p.check_next(T::LParen) && !p.check_next(T::Lt)) {
      ++p.cursor;
      tb::U32 dimension;
      if (p.check(T::LBracket) && p.peek(1) && p.peek(1)->token_type == T::Number && p.peek(2) &&
          p.peek(2)->token_type == T::RBracket) {
        ++p.cursor;
        VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
        dimension = static_cast<std::uint32_t>(n);
        // Steps over the "]" that the look-ahead above has already seen.
        ++p.cursor;
      }
      t = tb::array(std::move(t), dimension);
      continue;
    }
    return t;
  }
}

ParseResult<DataType> parse_cast_type_suffix(Parser& p, DataType t) {
  // Taken out on entry even when no COLLATE follows, so the setting serves one type only.
  const CollateAfterType left = std::exchange(p.collate_after_type, CollateAfterType::Folded);
  bool collate = p.check(T::Collate) || check_plain_word(p, Word::Collate);
  if (!collate) return t;
  // A collation after the type of a column is the column's: left for its
  // reader, which may take a name only.
  const bool string = p.peek(1) && p.peek(1)->token_type == T::String;
  // The cursor has not moved yet, so the caller finds COLLATE itself. Under NameLeft, a string
  // collation is not left and is folded in below.
  if (left == CollateAfterType::AnyLeft || (left == CollateAfterType::NameLeft && !string)) return t;
  ++p.cursor;
  const Token* name = p.current();
  if (!name || name->token_type == T::Eof) return vantrel::make_err(make_parse_error(p, "Expected collation after COLLATE"));
  std::string collation;
  // token_text gives the contents without quotes, so the quotes are put back to keep 'x', "x" and
  // x apart in the folded name.
  if (name->token_type == T::String) {
    collation = quoted(token_text(p, *name), '\'');
  } else if (name->token_type == T::QuotedIdentifier) {
    collation = quoted(token_text(p, *name), '"');
  } else if (name->token_type == T::Identifier || name->token_type == T::Var || token_can_be_identifier(p)) {
    collation = std::string(token_text(p, *name));
  } else {
    return vantrel::make_err(make_parse_error(p, "Expected collation after COLLATE"));
  }
  ++p.cursor;
  // The type has no collation field: the collation is folded into its name.
  return tb::custom(tb::format_data_type_name(t) + " COLLATE " + collation);
}

// The order decides the nesting: LIST wraps first, COLLATE is folded into that result, and array
// dimensions wrap the collated type.
ParseResult<DataType> parse_type_modifiers(Parser& p, DataType t) {
  if (p.is(DialectType::Materialize)) {
    while (p.check(T::List) || check_plain_word(p, Word::List)) {
      ++p.cursor;
      t = tb::list(std::move(t));
    }
  }
  VANTREL_ASSIGN_OR_RETURN(t, parse_cast_type_suffix(p, std::move(t)));
  VANTREL_ASSIGN_OR_RETURN(t, parse_array_dimensions(p, std::move(t)));
  // The whole type is replaced, so a length such as the 10 of VARCHAR(10) is dropped.
  if (p.is(DialectType::ClickHouse) && tb::is_character_kind(t)) return tb::custom("String");
  return t;
}

ParseResult<DataType> parse_standalone_data_type(Parser& p) {
  VANTREL_TRY(check_end_of_input(p));
  if (p.tokens.empty()) return vantrel::make_err(unexpected_end_error_at_zero());
  VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
  // One closing semicolon is accepted; a second one is reported as an unexpected token.
  p.eat(T::Semicolon);
  if (!p.at_end()) {
    std::string msg = "Unexpected token after data type: ";
    msg += token_text(p, p.tokens[p.cursor]);
    return vantrel::make_err(make_parse_error_owned(p, std::move(msg)));
  }
  // check_ast_limits works on expressions, so the type is wrapped in a node for the check and
  // moved out again afterwards.
  Expression node = Expression::make(ExpressionKind::DataType, std::move(type));
  VANTREL_TRY(check_ast_limits(std::span<const Expression>(&node, 1), p.options.guard_limits));
  return std::move(node.as<DataType>());
}

// Quoted names always come out in double quotes, whichever quotes the source used.
void append_token_requoted(std::string& out, const Parser& p, const Token& t) {
  // Every kind of string as written (U&'...', E'...', X'...' too): their
  // bare contents would read back as a name or not at all.
  if (t.token_type == T::String || is_prefixed_string_token(t.token_type))
    out += token_sql_text(p, t);
  else if (t.token_type == T::QuotedIdentifier)
    append_quoted(out, token_text(p, t), '"');
  else
    out += token_text(p, t);
}

ParseResult<std::string> collect_raw_text_until_paren(Parser& p) {
  std::string out;
  int depth = 0;
  const Token* prev = nullptr;
  while (!p.at_end()) {
    const Token& t = p.tokens[p.cursor];
    if (t.token_type == T::RParen) {
      // Only a ")" at depth 0 ends the text: from `a(b), c)` the result is `a(b), c`. If the
      // tokens run out first, the text gathered so far is returned without an error.
      if (depth == 0) break;
      --depth;
    } else if (t.token_type == T::LParen) {
      ++depth;
    }
    // A blank wherever the source had a gap, none where tokens touch.
    if (prev && (t.span.start() > prev->span.end() || t.span.line() != prev->span.line())) out += ' ';
    append_token_requoted(out, p, t);
    prev = &t;
    ++p.cursor;
  }
  return out;
}

}  // namespace varilex
