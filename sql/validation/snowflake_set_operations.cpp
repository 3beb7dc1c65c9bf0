// Snowflake's set operations: each output column is typed by the engine's
// own families (one NUMBER with precision and scale, three timestamp kinds,
// VARIANT), a chain is folded into an accumulated type per column, and a
// column whose next branch converts only at run time, or not at all, is
// reported.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/types/snowflake_set_types.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/support/stack_growth.h"
#include "sql/validation/type_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using T = ast::DataType::Tag;

using optimizer::SnowflakeKind;
using Kind = SnowflakeKind;
using ColumnType = optimizer::SnowflakeSetType;

// Outcome of meeting kinds a and b, as the checks below read it: 0 raises nothing, 1 may fail when
// the values are converted at run time, and 2 means the kinds are incompatible.
int compat(Kind a, Kind b) { return optimizer::snowflake_kind_outcome(a, b); }

// Coarse fallback for when no Snowflake kind is known. Integer and Numeric both become Number, and
// a class without a counterpart becomes Unknown. A class carries no precision or scale, so callers
// get only the kind from it.
Kind kind_of_class(TypeClass c) {
  switch (c) {
    case TypeClass::Boolean: return Kind::Boolean;
    case TypeClass::Integer: case TypeClass::Numeric: return Kind::Number;
    case TypeClass::String: return Kind::Varchar;
    case TypeClass::Date: return Kind::Date;
    case TypeClass::Time: return Kind::Time;
    case TypeClass::Timestamp: return Kind::TimestampNtz;
    case TypeClass::Json: return Kind::Variant;
    case TypeClass::Array: return Kind::Array;
    default: return Kind::Unknown;
  }
}

// The shared kinds, with validation's own reading of the custom type names
// they leave open.
ColumnType type_of(const ast::DataType& type) {
  Kind kind = optimizer::snowflake_kind_of(type);
  // Only an Unknown kind is replaced, so a kind the shared reading has settled is never overridden
  // by the coarser class.
  if (kind == Kind::Unknown) kind = kind_of_class(data_type_class(type));
  return optimizer::snowflake_set_type_of(type, kind);
}

ColumnType with_kind(Kind k) {
  ColumnType t;
  t.kind = k;
  return t;
}

// Types one select item or VALUES entry by trying sources in order: the digits of a number
// literal, the type already inferred on the node, NULL, then the expression's class. The first
// that applies wins. Parentheses, annotations and aliases are peeled off first because they hide
// the literal underneath.
ColumnType literal_type(const Expression& e) {
  const Expression* n = &e;
  for (;;) {
    if (n->is(K::Paren)) n = &n->as<ast::Paren>().this_;
    else if (n->is(K::Annotated)) n = &n->as<ast::Annotated>().this_;
    else if (n->is(K::Alias)) n = &n->as<ast::Alias>().this_;
    else break;
  }
  if (const auto* literal = n->get_if<ast::Literal>()) {
    if (const auto* number = literal->get_if<ast::Literal::Number>()) {
      ColumnType t = with_kind(Kind::Number);
      const std::string& text = number->value;
      // An exponent, as in 1e3, makes the literal floating. It returns before digits are counted,
      // since the exponent's own digits would inflate the precision.
      if (text.find_first_of("eE") != std::string::npos) {
        t.floating = true;
        return t;
      }
      const auto digits = static_cast<unsigned>(std::count_if(text.begin(), text.end(),
                                                              [](char c) { return c >= '0' && c <= '9'; }));
      // Digits on both sides of the point count: 12.50 gives precision 4 and scale 2, and 7 gives
      // 1 and 0. Both values are capped at 38, and precision is at least 1.
      t.precision = std::clamp(digits, 1u, 38u);
      const std::size_t dot = text.find('.');
      t.scale = dot == std::string::npos ? 0 : std::min<unsigned>(static_cast<unsigned>(text.size() - dot - 1), 38);
      return t;
    }
  }
  if (const ast::DataType* type = ast::inferred_type_of(*n)) return type_of(*type);
  if (n->is(K::Null)) return with_kind(Kind::Null);
  // A function that cannot be annotated for Snowflake stays Unknown instead of taking a kind from
  // the general classification below.
  if (n->is(K::Function) && !optimizer::try_annotate_expression(*n, DialectType::Snowflake))
    return with_kind(Kind::Unknown);
  return with_kind(kind_of_class(expression_type_class(*n)));
}

using Types = std::optional<std::vector<ColumnType>>;

}  // namespace

// Column types per query node, where an empty value records that they could not be told. Keys are
// node addresses, so the tree must stay alive and unmoved while the memo is in use.
struct SnowflakeTypes {
  std::unordered_map<const Expression*, Types> by_node;
};

namespace {

// Sets left and right to the operands inside q, which q still owns. For other nodes it returns
// false and leaves both untouched.
bool set_operation_parts(const Expression& q, const Expression*& left, const Expression*& right) {
  if (const auto* u = q.get_if<ast::Union>()) left = &u->left, right = &u->right;
  else if (const auto* i = q.get_if<ast::Intersect>()) left = &i->left, right = &i->right;
  else if (const auto* e = q.get_if<ast::Except>()) left = &e->left, right = &e->right;
  else return false;
  return true;
}

Types query_types(const Expression& q, SnowflakeTypes& memo);

// The accumulated (left) and next (right) column types of a set operation,
// rebuilt pair by pair when it aligns by name (a missing side is NULL).
bool branch_types(const Expression& node, const Expression& left, const Expression& right, SnowflakeTypes& memo,
                  Types& l, Types& r) {
  // False means the types cannot be told or the alignment failed; l and r are then not to be used.
  l = query_types(left, memo);
  if (!l) return false;
  r = query_types(right, memo);
  if (!r) return false;
  auto aligned = optimizer::set_operation_info(node, DialectType::Snowflake);
  if (!aligned.ok()) return false;
  // No alignment list means columns pair by position, so both lists stay as they are and may
  // differ in length.
  if (!aligned->has_value()) return true;
  std::vector<ColumnType> left_types, right_types;
  // A column absent from one side is typed as NULL there. Each aligned column adds an entry to
  // both lists, so they come out equally long.
  auto side = [](const std::vector<ColumnType>& types, std::optional<std::size_t> position) {
    return position && *position < types.size() ? types[*position] : with_kind(Kind::Null);
  };
  for (const auto& column : **aligned) {
    left_types.push_back(side(*l, column.left));
    right_types.push_back(side(*r, column.right));
  }
  l = std::move(left_types);
  r = std::move(right_types);
  return true;
}

Types query_types_here(const Expression& q, SnowflakeTypes& memo) {
  const Expression *left = nullptr, *right = nullptr;
  if (set_operation_parts(q, left, right)) {
    Types l, r;
    if (!branch_types(q, *left, *right, memo, l, r) || l->size() != r->size()) return std::nullopt;
    // The merged type stands for the whole left side further up: in (A UNION B) UNION C, C is
    // compared with the merge of A and B, not with B alone.
    for (std::size_t i = 0; i < l->size(); ++i) (*l)[i] = optimizer::merge_snowflake_set_types((*l)[i], (*r)[i]);
    return l;
  }
  if (const auto* select = q.get_if<ast::Select>()) {
    std::vector<ColumnType> out;
    for (const Expression& item : select->expressions) {
      // A star hides how many columns follow, which would shift every later position, so the whole
      // list is given up. The next line catches a star held as a column name.
      if (item.is(K::Star) || item.is(K::BracedWildcard)) return std::nullopt;
      if (const auto* column = item.get_if<ast::Column>(); column && column->name.name == "*") return std::nullopt;
      out.push_back(literal_type(item));
    }
    return out;
  }
  if (q.is(K::Subquery)) return query_types(q.as<ast::Subquery>().this_, memo);
  if (q.is(K::Paren)) return query_types(q.as<ast::Paren>().this_, memo);
  if (q.is(K::Annotated)) return query_types(q.as<ast::Annotated>().this_, memo);
  // The first row alone gives the types; the emptiness test guards the call to front().
  if (const auto* values = q.get_if<ast::Values>(); values && !values->expressions.empty()) {
    std::vector<ColumnType> out;
    for (const Expression& value : values->expressions.front().expressions) out.push_back(literal_type(value));
    return out;
  }
  return std::nullopt;
}

// Memoized by node: the walk asks again for every set operation of a chain.
Types query_types(const Expression& q, SnowflakeTypes& memo) {
  if (auto it = memo.by_node.find(&q); it != memo.by_node.end()) return it->second;
  // Long chains nest deeply and recurse once per level, hence the growing stack.
  Types types = vantrel::with_stack_growth([&] { return query_types_here(q, memo); });
  // Stored only after the recursion, which adds entries of its own. Failures are stored too, so an
  // untypable branch is not walked again.
  memo.by_node.emplace(&q, types);
  return types;
}

}  // namespace

// Starts empty. Sharing one memo across the checks of a tree lets an outer operation reuse what
// was worked out for the inner ones.
std::shared_ptr<SnowflakeTypes> make_snowflake_types() { return std::make_shared<SnowflakeTypes>(); }

// Reports on this node alone; nested operations are typed here but their mismatches are not
// reported, so each needs its own call.
void check_snowflake_set_operation(const Expression& node, bool strict_typed, SnowflakeTypes& memo,
                                   Diagnostics& out) {
  const Expression *left = nullptr, *right = nullptr;
  if (!set_operation_parts(node, left, right)) return;
  // Must come before branch_types, which turns an alignment error into a plain false and would
  // lose its message.
  if (auto aligned = optimizer::set_operation_info(node, DialectType::Snowflake); !aligned.ok()) {
    out.push_back(make_diagnostic(MessageId::set_operation_alignment, strict_typed, std::nullopt,
                                  {aligned.error().message()}));
    return;
  }
  Types l, r;
  // Branches whose types cannot be told produce no diagnostic.
  if (!branch_types(node, *left, *right, memo, l, r)) return;
  if (l->size() != r->size()) {
    out.push_back(make_diagnostic(MessageId::snowflake_set_operation_column_count, strict_typed, std::nullopt,
                                  {std::to_string(l->size()), std::to_string(r->size())}));
    return;
  }
  for (std::size_t i = 0; i < l->size(); ++i) {
    const Kind a = (*l)[i].kind, b = (*r)[i].kind;
    const int c = compat(a, b);
    if (c == 0) continue;
    // strict_typed counts only for outcome 2; a possible run-time failure always passes false.
    // Column numbers in the message start at 1.
    out.push_back(make_diagnostic(MessageId::snowflake_set_operation_column_types, c == 2 && strict_typed,
                                  std::nullopt,
                                  {std::to_string(i + 1),
                                   c == 1 ? "may fail during runtime conversion" : "has incompatible types",
                                   optimizer::snowflake_kind_name(a), optimizer::snowflake_kind_name(b)}));
  }
}

}  // namespace varilex::validation
