/*
 * Parses a SQL text, turns its syntax tree into JSON and walks that JSON for function calls
 * standing where a table would. The walk hands FROM items and join targets to
 * reference_call_from_json, which unwraps aliases and accepts a call by the shape of its
 * arguments. Facts come back only for a known dialect and a text that parses to a single statement
 * and serializes. The cache keys these facts by SQL text alone, so the callers sharing one cache
 * need to use the same dialect.
 */
#include "native/services/sqltest/reference_discovery.h"

#include "sql/ast/json.h"
#include "sql/dialects/dialect.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace vantrel::sqltest {

namespace {

const json::Value* member(const json::Value& v, std::string_view key) {
  return v.is_object() ? v.as_object().find(key) : nullptr;
}

// The string under value[k1][k2]..., or null.
const std::string* string_at(const json::Value& v, std::initializer_list<std::string_view> path) {
  const json::Value* at = &v;
  for (std::string_view key : path)
    if (!(at = member(*at, key))) return nullptr;
  return at->is_string() ? &at->as_string() : nullptr;
}

void collect_table_references(const json::Value& v, std::vector<std::pair<std::string, std::string>>& out) {
  // The recursion goes as deep as the SQL nests, so each level runs through the stack growth
  // wrapper.
  with_stack_growth([&] {
    if (v.is_array()) {
      for (const json::Value& e : v.as_array()) collect_table_references(e, out);
      return;
    }
    if (!v.is_object()) return;
    // The kind of node is not checked: an object with a "from" member is enough, which takes in
    // subqueries and CTE bodies.
    if (const json::Value* from = member(v, "from"))
      if (const json::Value* items = member(*from, "expressions"); items && items->is_array())
        for (const json::Value& item : items->as_array())
          if (auto ref = reference_call_from_json(item)) out.push_back(std::move(*ref));
    if (const json::Value* joins = member(v, "joins"); joins && joins->is_array())
      for (const json::Value& join : joins->as_array())
        if (const json::Value* table = member(join, "this"))
          if (auto ref = reference_call_from_json(*table)) out.push_back(std::move(*ref));
    // This also revisits the items read above, but a call is collected by the object that holds
    // "from" or "joins", so it is not added twice.
    for (const auto& m : v.as_object()) collect_table_references(m.value, out);
  });
}

}  // namespace

std::optional<std::pair<std::string, std::string>> reference_call_from_json(const json::Value& value) {
  const json::Value* v = &value;
  // Steps through {"alias": {"this": ...}} until the value has no alias member; an alias without
  // "this" names no call.
  while (const json::Value* alias = member(*v, "alias")) {
    const json::Value* inner = member(*alias, "this");
    if (!inner) return std::nullopt;
    v = inner;
  }
  const json::Value* call = member(*v, "function");
  if (!call) return std::nullopt;
  const std::string* name = string_at(*call, {"name"});
  const json::Value* args = member(*call, "args");
  if (!name || !args || !args->is_array()) return std::nullopt;
  std::vector<std::string> targets;
  for (const json::Value& arg : args->as_array()) {
    const std::string* target = string_at(arg, {"column", "name", "name"});
    // One argument of another shape, such as a literal, rejects the whole call.
    if (!target) return std::nullopt;
    targets.push_back(*target);
  }
  std::string lower = ascii::lower(*name);
  if (lower == "__dbt_ref" && targets.size() == 2) return std::pair(lower, targets[0] + "__" + targets[1]);
  // A __dbt_ref with one target passes here like the other calls. The function name is not
  // compared with a list, so callers have to pick the names they know.
  if (targets.size() != 1) return std::nullopt;
  return std::pair(lower, targets[0]);
}

std::optional<SqlReferenceFacts> discover_sql_references(std::string_view dialect_name, std::string_view sql) {
  std::optional<varilex::Dialect> dialect = varilex::dialect_by_name(dialect_name);
  if (!dialect) return std::nullopt;
  auto statements = varilex::parse_sql(*dialect, sql);
  if (!statements.ok() || statements.value().size() != 1) return std::nullopt;
  auto tree = varilex::serialize_expression(statements.value().front());
  if (!tree.ok()) return std::nullopt;
  SqlReferenceFacts facts;
  // The statement's own leading WITH clause: {"kind": {"with": {"ctes": [...]}}}.
  if (tree.value().is_object() && tree.value().as_object().size() == 1) {
    const json::Value& payload = tree.value().as_object().begin()->value;
    if (const json::Value* with = member(payload, "with"))
      if (const json::Value* ctes = member(*with, "ctes"); ctes && ctes->is_array())
        for (const json::Value& cte : ctes->as_array())
          if (const std::string* name = string_at(cte, {"alias", "name"})) facts.own_cte_names.insert(*name);
  }
  // The walk starts at the root and leaves references to the statement's own CTEs unfiltered.
  collect_table_references(tree.value(), facts.references);
  return facts;
}

std::shared_ptr<const std::optional<SqlReferenceFacts>> AnalysisCache::facts(std::string_view dialect,
                                                                             std::string_view sql) {
  std::shared_ptr<Cell> cell;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cells_.find(sql);
    if (it == cells_.end()) it = cells_.emplace(std::string(sql), std::make_shared<Cell>()).first;
    // The copy keeps the cell alive once the lock is released.
    cell = it->second;
  }
  // Parsed outside the lock; other tasks that need the same text wait here.
  std::call_once(cell->once, [&] { cell->facts = discover_sql_references(dialect, sql); });
  // The returned pointer shares ownership of the whole cell while pointing at its facts, so it
  // stays valid after the cache is destroyed.
  return std::shared_ptr<const std::optional<SqlReferenceFacts>>(cell, &cell->facts);
}

}  // namespace vantrel::sqltest
