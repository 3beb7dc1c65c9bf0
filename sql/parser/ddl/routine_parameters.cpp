// The parameter list of a routine (CREATE PROCEDURE, CREATE FUNCTION): mode,
// name, type and default, where either the name or the type may be missing.
#include "sql/ast/builders.h"
#include "sql/ast/node_ops.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_routine_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using Mode = ast::ParameterMode;

bool is_var_word(const Parser& p, std::size_t ahead, Word word) {
  const Token* t = p.peek(ahead);
  return t && t->token_type == T::Var && token_word(*t) == word;
}

// The mode word(s) at the cursor, consumed; nothing without a mode.
std::optional<std::pair<Mode, std::string>> read_parameter_mode(Parser& p) {
  using Out = std::optional<std::pair<Mode, std::string>>;
  const Token* t = p.current();
  if (!t) return Out{};
  const std::string written(token_text(p, *t));
  if (is_var_word(p, 0, Word::Out)) {
    ++p.cursor;
    return Out{{Mode::Out, written}};
  }
  if (is_var_word(p, 0, Word::Inout)) {
    ++p.cursor;
    return Out{{Mode::InOut, written}};
  }
  if (is_var_word(p, 0, Word::Variadic)) {
    ++p.cursor;
    return Out{{Mode::Variadic, written}};
  }
  if (t->token_type != T::In) return Out{};
  if (is_var_word(p, 1, Word::Out)) {
    std::string out_word(token_text(p, p.tokens[p.cursor + 1]));
    p.cursor += 2;
    return Out{{Mode::InOut, "IN " + out_word}};
  }
  ++p.cursor;
  return Out{{Mode::In, "IN"}};
}

bool ends_parameter(const Parser& p, bool eq_too) {
  return p.check(T::RParen) || p.check(T::Comma) || p.check(T::Default) || (eq_too && p.check(T::Eq));
}

ParseResult<ast::FunctionParameter> parse_procedure_parameter(Parser& p, bool takes_output) {
  ast::FunctionParameter param;
  bool typed = false;
  if (auto mode = read_parameter_mode(p)) {
    param.mode = mode->first;
    param.mode_text = std::move(mode->second);
    // After a mode the parameter may be a type alone: OUT INT.
    const std::size_t saved = p.cursor;
    auto type = parse_data_type(p);
    if (type.ok() && ends_parameter(p, true)) {
      param.data_type = std::move(type).value();
      typed = true;
    } else {
      p.cursor = saved;
    }
  }
  if (!typed) {
    ast::Identifier name;
    if (p.check(T::Input) || p.check(T::Output)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      name = identifier_from_token(tok, false);
    } else {
      VANTREL_ASSIGN_OR_RETURN(name, expect_identifier_or_number(p));
    }
    if (ends_parameter(p, false)) {
      // The word read was the type of an unnamed parameter.
      param.data_type = tb::custom(std::move(name.name));
    } else {
      // Redshift and Snowflake write the mode after the name: a IN INT.
      if (!param.mode.has_value() && (p.is(DialectType::Redshift) || p.is(DialectType::Snowflake))) {
        if (auto mode = read_parameter_mode(p)) {
          param.mode = mode->first;
          param.mode_text = std::move(mode->second);
        }
      }
      p.eat(T::As);
      VANTREL_ASSIGN_OR_RETURN(param.data_type, parse_data_type(p));
      param.name = std::move(name);
    }
  }
  VANTREL_TRY(read_parameter_tail(p, param, takes_output));
  return param;
}

}  // namespace

// The parameter's record has no place for these words.
void read_tsql_varying(Parser& p) {
  if (tsql_family(p) && match_plain_word(p, Word::Varying)) keep_statement_as_text(p);
}

void read_tsql_readonly(Parser& p) {
  if (tsql_family(p) && match_plain_word(p, Word::Readonly)) keep_statement_as_text(p);
}

ParseStatus read_tsql_output_mode(Parser& p, ast::FunctionParameter& param) {
  if (!tsql_family(p) || (!p.check(T::Output) && !check_plain_word_at(p, 0, Word::Out))) return vantrel::ok_unit();
  // A mode word before the name already says which way the value goes.
  if (param.mode.has_value())
    return vantrel::make_err(make_parse_error(p, "A parameter with a mode before its name takes no OUTPUT"));
  // The caller's value comes in as well and the procedure may read it: the
  // parameter goes both ways.
  param.mode = Mode::InOut;
  param.mode_text = std::string(token_text(p, p.tokens[p.cursor++]));
  return vantrel::ok_unit();
}

ParseStatus read_parameter_tail(Parser& p, ast::FunctionParameter& param, bool takes_output) {
  read_tsql_varying(p);
  if (p.eat(T::Eq) || p.eat(T::Default)) {
    VANTREL_ASSIGN_OR_RETURN(Expression value, parse_expression_guarded(p));
    param.default_ = std::move(value);
  }
  if (takes_output) VANTREL_TRY(read_tsql_output_mode(p, param));
  read_tsql_readonly(p);
  return vantrel::ok_unit();
}

ParseResult<std::vector<ast::FunctionParameter>> parse_procedure_parameters(Parser& p, bool takes_output) {
  std::vector<ast::FunctionParameter> out;
  if (p.check(T::RParen)) return out;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(ast::FunctionParameter param, parse_procedure_parameter(p, takes_output));
    out.push_back(std::move(param));
    if (!p.eat(T::Comma)) return out;
  }
}

}  // namespace varilex
