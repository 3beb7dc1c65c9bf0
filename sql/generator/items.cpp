// Item writers for clause and statement writers.
#include "sql/generator/items.h"

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

// Writes the items that clause and statement writers place inside their own text, in forms that
// differ from the plain expression form: tuples without their own parentheses, options as
// name=value, statement blocks, parameters, COPY options. Each expression writer tests the node's
// kind, lays out the shapes it knows and hands the rest to `generate_subexpression`. All append to
// the same Generator, so the order of the calls is the order of the text. The pretty forms raise
// `indent_level` before the line breaks of their items and lower it again before the closing one.
GenStatus generate_tuple_items(Generator& g, const Expression& e) {
  if (const auto* t = e.get_if<ast::Tuple>(); t != nullptr && e.is(ExpressionKind::Tuple))
    return generate_list(g, t->expressions);
  return generate_subexpression(g, e);
}

GenStatus generate_partition_values(Generator& g, const Expression& e) {
  if (!e.is(ExpressionKind::Tuple)) return generate_subexpression(g, e);
  const auto& items = e.as<ast::Tuple>().expressions;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    // A nested Partition contributes only its expressions: the node itself is not dispatched, so
    // nothing its own writer would put around them appears here.
    if (items[i].is(ExpressionKind::Partition)) {
      VANTREL_TRY(generate_list(g, items[i].as<ast::Partition>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, items[i]));
    }
  }
  return gen_ok();
}

GenStatus generate_option_item(Generator& g, const Expression& e) {
  if (!e.is(ExpressionKind::Eq)) return generate_subexpression(g, e);
  const auto& op = e.as<ast::BinaryOp>();
  VANTREL_TRY(generate_subexpression(g, op.left));
  // The pair is written without blanks around "=", but keeps the comments
  // the pair's reader held around it.
  write_trailing_comments(g, op.left_comments);
  g.write('=');
  // The blank after the comments keeps the value from running into them; without comments the pair
  // stays tight, as in a=b.
  if (!op.operator_comments.empty()) {
    write_each_trailing_comment(g, op.operator_comments);
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, op.right));
  // The Eq node never reaches the dispatch here, so its own trailing comments have to be written
  // by hand.
  write_trailing_comments(g, op.trailing_comments);
  return gen_ok();
}

// Flattens nested tuples through recursion: ((a, b), c) comes out as a, b, c, without parentheses.
GenStatus generate_interpolate_items(Generator& g, const Expression& e) {
  if (e.is(ExpressionKind::Tuple)) {
    const auto& items = e.as<ast::Tuple>().expressions;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(", ");
      // Depth follows the nesting of the tree, so the recursion runs under the stack growth
      // helper.
      VANTREL_TRY(vantrel::with_stack_growth([&] { return generate_interpolate_items(g, items[i]); }));
    }
    return gen_ok();
  }
  if (e.is(ExpressionKind::Alias)) {
    // The order is the reverse of a select alias: the name comes first, so an Alias of x + 1 named
    // x gives "x AS x + 1".
    const auto& a = e.as<ast::Alias>();
    VANTREL_TRY(generate_identifier(g, a.alias));
    write_keyword(g, " AS ");
    return generate_subexpression(g, a.this_);
  }
  return generate_subexpression(g, e);
}

GenStatus generate_xor_operand(Generator& g, const Expression& e) {
  // OR binds more loosely than XOR: without the parentheses, (a OR b) XOR c would read back as a
  // OR (b XOR c).
  if (!e.is(ExpressionKind::Or)) return generate_subexpression(g, e);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, e));
  g.write(')');
  return gen_ok();
}

GenStatus generate_merge_set_item(Generator& g, const Expression& e) {
  if (!e.is(ExpressionKind::Eq)) return generate_subexpression(g, e);
  const auto& op = e.as<ast::BinaryOp>();
  if (g.merge_target_names.empty()) {
    VANTREL_TRY(generate_subexpression(g, op.left));
  } else {
    // Only the assigned column loses its qualifier, and in a separate Expression, so the tree
    // stays unchanged; the right side is written with its qualifiers.
    const Expression left = strip_merge_target_qualifier(g.merge_target_names, op.left);
    VANTREL_TRY(generate_subexpression(g, left));
  }
  g.write(" = ");
  return generate_subexpression(g, op.right);
}

// True for a Command such as "done:". A lone ":" is too short, and "a b:" fails because of the
// blank. Such a label gets no semicolon in a block.
bool is_statement_label(const Expression& statement) {
  const auto* command = statement.get_if<ast::Command>();
  if (command == nullptr || !statement.is(ExpressionKind::Command)) return false;
  const std::string& text = command->this_;
  return text.size() > 1 && text.back() == ':' && text.find_first_of(" \t\r\n;") == std::string::npos;
}

// Owns the blanks or line breaks at both ends of the block, so the words a caller writes around it
// stay apart even when it is empty. Without pretty, two statements give " s1; s2; ".
GenStatus generate_statement_block(Generator& g, std::span<const Expression> statements) {
  if (statements.empty()) {
    g.write(' ');
    return gen_ok();
  }
  if (g.config().pretty) {
    ++g.indent_level;
    for (const auto& s : statements) {
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, s));
      if (!is_statement_label(s)) g.write(';');
    }
    --g.indent_level;
    write_newline(g);
    return gen_ok();
  }
  for (const auto& s : statements) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, s));
    if (!is_statement_label(s)) g.write(';');
  }
  g.write(' ');
  return gen_ok();
}

namespace {

// OUTPUT or OUT as T-SQL spells it after the type, not a mode word of the
// dialects that write it first.
bool tsql_output_word(std::string_view text) {
  return vantrel::ascii::iequals(text, "OUTPUT") || vantrel::ascii::iequals(text, "OUT");
}

// Read after a T-SQL parameter's type: its word is written back as it was.
bool read_as_tsql_output(const ast::FunctionParameter& p) {
  // Both parts are needed: a parameter with mode Out and the text OUT is an ordinary mode word,
  // while InOut with that text marks the T-SQL form.
  return p.mode == ast::ParameterMode::InOut && p.mode_text.has_value() && tsql_output_word(*p.mode_text);
}

// T-SQL writes no mode before a parameter's name: an OUTPUT parameter says
// so after its type and default, and passes the caller's value in as well;
// IN is what every parameter is. A parameter without a name (no T-SQL
// form) keeps its mode where it was read.
// Redshift and Snowflake write the mode between the name and the type.
enum class TsqlMode { Before, None, After, AfterName };
TsqlMode tsql_mode_place(const Generator& g, const ast::FunctionParameter& p) {
  if (p.name.has_value() && p.mode.has_value() && targets_any(g, {DialectType::Redshift, DialectType::Snowflake}))
    return TsqlMode::AfterName;
  // Also guards the dereference below. A parameter without a mode gets Before, which writes
  // nothing because the caller tests the mode again.
  if (!tsql_family(g) || !p.name.has_value() || !p.mode.has_value()) return TsqlMode::Before;
  switch (*p.mode) {
    case ast::ParameterMode::In: return TsqlMode::None;
    case ast::ParameterMode::Out: case ast::ParameterMode::InOut: return TsqlMode::After;
    default: return TsqlMode::Before;
  }
}

}  // namespace

// The place chosen for the mode decides the layout. An Out parameter x of type INT without a mode
// text gives "OUT x INT" by default, "x OUT INT" for Redshift and "x INT OUTPUT" for T-SQL.
GenStatus generate_function_parameter(Generator& g, std::span<const ast::FunctionParameter> parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i) g.write(", ");
    const auto& p = parameters[i];
    const TsqlMode place = tsql_mode_place(g, p);
    // Call only when the mode is set, since it is dereferenced. The source's words are kept,
    // except a T-SQL output word, which becomes INOUT here.
    const auto write_mode = [&] {
      if (p.mode_text.has_value() && !read_as_tsql_output(p)) {
        g.write(*p.mode_text);
      } else {
        switch (*p.mode) {
          case ast::ParameterMode::In: write_keyword(g, "IN"); break;
          case ast::ParameterMode::Out: write_keyword(g, "OUT"); break;
          case ast::ParameterMode::InOut: write_keyword(g, "INOUT"); break;
          case ast::ParameterMode::Variadic: write_keyword(g, "VARIADIC"); break;
        }
      }
    };
    if (p.mode.has_value() && place == TsqlMode::Before) {
      write_mode();
      g.write(' ');
    }
    bool write_type = true;
    if (p.name.has_value()) {
      VANTREL_TRY(generate_identifier(g, *p.name));
      if (place == TsqlMode::AfterName) {
        g.write(' ');
        write_mode();
      }
      // A custom type with an empty name stands for no type: the name is then written alone, with
      // no blank after it. A parameter without a name always has its type written.
      const auto* custom = p.data_type.get_if<ast::DataType::Custom>();
      write_type = custom == nullptr || !custom->name.empty();
      if (write_type) g.write(' ');
    }
    if (write_type) VANTREL_TRY(generate_data_type(g, p.data_type));
    if (p.default_.has_value()) {
      g.write(g.config().parameter_default_equals ? " = " : " DEFAULT ");
      VANTREL_TRY(generate_subexpression(g, *p.default_));
    }
    // Must follow the default: "x INT = 1 OUTPUT".
    if (place == TsqlMode::After) {
      g.write(' ');
      if (read_as_tsql_output(p))
        g.write(*p.mode_text);
      else
        write_keyword(g, "OUTPUT");
    }
  }
  return gen_ok();
}

// Option names held as columns are written as raw text, so no quoting, case folding or table
// qualifier applies to them.
GenStatus generate_copy_option(Generator& g, const Expression& e) {
  if (e.is(ExpressionKind::Column)) {
    g.write(e.as<ast::Column>().name.name);
    return gen_ok();
  }
  if (!e.is(ExpressionKind::Eq)) return generate_subexpression(g, e);
  const auto& op = e.as<ast::BinaryOp>();
  if (op.left.is(ExpressionKind::Column)) {
    g.write(op.left.as<ast::Column>().name.name);
  } else {
    VANTREL_TRY(generate_subexpression(g, op.left));
  }
  g.write('=');
  const Expression& value = op.right;
  // Only string literals are handled here; a literal of another sort, such as a number, falls
  // through to the general writer below.
  if (const auto* lit = value.get_if<ast::Literal>()) {
    if (const auto* s = lit->get_if<ast::Literal::String>()) {
      // Stored text goes back between quotes escaped for the target.
      write_string_literal(g, s->value);
      return gen_ok();
    }
  }
  if (!value.is(ExpressionKind::Tuple)) return generate_subexpression(g, value);
  const auto& items = value.as<ast::Tuple>().expressions;
  g.write('(');
  if (!g.config().pretty) {
    VANTREL_TRY(generate_list(g, items));
    g.write(')');
    return gen_ok();
  }
  ++g.indent_level;
  for (std::size_t i = 0; i < items.size(); ++i) {
    write_newline(g);
    VANTREL_TRY(generate_subexpression(g, items[i]));
    // The comma goes at the end of each line but the last, so the list has no trailing comma.
    if (i + 1 < items.size()) g.write(',');
  }
  --g.indent_level;
  write_newline(g);
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
