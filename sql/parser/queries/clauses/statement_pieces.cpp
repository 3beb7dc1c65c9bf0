// Small statement readers the statement parsers call: SUMMARIZE, USE, START
// TRANSACTION, SERDEPROPERTIES, COMPUTE STATISTICS, the WITH options of
// TRUNCATE, untyped column lists, CLUSTER BY columns and index key lists.
#include "sql/parser/clauses.h"
#include "sql/parser/core/names.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/core/statements.h"

namespace varilex {


namespace {

using T = TokenType;
using K = ExpressionKind;

// Wraps plain text as an unquoted identifier expression. The readers below also use it for fixed
// or joined words, so one node can hold several words, such as "FOR ALL COLUMNS".
Expression name_node(std::string name) { return identifier_node(bare_identifier(std::move(name))); }

// Word tokens of a transaction mode.
bool mode_word(const Parser& p) {
  // A missing token, a comma or the end of input ends a mode before the wider alias test is
  // reached. Both loops of parse_start_transaction rely on this to stop.
  const Token* t = p.current();
  if (!t || t->token_type == T::Comma || t->token_type == T::Eof) return false;
  return t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var ||
         token_can_be_alias(p);
}

}  // namespace

// ---- SUMMARIZE ------------------------------------------------------------------

ParseResult<Expression> parse_summarize(Parser& p) {
  // The operand takes one of four forms, chosen by the token after the optional TABLE: a string, a
  // SELECT, a WITH query or a dotted name.
  ast::Summarize s;
  // TABLE has to be eaten before the operand is examined. It is only remembered here and becomes a
  // flag on the node at the end, whichever operand form follows.
  const bool table = p.eat(T::Table);
  if (p.check(T::String)) {
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_primary(p));
  } else if (p.check(T::Select)) {
    // The SELECT just read is handed on as the left operand, so in `SELECT a UNION SELECT b` the
    // whole union becomes the operand and not just its first query.
    VANTREL_ASSIGN_OR_RETURN(Expression query, parse_select(p));
    VANTREL_ASSIGN_OR_RETURN(s.this_, parse_set_operations(p, std::move(query)));
  } else if (p.check(T::With)) {
    // The WITH reader takes the query after the CTEs with its set operations.
    VANTREL_ASSIGN_OR_RETURN(s.this_, guarded_step(p, [&] { return parse_with_clause(p); }));
  } else {
    VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> name, parse_dotted_reference(p));
    // Finding no name is not an error here: the operand is then a default identifier.
    s.this_ = name ? std::move(*name) : identifier_node(ast::Identifier{});
  }
  if (table) s.table = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Expression::make(K::Summarize, std::move(s));
}

// ---- USE ------------------------------------------------------------------------

ParseResult<Expression> parse_use_statement(Parser& p) {
  VANTREL_TRY(expect_token(p, T::Use));
  ast::Use use;
  // Both words must match before the cursor moves. `USE secondary` alone therefore falls through
  // and is read as an ordinary name below.
  if (check_identifier_keyword_at(p, 0, "SECONDARY") && check_identifier_keyword_at(p, 1, "ROLES")) {
    p.cursor += 2;
    std::string roles;
    // The role words are joined into one string with ", " between them, so `a,b` is stored as "a,
    // b". The list ends at the first word that has no comma after it.
    while (p.check(T::Identifier) || p.check(T::Var) || p.check(T::All)) {
      if (!roles.empty()) roles += ", ";
      roles += token_text(p.tokens[p.cursor]);
      ++p.cursor;
      if (!p.eat(T::Comma)) break;
    }
    use.kind = ast::UseKind::SecondaryRoles;
    // With no role word the name becomes "ALL", so `USE SECONDARY ROLES` and `USE SECONDARY ROLES
    // ALL` give the same tree.
    use.this_ = bare_identifier(roles.empty() ? "ALL" : std::move(roles));
    return Expression::make(K::Use, std::move(use));
  }
  // At most one kind word is consumed, and without one the kind keeps its default. ROLE and
  // CATALOG are recognised by their text on a Var token; the `++p.cursor` closing those conditions
  // runs only after the text has matched, and its result is nonzero, so it steps over the word
  // without changing the outcome.
  if (p.eat(T::Database))
    use.kind = ast::UseKind::Database;
  else if (p.eat(T::Schema))
    use.kind = ast::UseKind::Schema;
  else if (p.eat(T::Warehouse))
    use.kind = ast::UseKind::Warehouse;
  else if (p.check(T::Var) && ascii_iequals(token_text(p.tokens[p.cursor]), "ROLE") && ++p.cursor)
    use.kind = ast::UseKind::Role;
  else if (p.check(T::Var) && ascii_iequals(token_text(p.tokens[p.cursor]), "CATALOG") && ++p.cursor)
    use.kind = ast::UseKind::Catalog;
  VANTREL_ASSIGN_OR_RETURN(use.this_, parse_identifier(p));
  // One dot is accepted, and both parts are folded into a single identifier: `db.sch` gets the
  // name "db.sch". A further dot stays unread for the caller.
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier second, parse_identifier(p));
    use.this_.name = use.this_.name + "." + second.name;
  }
  return Expression::make(K::Use, std::move(use));
}

// ---- START TRANSACTION ------------------------------------------------------------

ParseResult<Expression> parse_start_transaction(Parser& p) {
  VANTREL_TRY(expect_token(p, T::Start));
  VANTREL_TRY(expect_token(p, T::Transaction));
  std::string modes;
  // Each outer pass reads one mode and each inner pass one word of it. If all the words pass
  // mode_word, `ISOLATION   LEVEL x , READ ONLY` becomes "ISOLATION LEVEL x, READ ONLY": spacing
  // is normalised while the spelling of the words is kept.
  while (mode_word(p)) {
    std::string mode;
    while (mode_word(p)) {
      if (!mode.empty()) mode += ' ';
      mode += token_text(p.tokens[p.cursor]);
      ++p.cursor;
    }
    if (!modes.empty()) modes += ", ";
    modes += mode;
    if (!p.eat(T::Comma)) break;
  }
  ast::Transaction tx;
  // The modes stay unset when no word followed, so a plain START TRANSACTION differs from one with
  // modes. The mark is set in both cases.
  if (!modes.empty()) tx.modes = name_node(std::move(modes));
  tx.mark = name_node("START");
  return Expression::make(K::Transaction, std::move(tx));
}

// ---- SERDEPROPERTIES --------------------------------------------------------------

ParseResult<std::optional<Expression>> parse_serde_properties(Parser& p) {
  using Out = std::optional<Expression>;
  // A WITH may open some other clause, so the position is saved before it is consumed. If
  // SERDEPROPERTIES does not follow, the cursor goes back and the empty result tells the caller
  // that nothing was read.
  const std::size_t start = p.cursor;
  const bool with = match_keyword(p, "WITH");
  if (!p.check(T::SerdeProperties)) {
    p.cursor = start;
    return Out{};
  }
  ++p.cursor;
  ast::SerdeProperties props;
  if (p.eat(T::LParen)) {
    // The closing parenthesis is tested before each entry, so both `()` and a comma before the `)`
    // are accepted. Keys and values are read as primaries, which leaves the `=` to be matched
    // here: `'k' = 'v'` becomes an Eq node, and an entry without `=` is stored as it is.
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression key, guarded_primary(p));
      if (p.eat(T::Eq)) {
        VANTREL_ASSIGN_OR_RETURN(Expression value, guarded_primary(p));
        key = binary_node(K::Eq, std::move(key), std::move(value));
      }
      props.expressions.push_back(std::move(key));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_token(p, T::RParen));
  }
  // Records whether WITH was written, since the two spellings are otherwise the same in the tree.
  if (with) props.with_ = Expression::make(K::Boolean, ast::BooleanLiteral{true});
  return Out{Expression::make(K::SerdeProperties, std::move(props))};
}

// ---- COMPUTE STATISTICS -------------------------------------------------------------

ParseResult<std::optional<Expression>> parse_compute_statistics(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  ast::AnalyzeStatistics stats;
  // The kind comes from the token before the cursor, so the caller must have just consumed that
  // word: after `compute` the kind is "COMPUTE". The cursor test avoids looking back from the
  // first token.
  stats.kind = p.cursor > 0 ? ascii_upper(token_text(previous_token(p))) : std::string();
  if (match_keyword(p, "DELTA")) stats.option = name_node("DELTA");
  if (!match_keyword(p, "STATISTICS")) {
    // DELTA alone would be lost: give it back to the caller.
    p.cursor = start;
    return Out{};
  }
  if (match_keyword(p, "NOSCAN")) {
    stats.this_ = name_node("NOSCAN");
  } else if (p.check(T::For) && check_keyword_at(p, 1, "ALL") && check_keyword_at(p, 2, "COLUMNS")) {
    // All three words were checked by looking ahead, so the cursor can jump over them at once. A
    // FOR followed by anything else matches no branch and is left to the caller.
    p.cursor += 3;
    stats.this_ = name_node("FOR ALL COLUMNS");
  } else if (p.check(T::For) && check_keyword_at(p, 1, "COLUMNS")) {
    p.cursor += 2;
    stats.this_ = name_node("FOR COLUMNS");
    // The list ends when no column can be read or when no comma follows, so FOR COLUMNS without
    // names is valid and leaves the expressions empty.
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> column, parse_option_value_expression(p));
      if (!column) break;
      stats.expressions.push_back(std::move(*column));
      if (!p.eat(T::Comma)) break;
    }
  } else if (check_keyword(p, "SAMPLE") && p.peek(1) && p.peek(1)->token_type == T::Number) {
    // The condition has already seen a number after SAMPLE, so after this step the cursor stands
    // on it. The number is stored as its source text, without conversion, and PERCENT after it is
    // optional.
    ++p.cursor;
    ast::AnalyzeSample sample;
    sample.sample = Expression::make(K::Literal, ast::Literal(ast::Literal::Number{std::string(token_text(p.tokens[p.cursor]))}));
    ++p.cursor;
    if (p.eat(T::Percent)) sample.kind = "PERCENT";
    stats.expressions.push_back(Expression::make(K::AnalyzeSample, std::move(sample)));
  }
  return Out{Expression::make(K::AnalyzeStatistics, std::move(stats))};
}

// ---- TRUNCATE ... WITH ( ... ) --------------------------------------------------------

ParseResult<std::optional<Expression>> parse_truncate_with_options(Parser& p) {
  using Out = std::optional<Expression>;
  // WITH is claimed only together with the parenthesis after it; otherwise the cursor has not
  // moved and the caller can read the WITH as something else.
  if (!check_keyword(p, "WITH") || !p.check_next(T::LParen)) return Out{};
  p.cursor += 2;
  ast::WithTableHint hint;
  // PARTITIONS has its own inner parentheses and is stored as a call. `WITH (PARTITIONS (2, 4 TO
  // 6))` gives a call named PARTITIONS with two arguments, the literal 2 and a PartitionRange from
  // 4 to 6.
  if (check_identifier_keyword_at(p, 0, "PARTITIONS")) {
    ++p.cursor;
    VANTREL_TRY(expect_token(p, T::LParen));
    ast::Anonymous partitions;
    partitions.this_ = name_node("PARTITIONS");
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(Expression item, guarded_primary(p));
      if (match_keyword(p, "TO")) {
        VANTREL_ASSIGN_OR_RETURN(Expression upper, guarded_primary(p));
        ast::PartitionRange range;
        range.this_ = std::move(item);
        range.expression = std::move(upper);
        item = Expression::make(K::PartitionRange, std::move(range));
      }
      partitions.expressions.push_back(std::move(item));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_token(p, T::RParen));
    hint.expressions.push_back(Expression::make(K::Anonymous, std::move(partitions)));
  } else {
    while (true) {
      // The call form is tried before the single word, because taking the word first would consume
      // the name of a call and leave its arguments behind.
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> entry, parse_simple_function_call(p));
      if (!entry) entry = take_var_token(p);
      if (!entry) break;
      hint.expressions.push_back(std::move(*entry));
      if (!p.eat(T::Comma)) break;
    }
  }
  VANTREL_TRY(expect_token(p, T::RParen));
  if (hint.expressions.empty()) return Out{};
  // The hint is wrapped as the only element of a tuple, so a caller receives a Tuple node and
  // finds the options one level down.
  ast::Tuple tuple;
  tuple.expressions.push_back(Expression::make(K::WithTableHint, std::move(hint)));
  return Out{Expression::make(K::Tuple, std::move(tuple))};
}

// ---- Untyped column list ----------------------------------------------------------------

ParseResult<UntypedColumns> parse_untyped_column_list(Parser& p) {
  using CT = ast::ConstraintType;
  using CC = ast::ColumnConstraint;
  UntypedColumns out;
  while (true) {
    // Each entry is either a table constraint, named or not, or a column. The two kinds go to
    // separate lists, so their order relative to each other is not kept.
    if (p.eat(T::Constraint)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_table_constraint(p, std::move(name)));
      out.constraints.push_back(std::move(c));
    } else if (p.check(T::ForeignKey) || p.check(T::PrimaryKey) || p.check(T::Exclude) || p.check(T::Unique) ||
               p.check(T::Check)) {
      VANTREL_ASSIGN_OR_RETURN(Expression c, parse_table_constraint(p, std::nullopt));
      out.constraints.push_back(std::move(c));
    } else {
      ast::ColumnDef col;
      VANTREL_ASSIGN_OR_RETURN(col.name, expect_alias_name(p));
      // The list carries no types, so each column is marked Unknown.
      col.data_type = ast::DataType(ast::DataType::Tag::Unknown);
      // Column options may come in any order, and the first token that fits none of them ends the
      // column. constraint_order records the sequence: `DEFAULT 1 NOT NULL` yields Default, then
      // NotNull.
      while (true) {
        if (p.eat(T::Default)) {
          VANTREL_ASSIGN_OR_RETURN(Expression value, vantrel::with_stack_growth([&] { return parse_expression(p); }));
          // The value is stored twice, and the copy must come first because the next line moves
          // from it.
          col.default_ = value;
          col.constraints.push_back(CC(CC::Default{std::move(value)}));
          col.constraint_order.push_back(CT::Default);
        } else if (p.check(T::Not) && p.check_next(T::Null)) {
          // NOT counts only with NULL right after it; a NOT before anything else ends the column's
          // options.
          p.cursor += 2;
          col.nullable = false;
          col.constraint_order.push_back(CT::NotNull);
        } else if (p.eat(T::Null)) {
          col.nullable = true;
          col.constraint_order.push_back(CT::Null);
        } else if (p.eat(T::Constraint)) {
          VANTREL_ASSIGN_OR_RETURN(std::string name, expect_name_or_parameter(p));
          if (p.check(T::Not) && p.check_next(T::Null)) {
            p.cursor += 2;
            col.nullable = false;
            col.constraint_order.push_back(CT::NotNull);
            col.not_null_constraint_name = std::move(name);
          } else if (p.eat(T::Check)) {
            col.check_constraint_name = std::move(name);
            col.constraint_order.push_back(CT::Check);
            if (p.eat(T::LParen)) {
              VANTREL_ASSIGN_OR_RETURN(Expression cond, vantrel::with_stack_growth([&] { return parse_expression(p); }));
              VANTREL_TRY(expect_token(p, T::RParen));
              col.constraints.push_back(CC(CC::Check{std::move(cond)}));
            }
          } else {
            // The column has no field for the name of a DEFAULT or any other
            // named constraint: refuse rather than lose the name.
            return vantrel::make_err(make_parse_error_owned(p, "Unsupported syntax: named column constraint " + name));
          }
        } else {
          break;
        }
      }
      // These two words are consumed without being recorded in the column. A WITH before any other
      // word stays unread.
      if (check_keyword(p, "WITH") && check_keyword_at(p, 1, "OPTIONS")) p.cursor += 2;
      out.columns.push_back(std::move(col));
    }
    if (!p.eat(T::Comma)) return out;
    // ClickHouse allows a comma before the closing parenthesis, which is left for the caller. In
    // other dialects the loop goes on and requires another entry after the comma.
    if (p.is(DialectType::ClickHouse) && p.check(T::RParen)) return out;
  }
}

// ---- CLUSTER BY columns and index keys ----------------------------------------------------

ParseResult<std::optional<Expression>> parse_cluster_by_columns(Parser& p) {
  using Out = std::optional<Expression>;
  if (!p.check(T::Cluster) || !p.check_next(T::By)) return Out{};
  const std::size_t start = p.cursor;
  p.cursor += 2;
  ast::ClusterByColumnsProperty prop;
  while (true) {
    const Token* t = p.current();
    // Identifier tokens keep whether they were quoted. The branch after this one takes other words
    // that may serve as names and stores them unquoted.
    if (t && (t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      prop.columns.push_back(identifier_from_token(tok, tok.token_type == T::QuotedIdentifier));
    } else if (t && (t->token_type == T::Var || token_can_be_identifier(p))) {
      prop.columns.push_back(bare_identifier(std::string(token_text(*t))));
      ++p.cursor;
    } else {
      // One item that is not a plain name rejects the whole clause: the names gathered so far are
      // dropped and the cursor returns to CLUSTER, so the caller can try another reader from the
      // start.
      p.cursor = start;
      return Out{};
    }
    if (!p.eat(T::Comma)) break;
  }
  return Out{Expression::make(K::ClusterByColumnsProperty, std::move(prop))};
}

// Reduces index keys to plain column names when no part carries more than a name. It is all or
// nothing: `(a, b)` fills columns, while `(a, b DESC)` keeps both entries in parts. An empty input
// leaves both lists empty.
IndexKeys simplify_index_key_parts(std::vector<ast::IndexKeyPart> parts) {
  IndexKeys out;
  for (const auto& part : parts) {
    // NULLS order and operator class change the index too: such parts stay.
    if (!part.expression.is(K::Identifier) || part.prefix_length || part.desc || part.asc || part.nulls_first ||
        part.opclass) {
      // This moves the vector that the loop is walking, so the return must follow at once.
      out.parts = std::move(parts);
      return out;
    }
  }
  // Reached only after each part proved to be an identifier, so the cast holds and the names can
  // be moved out.
  for (auto& part : parts) out.columns.push_back(std::move(part.expression.as<ast::Identifier>()));
  return out;
}

}  // namespace varilex
