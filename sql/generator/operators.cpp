// Operators: the binary-operator writer with its precedence rules, AND/OR
// chains, prefix operators, and the operator arms that differ by dialect.
#include <utility>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Precedence level of an operator code (0 = none).
int code_level(std::uint8_t code) {
  // Indexed by operator code, so the table must stay in step with the kOp constants. A higher
  // level binds tighter, and operators with equal levels share a precedence.
  static constexpr int kLevels[] = {1, 2, 3, 4, 4, 5, 5, 5};
  return code < 8 ? kLevels[code] : 0;
}

// The operator code a node kind stands for, or kOpNone.
std::uint8_t kind_code(K kind) {
  switch (kind) {
    case K::Or: return kOpOr;
    case K::Xor: return kOpXor;
    case K::And: return kOpAnd;
    case K::Add: return kOpAdd;
    case K::Sub: return kOpSub;
    case K::Mul: return kOpMul;
    case K::Div: return kOpDiv;
    case K::Mod: return kOpMod;
    default: return kOpNone;
  }
}

int kind_level(K kind) { return code_level(kind_code(kind)); }

// A range test: it holds only while the arithmetic codes are contiguous, with kOpAdd first and
// kOpMod last.
bool is_arithmetic(std::uint8_t code) { return code >= kOpAdd && code <= kOpMod; }

bool is_logical_word(std::string_view text) { return text == "OR" || text == "AND" || text == "XOR"; }

// ASCII letters or any byte of a multi-byte character.
bool is_word_operator(std::string_view text) {
  // One byte outside the accepted set makes the text a symbol: "MOD" is a word, "||" is not, and
  // neither is a text containing a blank. Symbols are written as given, without keyword case.
  if (text.empty()) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || u >= 0x80)) return false;
  }
  return true;
}

// A left operand written by the chain loop: arithmetic and concatenation.
bool is_chain_link(K kind) {
  // generate_binary_operation reads a node of these kinds as ast::BinaryOp without a further
  // check, so a kind added here must store that record and needs its text in link_text.
  return kind == K::Add || kind == K::Sub || kind == K::Mul || kind == K::Div || kind == K::Mod ||
         kind == K::Concat;
}

std::string_view link_text(const Generator& g, K kind) {
  switch (kind) {
    case K::Add: return "+";
    case K::Sub: return "-";
    case K::Mul: return "*";
    case K::Div: return "/";
    case K::Mod: return g.targets(D::Teradata) ? "MOD" : "%";
    default: return "||";
  }
}

// Parentheses appear only when the left side binds more loosely: (a + b) * c compares 4 with 5 and
// gets them, a - b - c compares 4 with 4 and does not, as equal levels group to the left anyway. A
// NOT on the left is wrapped unless the operator is a logical word, since NOT would otherwise take
// in the whole comparison.
bool needs_left_parens(const Expression& left, std::string_view text, std::uint8_t code) {
  const int level = kind_level(left.kind());
  if (code != kOpNone && level != 0 && level < code_level(code)) return true;
  return left.is(K::Not) && !is_logical_word(text);
}

// Stricter than the left side, because an equal level on the right regroups when written flat: a -
// (b - c) and a * (b / c) keep their parentheses. Only + under + and * under * go without. Logical
// operators of equal level need none either, so a OR (b OR c) is written flat.
bool needs_right_parens(const Expression& right, std::string_view text, std::uint8_t code) {
  const int level = kind_level(right.kind());
  if (code != kOpNone && level != 0) {
    const int own = code_level(code);
    if (level < own) return true;
    if (level > own) return false;
    const std::uint8_t right_code = kind_code(right.kind());
    if (is_arithmetic(code) && is_arithmetic(right_code)) {
      return !((code == kOpAdd && right.is(K::Add)) || (code == kOpMul && right.is(K::Mul)));
    }
    return false;
  }
  return right.is(K::Not) && !is_logical_word(text);
}

// A column operand written in place: qualifier, name, the outer-join mark.
void write_column_in_place(Generator& g, const ast::Column& col, bool with_comments) {
  if (col.table.has_value()) {
    (void)generate_identifier(g, *col.table);
    g.write('.');
  }
  (void)generate_identifier(g, col.name);
  // For a target whose settings turn the marker off, the mark is left out without a report.
  if (col.join_mark && g.config().outer_join_marker) g.write(" (+)");
  if (with_comments) write_trailing_comments(g, col.trailing_comments);
}

// `column_comments` matters only for a column written in place; on the dispatch path it has no
// effect.
GenStatus write_operand(Generator& g, const Expression& e, bool in_place_column, bool column_comments) {
  if (in_place_column && e.is(K::Column)) {
    write_column_in_place(g, e.as<ast::Column>(), column_comments);
    return gen_ok();
  }
  return generate_subexpression(g, e);
}

// Writes what separates the left operand from the operator, then the operator, but no blank after
// it: the callers add that themselves, after any operator comments.
void write_operator(Generator& g, std::string_view text) {
  if (g.config().pretty && g.targets(D::Snowflake) && (text == "OR" || text == "AND")) {
    write_newline(g);
    write_keyword(g, text);
    return;
  }
  g.write(' ');
  if (is_word_operator(text)) {
    write_keyword(g, text);
  } else {
    g.write(text);
  }
}

// One operator of the left spine. `op` points into the tree and owns nothing, and `left_parens` is
// decided while descending because the opening parenthesis has to be written long before the
// closing one.
struct Link {
  const ast::BinaryOp* op;
  std::string_view text;
  std::uint8_t code;
  bool left_parens;
};

}  // namespace

// Descends to the innermost left operand first, then writes operators and right operands on the
// way back up. For (a + b) * c - d the spine is -, *, +; the * link needs left parentheses, so the
// output grows as "(a", " + b", ") * c", " - d". Right operands still go through the dispatch and
// can recurse.
GenStatus generate_binary_operation(Generator& g, const ast::BinaryOp& op, std::string_view text,
                                    std::uint8_t code) {
  // The left spine of arithmetic and concatenation links, outermost first:
  // written by a loop so that a long left-deep chain costs no recursion.
  std::vector<Link> spine;
  spine.push_back({&op, text, code, needs_left_parens(op.left, text, code)});
  while (is_chain_link(spine.back().op->left.kind())) {
    // This reference is to a tree node, not to an element of `spine`, so it stays valid when
    // push_back reallocates the vector.
    const Expression& left = spine.back().op->left;
    const std::uint8_t c = kind_code(left.kind());
    const auto& rec = left.as<ast::BinaryOp>();
    const std::string_view t = link_text(g, left.kind());
    spine.push_back({&rec, t, c, needs_left_parens(rec.left, t, c)});
  }
  // Every group on the spine begins at the innermost left operand, so all opening parentheses go
  // out before anything else.
  for (const Link& link : spine)
    if (link.left_parens) g.write('(');
  const Link& innermost = spine.back();
  // The column's own trailing comments are written only if the node has no left_comments, which
  // would follow at the same spot.
  VANTREL_TRY(write_operand(g, innermost.op->left, true, innermost.op->left_comments.empty()));
  // The test comes before the decrement, so the unsigned index runs from the innermost link down
  // to 0 without wrapping.
  for (std::size_t i = spine.size(); i-- > 0;) {
    const Link& link = spine[i];
    const ast::BinaryOp& rec = *link.op;
    // Closes the group around this link's left operand, which is complete once the inner links
    // have been written.
    if (link.left_parens) g.write(')');
    write_trailing_comments(g, rec.left_comments);
    write_operator(g, link.text);
    write_trailing_comments(g, rec.operator_comments);
    g.write(' ');
    const bool parens = needs_right_parens(rec.right, link.text, link.code);
    if (parens) g.write('(');
    // Links below the top write column operands in place on both sides.
    VANTREL_TRY(write_operand(g, rec.right, i > 0, true));
    if (parens) g.write(')');
    write_trailing_comments(g, rec.trailing_comments);
  }
  return gen_ok();
}

// Collects the operands of nested nodes of the same kind, on either side, from left to right: (a
// AND b) AND (c AND d) gives a, b, c, d. A nested node carrying comments stays whole as one
// operand, so its comments are not lost, and comments on the root give no chain at all. The
// pointers refer into `op` and are valid only as long as it is.
std::optional<std::vector<const Expression*>> flatten_logical_chain(const ast::BinaryOp& op, bool is_or) {
  const auto no_comments = [](const ast::BinaryOp& r) {
    return r.left_comments.empty() && r.operator_comments.empty() && r.trailing_comments.empty();
  };
  if (!no_comments(op)) return std::nullopt;
  const K chain = is_or ? K::Or : K::And;
  std::vector<const Expression*> stack{&op.right, &op.left};
  std::vector<const Expression*> out;
  while (!stack.empty()) {
    const Expression* top = stack.back();
    if (top->is(chain) && no_comments(top->as<ast::BinaryOp>())) {
      const auto& r = top->as<ast::BinaryOp>();
      // The right side takes the node's slot and the left side goes on top, so the left one is
      // expanded first and source order holds.
      stack.back() = &r.right;
      stack.push_back(&r.left);
    } else {
      stack.pop_back();
      out.push_back(top);
    }
  }
  if (out.size() < 2) return std::nullopt;
  return out;
}

GenStatus generate_logical_chain(Generator& g, const ast::BinaryOp& op, bool is_or) {
  const std::string_view word = is_or ? "OR" : "AND";
  auto operands = flatten_logical_chain(op, is_or);
  // Comments on the root need the binary writer, which has a place for each of them; there the
  // operator code settles the parentheses.
  if (!operands.has_value()) return generate_binary_operation(g, op, word, is_or ? kOpOr : kOpAnd);
  for (std::size_t i = 0; i < operands->size(); ++i) {
    if (i) {
      write_operator(g, word);
      g.write(' ');
    }
    VANTREL_TRY(generate_logical_chain_operand(g, is_or, *(*operands)[i]));
  }
  return gen_ok();
}

GenStatus generate_logical_chain_operand(Generator& g, bool is_or, const Expression& operand) {
  // A flat chain loses the grouping the tree had: an OR or XOR inside an AND
  // chain keeps it with parentheses (and an AND inside an OR chain between
  // ClickHouse dialects, which group them their own way).
  bool parens = false;
  if (!is_or) {
    parens = operand.is(K::Or) || operand.is(K::Xor);
  } else {
    // Between ClickHouse dialects, a AND b OR c comes out as (a AND b) OR c.
    parens = operand.is(K::And) && g.targets(D::ClickHouse) && g.config().source_dialect == D::ClickHouse;
  }
  if (parens) g.write('(');
  VANTREL_TRY(generate_subexpression(g, operand));
  if (parens) g.write(')');
  return gen_ok();
}

// Writes the operator, then the operand, and only afterwards checks whether the two ran together,
// since the operand's first character is not known before it is rendered.
GenStatus generate_prefix_operator(Generator& g, const Expression& operand, std::string_view text) {
  if (is_word_operator(text)) {
    write_keyword(g, text);
    g.write(' ');
  } else {
    g.write(text);
    // A nested negation is spotted from its kind, so -(-x) becomes "- -x" and not the start of a
    // line comment.
    if (operand.is(K::Neg) || operand.is(K::BitwiseNot)) g.write(' ');
  }
  bool parens = false;
  if (text == "NOT") {
    // NOT binds tighter than the logical words: without parentheses, NOT (a AND b) would read as
    // (NOT a) AND b.
    parens = operand.is(K::And) || operand.is(K::Or) || operand.is(K::Xor);
    if (g.targets(D::ClickHouse) && (operand.is(K::Like) || operand.is(K::ILike)))
      parens = parens || operand.as<ast::LikeOp>().quantifier.has_value();
  }
  if (parens) g.write('(');
  // Marks where the operand's first byte will land. The operator is already written, so `start -
  // 1` is a valid index in the checks below: "-" followed by "-1" is turned into "- -1".
  const std::size_t start = g.output.size();
  VANTREL_TRY(generate_subexpression(g, operand));
  // "-" right before a text that starts with "-" (a negative number) would
  // open a line comment: a blank keeps them apart.
  if (text == "-" && start < g.output.size() && g.output[start] == '-' && g.output[start - 1] == '-')
    g.output.insert(start, 1, ' ');
  // "~" right before a star would read as the "~*" match operator.
  if (text == "~" && start < g.output.size() && g.output[start] == '*' && g.output[start - 1] == '~')
    g.output.insert(start, 1, ' ');
  if (parens) g.write(')');
  return gen_ok();
}

// ---- operator arms that depend on the target ------------------------------

namespace {

// NAME(left, right) without the operands' comments.
GenStatus write_operator_call(Generator& g, std::string_view name, const Expression& left, const Expression& right) {
  // The name follows keyword case, not the function name case of the settings.
  write_keyword(g, name);
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, left));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, right));
  g.write(')');
  return gen_ok();
}

bool trino_family(const Generator& g) { return g.targets(D::Trino) || g.targets(D::Presto); }
bool spark_family(const Generator& g) { return g.targets(D::Spark) || g.targets(D::Databricks); }

}  // namespace

GenStatus generate_and(Generator& g, const ast::BinaryOp& op) { return generate_logical_chain(g, op, false); }
GenStatus generate_or(Generator& g, const ast::BinaryOp& op) { return generate_logical_chain(g, op, true); }

GenStatus generate_mod(Generator& g, const ast::BinaryOp& op) {
  // The same choice stands in link_text, which writes a modulo found on a left spine without
  // coming through here; the two must agree.
  return generate_binary_operation(g, op, g.targets(D::Teradata) ? "MOD" : "%", kOpMod);
}

GenStatus generate_concat(Generator& g, const ast::BinaryOp& op) {
  // MySQL and Solr read || as OR: concatenation is the CONCAT function there.
  if (g.targets(D::MySQL) || g.targets(D::Solr)) return generate_mysql_concat(g, op);
  // With kOpNone no levels are compared, so the only operand that gains parentheses is a NOT. The
  // bitwise operators below pass it too.
  return generate_binary_operation(g, op, "||", kOpNone);
}

GenStatus generate_bitwise_and(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_AND", op.left, op.right);
  return generate_binary_operation(g, op, "&", kOpNone);
}

GenStatus generate_bitwise_or(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_OR", op.left, op.right);
  return generate_binary_operation(g, op, "|", kOpNone);
}

GenStatus generate_bitwise_xor(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_XOR", op.left, op.right);
  // PostgreSQL reads ^ as exponentiation and uses # for exclusive or.
  return generate_binary_operation(g, op, g.targets(D::PostgreSQL) ? "#" : "^", kOpNone);
}

GenStatus generate_bitwise_left_shift(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_LEFT_SHIFT", op.left, op.right);
  // Spark and Databricks get function calls for shifts only; their other bitwise operators stay
  // infix.
  if (spark_family(g)) return write_operator_call(g, "SHIFTLEFT", op.left, op.right);
  return generate_binary_operation(g, op, "<<", kOpNone);
}

GenStatus generate_bitwise_right_shift(Generator& g, const ast::BinaryOp& op) {
  if (trino_family(g)) return write_operator_call(g, "BITWISE_RIGHT_SHIFT", op.left, op.right);
  if (spark_family(g)) return write_operator_call(g, "SHIFTRIGHT", op.left, op.right);
  return generate_binary_operation(g, op, ">>", kOpNone);
}

GenStatus generate_not(Generator& g, const ast::UnaryOp& op) { return generate_prefix_operator(g, op.this_, "NOT"); }
GenStatus generate_neg(Generator& g, const ast::UnaryOp& op) { return generate_prefix_operator(g, op.this_, "-"); }

GenStatus generate_bitwise_not(Generator& g, const ast::UnaryOp& op) {
  // The call form needs none of the blank checks of the prefix writer, as the parenthesis already
  // separates name and operand.
  if (trino_family(g)) {
    write_keyword(g, "BITWISE_NOT");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, op.this_));
    g.write(')');
    return gen_ok();
  }
  return generate_prefix_operator(g, op.this_, "~");
}

GenStatus generate_int_div(Generator& g, const ast::BinaryFunc& f) {
  // Dividing 7 by 2 gives 7 // 2 for DuckDB, 7 DIV 2 for Hive, Spark and Databricks, intDiv(7, 2)
  // for ClickHouse and DIV(7, 2) for the rest.
  switch (g.dialect()) {
    case D::DuckDB:
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(" // ");
      return generate_subexpression(g, f.expression);
    case D::Hive:
    case D::Spark:
    case D::Databricks:
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(' ');
      write_keyword(g, "DIV");
      g.write(' ');
      return generate_subexpression(g, f.expression);
    case D::ClickHouse:
      // ClickHouse function names are case-sensitive: never keyword case.
      g.write("intDiv(");
      VANTREL_TRY(generate_subexpression(g, f.this_));
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, f.expression));
      g.write(')');
      return gen_ok();
    default:
      return write_operator_call(g, "DIV", f.this_, f.expression);
  }
}

GenStatus generate_jsonb_contains(Generator& g, const ast::BinaryFunc& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(' ');
  // The operator text kept in the node is preferred, with "?" as the fallback, so one node kind
  // can stand for several operators.
  g.write(stored_or(f.original_name, "?"));
  g.write(' ');
  return generate_subexpression(g, f.expression);
}

}  // namespace varilex
