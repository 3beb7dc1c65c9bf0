// VNTRCONTRACT105 over the parsed query: each output that an enforced
// contract types must establish that type where the model produces it.
#include <algorithm>
#include <map>

#include "native/services/rules/project/contracts.h"
#include "native/services/rules/project/dependencies.h"
#include "native/services/rules/project/graph.h"
#include "native/services/rules/project/scopes.h"
#include "native/services/rules/rules_dialect.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;
using varilex::ExpressionKind;

// The comparison ignores ASCII case and the first match wins. The pointer leads into `columns` and
// holds only while that vector is unchanged; null means the contract has no such column.
const Column* find_contract_column(const std::vector<Column>& columns, std::string_view name) {
  for (const Column& c : columns)
    if (ascii::iequals(c.name, name)) return &c;
  return nullptr;
}

namespace {

// The alias of an item, or the column name of a plain column reference.
std::optional<std::string> output_name(const Expression& item) {
  // The alias comes first, so `CAST(a AS INT) AS b` is named b. `(t.a)` is named a, and a
  // calculation without an alias has no name.
  if (const auto* a = item.get_if<ast::Alias>()) return a->alias.name;
  if (const auto* c = strip_parens(item).get_if<ast::Column>()) return c->name.name;
  return std::nullopt;
}

// Every white-space character removed, letters upper-cased.
std::string normalize_type_text(std::string_view text) {
  // `decimal(10, 2)` becomes DECIMAL(10,2), so spacing and case do not make two types differ. This
  // compares spelling only: two names for the same type stay different.
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t start = pos;
    // Decoding moves `pos` past the character, which is why its first byte was saved. Characters
    // outside ASCII are copied byte for byte from there.
    char32_t c = utf8::decode_at(text, pos);
    if (utf8::is_white_space(c)) continue;
    if (c < 0x80) out += ascii::to_upper(static_cast<char>(c));
    else out.append(text.substr(start, pos - start));
  }
  return out;
}

// The two sides and the matching mode of a UNION, INTERSECT or EXCEPT, so the walkers need not
// know which it is. The pointers borrow from the parsed query.
struct SetOperands {
  const Expression* left;
  const Expression* right;
  bool by_name;
};

std::optional<SetOperands> set_operands(const Expression& e) {
  if (const auto* u = e.get_if<ast::Union>()) return SetOperands{&u->left, &u->right, u->by_name};
  if (const auto* i = e.get_if<ast::Intersect>()) return SetOperands{&i->left, &i->right, i->by_name};
  if (const auto* x = e.get_if<ast::Except>()) return SetOperands{&x->left, &x->right, x->by_name};
  return std::nullopt;
}

// Unnamed items are left out, so an index here is not an output position. A set operation takes
// the names of its left side, and adds those of the right only when it matches by name. Any other
// body gives an empty list.
std::vector<std::string> output_names(const Expression& body) {
  if (const auto* s = body.get_if<ast::Select>()) {
    std::vector<std::string> out;
    for (const Expression& item : s->expressions)
      if (auto name = output_name(item)) out.push_back(std::move(*name));
    return out;
  }
  if (const auto* sub = body.get_if<ast::Subquery>()) return output_names(sub->this_);
  if (auto set = set_operands(body)) {
    std::vector<std::string> out = output_names(*set->left);
    if (set->by_name)
      for (std::string& n : output_names(*set->right)) out.push_back(std::move(n));
    return out;
  }
  return {};
}

// Follows the query down to each SELECT that produces output and compares its items with the
// contract columns. It keeps references to the model, the entry and the findings, so all three
// must outlive it.
class ContractOutputs {
 public:
  ContractOutputs(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings)
      : model_(context.model),
        entry_(entry),
        findings_(findings),
        dialect_(varilex::dialect_from_type(rules_parser_dialect(context.dialect))) {}

  // `carried` maps an upstream output name (lower case) to the final output
  // that passes it on, when the last CTE is checked in the final SELECT's
  // stead.
  void check(const Expression& query, std::map<std::string, std::string> carried) {
    carried_ = std::move(carried);
    // One nameable output is enough to match the query by name. `SELECT CAST(a AS INT), CAST(b AS
    // TEXT)` has none, so its items are matched to the contract columns by position.
    by_name_ = !output_names(query).empty();
    walk(query, false, by_name_);
  }

 private:
  // A subquery passes both flags on unchanged. Once below a set operation `in_set` stays true,
  // while `by_name` is taken afresh from the nearest one.
  void walk(const Expression& body, bool in_set, bool by_name) {
    if (const auto* sub = body.get_if<ast::Subquery>()) return walk(sub->this_, in_set, by_name);
    if (auto set = set_operands(body)) {
      // Without BY NAME the branches line up by position whatever their aliases say, so the first
      // item of either side is judged against the first contract column.
      walk(*set->left, true, set->by_name);
      walk(*set->right, true, set->by_name);
      return;
    }
    const auto* select = body.get_if<ast::Select>();
    if (!select) {
      push(std::nullopt, "model " + model_.name + " does not expose an explicit SELECT output boundary",
           "Project the enforced contract columns explicitly and establish every declared type at that boundary.");
      return;
    }
    for (std::size_t i = 0; i < select->expressions.size(); ++i) check_item(*select, i, in_set, by_name);
  }

  // Gives at most one finding. An item passes without one if it is outside the contract, untyped
  // there, cast to the declared type, or a proven column outside a set operation.
  void check_item(const ast::Select& select, std::size_t index, bool in_set, bool by_name) {
    const Expression& item = select.expressions[index];
    if (unaliased(item).kind() == ExpressionKind::Star) {
      if (!wildcard_allowed(select))
        push(std::nullopt, "wildcard output does not establish enforced contract types explicitly",
             "Enumerate the contract columns; pass through columns with proven exact types and cast every calculated "
             "output.");
      return;
    }
    std::optional<std::string> name = output_name(item);
    const Column* column = nullptr;
    if (by_name) {
      // An output without a name cannot be tied to a contract column in this mode and is skipped.
      if (!name) return;
      std::string key = *name;
      // When the last CTE stands in for the final SELECT, its names may differ from the
      // contract's. With `SELECT amt AS amount FROM last`, the CTE output amt is looked up as
      // amount.
      if (auto it = carried_.find(ascii::lower(key)); it != carried_.end()) key = it->second;
      column = find_contract_column(model_.columns, key);
    } else if (index < model_.columns.size()) {
      column = &model_.columns[index];
    }
    if (!column || column->type.empty()) return;
    // Alias and parentheses are both removed, so `(CAST(x AS INT)) AS y` still counts as an outer
    // cast.
    const Expression& value = strip_parens(unaliased(item));
    std::string reason;
    // The kind is tested besides the payload, so a node that holds a Cast under another kind is
    // treated as a calculation.
    if (const auto* cast = value.get_if<ast::Cast>(); cast && value.kind() == ExpressionKind::Cast) {
      // The target type is written out in the parser's dialect to compare it with the declared
      // text. If it cannot be written, the cast counts as one that misses the type.
      auto written = varilex::generate_sql(dialect_, Expression::make(ExpressionKind::DataType, cast->to));
      if (written.ok() && normalize_type_text(written.value()) == normalize_type_text(column->type)) return;
      reason = "has an outer cast that does not target its declared contract type";
    } else if (value.kind() == ExpressionKind::Column) {
      // A proven type is enough only outside a set operation; in a branch even a proven column
      // needs a cast.
      if (column->type_proven && !in_set) return;
      reason = in_set ? "is in a set-operation branch that must cast each output explicitly"
                      : "is a passthrough whose type is not proven against the declared contract";
    } else {
      reason = "is calculated without an outer explicit cast";
    }
    push(expression_start(item),
         "output " + name.value_or(column->name) + " " + reason + "; declared type is " + column->type,
         "Wrap the complete expression in CAST(... AS " + column->type +
             ") or establish that exact type on a direct upstream column.");
  }

  // A star passes for one of two reasons: each dynamic column family is proven, or the SELECT is a
  // plain read of one dependency whose typed columns are all proven.
  bool wildcard_allowed(const ast::Select& s) const {
    if (model_.dynamic_columns_proven &&
        std::all_of(model_.dynamic_columns.begin(), model_.dynamic_columns.end(),
                    [](const DynamicColumnFamily& d) { return d.type_proven; }))
      return true;
    if (!s.from || s.from->expressions.size() != 1 || !s.joins.empty()) return false;
    if (!dependency_call_name(s.from->expressions.front())) return false;
    if (s.where_clause || s.having || s.qualify) return false;
    if (s.group_by && !s.group_by->expressions.empty()) return false;
    // The caller has already found a star in this SELECT, so a single item is that star. With more
    // items each must be a column or a star: `*, a` is plain and `*, a + 1` is not.
    bool plain = s.expressions.size() == 1 || std::all_of(s.expressions.begin(), s.expressions.end(), [](const Expression& e) {
                   return e.kind() == ExpressionKind::Column || e.kind() == ExpressionKind::Star;
                 });
    if (!plain) return false;
    // Columns without a declared type have nothing to prove and do not block the star.
    return std::all_of(model_.columns.begin(), model_.columns.end(),
                       [](const Column& c) { return c.type.empty() || c.type_proven; });
  }

  void push(std::optional<std::pair<std::uint64_t, std::uint64_t>> at, std::string message, std::string remediation) {
    // Code and path come from the entry and the model, and the catalogue texts are then replaced
    // by ones that name the output.
    Fault f = make_finding(model_, entry_, at);
    f.message = std::move(message);
    f.remediation = std::move(remediation);
    push_finding(findings_, std::move(f));
  }

  const Model& model_;
  const RuleCatalogueEntry& entry_;
  std::vector<Fault>& findings_;
  varilex::Dialect dialect_;
  std::map<std::string, std::string> carried_;
  bool by_name_ = false;
};

// The last CTE's query when the final SELECT only passes it on: one FROM
// item naming that CTE, no join or other clause, and a lone star or plain
// column references. The map carries each referenced upstream name to the
// final output that exposes it.
const Expression* last_cte_passthrough(const Expression& query, std::map<std::string, std::string>& carried) {
  const auto* s = query.get_if<ast::Select>();
  if (!s || !s->with || s->with->ctes.empty()) return nullptr;
  if (!s->from || s->from->expressions.size() != 1 || !s->joins.empty()) return nullptr;
  if (s->where_clause || s->group_by || s->having || s->qualify || s->order_by || s->limit || s->offset ||
      s->distinct || s->fetch)
    return nullptr;
  const auto* table = s->from->expressions.front().get_if<ast::TableRef>();
  const ast::Cte& last = s->with->ctes.back();
  // A table with a schema or catalog cannot mean the CTE, even when its last name is the same.
  if (!table || table->schema || table->catalog || !ascii::iequals(table->name.name, last.alias.name)) return nullptr;
  // A lone star renames nothing, so `carried` stays empty.
  if (s->expressions.size() == 1 && s->expressions.front().kind() == ExpressionKind::Star) return &last.this_;
  for (const Expression& item : s->expressions) {
    const auto* column = strip_parens(unaliased(item)).get_if<ast::Column>();
    if (!column) return nullptr;
    // The dereference holds because the item is by now known to be a column, with or without an
    // alias, and output_name names both.
    carried[ascii::lower(column->name.name)] = *output_name(item);
  }
  return &last.this_;
}

}  // namespace

void check_contract_outputs(const ModelRuleContext& context, const RuleCatalogueEntry& entry,
                            std::vector<Fault>& findings) {
  const Model& model = context.model;
  if (!contract_enforced(model)) return;
  bool typed = std::any_of(model.columns.begin(), model.columns.end(), [](const Column& c) { return !c.type.empty(); }) ||
               std::any_of(model.dynamic_columns.begin(), model.dynamic_columns.end(),
                           [](const DynamicColumnFamily& d) { return !d.type.empty(); });
  // A contract with no typed column and no typed family sets nothing to establish.
  if (!typed) return;
  ContractOutputs outputs(context, entry, findings);
  std::map<std::string, std::string> carried;
  // The final SELECT would show only bare columns here, while the casts stand in the CTE, so the
  // CTE is checked in its place.
  if (const Expression* upstream = last_cte_passthrough(context.query, carried)) {
    outputs.check(*upstream, std::move(carried));
    return;
  }
  // `carried` may be partly filled from an attempt that broke off, so an empty map is passed
  // instead.
  outputs.check(context.query, {});
}

}  // namespace vantrel::rules
