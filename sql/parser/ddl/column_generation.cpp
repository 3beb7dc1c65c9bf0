// How a column's value is produced: AUTO_INCREMENT and IDENTITY with their
// start, increment and order, GENERATED ... AS (identity, computed, row
// start/end), the computed AS ( expression ) body and TiDB's AUTO_RANDOM.
#include <string>

#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/ddl/columns_internal.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_operators.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using CT = ast::ConstraintType;
using CC = ast::ColumnConstraint;

// Reads the clauses that produce a column's value and records them on the ColumnDef. The option
// loop in column_definitions.cpp calls the readers for AUTO_INCREMENT, AUTO_RANDOM and GENERATED,
// and its type stage calls parse_computed_column once AS is consumed. AUTO_INCREMENT and
// AUTO_RANDOM fill fields of the column, while generated and computed forms become entries in
// constraints. Each form also adds its tag to constraint_order, which keeps the order in which
// options were written. An error can leave the column partly filled.
ParseStatus read_auto_increment(Parser& p, ast::ColumnDef& column) {
  column.auto_increment = true;
  column.constraint_order.push_back(CT::AutoIncrement);
  if (p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(column.auto_increment_start, guarded_primary(p));
    if (p.eat(T::Comma)) {
      VANTREL_ASSIGN_OR_RETURN(column.auto_increment_increment, guarded_primary(p));
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  // The word options may come in any order, and a later value replaces an earlier one: IDENTITY(1,
  // 1) START 5 ends with start 5 and increment 1. The first token that fits none of them ends the
  // loop and stays for the next column option.
  while (true) {
    if (match_word(p, Word::Start)) {
      VANTREL_ASSIGN_OR_RETURN(column.auto_increment_start, guarded_primary(p));
    } else if (match_word(p, Word::Increment)) {
      VANTREL_ASSIGN_OR_RETURN(column.auto_increment_increment, guarded_primary(p));
    } else if (match_plain_word(p, Word::Noorder)) {
      column.auto_increment_order = false;
    } else if (p.eat(T::Order)) {
      column.auto_increment_order = true;
    } else {
      return vantrel::ok_unit();
    }
  }
}

// The options of GENERATED ... AS IDENTITY ( ... ) up to the ")".
ParseStatus read_identity_options(Parser& p, ast::GeneratedAsIdentity& identity) {
  // The end-of-input test keeps an unclosed list from looping on; expect_kind below then reports
  // the missing ")".
  while (!p.at_end() && !p.check(T::RParen)) {
    if (p.eat(T::Start)) {
      // WITH here and BY below are optional, so START WITH 10 INCREMENT BY 5 and START 10
      // INCREMENT 5 read the same.
      p.eat(T::With);
      VANTREL_ASSIGN_OR_RETURN(identity.start, parse_unary(p));
    } else if (p.eat(T::Increment)) {
      p.eat(T::By);
      VANTREL_ASSIGN_OR_RETURN(identity.increment, parse_unary(p));
    } else if (p.eat(T::Minvalue)) {
      VANTREL_ASSIGN_OR_RETURN(identity.minvalue, parse_unary(p));
    } else if (p.eat(T::Maxvalue)) {
      VANTREL_ASSIGN_OR_RETURN(identity.maxvalue, parse_unary(p));
    } else if (p.eat(T::Cycle)) {
      identity.cycle = true;
    } else if (p.check(T::No) && p.check_next(T::Cycle)) {
      p.cursor += 2;
      identity.cycle = false;
    } else {
      // Skips a single token, so CACHE 20 takes two rounds. This step also guarantees progress, as
      // no other branch has moved the cursor.
      ++p.cursor;  // an option this reader does not keep
    }
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return vantrel::ok_unit();
}

}  // namespace

// True means an option was consumed and recorded. False lets the caller go on to test the
// remaining options at the same token.
ParseResult<bool> read_auto_increment_or_random(Parser& p, ast::ColumnDef& column) {
  if (p.is(DialectType::TiDB) && match_plain_word(p, Word::AutoRandom)) {
    VANTREL_ASSIGN_OR_RETURN(column.auto_random, parse_auto_random_options(p, false));
    column.constraint_order.push_back(CT::AutoRandom);
    return true;
  }
  if (p.eat(T::AutoIncrement) || match_word(p, Word::Identity)) {
    VANTREL_TRY(read_auto_increment(p, column));
    return true;
  }
  return false;
}

// The caller has already consumed GENERATED. After ALWAYS or BY DEFAULT, and AS, the next token
// picks the form: "(" a computed expression, ROW a row start or end, otherwise identity.
ParseStatus read_generated_clause(Parser& p, ast::ColumnDef& column) {
  ast::GeneratedAsIdentity identity;
  if (p.eat(T::By)) {
    VANTREL_TRY(expect_kind(p, T::Default));
    // ON NULL is accepted after BY DEFAULT alone; after ALWAYS the parser expects AS at once and
    // reports an error.
    if (p.check(T::On) && p.check_next(T::Null)) {
      p.cursor += 2;
      identity.on_null = true;
    }
  } else {
    VANTREL_TRY(expect_kind(p, T::Always));
    identity.always = true;
  }
  VANTREL_TRY(expect_kind(p, T::As));
  if (p.eat(T::LParen)) {
    ast::ComputedColumn computed;
    VANTREL_ASSIGN_OR_RETURN(computed.expression, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
    // STORED sets both persisted and the kind, VIRTUAL sets just the kind, and with neither word
    // both fields keep their defaults.
    if (match_plain_word(p, Word::Stored)) {
      computed.persisted = true;
      computed.persistence_kind = "STORED";
    } else if (match_plain_word(p, Word::Virtual)) {
      computed.persistence_kind = "VIRTUAL";
    }
    column.constraints.push_back(CC(CC::ComputedColumn{std::move(computed)}));
    column.constraint_order.push_back(CT::ComputedColumn);
    return vantrel::ok_unit();
  }
  if (p.eat(T::Row)) {
    ast::GeneratedAsRow row;
    if (p.eat(T::Start)) {
      row.start = true;
    } else {
      VANTREL_TRY(expect_kind(p, T::End));
    }
    row.hidden = match_plain_word(p, Word::Hidden);
    column.constraints.push_back(CC(CC::GeneratedAsRow{row}));
    column.constraint_order.push_back(CT::GeneratedAsRow);
    return vantrel::ok_unit();
  }
  // The order of the two tests matters: "(" is tried once IDENTITY is consumed, and
  // read_identity_options starts behind it and takes the ")" itself. A bare IDENTITY is recorded
  // without options.
  if (p.eat(T::Identity) && p.eat(T::LParen)) VANTREL_TRY(read_identity_options(p, identity));
  column.constraints.push_back(CC(CC::GeneratedAsIdentity{std::move(identity)}));
  column.constraint_order.push_back(CT::GeneratedAsIdentity);
  return vantrel::ok_unit();
}

// Each comment body is parsed by its own nested parser and must hold exactly one AUTO_RANDOM
// attribute. With no such comments the column is unchanged and the status is ok.
ParseStatus read_executable_auto_random(Parser& p, ast::ColumnDef& column) {
  for (const std::string& body : take_executable_comments(p, ExecutableCommentKind::Column)) {
    // auto_random stays on the column between calls, so this also catches a repeat of an attribute
    // read in an earlier round of the option loop.
    if (column.auto_random)
      return vantrel::make_err(make_parse_error(p, "Duplicate AUTO_RANDOM column attribute"));
    VANTREL_ASSIGN_OR_RETURN(Parser nested, new_nested_parser(p, body));
    if (!match_plain_word(nested, Word::AutoRandom))
      return vantrel::make_err(make_parse_error(nested, "Expected AUTO_RANDOM in executable comment"));
    VANTREL_ASSIGN_OR_RETURN(column.auto_random, parse_auto_random_options(nested, true));
    // The body must be used up, otherwise text after the attribute would be lost without notice.
    if (!nested.at_end()) return vantrel::make_err(make_parse_error(nested, "Unexpected tokens after AUTO_RANDOM"));
    column.constraint_order.push_back(CT::AutoRandom);
  }
  return vantrel::ok_unit();
}

// read_column_type asks this to decide whether a body follows AS, and parse_computed_column asks
// it to choose how to read that body. Both must get the same answer, so a dialect is added here
// and not at the callers.
bool bare_computed_expression_allowed(const Parser& p) {
  return p.is(DialectType::TSQL) || p.is(DialectType::Fabric);
}

ParseStatus parse_computed_column(Parser& p, ast::ColumnDef& column) {
  Expression expr;
  if (bare_computed_expression_allowed(p)) {
    // T-SQL takes any expression after AS: AS YEAR(d), AS (a + b) * 2.
    // Parentheses around the whole are the clause's own, as elsewhere.
    VANTREL_ASSIGN_OR_RETURN(expr, parse_expression_guarded(p));
    // AS (a + b) is stored as a + b, matching the other dialects, while in AS (a + b) * 2 the top
    // node is the product and nothing is stripped. A parenthesis with trailing comments is kept
    // because unwrapping it would drop them.
    if (auto* paren = expr.get_if<ast::Paren>(); paren && expr.is(K::Paren) && paren->trailing_comments.empty()) {
      // The inner expression is moved to a local first because it lives inside expr, which the
      // next line overwrites.
      Expression inner = std::move(paren->this_);
      expr = std::move(inner);
    }
  } else {
    VANTREL_TRY(expect_kind(p, T::LParen));
    VANTREL_ASSIGN_OR_RETURN(expr, parse_expression_guarded(p));
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  ast::ComputedColumn computed;
  computed.expression = std::move(expr);
  if (match_plain_word(p, Word::Stored)) {
    computed.persisted = true;
    computed.persistence_kind = "STORED";
  } else if (match_plain_word(p, Word::Virtual)) {
    computed.persistence_kind = "VIRTUAL";
  } else if (match_plain_word(p, Word::Persisted)) {
    computed.persistence_kind = "PERSISTED";
    computed.persisted = true;
    const T k = kind_at(p);
    // These tokens end the definition or, in the case of NOT, begin the NOT NULL read below.
    // PERSISTED NOT NULL thus skips the type and still sets not_null.
    const bool type_may_follow = p.current() && k != T::RParen && k != T::Comma && k != T::Semicolon &&
                                 k != T::Not && k != T::Eof;
    if (type_may_follow) {
      // AUTO is tested before the type names so that it is not parsed as one; data_type stays
      // unset.
      if (match_word(p, Word::Auto)) {
        // PERSISTED AUTO: the type is the expression's own.
      } else if (is_name_token(k) || token_can_be_identifier(p)) {
        VANTREL_ASSIGN_OR_RETURN(DataType type, parse_data_type(p));
        computed.data_type = std::move(type);
      }
    }
    if (p.check(T::Not) && p.check_next(T::Null)) {
      p.cursor += 2;
      computed.not_null = true;
    }
  }
  column.constraints.push_back(CC(CC::ComputedColumn{std::move(computed)}));
  column.constraint_order.push_back(CT::ComputedColumn);
  return vantrel::ok_unit();
}

// The parenthesised part is optional. AUTO_RANDOM(5, 54) gives shard_bits 5 and range_bits 54, and
// AUTO_RANDOM(5) leaves range_bits at its default. The flag records which spelling was read.
ParseResult<ast::TiDBAutoRandom> parse_auto_random_options(Parser& p, bool executable_comment) {
  ast::TiDBAutoRandom options;
  options.executable_comment = executable_comment;
  if (!p.eat(T::LParen)) return options;
  auto bits = [&](std::string_view label) -> ParseResult<std::uint64_t> {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
    // The sign is checked before the cast, which would turn -1 into 18446744073709551615. Zero is
    // accepted.
    if (n < 0) return vantrel::make_err(make_parse_error_owned(p, std::string(label) + " must be a non-negative integer"));
    return static_cast<std::uint64_t>(n);
  };
  VANTREL_ASSIGN_OR_RETURN(options.shard_bits, bits("AUTO_RANDOM shard bits"));
  if (p.eat(T::Comma)) {
    VANTREL_ASSIGN_OR_RETURN(options.range_bits, bits("AUTO_RANDOM range bits"));
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return options;
}

}  // namespace varilex
