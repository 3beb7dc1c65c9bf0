// Column names with their options and table constraints, without types: the
// element list of CREATE TABLE ... PARTITION OF.
#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_table_constraints.h"

namespace varilex {

namespace {

using T = TokenType;

}  // namespace

ParseResult<UntypedColumns> parse_untyped_column_list(Parser& p) {
  using CT = ast::ConstraintType;
  using CC = ast::ColumnConstraint;
  // The cursor starts on the first element, and at least one is required. The closing parenthesis
  // is left for the caller.
  UntypedColumns out;
  while (true) {
    // CONSTRAINT and its name are consumed here and passed on, while an unnamed constraint is only
    // peeked at below, so that parse_table_constraint still finds the keyword that tells it the
    // kind.
    if (p.eat(T::Constraint)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, expect_alias_name(p));
      VANTREL_ASSIGN_OR_RETURN(ast::TableConstraint c, parse_table_constraint(p, std::move(name)));
      out.constraints.push_back(std::move(c));
    } else if (p.check(T::ForeignKey) || p.check(T::PrimaryKey) || p.check(T::Exclude) || p.check(T::Unique) ||
               p.check(T::Check)) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableConstraint c, parse_table_constraint(p, std::nullopt));
      out.constraints.push_back(std::move(c));
    } else {
      ast::ColumnDef col;
      VANTREL_ASSIGN_OR_RETURN(col.name, expect_alias_name(p));
      // No type is written in this list, so the column is marked Unknown.
      col.data_type = ast::DataType(ast::DataType::Tag::Unknown);
      while (true) {
        if (p.eat(T::Default)) {
          VANTREL_ASSIGN_OR_RETURN(Expression value, vantrel::with_stack_growth([&] { return parse_expression(p); }));
          // The value is stored twice, in `default_` and among the constraints; the copy must come
          // before the move in the next line.
          col.default_ = value;
          col.constraints.push_back(CC(CC::Default{std::move(value)}));
          col.constraint_order.push_back(CT::Default);
        } else if (p.check(T::Not) && p.check_next(T::Null)) {
          // Both tokens were checked before the cursor moves, so a NOT without NULL stays unread
          // and ends the column's options.
          p.cursor += 2;
          col.nullable = false;
          col.constraint_order.push_back(CT::NotNull);
        } else if (p.eat(T::Null)) {
          col.nullable = true;
          col.constraint_order.push_back(CT::Null);
        } else if (p.eat(T::Constraint)) {
          // The name comes before the kind of constraint is known, so it is held until a branch
          // finds the field for it.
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
              VANTREL_TRY(expect_kind(p, T::RParen));
              col.constraints.push_back(CC(CC::Check{std::move(cond)}));
            }
          } else {
            // The column has no field for the name of a DEFAULT or any other
            // named constraint: refuse rather than lose the name.
            return vantrel::make_err(make_parse_error_owned(p, "Unsupported syntax: named column constraint " + name));
          }
        } else {
          // Any other token ends the options of this column and is left in place.
          break;
        }
      }
      if (check_word(p, Word::With) && check_word_at(p, 1, Word::Options)) p.cursor += 2;
      out.columns.push_back(std::move(col));
    }
    if (!p.eat(T::Comma)) return out;
    // ClickHouse allows a comma after the last element: in "a, b, )" the list ends here. In other
    // dialects the loop goes on and needs another element.
    if (p.is(DialectType::ClickHouse) && p.check(T::RParen)) return out;
  }
}

}  // namespace varilex
