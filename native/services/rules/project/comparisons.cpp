/*
 * Turns the comparisons of a SELECT into records that hold their text, literals, operands and
 * columns. select_source_names first works out what the FROM clause reads; that context is then
 * passed to collect_select_predicates, which visits the clauses in a fixed order and has
 * record_for fill one record for each comparison found. The operand helpers look through
 * parentheses and give nothing when an operand has another shape, and record_for uses those empty
 * answers to tell plain operands from wrapped ones.
 */
#include "native/services/rules/project/comparisons.h"

#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/scopes.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/support/ascii.h"
#include "sql/traversal/walk.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;
using varilex::ExpressionKind;

namespace {

bool is_comparison_kind(ExpressionKind k) {
  return k == ExpressionKind::Eq || k == ExpressionKind::Neq || k == ExpressionKind::Lt ||
         k == ExpressionKind::Lte || k == ExpressionKind::Gt || k == ExpressionKind::Gte;
}

// The text kinds a declared value is written in; dollar-quoted, byte, raw
// and hexadecimal literals are not values a team declares.
bool is_string_literal(const Expression& e) {
  // A Unicode string has an expression kind of its own, so it is tested before the Literal tags.
  if (e.kind() == ExpressionKind::UnicodeString) return true;
  const auto* lit = e.get_if<ast::Literal>();
  if (!lit) return false;
  using Tag = ast::Literal::Tag;
  Tag t = lit->tag();
  return t == Tag::String || t == Tag::NationalString || t == Tag::TripleQuotedString || t == Tag::EscapeString;
}

// Text that cannot be generated becomes an empty string, so the record is kept even when its
// wording is lost.
std::string written(const varilex::Dialect& dialect, const Expression& e) {
  auto text = varilex::generate_sql(dialect, e);
  return text.ok() ? std::move(text.value()) : std::string();
}

// Call it only on nodes that is_collected accepts, because the last branch uses the BinaryOp
// without a null check. `x IN (1, 2)` gives x, 1, 2 and `x BETWEEN 1 AND 5` gives x, 1, 5. The
// pointers lead into the tree, which must outlive them.
std::vector<const Expression*> operands_of(const Expression& node) {
  if (const auto* in = node.get_if<ast::In>()) {
    std::vector<const Expression*> out{&in->this_};
    for (const Expression& e : in->expressions) out.push_back(&e);
    return out;
  }
  if (const auto* b = node.get_if<ast::Between>()) return {&b->this_, &b->low, &b->high};
  const auto* op = node.get_if<ast::BinaryOp>();
  return {&op->left, &op->right};
}

bool is_collected(const Expression& node) {
  if (is_comparison_kind(node.kind())) return true;
  // An IN over a subquery or an unnest has no written list to judge, so it gets no record.
  if (const auto* in = node.get_if<ast::In>()) return !in->query && !in->unnest;
  return node.get_if<ast::Between>() != nullptr;
}

ComparisonPredicate record_for(const Expression& node, const PredicateContext& context,
                               const varilex::Dialect& dialect) {
  ComparisonPredicate r;
  r.start_location = expression_start(node);
  r.predicate_text = written(dialect, node);
  r.source_names = context.source_names;
  r.single_source = context.single_source;
  // The flags tell the forms apart: IN counts as an equality and NOT IN does not, while BETWEEN
  // leaves all three flags false. `a <> 1` is a binary comparison but no equality.
  if (const auto* in = node.get_if<ast::In>()) {
    r.is_in_list = true;
    r.is_equality = !in->not_;
  } else if (!node.get_if<ast::Between>()) {
    r.is_binary_comparison = true;
    r.is_equality = node.kind() == ExpressionKind::Eq;
  }
  // This walk covers the whole predicate, nested comparisons included. For `(status = 'a') = flag`
  // the literal is in the outer record and again in the record of the inner comparison.
  varilex::DfsIter terms(node);
  while (const Expression* t = terms.next()) {
    if (const auto* c = t->get_if<ast::Column>()) {
      r.identifier_names.insert(c->name.name);
    } else if (const auto* id = t->get_if<ast::Identifier>()) {
      r.identifier_names.insert(id->name);
    } else if (is_string_literal(*t)) {
      r.string_literals.push_back(written(dialect, *t));
    }
  }
  std::vector<const Expression*> operands = operands_of(node);
  for (const Expression* operand : operands) {
    if (auto number = operand_numeric_literal(*operand)) r.numeric_operands.push_back(std::move(*number));
    // A plain column, even in parentheses, is not wrapped. For LOWER(name) = 'x' the walk below
    // the first operand finds name and adds it; the set drops repeats.
    if (!operand_column_reference(*operand)) {
      varilex::DfsIter inner(*operand);
      while (const Expression* t = inner.next())
        if (auto pair = operand_column_reference(*t)) r.wrapped_columns.insert(std::move(*pair));
    }
    // `UPPER('a')` sets the flag and a bare 'a' does not. One hit settles it, so the walk stops
    // there.
    if (!operand_string_literal(*operand, dialect)) {
      varilex::DfsIter inner(*operand);
      while (const Expression* t = inner.next())
        if (is_string_literal(strip_parens(*t))) {
          r.has_wrapped_string_literal = true;
          break;
        }
    }
  }
  // Only a binary comparison is sure to have exactly two operands here. Both directions count:
  // `days_30 > 30` and `30 < days_30` each give days_30, while `a = b` gives nothing because
  // neither side is a number.
  if (r.is_binary_comparison) {
    auto left = operand_column_reference(*operands[0]);
    auto right = operand_column_reference(*operands[1]);
    if (left && operand_numeric_literal(*operands[1])) r.compared_column = left->first;
    else if (right && operand_numeric_literal(*operands[0])) r.compared_column = right->first;
  }
  return r;
}

}  // namespace

std::optional<std::string> operand_numeric_literal(const Expression& e) {
  const Expression& inner = strip_parens(e);
  if (const auto* lit = inner.get_if<ast::Literal>())
    if (const auto* n = lit->get_if<ast::Literal::Number>()) return n->value;
  // Parentheses are stripped again at each level, so `-(5)` gives "-5". A minus before anything
  // but a number, as in `-x`, gives nothing.
  if (inner.kind() == ExpressionKind::Neg) {
    auto operand = operand_numeric_literal(inner.get_if<ast::UnaryOp>()->this_);
    if (operand) return "-" + *operand;
  }
  return std::nullopt;
}

// The column name keeps its written case and only the qualifier is lowered: `O.Amount` gives
// Amount with o. A bare identifier counts as a column without a qualifier.
std::optional<ColumnPair> operand_column_reference(const Expression& e) {
  const Expression& inner = strip_parens(e);
  if (const auto* c = inner.get_if<ast::Column>()) {
    if (c->table) return ColumnPair{c->name.name, ascii::lower(c->table->name)};
    return ColumnPair{c->name.name, std::nullopt};
  }
  if (const auto* id = inner.get_if<ast::Identifier>()) return ColumnPair{id->name, std::nullopt};
  return std::nullopt;
}

std::optional<std::string> operand_string_literal(const Expression& e, const varilex::Dialect& dialect) {
  if (!is_string_literal(strip_parens(e))) return std::nullopt;
  // The test looks inside the parentheses but the whole operand is written, so ('x') comes back
  // with them.
  return written(dialect, e);
}

namespace {

// The import name a FROM item gives: a __source call, or a CTE of `known`
// read by name; its alias when it has one.
std::optional<std::string> relation_import_name(const Expression& item, const std::set<std::string>& known) {
  // A dependency call is settled here, before the table test: calls other than __source give no
  // name. Without an alias the name is __source itself, so two such calls share one entry in the
  // set.
  if (auto call = dependency_call_name(item)) {
    if (*call != "__source") return std::nullopt;
    if (const auto* alias = item.get_if<ast::Alias>()) return ascii::lower(alias->alias.name);
    return *call;
  }
  const auto* table = item.get_if<ast::TableRef>();
  if (!table) return std::nullopt;
  std::string key = ascii::lower(table->name.name);
  // The keys of `known` must be lower-case already, since only the table name is lowered. A table
  // that is no known CTE gives no name.
  if (!known.contains(key)) return std::nullopt;
  return table->alias ? ascii::lower(table->alias->name) : key;
}

}  // namespace

// A SELECT without FROM gets an empty context that is not single-source.
PredicateContext select_source_names(const ast::Select& select, const std::set<std::string>& known) {
  PredicateContext out;
  if (!select.from) return out;
  for (const Expression& item : select.from->expressions)
    if (auto name = relation_import_name(item, known)) out.source_names.insert(std::move(*name));
  for (const ast::Join& join : select.joins)
    if (auto name = relation_import_name(join.this_, known)) out.source_names.insert(std::move(*name));
  // Counting source_names would not do, because relations without an import name leave no trace
  // there: one __source call joined to another table gives one name but two relations.
  out.single_source = select.from->expressions.size() == 1 && select.joins.empty() &&
                      relation_import_name(select.from->expressions.front(), known).has_value();
  return out;
}

void collect_comparison_predicates(const Expression& root, const PredicateContext& context,
                                   const varilex::Dialect& dialect, std::vector<ComparisonPredicate>& out) {
  // Nested comparisons get records of their own, each with the same context copied in.
  varilex::DfsIter walk(root);
  while (const Expression* node = walk.next())
    if (is_collected(*node)) out.push_back(record_for(*node, context, dialect));
}

std::vector<ComparisonPredicate> collect_select_predicates(const ast::Select& select, const PredicateContext& context,
                                                           const varilex::Dialect& dialect) {
  std::vector<ComparisonPredicate> out;
  // A FROM item can itself be a join, so its condition is read here as well as those in the join
  // list.
  if (select.from)
    for (const Expression& item : select.from->expressions)
      if (const auto* join = item.get_if<ast::Join>(); join && join->on)
        collect_comparison_predicates(*join->on, context, dialect, out);
  for (const ast::Join& join : select.joins)
    if (join.on) collect_comparison_predicates(*join.on, context, dialect, out);
  for (const Expression& item : select.expressions) {
    if (item.kind() == ExpressionKind::Star) continue;
    // Marks where this item's records begin, so that the alias goes only to them. With two records
    // present and one added by `a > 5 AS big`, only out[2] is given the alias big. An item without
    // an alias leaves item_alias unset.
    std::size_t first = out.size();
    collect_comparison_predicates(item, context, dialect, out);
    const auto* alias = item.get_if<ast::Alias>();
    for (std::size_t i = first; i < out.size(); ++i)
      if (alias) out[i].item_alias = alias->alias.name;
  }
  if (select.where_clause) collect_comparison_predicates(select.where_clause->this_, context, dialect, out);
  if (select.having) collect_comparison_predicates(select.having->this_, context, dialect, out);
  if (select.qualify) collect_comparison_predicates(select.qualify->this_, context, dialect, out);
  return out;
}

}  // namespace vantrel::rules
