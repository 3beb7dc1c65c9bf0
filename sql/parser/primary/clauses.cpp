// Clause readers shared with the query and call parsers: PIVOT and UNPIVOT
// bodies, GROUP BY and CLUSTER BY lists, XMLTABLE and OPENJSON arguments,
// table-function arguments, POSITION arguments and the small PARTITION,
// RETURNING, REFERENCES and INCLUDE readers.
#include "sql/parser/primary/primary_internal.h"

namespace varilex {

using namespace primary_detail;

namespace {

// ---- PIVOT / UNPIVOT ----------------------------------------------------------

ParseResult<Expression> parse_pivot_alias_value(Parser& p, Expression value, std::string_view message) {
  // Without AS the value goes back unchanged, so a plain list item gets no wrapper node. The
  // caller supplies the error text because the PIVOT and UNPIVOT lists share this step.
  if (!p.eat(T::As)) return value;
  // The alias is read as an expression, not as an identifier, so forms other than a bare name can
  // stand after AS.
  VANTREL_ASSIGN_OR_RETURN(auto alias, parse_bitwise(p));
  if (!alias) return vantrel::make_err(error_at(p, message));
  return Expression::make(K::PivotAlias, ast::PivotAlias{std::move(value), std::move(*alias)});
}

// The pivot column IN ( ... ) of one FOR clause.
ParseResult<Expression> parse_pivot_for_clause(Parser& p) {
  // Starts just after FOR. The column is read as a primary rather than a full expression, which
  // leaves the IN for this reader to consume.
  ast::In in;
  VANTREL_ASSIGN_OR_RETURN(in.this_, guarded_primary(p));
  VANTREL_TRY(expect_token(p, T::In));
  // IN without a parenthesis names its source instead of listing values. The name goes in query
  // and is_field marks the form; if no identifier is found, a null node fills the place.
  if (!p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
    in.query = name ? std::move(*name) : null_node();
    in.is_field = true;
    return Expression::make(K::In, std::move(in));
  }
  ++p.cursor;
  // ANY stands for the whole list: it becomes a single PivotAny item holding the ORDER BY result,
  // and no further values are read before the closing parenthesis.
  if (match_keyword_sequence(p, {"ANY"})) {
    VANTREL_ASSIGN_OR_RETURN(auto order, parse_order_by(p));
    in.expressions.push_back(Expression::make(K::PivotAny, ast::PivotAny{std::move(order)}));
  } else if (!p.check(T::RParen)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto value, parse_query_or_expression(p));
      if (value) {
        VANTREL_ASSIGN_OR_RETURN(
            Expression item,
            parse_pivot_alias_value(p, std::move(*value), "Expected expression after AS in PIVOT/UNPIVOT IN clause"));
        in.expressions.push_back(std::move(item));
      }
      // A comma directly before the closing parenthesis ends the list, so (1, 2,) yields the same
      // two items as (1, 2).
      if (!p.eat(T::Comma) || p.check(T::RParen)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  return Expression::make(K::In, std::move(in));
}

// (a, b) as a group of UNPIVOT columns: two or more bare names; nothing (the
// cursor back on "(") for anything else.
std::optional<Expression> parse_unpivot_column_group(Parser& p) {
  // This is a trial read, so the start is saved and every failing path must put the cursor back
  // there. A failed identifier only ends the loop; its error is dropped because the caller then
  // tries the general expression reader.
  const std::size_t start = p.cursor;
  ++p.cursor;
  std::vector<Expression> columns;
  while (true) {
    auto name = expect_identifier(p);
    if (!name.ok()) break;
    columns.push_back(column_node(bare_identifier(std::move(name).value())));
    if (!p.eat(T::Comma)) break;
  }
  // At least two names are required. (a, b) becomes a Tuple of two columns, while (a) rewinds and
  // is read by the caller as an ordinary expression, as is (a + 1), where the closing parenthesis
  // is not found after a.
  if (p.eat(T::RParen) && columns.size() >= 2) return Expression::make(K::Tuple, ast::Tuple{std::move(columns)});
  p.cursor = start;
  return std::nullopt;
}

}  // namespace

// Reads from the opening parenthesis through the matching close: aggregates, one or more FOR
// clauses, then the optional DEFAULT ON NULL and GROUP BY parts in that order. The input relation
// is attached as this_ once the whole body has been read.
ParseResult<Expression> parse_pivot_body(Parser& p, Expression input) {
  VANTREL_TRY(expect_token(p, T::LParen));
  ast::Pivot pivot;
  // The aggregate list may be missing: with FOR or the closing parenthesis next, expressions stays
  // empty.
  if (!p.check(T::RParen) && !p.check(T::For)) {
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression agg, guarded_primary(p));
      std::optional<ast::Identifier> alias;
      if (p.eat(T::As)) {
        VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier(p));
        alias = bare_identifier(std::move(name));
      } else if (!p.check(T::RParen) && !p.check(T::Comma) && !p.check(T::For)) {
        VANTREL_ASSIGN_OR_RETURN(auto name, take_identifier(p));
        if (name) {
          auto& id = name->as<ast::Identifier>();
          // An empty name counts as no alias, and the aggregate is then stored without an alias
          // node.
          if (!id.name.empty()) alias = bare_identifier(std::move(id.name));
        }
      }
      pivot.expressions.push_back(alias ? plain_alias(std::move(agg), std::move(*alias)) : std::move(agg));
      // A comma left before FOR is accepted as the end of the aggregate list.
      if (!p.eat(T::Comma) || p.check(T::For)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::For));
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(Expression clause, parse_pivot_for_clause(p));
    pivot.fields.push_back(std::move(clause));
    // Each further FOR adds another entry to fields, so FOR a IN (1) FOR b IN (2) gives two In
    // nodes in source order.
    if (!p.eat(T::For)) break;
  }
  if (match_keyword_sequence(p, {"DEFAULT", "ON", "NULL"})) {
    // DEFAULT ON NULL without its parenthesised value has nothing to keep.
    VANTREL_TRY(expect_token(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(Expression fallback, parse_expression_guarded(p));
    VANTREL_TRY(expect_token(p, T::RParen));
    pivot.default_on_null = std::move(fallback);
  }
  if (p.check(T::Group)) {
    ++p.cursor;
    p.eat(T::By);
    ast::Group group;
    // ALL and DISTINCT set the flag to true and false. With neither word it is not assigned here,
    // which keeps a plain GROUP BY apart from an explicit DISTINCT.
    if (p.eat(T::All)) {
      group.all = true;
    } else if (p.eat(T::Distinct)) {
      group.all = false;
    }
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(Expression e, parse_expression_guarded(p));
      group.expressions.push_back(std::move(e));
      // Every comma here leads to another expression read; there is no early stop for a trailing
      // comma as in the lists above.
      if (!p.eat(T::Comma)) break;
    }
    pivot.group = Expression::make(K::Group, std::move(group));
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  pivot.this_ = std::move(input);
  return Expression::make(K::Pivot, std::move(pivot));
}

// The NULLS option is looked for before the opening parenthesis. The rest is value column or
// columns, FOR, name column, IN and the list of source columns, closed by two parentheses.
// include_nulls is assigned only when one of the two options is written.
ParseResult<Expression> parse_unpivot_body(Parser& p, Expression input) {
  ast::Unpivot u;
  if (match_keyword_sequence(p, {"INCLUDE", "NULLS"})) {
    u.include_nulls = true;
  } else if (match_keyword_sequence(p, {"EXCLUDE", "NULLS"})) {
    u.include_nulls = false;
  }
  VANTREL_TRY(expect_token(p, T::LParen));
  // Reads one identifier together with its source span, as the node type that the column fields
  // hold.
  auto spanned_name = [&]() { return with_token_span(p, [&] { return expect_identifier(p); }); };
  if (!p.check(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(u.value_column, spanned_name());
  } else {
    // Several value columns are written in parentheses: for (v1, v2) the first name goes in
    // value_column and v2 in extra_value_columns. The flag set below also records the parentheses
    // around a single name, where the extra list stays empty.
    ++p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string first, expect_identifier(p));
    u.value_column = bare_identifier(std::move(first));
    while (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier extra, spanned_name());
      u.extra_value_columns.push_back(std::move(extra));
    }
    VANTREL_TRY(expect_token(p, T::RParen));
    u.value_column_parenthesized = true;
  }
  VANTREL_TRY(expect_token(p, T::For));
  VANTREL_ASSIGN_OR_RETURN(u.name_column, spanned_name());
  VANTREL_TRY(expect_token(p, T::In));
  VANTREL_TRY(expect_token(p, T::LParen));
  if (!p.check(T::RParen)) {
    while (true) {
      std::optional<Expression> item;
      // The group reader must go first, since it gives the cursor back when it finds no group. The
      // general reader below then starts on the same parenthesis, and either result can take an
      // alias after AS.
      if (p.check(T::LParen)) item = parse_unpivot_column_group(p);
      if (!item) {
        VANTREL_ASSIGN_OR_RETURN(item, parse_query_or_expression(p));
      }
      if (item) {
        VANTREL_ASSIGN_OR_RETURN(
            Expression value,
            parse_pivot_alias_value(p, std::move(*item), "Expected expression after AS in UNPIVOT IN clause"));
        u.columns.push_back(std::move(value));
      }
      if (!p.eat(T::Comma) || p.check(T::RParen)) break;
    }
  }
  // The first parenthesis closes the IN list and the second closes the UNPIVOT body.
  VANTREL_TRY(expect_token(p, T::RParen));
  VANTREL_TRY(expect_token(p, T::RParen));
  u.this_ = std::move(input);
  return Expression::make(K::Unpivot, std::move(u));
}

// ---- GROUP BY / CLUSTER BY -----------------------------------------------------

// ---- XMLTABLE / OPENJSON ------------------------------------------------------

ParseResult<std::optional<Expression>> parse_xmltable_args(Parser& p) {
  using Out = std::optional<Expression>;
  // Reads the clauses in a fixed order: namespaces, the row pattern, PASSING, RETURNING SEQUENCE
  // BY REF, COLUMNS. The closing parenthesis of the call is left in place for the caller. Without
  // a string as row pattern the result is empty rather than an error.
  ast::XMLTable x;
  if (match_keyword_sequence(p, {"XMLNAMESPACES", "("})) {
    VANTREL_ASSIGN_OR_RETURN(auto namespaces, parse_xml_namespace_list(p));
    match_keyword_sequence(p, {")", ","});
    x.namespaces = std::move(namespaces);
  }
  auto pattern = take_string_literal(p);
  if (!pattern) return Out{};
  x.this_ = std::move(*pattern);
  if (match_keyword(p, "PASSING")) {
    match_keyword_sequence(p, {"BY", "VALUE"});
    std::vector<Expression> passing;
    while (true) {
      // This test matters at the start of the list and after a comma: there RETURNING or COLUMNS
      // opens the next clause and must not be read as an expression. The check on current() comes
      // first because the token is then indexed directly.
      if (p.current()) {
        std::string upper = ascii_upper(token_text(p.tokens[p.cursor]));
        if (upper == "RETURNING" || upper == "COLUMNS") break;
      }
      if (p.check(T::RParen)) break;
      VANTREL_ASSIGN_OR_RETURN(auto item, parse_assignment_expression(p));
      if (!item) break;
      passing.push_back(std::move(*item));
      if (!p.eat(T::Comma)) break;
    }
    if (!passing.empty()) x.passing = Expression::make(K::Tuple, ast::Tuple{std::move(passing)});
  }
  if (match_keyword_sequence(p, {"RETURNING", "SEQUENCE", "BY", "REF"})) x.by_ref = boolean_node(true);
  if (match_keyword(p, "COLUMNS")) {
    while (true) {
      // Runs of commas between column definitions are skipped, and a closing parenthesis after
      // them ends the list.
      while (p.eat(T::Comma)) {
      }
      if (p.check(T::RParen)) break;
      VANTREL_ASSIGN_OR_RETURN(auto column, parse_column_definition(p));
      if (!column) break;
      x.columns.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  }
  return Out{Expression::make(K::XMLTable, std::move(x))};
}

ParseResult<Expression> parse_openjson_with_clause(Parser& p) {
  // Starts after the opening parenthesis and, unlike the XMLTABLE reader, consumes the closing one
  // itself, since WITH and its column list stand outside the call's parentheses. Without WITH the
  // node is returned with no column definitions.
  ast::OpenJSON o;
  VANTREL_ASSIGN_OR_RETURN(o.this_, parse_expression_guarded(p));
  if (p.eat(T::Comma)) o.path = take_string_literal(p);
  if (p.eat(T::RParen) && p.eat(T::With)) {
    VANTREL_TRY(expect_token(p, T::LParen));
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(auto name, parse_option_value(p));
      // No name means the list should be over, so a closing parenthesis is demanded. This covers
      // both an empty list and a comma before the close.
      if (!name) {
        VANTREL_TRY(expect_token(p, T::RParen));
        break;
      }
      ast::OpenJSONColumnDef col;
      col.this_ = std::move(*name);
      VANTREL_ASSIGN_OR_RETURN(ast::DataType type, parse_data_type(p));
      col.data_type = std::move(type);
      col.path = take_string_literal(p);
      if (p.check(T::As)) {
        // The word after AS is looked up before the cursor moves, so the pointer still refers to
        // it once AS has been passed. The comparison ignores case.
        const Token* w = p.peek(1);
        ++p.cursor;
        if (w && (w->token_type == T::Var || w->token_type == T::Identifier) && ascii_iequals(token_text(*w), "JSON")) {
          ++p.cursor;
          col.as_json = boolean_node(true);
        } else {
          // AS must name JSON here; anything else would be read and lost.
          return vantrel::make_err(error_at(p, "Expected JSON after AS in OPENJSON column"));
        }
      }
      o.expressions.push_back(Expression::make(K::OpenJSONColumnDef, std::move(col)));
      if (!p.eat(T::Comma)) {
        VANTREL_TRY(expect_token(p, T::RParen));
        break;
      }
    }
  }
  return Expression::make(K::OpenJSON, std::move(o));
}

// ---- Table function arguments ------------------------------------------------

ParseResult<std::vector<Expression>> parse_table_function_arguments(Parser& p) {
  // Returns at the first point where no comma follows an argument and leaves the closing
  // parenthesis to the caller. Empty parentheses give an empty vector.
  std::vector<Expression> args;
  if (p.check(T::RParen)) return args;
  while (true) {
    // Kept for two uses: going back when TABLE or MODEL turns out not to be a prefix, and marking
    // where the raw text of a DEFAULT ... ON argument begins.
    const std::size_t start = p.cursor;
    std::optional<Expression> arg;
    const bool keyword = p.current() && (p.check(T::Table) || ascii_iequals(token_text(p.tokens[p.cursor]), "MODEL"));
    VANTREL_ASSIGN_OR_RETURN(auto pattern, parse_clickhouse_star_pattern(p));
    if (pattern) {
      arg = std::move(pattern);
    } else if (keyword) {
      std::string prefix = ascii_upper(token_text(p.tokens[p.cursor]));
      ++p.cursor;
      T next = kind_at(p, 0);
      // A word followed by := or => is the name of a named argument, not a prefix. For MODEL => x
      // the arg stays empty, the cursor returns to MODEL and the whole text is read as an
      // assignment expression. The same return happens when no table name is found.
      if (p.current() && next != T::ColonEq && next != T::FArrow && next != T::Eof) {
        VANTREL_ASSIGN_OR_RETURN(auto table, parse_dotted_table_name(p));
        if (table) arg = Expression::make(K::TableArgument, ast::TableArgument{std::move(prefix), std::move(*table)});
      }
      if (!arg) {
        p.cursor = start;
        VANTREL_ASSIGN_OR_RETURN(arg, parse_assignment_expression(p));
      }
    } else {
      VANTREL_ASSIGN_OR_RETURN(arg, parse_assignment_expression(p));
    }
    if (arg) {
      if (p.is(DialectType::Oracle) && p.check(T::Default)) {
        ++p.cursor;
        // The default value is parsed only to move the cursor past it. The argument and its whole
        // suffix are then kept as source text from start, replacing the node read above.
        VANTREL_TRY(parse_expression_guarded(p));
        VANTREL_TRY(expect_token(p, T::On));
        if (check_identifier_keyword(p, "CONVERSION")) ++p.cursor;
        if (check_identifier_keyword(p, "ERROR")) ++p.cursor;
        arg = Expression::make(K::Raw, ast::Raw{format_token_context(p.tokens, start, p.cursor)});
      } else if (p.eat(T::As)) {
        // Whatever token follows AS is taken as the alias; its kind is kept just far enough to
        // know whether the name was quoted.
        VANTREL_ASSIGN_OR_RETURN(OwnedToken name, advance_token(p));
        ast::Identifier id = bare_identifier(std::move(name.text));
        id.quoted = name.token_type == T::QuotedIdentifier;
        arg = plain_alias(std::move(*arg), std::move(id));
      }
      args.push_back(std::move(*arg));
    }
    if (!p.eat(T::Comma)) return args;
  }
}

// ---- POSITION and small clause readers -----------------------------------------

ParseResult<std::optional<Expression>> parse_position_arguments(Parser& p) {
  using Out = std::optional<Expression>;
  // Operands are read at the bitwise level, which binds tighter than IN, so that in POSITION('a'
  // IN s) the word IN is left for the test below. Each operand may carry an alias.
  auto argument = [&]() -> ParseResult<std::optional<Expression>> {
    VANTREL_ASSIGN_OR_RETURN(auto e, parse_bitwise(p));
    if (!e) return e;
    Expression v = parse_alias_after_as(p, std::move(*e));
    return std::optional<Expression>{parse_clickhouse_argument_alias(p, std::move(v))};
  };
  VANTREL_ASSIGN_OR_RETURN(auto first, argument());
  if (!first) return Out{};
  ast::StrPosition pos;
  if (p.eat(T::In)) {
    VANTREL_ASSIGN_OR_RETURN(auto haystack, argument());
    if (!haystack) return vantrel::make_err(error_at(p, "Expected expression after IN in POSITION"));
    // In the IN form the operands come as substring, then searched string, so the second one read
    // becomes this_ in every dialect.
    pos.this_ = std::move(*haystack);
    pos.substr = std::move(*first);
    return Out{Expression::make(K::StrPosition, std::move(pos))};
  }
  std::vector<Expression> args;
  args.push_back(std::move(*first));
  while (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(auto next, argument());
    if (!next) break;
    args.push_back(std::move(*next));
  }
  // A fourth argument is the occurrence; beyond that nothing can hold it.
  if (args.size() > 4) return vantrel::make_err(error_at(p, "Expected at most four arguments in POSITION"));
  if (args.size() == 1) {
    if (p.is(DialectType::ClickHouse)) {
      pos.this_ = std::move(args[0]);
    } else {
      pos.this_ = string_literal("");
      pos.substr = std::move(args[0]);
    }
  } else {
    // With commas, ClickHouse puts the searched string first and the others put the substring
    // first. Outside ClickHouse, ('a', s, 2) gives this_ = s, substr = 'a' and position = 2;
    // ClickHouse reaches the same node from (s, 'a', 2).
    const bool clickhouse = p.is(DialectType::ClickHouse);
    pos.this_ = std::move(args[clickhouse ? 0 : 1]);
    pos.substr = std::move(args[clickhouse ? 1 : 0]);
    if (args.size() >= 3) pos.position = std::move(args[2]);
    if (args.size() == 4) pos.occurrence = std::move(args[3]);
  }
  return Out{Expression::make(K::StrPosition, std::move(pos))};
}

}  // namespace varilex
