// Operator nodes: LIKE and ILIKE with quantifiers, MySQL CONCAT, IS DISTINCT
// FROM, map constructors, list comprehensions, named and table arguments,
// and braced wildcards.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/operator_ranks.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/short_stack.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

using vantrel::ascii::iequals;

bool is_any_or_some(std::string_view q) { return iequals(q, "ANY") || iequals(q, "SOME"); }

GenStatus generate_like_op(Generator& g, const ast::LikeOp& op, std::string_view word, bool negated);

// Snowflake has no NOT LIKE ANY: NOT x LIKE ANY (...) holds exactly when x
// LIKE ALL of the negated patterns fails, so the quantifier flips.
GenStatus write_snowflake_negated_quantifier(Generator& g, const ast::LikeOp& op, std::string_view word) {
  ast::LikeOp flipped = op;
  flipped.negated = false;
  flipped.quantifier = is_any_or_some(*op.quantifier) ? "ALL" : "ANY";
  write_keyword(g, "NOT");
  g.write(" (");
  VANTREL_TRY(generate_like_op(g, flipped, word, false));
  g.write(')');
  return gen_ok();
}

// ClickHouse: t.* ILIKE 'pattern' EXCEPT (c, ...), a selection of columns.
// A negated selection puts the exclusion first (t.* EXCEPT (c) NOT ILIKE
// 'pattern'), the form that reads back with its NOT.
GenStatus write_clickhouse_star_like(Generator& g, const ast::LikeOp& op, const ast::Star& star,
                                     std::string_view word, bool negated) {
  const auto write_except = [&]() -> GenStatus {
    // ClickHouse names no source before a column of this list.
    for (const auto& qualifier : star.except_tables)
      if (!qualifier.empty())
        VANTREL_TRY(report_unsupported(g, "a qualified name in a star's EXCEPT list is not supported by this dialect"));
    write_keyword(g, " EXCEPT");
    g.write(" (");
    for (std::size_t i = 0; i < star.except->size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_identifier(g, (*star.except)[i]));
    }
    g.write(')');
    // Those the star keeps (among its words) after the exclusion, as a star
    // writes them.
    write_trailing_comments(g, star.trailing_comments);
    return gen_ok();
  };
  if (star.table.has_value()) {
    VANTREL_TRY(generate_identifier(g, *star.table));
    g.write('.');
  }
  g.write('*');
  if (negated) {
    VANTREL_TRY(write_except());
    write_keyword(g, " NOT");
  }
  g.write(' ');
  write_keyword(g, word);
  g.write(' ');
  if (op.quantifier.has_value()) {
    expr_detail::write_stored_word(g, *op.quantifier);
    g.write(' ');
  }
  VANTREL_TRY(generate_subexpression(g, op.right));
  if (op.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *op.escape));
  }
  return negated ? gen_ok() : write_except();
}

GenStatus generate_like_op(Generator& g, const ast::LikeOp& op, std::string_view word, bool negated) {
  if (negated && !op.quantifier.has_value() && g.targets(D::DataFusion)) {
    write_keyword(g, "NOT ");
    negated = false;
  }
  if (negated && op.quantifier.has_value() && g.targets(D::Snowflake) &&
      (is_any_or_some(*op.quantifier) || iequals(*op.quantifier, "ALL"))) {
    return write_snowflake_negated_quantifier(g, op, word);
  }
  if (g.targets(D::ClickHouse) && op.left.is(K::Star)) {
    const auto& star = op.left.as<ast::Star>();
    if (star.except.has_value() && !star.except->empty())
      return write_clickhouse_star_like(g, op, star, word, negated);
  }
  // The operands keep their grouping beside LIKE where the target ranks
  // an operator in them with it ("~" and its kin outside PostgreSQL).
  const K own = word == "ILIKE" ? K::ILike : K::Like;
  VANTREL_TRY(write_ranked_operand(g, op.left, own, false));
  g.write(' ');
  if (negated) write_keyword(g, "NOT ");
  if (g.targets(D::Drill) && word == "ILIKE") {
    g.write("`ILIKE`");
  } else {
    write_keyword(g, word);
  }
  if (op.quantifier.has_value()) {
    g.write(' ');
    expr_detail::write_stored_word(g, *op.quantifier);
  }
  if (!(op.quantifier.has_value() && is_any_or_some(*op.quantifier) && op.right.is(K::Paren))) g.write(' ');
  VANTREL_TRY(write_ranked_operand(g, op.right, own, true));
  if (op.escape.has_value()) {
    write_keyword(g, " ESCAPE ");
    VANTREL_TRY(generate_subexpression(g, *op.escape));
  }
  return gen_ok();
}

LikeCase like_case_of(D dialect) { return query_rules(dialect).like_case; }

// The one character of a literal ESCAPE, none without one; false for any
// other escape.
bool like_escape_char(const ast::LikeOp& op, std::optional<char>& escape) {
  escape.reset();
  if (!op.escape.has_value()) return true;
  const std::string* text = expr_detail::string_literal_text(ast::unwrap_annotated(*op.escape));
  if (text == nullptr || text->size() != 1) return false;
  escape = (*text)[0];
  return true;
}

// A LIKE pattern as the GLOB pattern matching the same texts with case:
// % is *, _ is ?, and GLOB's own *, ? and [ stand in brackets.
std::string glob_of_like(std::string_view pattern, std::optional<char> escape) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    bool literal = false;
    if (escape.has_value() && c == *escape && i + 1 < pattern.size()) {
      c = pattern[++i];
      literal = true;
    }
    if (!literal && c == '%') {
      out += '*';
    } else if (!literal && c == '_') {
      out += '?';
    } else if (c == '*' || c == '?' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

bool ascii_only(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// LIKE read where it tells case apart, written for SQLite, whose LIKE
// ignores the case of ASCII letters: a literal pattern as GLOB, which tells
// it apart. `written` says whether it was.
GenStatus write_case_sensitive_like(Generator& g, const ast::LikeOp& op, bool& written) {
  written = false;
  std::optional<char> escape;
  const std::string* pattern = expr_detail::string_literal_text(ast::unwrap_annotated(op.right));
  if (pattern == nullptr || !like_escape_char(op, escape)) {
    return report_unsupported(g, "LIKE telling upper from lower case with a pattern that is not a literal is not "
                                 "supported by this dialect");
  }
  written = true;
  // NOT before the whole test: SQLite reads it, and "x NOT GLOB p" reads
  // back nowhere else.
  if (op.negated) write_keyword(g, "NOT ");
  VANTREL_TRY(write_ranked_operand(g, op.left, K::Glob, false));
  write_keyword(g, " GLOB ");
  VANTREL_TRY(generate_subexpression(g, expr_detail::make_string_literal(glob_of_like(*pattern, escape))));
  write_trailing_comments(g, comments_in(op.right));
  return gen_ok();
}

// LIKE read in SQLite (ASCII letters of either case match), written where
// LIKE tells case apart: ILIKE, or LOWER on both sides, for a pattern of
// ASCII characters (a letter beyond ASCII would match its other case too).
GenStatus write_ascii_insensitive_like(Generator& g, const ast::LikeOp& op, bool& written) {
  written = false;
  std::optional<char> escape;
  const std::string* pattern = expr_detail::string_literal_text(ast::unwrap_annotated(op.right));
  if (pattern == nullptr || !ascii_only(*pattern) || !like_escape_char(op, escape) ||
      (escape.has_value() && vantrel::ascii::to_lower(*escape) != vantrel::ascii::to_upper(*escape))) {
    return report_unsupported(g, "LIKE ignoring the case of ASCII letters with a pattern that is not a literal of "
                                 "ASCII characters is not supported by this dialect");
  }
  written = true;
  if (targets_any(g, {D::DuckDB, D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift,
                      D::Snowflake, D::ClickHouse, D::Spark, D::Databricks}))
    return generate_like_op(g, op, "ILIKE", op.negated);
  ast::LikeOp lowered = op;
  ast::UnaryFunc lower;
  lower.this_ = op.left;
  lowered.left = Expression::make(K::Lower, std::move(lower));
  Expression& right = ast::unwrap_annotated(lowered.right);
  right = expr_detail::make_string_literal(vantrel::ascii::lower(*pattern));
  return generate_like_op(g, lowered, "LIKE", op.negated);
}

}  // namespace

GenStatus generate_like(Generator& g, const ast::LikeOp& op) {
  if (!op.quantifier.has_value() && !op.left.is(K::Star)) {
    const LikeCase read = like_case_of(g.config().source_dialect);
    const LikeCase own = like_case_of(g.dialect());
    bool written = false;
    if (read == LikeCase::Sensitive && own == LikeCase::AsciiInsensitive)
      VANTREL_TRY(write_case_sensitive_like(g, op, written));
    else if (read == LikeCase::AsciiInsensitive && own == LikeCase::Sensitive)
      VANTREL_TRY(write_ascii_insensitive_like(g, op, written));
    if (written) return gen_ok();
  }
  return generate_like_op(g, op, "LIKE", op.negated);
}

namespace {

// A GLOB pattern as the LIKE pattern matching the same texts (with
// backslash as the escape, `escaped` set where one is written); none for
// a class of several characters, which LIKE has no form of.
std::optional<std::string> like_of_glob(std::string_view pattern, bool& escaped) {
  std::string out;
  escaped = false;
  const auto literal = [&](char c) {
    if (c == '%' || c == '_' || c == '\\') {
      out += '\\';
      escaped = true;
    }
    out += c;
  };
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') {
      out += '%';
    } else if (c == '?') {
      out += '_';
    } else if (c == '[') {
      // [x]: the one character x (GLOB's way to write *, ? or [).
      if (i + 2 < pattern.size() && pattern[i + 2] == ']' && pattern[i + 1] != '^' && pattern[i + 1] != ']') {
        literal(pattern[i + 1]);
        i += 2;
      } else {
        return std::nullopt;
      }
    } else {
      literal(c);
    }
  }
  return out;
}

}  // namespace

// GLOB (SQLite, DuckDB) tells case apart: where the target has no GLOB
// and its LIKE tells case apart too, a literal pattern is LIKE's.
GenStatus generate_glob(Generator& g, const ast::BinaryOp& op) {
  if (!g.targets(D::SQLite) && !g.targets(D::DuckDB) && like_case_of(g.dialect()) == LikeCase::Sensitive) {
    const std::string* pattern = expr_detail::string_literal_text(ast::unwrap_annotated(op.right));
    bool escaped = false;
    std::optional<std::string> like = pattern != nullptr ? like_of_glob(*pattern, escaped) : std::nullopt;
    if (!like.has_value()) {
      VANTREL_TRY(report_unsupported(g, "GLOB with a pattern that is not a literal of * and ? is not supported by "
                                        "this dialect"));
    } else {
      ast::LikeOp converted;
      converted.left = op.left;
      converted.right = expr_detail::make_string_literal(*like);
      if (escaped) converted.escape = expr_detail::make_string_literal("\\");
      VANTREL_TRY(generate_like_op(g, converted, "LIKE", false));
      write_trailing_comments(g, comments_in(op.right));
      return gen_ok();
    }
  }
  return generate_binary_operation(g, op, K::Glob, "GLOB", kOpNone);
}

GenStatus generate_ilike(Generator& g, const ast::LikeOp& op) {
  // SQLite has no ILIKE: its LIKE is one for a pattern of ASCII characters.
  if (g.targets(D::SQLite) && !op.quantifier.has_value()) {
    std::optional<char> escape;
    const std::string* pattern = expr_detail::string_literal_text(ast::unwrap_annotated(op.right));
    if (pattern != nullptr && ascii_only(*pattern) && like_escape_char(op, escape))
      return generate_like_op(g, op, "LIKE", op.negated);
  }
  return generate_like_op(g, op, "ILIKE", op.negated);
}

std::vector<ConcatOperand> concat_operands(const ast::BinaryOp& link) {
  // Depth-first, left to right, with an explicit stack: a chain of any
  // length and nesting is opened without recursion. An entry is an operand
  // to open or a link's comment list to hand to the operand found last.
  struct Item {
    const Expression* operand;
    const vantrel::CommentList* comments;
  };
  std::vector<ConcatOperand> out;
  std::vector<Item> stack;
  const auto push_link = [&stack](const ast::BinaryOp& l) {
    stack.push_back({nullptr, &l.trailing_comments});
    stack.push_back({&l.right, nullptr});
    stack.push_back({nullptr, &l.operator_comments});
    stack.push_back({nullptr, &l.left_comments});
    stack.push_back({&l.left, nullptr});
  };
  push_link(link);
  while (!stack.empty()) {
    const Item top = stack.back();
    stack.pop_back();
    if (top.operand == nullptr) {
      if (!top.comments->empty() && !out.empty()) out.back().after.push_back(top.comments);
    } else if (top.operand->is(K::Concat)) {
      push_link(top.operand->as<ast::BinaryOp>());
    } else {
      out.push_back({top.operand, {}});
    }
  }
  return out;
}

GenStatus generate_mysql_concat(Generator& g, const ast::BinaryOp& op) {
  const std::vector<ConcatOperand> operands = concat_operands(op);
  write_keyword(g, "CONCAT");
  g.write('(');
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(write_concat_operand(g, operands[i]));
  }
  g.write(')');
  return gen_ok();
}

namespace {

// A null-safe comparison: each operand and the operator word followed by
// the comments read after it.
GenStatus write_null_safe_comparison(Generator& g, const ast::BinaryOp& op, bool mysql_operator,
                                     std::string_view keyword, K own) {
  VANTREL_TRY(write_parenthesised_if(g, op.left, null_safe_operand_parens(g, op.left, own, false)));
  write_each_trailing_comment(g, op.left_comments);
  g.write(' ');
  if (mysql_operator) {
    g.write("<=>");
  } else {
    write_keyword(g, keyword);
  }
  write_each_trailing_comment(g, op.operator_comments);
  g.write(' ');
  VANTREL_TRY(write_parenthesised_if(g, op.right, null_safe_operand_parens(g, op.right, own, true)));
  write_each_trailing_comment(g, op.trailing_comments);
  return gen_ok();
}

}  // namespace

GenStatus generate_null_safe_neq(Generator& g, const ast::BinaryOp& op) {
  return write_null_safe_comparison(g, op, false, "IS DISTINCT FROM", K::NullSafeNeq);
}

GenStatus generate_map_constructor(Generator& g, const ast::MapConstructor& m) {
  if (m.curly_brace_syntax) {
    if (m.with_map_keyword) write_keyword(g, "MAP ");
    g.write('{');
    const std::size_t n = std::min(m.keys.size(), m.values.size());
    if (m.keys.size() != m.values.size()) {
      // A key without its value (or the reverse) has no place in braces.
      VANTREL_TRY(report_unsupported(g, "MAP entries without a key or a value are dropped"));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, m.keys[i]));
      g.write(": ");
      VANTREL_TRY(generate_subexpression(g, m.values[i]));
    }
    g.write('}');
    return gen_ok();
  }
  write_keyword(g, "MAP");
  g.write('(');
  write_keyword(g, "ARRAY");
  g.write('[');
  VANTREL_TRY(generate_list(g, m.keys));
  g.write("], ");
  write_keyword(g, "ARRAY");
  g.write('[');
  VANTREL_TRY(generate_list(g, m.values));
  g.write("])");
  return gen_ok();
}

GenStatus generate_comprehension(Generator& g, const ast::Comprehension& c) {
  g.write('[');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  write_keyword(g, " FOR ");
  VANTREL_TRY(generate_subexpression(g, c.expression));
  if (c.position.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *c.position));
  }
  if (c.iterator.has_value()) {
    write_keyword(g, " IN ");
    VANTREL_TRY(generate_subexpression(g, *c.iterator));
  }
  if (c.condition.has_value()) {
    write_keyword(g, " IF ");
    VANTREL_TRY(generate_subexpression(g, *c.condition));
  }
  g.write(']');
  return gen_ok();
}

GenStatus generate_named_argument(Generator& g, const ast::NamedArgument& a) {
  VANTREL_TRY(generate_identifier(g, a.name));
  switch (a.separator) {
    case ast::NamedArgumentSeparator::DArrow: g.write(" => "); break;
    case ast::NamedArgumentSeparator::ColonEq: g.write(" := "); break;
    case ast::NamedArgumentSeparator::Eq: g.write(" = "); break;
  }
  return generate_subexpression(g, a.value);
}

GenStatus generate_table_argument(Generator& g, const ast::TableArgument& a) {
  expr_detail::write_stored_word(g, a.prefix);
  g.write(' ');
  return generate_subexpression(g, a.this_);
}

GenStatus generate_braced_wildcard(Generator& g, const Expression& content) {
  g.write('{');
  if (content.is(K::Star)) {
    VANTREL_TRY(generate_star(g, content.as<ast::Star>()));
  } else if (content.is(K::ILike)) {
    // Inside braces the pattern selects columns: plain ILIKE for every
    // target, none of the predicate's rewrites.
    const auto& op = content.as<ast::LikeOp>();
    VANTREL_TRY(generate_subexpression(g, op.left));
    write_keyword(g, " ILIKE ");
    VANTREL_TRY(generate_subexpression(g, op.right));
  } else {
    VANTREL_TRY(generate_subexpression(g, content));
  }
  g.write('}');
  return gen_ok();
}

GenStatus generate_null_safe_eq(Generator& g, const ast::BinaryOp& op) {
  return write_null_safe_comparison(g, op, g.targets(D::MySQL), "IS NOT DISTINCT FROM", K::NullSafeEq);
}

GenStatus generate_xor(Generator& g, const ast::Xor& x) {
  bool first = true;
  const auto operand = [&](const Expression& e) -> GenStatus {
    if (!first) write_keyword(g, " XOR ");
    first = false;
    return generate_xor_operand(g, e);
  };
  if (x.this_.has_value()) VANTREL_TRY(operand(*x.this_));
  if (x.expression.has_value()) VANTREL_TRY(operand(*x.expression));
  for (const auto& e : x.expressions) VANTREL_TRY(operand(e));
  return gen_ok();
}

GenStatus generate_slice(Generator& g, const ast::Slice& s) {
  if (s.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *s.this_));
  g.write(':');
  if (s.expression.has_value()) VANTREL_TRY(generate_subexpression(g, *s.expression));
  if (s.step.has_value()) {
    g.write(':');
    VANTREL_TRY(generate_subexpression(g, *s.step));
  }
  return gen_ok();
}

GenStatus generate_scope_resolution(Generator& g, const ast::ScopeResolution& s) {
  if (s.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *s.this_));
    g.write("::");
  }
  // A static method's name is matched with its case (geography::Point): it
  // is written as read, never as a function name in the target's case.
  if (const auto* method = s.expression.get_if<ast::Function>();
      method != nullptr && !method->quoted && !method->no_parens && is_plain_identifier(method->name)) {
    g.write(method->name);
    VANTREL_TRY(write_parenthesized_list(g, method->args));
    write_trailing_comments(g, method->trailing_comments);
    return gen_ok();
  }
  return generate_subexpression(g, s.expression);
}

GenStatus generate_getbit(Generator& g, const ast::Getbit& f) {
  return generate_named_function_call(g, "GETBIT", f.this_, f.expression);
}

GenStatus generate_operator(Generator& g, const ast::Operator& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  g.write(' ');
  if (o.operator_.has_value()) {
    write_keyword(g, "OPERATOR");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *o.operator_));
    g.write(')');
  }
  write_trailing_comments(g, o.comments);
  g.write(' ');
  return generate_subexpression(g, o.expression);
}

GenStatus generate_dpipe(Generator& g, const ast::DPipe& p) {
  const bool mysql = g.targets(D::MySQL) || g.targets(D::Solr);
  if (mysql || tsql_family(g)) {
    std::vector<const Expression*> flat;
    flatten_concat_chain(p.this_, flat);
    flatten_concat_chain(p.expression, flat);
    if (mysql) {
      // MySQL and Solr read || as OR: the whole chain becomes one CONCAT.
      CallWriter call(g, "CONCAT");
      for (const Expression* e : flat) VANTREL_TRY(call.arg(*e));
      return call.close();
    }
    std::vector<ConcatOperand> operands;
    operands.reserve(flat.size());
    for (const Expression* e : flat) operands.push_back({e, {}});
    return write_tsql_concat(g, operands);
  }
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(" || ");
  return generate_subexpression(g, p.expression);
}

}  // namespace varilex
