// JOINs against the relationships the schema declares: a join without any
// condition, and an ON condition that equates no declared key pair.
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/traversal/walk.h"
#include "sql/validation/relationships.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using JK = ast::JoinKind;
using optimizer::unicode_lower;

// Tables by their position in the index: two whose names differ only in
// case share an index key but are two tables where the dialect keeps case.
struct StatementTables {
  // A set, so a table named twice, as in a self-join, counts once when an unqualified column looks
  // for its single owner.
  std::set<std::size_t> tables;
  // Both the table's name and its alias lead to the same position: orders o gives "orders" and
  // "o". A later registration under the same key replaces the earlier one.
  std::unordered_map<std::string, std::size_t> names;  // lower-cased name or alias -> table
};

using ColumnRef = std::pair<std::size_t, std::string>;  // table, lower-case column

// Looks through one alias and no further. A subquery or other item yields null, which the callers
// take as nothing to check.
const ast::TableRef* table_of(const Expression& item) {
  if (const auto* table = item.get_if<ast::TableRef>()) return table;
  if (item.is(K::Alias)) return item.as<ast::Alias>().this_.get_if<ast::TableRef>();
  return nullptr;
}

// A table the index does not know is dropped without a diagnostic, so later lookups see schema
// tables only. Names are keyed by their last part, without the schema.
void register_table(const ast::TableRef& table, const TableColumnIndex& index, StatementTables& out) {
  auto found = find_table_columns(table, index);
  if (!found) return;
  out.tables.insert(found->table);
  out.names[unicode_lower(table.name.name)] = found->table;
  if (table.alias) out.names[unicode_lower(table.alias->name)] = found->table;
}

// Gathers tables from the whole statement, nested queries included, so that a correlated ON
// condition can name a table of an outer query. A reference that resolves to a CTE is left out,
// since a CTE may share its name with a schema table without having that table's keys.
StatementTables collect_statement_tables(const Expression& statement, const TableColumnIndex& index,
                                         DialectType dialect) {
  StatementTables out;
  // Built for its CTE sources alone; the column resolver gets a scope of its own in check_select.
  const optimizer::QueryScope scope =
      optimizer::build_query_scope_with_schema(statement, optimizer::SourceMap{}, dialect);
  optimizer::ExpressionWalk walk(statement, false);
  while (const Expression* node = walk.next())
    if (const auto* table = node->get_if<ast::TableRef>();
        table && optimizer::find_cte(scope.cte_sources, table->name, dialect).source == nullptr)
      register_table(*table, index, out);
  // Targets of INSERT, UPDATE and DELETE are registered by hand from the statement's own fields,
  // and without the CTE test that the walk applies.
  if (const auto* insert = statement.get_if<ast::Insert>()) register_table(insert->table, index, out);
  if (const auto* update = statement.get_if<ast::Update>()) {
    register_table(update->table, index, out);
    for (const auto& t : update->extra_tables) register_table(t, index, out);
  }
  if (const auto* del = statement.get_if<ast::Delete>()) {
    register_table(del->table, index, out);
    for (const auto& t : del->using_) register_table(t, index, out);
  }
  return out;
}

// A qualified column is settled by its qualifier or not at all. An unqualified one goes first to
// the resolver and then to the statement's tables. The result is in lower case, the form in which
// declared relationships store their columns, so the two compare with plain equality.
std::optional<ColumnRef> resolve_column_table(const ast::Column& column, const TableColumnIndex& index,
                                              const StatementTables& tables, optimizer::Resolver& resolver) {
  const std::string name = unicode_lower(column.name.name);
  if (name.empty()) return std::nullopt;
  // Statement names come before index keys, so an alias wins over a schema table of the same name:
  // with orders AS customers, customers.id belongs to orders.
  auto through_names = [&](const std::string& qualifier) -> std::optional<ColumnRef> {
    if (auto it = tables.names.find(qualifier); it != tables.names.end()) return ColumnRef{it->second, name};
    if (auto it = index.keys.find(qualifier); it != index.keys.end()) return ColumnRef{it->second, name};
    return std::nullopt;
  };
  if (column.table) return through_names(unicode_lower(column.table->name));
  // The resolver gets the name as written, not the lowered copy. A source it finds that is no
  // known table, such as a derived table's alias, falls through to the search below.
  if (auto source = resolver.resolve_column_source(column.name.name))
    if (auto found = through_names(unicode_lower(*source))) return found;
  // Accepts a column only when one table of the statement has it. If orders and invoices both hold
  // customer_id, the second hit ends the search with nothing rather than a guess.
  std::optional<ColumnRef> only;
  for (const std::size_t table : tables.tables)
    if (index.tables[table].has(name)) {
      if (only) return std::nullopt;
      only = ColumnRef{table, name};
    }
  return only;
}

// Descends through AND alone, because only there must each equality hold. For a.id = b.a_id AND
// b.state = 1 the result is one pair; an equality under OR or NOT gives none. A pair with an
// unresolved side is dropped.
void collect_join_pairs(const Expression& predicate, const TableColumnIndex& index, const StatementTables& tables,
                        optimizer::Resolver& resolver, std::vector<std::pair<ColumnRef, ColumnRef>>& out) {
  std::vector<const Expression*> stack{&predicate};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    node = &optimizer::strip_paren_annotated(*node);
    if (node->is(K::And)) {
      const auto& op = node->as<ast::BinaryOp>();
      // The right side goes on the stack first so that the left is popped first and pairs come out
      // in written order.
      stack.push_back(&op.right);
      stack.push_back(&op.left);
      continue;
    }
    if (!node->is(K::Eq)) continue;
    const auto& op = node->as<ast::BinaryOp>();
    const auto* left = optimizer::unwrap_annotated(op.left).get_if<ast::Column>();
    const auto* right = optimizer::unwrap_annotated(op.right).get_if<ast::Column>();
    if (!left || !right) continue;
    auto l = resolve_column_table(*left, index, tables, resolver);
    auto r = resolve_column_table(*right, index, tables, resolver);
    if (l && r) out.emplace_back(*l, *r);
  }
}

// These kinds are reported even when the join carries a condition.
bool always_cartesian(JK kind) {
  return kind == JK::Cross || kind == JK::Implicit || kind == JK::Array || kind == JK::LeftArray || kind == JK::Paste;
}

// Kinds for which a missing ON or USING is normal. A kind in neither list is reported only when it
// has no condition.
bool never_cartesian(JK kind) {
  switch (kind) {
    case JK::Natural: case JK::NaturalLeft: case JK::NaturalRight: case JK::NaturalFull: case JK::CrossApply:
    case JK::OuterApply: case JK::AsOf: case JK::AsOfLeft: case JK::AsOfRight: case JK::Lateral:
    case JK::LeftLateral:
      return true;
    default:
      return false;
  }
}

// Walks the joins from left to right, with `seen` holding the schema tables to the left of the
// current one. Subqueries and tables outside the index neither enter `seen` nor get a diagnostic.
void check_select(const Expression& node, const Expression& statement, const TableColumnIndex& index,
                  const optimizer::NamespaceSchema& schema, const Relationships& relationships, Diagnostics& out) {
  const auto& select = node.as<ast::Select>();
  std::set<std::size_t> seen;
  if (select.from)
    for (const auto& item : select.from->expressions)
      if (const auto* table = table_of(item))
        if (auto found = find_table_columns(*table, index)) seen.insert(found->table);
  // Built at the first join that needs them and kept for the later joins of this SELECT, since
  // most joins never get that far.
  std::optional<StatementTables> tables;
  std::optional<optimizer::QueryScope> scope;
  for (const ast::Join& join : select.joins) {
    const auto* table = table_of(join.this_);
    auto found = table ? find_table_columns(*table, index) : std::nullopt;
    if (!found) continue;
    const std::size_t joined = found->table;
    const bool bare = !join.on && join.using_.empty();
    if (always_cartesian(join.kind) || (bare && !never_cartesian(join.kind)))
      out.push_back(make_diagnostic(MessageId::cartesian_join, false, std::nullopt));
    if (join.on && join.using_.empty()) {
      std::vector<const Relationship*> relevant;
      // A relationship matters when it links the joined table to one already seen, in either
      // direction. In a self-join both ends may be the same table, as with employees.manager_id
      // referencing employees.id.
      for (const auto& r : relationships) {
        const auto& [source, source_column, target, target_column] = r;
        if ((seen.contains(source) && target == joined) || (source == joined && seen.contains(target)))
          relevant.push_back(&r);
      }
      // With no declared relationship between the tables there is nothing to hold the condition
      // to, so the join passes.
      if (!relevant.empty()) {
        if (!tables) tables = collect_statement_tables(statement, index, schema.schema_dialect());
        if (!scope)
          scope = optimizer::build_query_scope(
              optimizer::build_query_scope_with_schema(node, optimizer::SourceMap{}, schema.schema_dialect()));
        optimizer::Resolver resolver(*scope, schema, false);
        std::vector<std::pair<ColumnRef, ColumnRef>> pairs;
        collect_join_pairs(*join.on, index, *tables, resolver, pairs);
        // One matching pair is enough. A key of two columns is stored as two relationships, so
        // equating either of them satisfies the check.
        bool used = false;
        for (const auto& [l, r] : pairs)
          for (const Relationship* rel : relevant) {
            const auto& [source, source_column, target, target_column] = *rel;
            const ColumnRef s{source, source_column}, t{target, target_column};
            // Equality has no direction: c.id = o.customer_id matches a key declared from orders
            // to customers just as the reverse does.
            if ((l == s && r == t) || (l == t && r == s)) used = true;
          }
        if (!used) out.push_back(make_diagnostic(MessageId::join_without_declared_key, false, std::nullopt));
      }
    }
    // Added after the checks, so a join is compared with the tables before it and not with itself.
    seen.insert(joined);
  }
}

}  // namespace

// Flattens column-level REFERENCES and table-level foreign keys into one form: source table,
// source column, target table, target column. A declaration whose table or target is not found in
// the index is skipped.
Relationships collect_declared_relationships(const std::vector<optimizer::SchemaTable>& tables,
                                             const TableColumnIndex& index) {
  Relationships out;
  for (const auto& t : tables) {
    // A table's declarations belong to the table its name reaches: in
    // PostgreSQL the later of Mixed and mixed, in ClickHouse each itself.
    auto own = resolve_referenced_table(t.name, t.schema, std::nullopt, index);
    if (!own) continue;
    for (const auto& c : t.columns) {
      if (!c.references) continue;
      auto target = resolve_referenced_table(c.references->table, c.references->schema, t.schema, index);
      if (target) out.emplace(own->table, unicode_lower(c.name), target->table, unicode_lower(c.references->column));
    }
    for (const auto& fk : t.foreign_keys) {
      // A key whose two column lists differ in length is skipped whole; this also keeps the shared
      // subscript below within both lists.
      if (fk.columns.size() != fk.references.columns.size()) continue;
      auto target = resolve_referenced_table(fk.references.table, fk.references.schema, t.schema, index);
      if (!target) continue;
      // Columns pair by position: FOREIGN KEY (a, b) REFERENCES t (x, y) yields a with x and b
      // with y.
      for (std::size_t i = 0; i < fk.columns.size(); ++i)
        out.emplace(own->table, unicode_lower(fk.columns[i]), target->table, unicode_lower(fk.references.columns[i]));
    }
  }
  return out;
}

// Visits the statement in pre-order with an explicit stack and checks each SELECT by its own FROM
// and joins. The whole statement goes along to check_select, where it supplies the names an inner
// ON may use.
Diagnostics check_join_relationships(const Expression& statement, const TableColumnIndex& index,
                                     const optimizer::NamespaceSchema& schema, const Relationships& relationships) {
  Diagnostics out;
  std::vector<const Expression*> stack{&statement};
  while (!stack.empty()) {
    const Expression* node = stack.back();
    stack.pop_back();
    if (node->is(K::Select)) check_select(*node, statement, index, schema, relationships, out);
    auto children = direct_children(*node);
    // Pushed in reverse so that children are popped in their own order, which fixes the order of
    // the diagnostics.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace varilex::validation
