// Column uses: every clause expression of every scope (found by the
// clause-aware walk of sql/traversal) with its column references resolved
// against the scope, its enclosing scopes and the lineage of the query, and
// the implied columns of USING and NATURAL joins. What the written tree
// says is read first; the lineage reads of the analysed tree follow once
// it is laid out, so that the written tree need not outlive qualification.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/column_use_scope.h"
#include "sql/analysis/column_uses_internal.h"
#include "sql/analysis/star_listing.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/ast/display.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/part_writer.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"
#include "sql/validation/checks.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;

std::optional<std::string> target_name_text(const Expression& item) {
  if (const ast::Identifier* id = from_item_name(item)) return id->name;
  return std::nullopt;
}
using optimizer::QueryScope;

std::string match_key(std::string_view name, DialectType dialect) {
  return optimizer::owned_name_key(name, dialect, false);
}

void mark_unqualified(std::span<UseItem> items) {
  for (UseItem& item : items) {
    if (item.reference) item.reference->source.unqualified = true;
    item.unqualified = true;
    if (item.otherwise) mark_unqualified(*item.otherwise);
  }
}

// How far below `top` the PIVOT, UNPIVOT or MATCH_RECOGNIZE `item` stands
// in a chain of such items, each the input of the one above; 0 when not.
std::uint32_t chain_depth(const Expression& top, const Expression* item) {
  const Expression* e = &strip_paren(top);
  for (std::uint32_t depth = 1;; ++depth) {
    e = optimizer::table_operator_input(*e);
    if (e == nullptr) return 0;
    if (e == item) return depth;
  }
}


}  // namespace

// Where a select item's name stands in the text: its alias's place, else
// its column's. Qualification and star expansion keep it (an alias they
// put over a column has no place of its own, the column keeps its), and the
// items a star expands to have none.
std::optional<std::uint64_t> item_anchor(const Expression& item) {
  const Expression* e = &ast::unwrap_annotated(item);
  if (const auto* a = e->get_if<ast::Alias>()) {
    if (a->alias.span) return a->alias.span->start();
    e = &ast::unwrap_annotated(a->this_);
  }
  if (const auto* c = e->get_if<ast::Column>()) {
    if (c->span) return c->span->start();
    if (c->name.span) return c->name.span->start();
  }
  if (const auto* i = e->get_if<ast::Identifier>(); i != nullptr && i->span) return i->span->start();
  return std::nullopt;
}

namespace {

// Whether the scope's sources must be ready before its clauses are walked.
// A clause found in the select list (an aggregate's FILTER or ORDER BY, a
// window) readies them when it is met: the clause walk, not a list of the
// node kinds that can hold one, decides that.
const ast::OrderBy* query_order_by(const Expression& q) {
  auto of = [](const auto& node) -> const ast::OrderBy* { return node.order_by ? &*node.order_by : nullptr; };
  if (q.is(K::Select)) return of(q.as<ast::Select>());
  if (q.is(K::Union)) return of(q.as<ast::Union>());
  if (q.is(K::Intersect)) return of(q.as<ast::Intersect>());
  if (q.is(K::Except)) return of(q.as<ast::Except>());
  return nullptr;
}

// Whether a join in parentheses within `item` holds a USING or NATURAL join.
bool merges_in_parentheses(const Expression& item) {
  const ast::JoinedTable* jt = optimizer::paren_joined_table(item);
  if (jt == nullptr) return false;
  if (std::any_of(jt->joins.begin(), jt->joins.end(), optimizer::merges_columns))
    return true;
  if (vantrel::with_stack_growth([&] { return merges_in_parentheses(jt->left); })) return true;
  return std::any_of(jt->joins.begin(), jt->joins.end(), [](const ast::Join& j) {
    return vantrel::with_stack_growth([&] { return merges_in_parentheses(j.this_); });
  });
}

bool needs_lineage(const Expression& q, const QueryScope& written, bool branch) {
  bool needed = false;
  if (q.is(K::Select)) {
    const auto& s = q.as<ast::Select>();
    needed = branch || s.where_clause || (s.group_by && !s.group_by->expressions.empty()) || s.having ||
             s.qualify || (s.windows && !s.windows->empty()) || (s.order_by && !s.order_by->expressions.empty());
    for (const auto& j : s.joins)
      needed = needed || j.on || j.match_condition || optimizer::merges_columns(j) ||
               merges_in_parentheses(j.this_);
    if (!needed && s.from)
      needed = std::any_of(s.from->expressions.begin(), s.from->expressions.end(),
                           [](const Expression& item) { return merges_in_parentheses(item); });
  } else if (optimizer::is_set_operation(q)) {
    const Expression* order = nullptr;
    if (q.is(K::Union) && q.as<ast::Union>().order_by) order = &q;
    if (q.is(K::Intersect) && q.as<ast::Intersect>().order_by) order = &q;
    if (q.is(K::Except) && q.as<ast::Except>().order_by) order = &q;
    needed = order != nullptr;
  } else {
    needed = true;
  }
  return needed || !written.subquery_scopes.empty() || !written.lateral_scopes.empty();
}

Span span_of(const Expression& e) {
  auto from = [](const auto& s) -> Span {
    if (!s) return std::nullopt;
    return std::make_pair<std::uint64_t, std::uint64_t>(s->start(), s->end());
  };
  if (const auto* c = e.get_if<ast::Column>()) return c->span ? from(c->span) : from(c->name.span);
  if (const auto* i = e.get_if<ast::Identifier>()) return from(i->span);
  if (const auto* s = e.get_if<ast::Star>()) return from(s->span);
  return std::nullopt;
}

struct Collector {
  const optimizer::SchemaLookup& schema;
  DialectType dialect;
  PrebuiltScopes& prebuilt;
  WrittenColumnUses& result;

  bool names_match(std::string_view a, std::string_view b) const {
    return optimizer::names_equal_for_dialect(a, b, dialect, false);
  }

  // Where the lineage of a scope is needed but is not read.
  static std::uint32_t lineage_of(UseScope& s) {
    if (!s.traced) throw vantrel::InternalFailure("column-use scope requiring lineage must initialize it");
    return s.id;
  }

  UseItem fallback(const ast::Column& c, const Span& span, ReferenceConfidence confidence) {
    UseItem item;
    item.reference = std::make_unique<ColumnUseReference>();
    ColumnUseReference& r = *item.reference;
    r.span = span;
    r.source.column = c.name.name;
    if (c.table) {
      r.source.source_name = c.table->name;
      r.source.table = c.table->name;
    }
    r.source.unqualified = !c.table;
    r.source.confidence = confidence;
    r.source.source_kind = SourceKind::Unknown;
    return item;
  }

  // The references below append to the clause's list in place (no list
  // per column to move over).
  using Refs = Items;

  static UseItem output_read(const UseScope& s, std::size_t position, const Span& span, bool unqualified) {
    UseItem read;
    read.kind = UseItem::Kind::Output;
    read.scope = s.id;
    read.index = position;
    read.span = span;
    read.unqualified = unqualified;
    return read;
  }

  // Marks `read` as the read of the select item at `at` of the scope's
  // list as written (folded_outputs read it already).
  void name_item(const UseScope& s, std::size_t at, UseItem& read) {
    read.by_item = true;
    if (s.star_items.empty()) return;
    read.star_before = s.star_items.front() < at;
    read.star_after = s.star_items.back() > at;
    const std::size_t count = s.folded_outputs->size();
    read.items_after = static_cast<std::uint32_t>(count - 1 - at);
    if (read.star_before && read.star_after)
      read.anchor = item_anchor(unwrap_query(s.query()).as<ast::Select>().expressions[at]);
  }

  optimizer::Resolver& resolver_of(UseScope& s) {
    if (s.shared_resolver != nullptr) return *s.shared_resolver;
    if (!s.resolver) s.resolver = std::make_unique<optimizer::Resolver>(s.resolution(), schema, false);
    return *s.resolver;
  }

  // The column names of a source; none when they cannot all be named.
  std::optional<std::vector<std::string>> known_columns(UseScope& s, const std::string& source) {
    auto cols = resolver_of(s).source_columns(source);
    if (!cols.ok() || cols->empty() || std::find(cols->begin(), cols->end(), "*") != cols->end())
      return std::nullopt;
    return std::move(*cols);
  }

  std::string normalized(std::string_view name) const { return match_key(name, dialect); }

  // The match keys of the pattern variables of a MATCH_RECOGNIZE: the names
  // its PATTERN writes (quantifiers and anchors aside) and those DEFINE
  // gives.
  std::vector<std::string> pattern_variable_keys(const Expression& node) const {
    std::vector<std::string> keys = optimizer::match_recognize_pattern_variables(node.as<ast::MatchRecognize>());
    for (std::string& k : keys) k = normalized(k);
    return keys;
  }
  const std::string& key_of(const std::string& name, std::string& storage) const {
    return match_key_in(name, dialect, storage);
  }
  const std::string& key_of(const ast::Identifier& id, std::string& storage) const {
    return identifier_key_in(id, dialect, storage);
  }
  // The match key of a select item's output name, quoted as it is written;
  // none for an item without one.
  std::optional<std::string> output_key(const Expression& item) const {
    const Expression* p = &ast::unwrap_annotated(item);
    if (p->is(K::Star)) return normalized("*");
    const ast::Identifier* id = output_identifier_in_place(*p);
    if (id == nullptr) return std::nullopt;
    std::string storage;
    const std::string& key = key_of(*id, storage);
    return &key == &id->name ? id->name : std::move(storage);
  }

  // Normalised column names of the schema's tables, shared with the
  // projection step, which has read most of them already.
  SchemaTableCache& tables;

  // The schema's columns of the table `ref` names. Most were read by the
  // projection step already: found by the path as written, with no key
  // made for the lookup.
  const SchemaTableColumns& table_columns_of(const Expression& ref) {
    std::string storage;
    const std::string_view path = optimizer::table_lookup_view(ref, dialect, storage);
    if (auto it = tables.find(path); it != tables.end()) return it->second;
    return schema_table_columns(tables, schema, dialect, std::string(path));
  }

  // The sources of a scope, their names not read yet.
  std::vector<UseScope::NamedSource>& listed_sources(UseScope& s) {
    if (!s.sources_listed) {
      s.sources.reserve(s.resolution().sources.size());
      for (const auto& [key, src] : s.resolution().sources)
        s.sources.push_back({.key = &key, .source = &src});
      s.sources_listed = true;
      if (s.resolution().semi_joins) [[unlikely]]
        mark_semi_joined(s, unwrap_query_wrappers(*s.resolution().expression).as<ast::Select>());
    }
    return s.sources;
  }

  [[gnu::cold, gnu::noinline]] static void mark_semi_joined(UseScope& s, const ast::Select& select) {
    const std::unordered_set<std::string> semi = optimizer::semi_joined_sources(s.resolution(), select);
    for (UseScope::NamedSource& entry : s.sources) entry.semi_joined = semi.contains(*entry.key);
  }

  // The normalised column names a source offers; null when they cannot
  // all be named.
  const ColumnNameSet* source_names(UseScope& s, UseScope::NamedSource& source) {
    if (source.named) return source.names;
    source.named = true;
    // A table's columns are the schema's whatever scope reads it; a table
    // the schema lists without columns names none. An alias's column list
    // renames them: the resolver's list has the new names.
    const optimizer::ScopeSource* entry = source.source;
    if (entry->expression && entry->expression->is(K::Table) &&
        entry->expression->as<ast::TableRef>().column_aliases.empty()) {
      const SchemaTableColumns& table = table_columns_of(*entry->expression);
      if (table.known && !table.star && !table.names.empty()) {
        source.names = &table.names;
        source.table = &table;
      }
    } else if (const UseScope::NamedSource* same = same_query_named(s, source)) {
      // The resolver lists a query's columns alike under each name it is
      // read by (a CTE read under several aliases).
      source.names = same->names;
    } else if (const optimizer::ColumnList* cols = resolver_of(s).source_columns_in_place(*source.key);
               cols != nullptr && !cols->empty() && std::find(cols->begin(), cols->end(), "*") == cols->end()) {
      // Read where the resolver keeps them (no copy of the list). Its names
      // are match keys already: folding one again would turn a quoted
      // name's key into a plain one's ("A" into a).
      auto& names = *s.own_names.emplace_back(std::make_unique<ColumnNameSet>());
      for (const auto& c : *cols) names.insert(c);
      source.names = &names;
    }
    return source.names;
  }

  // An earlier source of the scope, named already, that reads the same
  // query as `source` with no column list renaming either's columns.
  static const UseScope::NamedSource* same_query_named(UseScope& s, const UseScope::NamedSource& source) {
    const optimizer::ScopeSource* entry = source.source;
    if (entry->renamed_columns != nullptr || entry->expression == nullptr) return nullptr;
    if (s.sources.size() > kScannedSources) return same_query_named_indexed(s, source);
    for (const UseScope::NamedSource& other : s.sources) {
      if (&other == &source) break;
      if (other.named && other.source->expression == entry->expression && other.source->renamed_columns == nullptr)
        return &other;
    }
    return nullptr;
  }

  // The same among many sources: only those of the same query are looked
  // at, in order. Kept out of line: the short scan is the common path.
  [[gnu::noinline]] static const UseScope::NamedSource* same_query_named_indexed(UseScope& s, const UseScope::NamedSource& source) {
    if (!s.sources_by_query) {
      s.sources_by_query = std::make_unique<std::unordered_map<const Expression*, std::vector<std::size_t>>>();
      for (std::size_t i = 0; i < s.sources.size(); ++i) {
        const optimizer::ScopeSource* other = s.sources[i].source;
        if (other->expression != nullptr && other->renamed_columns == nullptr)
          (*s.sources_by_query)[other->expression].push_back(i);
      }
    }
    auto same = s.sources_by_query->find(source.source->expression);
    if (same == s.sources_by_query->end()) return nullptr;
    for (std::size_t i : same->second) {
      const UseScope::NamedSource& other = s.sources[i];
      if (&other == &source) break;
      if (other.named) return &other;
    }
    return nullptr;
  }

  // Up to this many sources, or qualifiers looked up in them, a qualifier
  // is compared with each source's match key in turn.
  static constexpr std::size_t kScannedSources = 16;
  // The first source of each match key of a scope (listed_sources first).
  const optimizer::OrderedMap<std::size_t, std::string_view>& sources_by_match_key(UseScope& s) {
    if (!s.sources_by_match_key) {
      s.sources_by_match_key = std::make_unique<optimizer::OrderedMap<std::size_t, std::string_view>>();
      s.sources_by_match_key->reserve(s.sources.size());
      // The last source of each key's chain so far, by the chain's first.
      std::vector<std::size_t> last(s.sources.size(), UseScope::kNoSource);
      for (std::size_t i = 0; i < s.sources.size(); ++i) {
        UseScope::NamedSource& entry = s.sources[i];
        if (entry.match_key == nullptr) entry.match_key = &key_of(*entry.key, entry.match_storage);
        auto [first, added] = s.sources_by_match_key->try_insert(std::string_view(*entry.match_key), i);
        if (!added) {
          std::size_t& tail = last[*first];
          s.sources[tail == UseScope::kNoSource ? *first : tail].next_same_key = i;
          tail = i;
        }
      }
    }
    return *s.sources_by_match_key;
  }

  // The sources listing each column name (named_sources first).
  const UseScope::ColumnSources& sources_by_column(UseScope& s) {
    if (!s.sources_by_column) {
      s.sources_by_column = std::make_unique<UseScope::ColumnSources>();
      for (std::size_t i = 0; i < s.sources.size(); ++i)
        if (const ColumnNameSet* names = s.sources[i].names)
          for (const std::string& name : *names) (*s.sources_by_column)[name].push_back(i);
    }
    return *s.sources_by_column;
  }

  // Whether a source of `s` the clause sees lists the column, through the
  // index (named_sources first).
  [[gnu::noinline]] bool lists_column(UseScope& s, const std::string& column) {
    const auto& index = sources_by_column(s);
    auto it = index.find(std::string_view(column));
    return it != index.end() &&
           std::any_of(it->second.begin(), it->second.end(), [&](std::size_t i) { return s.visible(s.sources[i]); });
  }

  std::vector<UseScope::NamedSource>& named_sources(UseScope& s) {
    if (!s.sources_named) {
      std::vector<UseScope::NamedSource>& listed = listed_sources(s);
      for (std::size_t i = 0; i < listed.size(); ++i)
        if (source_names(s, listed[i]) != nullptr) s.named_end = i + 1;
      s.sources_named = true;
    }
    return s.sources;
  }

  const std::vector<UseScope::FoldedOutput>& folded_outputs(UseScope& s) {
    if (!s.folded_outputs) {
      s.folded_outputs.emplace();
      const Expression* q = &unwrap_query(s.query());
      // A set operation's outputs are named by its name alignment (BY NAME,
      // CORRESPONDING), else by its leftmost SELECT, position for position.
      if (optimizer::is_set_operation(*q)) {
        auto aligned = optimizer::set_operation_info(*q, dialect);
        if (aligned.ok() && *aligned) {
          s.folded_outputs->reserve((*aligned)->size());
          for (const auto& column : **aligned) {
            UseScope::FoldedOutput& out = s.folded_outputs->emplace_back();
            std::string storage;
            out.own = key_of(column.output, storage);
            out.key = &out.own;
          }
          q = nullptr;
        } else if (aligned.ok() || aligned.error().kind == optimizer::ByNameSetOperationError::Kind::Message) {
          while (q != nullptr && !q->is(K::Select)) {
            const Expression& inner = ast::strip_paren_annotated(*q);
            if (optimizer::is_set_operation(inner)) q = optimizer::set_operation_view(inner).left;
            else if (inner.is(K::Subquery)) q = &inner.as<ast::Subquery>().this_;
            else if (inner.is(K::Select)) q = &inner;
            else q = nullptr;
          }
        } else {
          q = nullptr;
        }
      }
      if (q != nullptr && q->is(K::Select)) {
        // A set operation's outputs are its leftmost SELECT's, the names its
        // stars give included.
        const auto& items = q->as<ast::Select>().expressions;
        s.folded_outputs->reserve(items.size());
        for (const auto& item : items) {
          UseScope::FoldedOutput& out = s.folded_outputs->emplace_back();
          const Expression* p = &ast::unwrap_annotated(item);
          if (is_star_item(*p)) s.star_items.push_back(s.folded_outputs->size() - 1);
          if (p->is(K::Star)) {
            out.own = normalized("*");
            out.key = &out.own;
            list_star_outputs(s, p->as<ast::Star>());
          } else if (const ast::Identifier* id = output_identifier_in_place(*p)) {
            const std::string& key = key_of(*id, out.own);
            out.key = &key == &id->name ? &id->name : &out.own;
          }
        }
      }
      if (s.folded_outputs->size() > kScannedOutputs)
        for (std::size_t i = 0; i < s.folded_outputs->size(); ++i)
          if (const std::string* folded = (*s.folded_outputs)[i].key) s.output_positions[*folded].push_back(i);
      if (s.star_outputs.size() > kScannedOutputs)
        for (std::size_t i = 0; i < s.star_outputs.size(); ++i) s.star_output_positions[s.star_outputs[i].key].push_back(i);
    }
    return *s.folded_outputs;
  }
  // Up to this many outputs a name is compared with each in turn.
  static constexpr std::size_t kScannedOutputs = 16;

  // The outputs `star` names itself: a RENAME's new name reads the renamed
  // column, or the replacing expression where the star replaces that column
  // too; a REPLACE's alias, unless the column is renamed, reads the
  // replacing expression.
  void list_star_outputs(UseScope& s, const ast::Star& star) {
    std::string storage;
    // The replaced columns by their keys, where both lists are written.
    std::unordered_map<std::string, const Expression*, optimizer::NameHash, optimizer::NameEqual> replaced;
    ColumnNameSet renamed;
    if (star.rename && star.replace) {
      for (const ast::Alias& entry : *star.replace) replaced.try_emplace(key_of(entry.alias, storage), &entry.this_);
      for (const auto& [column, name] : *star.rename) renamed.insert(key_of(column, storage));
    }
    if (star.rename)
      for (std::size_t i = 0; i < star.rename->size(); ++i) {
        const auto& [column, name] = (*star.rename)[i];
        const Expression* replacing = nullptr;
        if (!replaced.empty())
          if (auto it = replaced.find(key_of(column, storage)); it != replaced.end()) replacing = it->second;
        const bool qualified = star.rename_tables.size() == star.rename->size() && !star.rename_tables[i].empty();
        const ast::Identifier* source = qualified ? &star.rename_tables[i].back() : nullptr;
        s.star_outputs.push_back({key_of(name, storage), &star, &column, source, replacing, false});
      }
    if (star.replace)
      for (const ast::Alias& entry : *star.replace) {
        const std::string& key = key_of(entry.alias, storage);
        if (!renamed.contains(key)) s.star_outputs.push_back({key, &star, nullptr, nullptr, &entry.this_, true});
      }
  }

  // The star output `key` (hashed as `hashed`) names, when it names one;
  // `replaced`: whether it names a column a star replaces keeping its name.
  const UseScope::StarOutput* star_output_named(UseScope& s, const std::string& key,
                                                const optimizer::HashedName& hashed, bool& replaced) {
    const UseScope::StarOutput* first = nullptr;
    auto meet = [&](const UseScope::StarOutput& output) {
      if (first == nullptr) first = &output;
      replaced = replaced || output.source_name;
    };
    if (s.star_outputs.size() > kScannedOutputs) {
      if (auto it = s.star_output_positions.find(hashed); it != s.star_output_positions.end())
        for (std::size_t i : it->second) meet(s.star_outputs[i]);
    } else {
      for (const UseScope::StarOutput& output : s.star_outputs)
        if (output.key == key) meet(output);
    }
    return first;
  }

  // How many outputs named `key` the stars of the SELECT `s` stand for.
  std::size_t star_columns_named(UseScope& s, const std::string& key) {
    if (!s.star_column_names) count_star_columns(s);
    auto it = s.star_column_names->find(key);
    return it == s.star_column_names->end() ? 0 : it->second;
  }

  // The SELECT `s` whose one FROM item is a join in parentheses without an
  // alias (nested on its left alike) written without the parentheses: its
  // innermost relation, then the joins inside, then its own; none for any
  // other SELECT, and none where no join merges (nothing is planned).
  static std::optional<Expression> flattened_paren_joins(const ast::Select& s) {
    if (!s.from || s.from->expressions.size() != 1) return std::nullopt;
    std::vector<const ast::JoinedTable*> nested;
    const Expression* item = &s.from->expressions.front();
    bool merges = optimizer::has_merging_join(s);
    while (const auto* jt = ast::strip_paren_annotated(*item).get_if<ast::JoinedTable>()) {
      if (jt->alias) break;
      nested.push_back(jt);
      merges = merges || std::any_of(jt->joins.begin(), jt->joins.end(), optimizer::merges_columns);
      item = &jt->left;
    }
    if (nested.empty() || !merges) return std::nullopt;
    Expression query = Expression::make_default<ast::Select>(K::Select);
    auto& flat = query.as<ast::Select>();
    flat.from.emplace();
    flat.from->expressions.push_back(*item);
    for (auto it = nested.rbegin(); it != nested.rend(); ++it)
      flat.joins.insert(flat.joins.end(), (*it)->joins.begin(), (*it)->joins.end());
    flat.joins.insert(flat.joins.end(), s.joins.begin(), s.joins.end());
    return query;
  }

  // What the USING and NATURAL joins of the SELECT `x` merge, by the plan
  // qualification rewrites them by; null when they merge nothing.
  const optimizer::JoinMerges* join_merges_of(UseScope& x) {
    if (!x.join_merges) {
      x.join_merges.emplace();
      const Expression& q = unwrap_query(x.query());
      // A join in parentheses without an alias, the one FROM item, merges
      // for the clauses outside it as its joins would written bare.
      const std::optional<Expression> flat = q.is(K::Select) ? flattened_paren_joins(q.as<ast::Select>()) : std::nullopt;
      const Expression& planned = flat ? *flat : q;
      if (planned.is(K::Select) && optimizer::has_merging_join(planned.as<ast::Select>())) {
        optimizer::SourceColumnMap columns;
        for (const UseScope::NamedSource& source : named_sources(x))
          if (source.names != nullptr) columns.try_emplace(*source.key, source.names->begin(), source.names->end());
        *x.join_merges = optimizer::plan_join_merges(planned.as<ast::Select>(), columns, dialect);
      }
    }
    const auto& plan = *x.join_merges;
    return plan && !plan->using_columns.empty() ? &*plan : nullptr;
  }

  // Whether the joins of `x` merge the column of match key `key` (written
  // `name`) of every source in `known` into one value: each join of the
  // one FROM item lists it in its USING or is NATURAL, or, where other
  // joins come between, the plan merges it from each of those sources.
  bool joins_merge(UseScope& x, const std::string& name, std::string_view key,
                   const std::vector<UseScope::NamedSource*>& known) {
    if (x.only != nullptr) return paren_join_merges(x, *x.only, key, known);
    if (join_key_rule(x.query(), name)) return true;
    const optimizer::JoinMerges* plan = join_merges_of(x);
    if (plan == nullptr) return false;
    const std::vector<std::string>* tables = plan->using_columns.find(key);
    return tables != nullptr && std::all_of(known.begin(), known.end(), [&](const UseScope::NamedSource* source) {
             return std::find(tables->begin(), tables->end(), *source->key) != tables->end();
           });
  }

  // joins_merge within a condition of the join in parentheses `join`: its
  // own USING and NATURAL joins merge, planned as those of a SELECT of its
  // relations, each by the name it was written under.
  bool paren_join_merges(UseScope& x, ParenJoinViews::Join& join, std::string_view key,
                         const std::vector<UseScope::NamedSource*>& known) {
    auto written = [](const UseScope::NamedSource& source) { return optimizer::split_source_key(*source.key).name; };
    if (!join.merges) {
      join.merges.emplace();
      Expression query = Expression::make_default<ast::Select>(K::Select);
      auto& select = query.as<ast::Select>();
      select.joins = join.join->joins;
      if (optimizer::has_merging_join(select)) {
        select.from.emplace();
        select.from->expressions.push_back(join.join->left);
        optimizer::SourceColumnMap columns;
        for (const UseScope::NamedSource& source : named_sources(x))
          if (source.names != nullptr && join.relations->contains(source.source))
            columns.try_emplace(std::string(written(source)), source.names->begin(), source.names->end());
        *join.merges = optimizer::plan_join_merges(select, columns, dialect);
      }
    }
    if (!*join.merges) return false;
    const std::vector<std::string>* tables = (*join.merges)->using_columns.find(key);
    return tables != nullptr && std::all_of(known.begin(), known.end(), [&](const UseScope::NamedSource* source) {
             return std::find(tables->begin(), tables->end(), written(*source)) != tables->end();
           });
  }

  // Counts the names of the outputs each star of the SELECT `s` stands for,
  // listed as the shape facts and the star expansion list them: its
  // sources' columns (those a USING or NATURAL join merges once under an
  // unqualified star), less those its EXCLUDE drops, under the names its
  // RENAME gives. A star over a source whose columns are not all known
  // counts only the names its lists give.
  void count_star_columns(UseScope& s) {
    auto& counts = s.star_column_names.emplace();
    const auto& select = unwrap_query(s.query()).as<ast::Select>();
    std::vector<UseScope::NamedSource>& sources = named_sources(s);
    std::unordered_set<const ast::Star*> unknown;
    std::vector<const UseScope::NamedSource*> covered;
    // The star's input columns (match keys), in its sources' order.
    std::vector<const std::string*> columns;
    // The source of each of them, for the lists' qualified names.
    std::vector<const UseScope::NamedSource*> column_sources;
    std::vector<optimizer::StarColumnRef> refs;
    std::string storage;
    for (std::size_t at : s.star_items) {
      const Expression& item = ast::unwrap_annotated(select.expressions[at]);
      const ast::Star* star = item.is(K::Star) ? &item.as<ast::Star>() : nullptr;
      const std::optional<ast::Identifier> qualifier = star_qualifier(item);
      covered.clear();
      if (qualifier) {
        std::string quoted_key;
        if (qualifier->quoted) quoted_key = optimizer::quoted_name_key(qualifier->name, dialect);
        // A side a semi or anti join hides is no source of the star.
        if (UseScope::NamedSource* found = source_named(s, *qualifier, key_of(qualifier->name, storage), quoted_key);
            found != nullptr && !found->semi_joined)
          covered.push_back(found);
      } else {
        for (const UseScope::NamedSource& source : sources) covered.push_back(&source);
      }
      // The sources' names were read with the list of them.
      const bool known = !covered.empty() && std::all_of(covered.begin(), covered.end(),
                                                         [](const auto* source) { return source->names != nullptr; });
      if (!known) {
        if (star != nullptr) unknown.insert(star);
        continue;
      }
      const optimizer::JoinMerges* merged = qualifier ? nullptr : join_merges_of(s);
      columns.clear();
      refs.clear();
      column_sources.clear();
      for (std::size_t i = 0; i < covered.size(); ++i)
        for (const std::string& column : *covered[i]->names) {
          columns.push_back(&column);
          column_sources.push_back(covered[i]);
          if (merged != nullptr) refs.push_back({i, *covered[i]->key, column});
        }
      // The lists' names are matched with each column's key as it is.
      optimizer::StarModifiers qualifiers(item, dialect);
      const StarListing listing = list_star_columns(
          item, dialect, columns.size(), [&](std::size_t i) -> const std::string& { return *columns[i]; }, merged,
          refs, [&](std::size_t i, const std::vector<ast::Identifier>& parts) {
            const UseScope::NamedSource* source = column_sources[i];
            return qualifiers.names_source(parts, source->source, *source->key);
          },
          [&](std::size_t i) -> const void* { return column_sources[i]; });
      for (std::size_t i = 0; i < listing.slots.size(); ++i) {
        const optimizer::StarModifiers::Edit& edit = listing.edits[i];
        if (edit.excluded) continue;
        ++counts[edit.new_name != nullptr ? key_of(*edit.new_name, storage) : *columns[listing.slots[i].at]];
      }
    }
    for (const UseScope::StarOutput& output : s.star_outputs)
      if (unknown.contains(output.star)) ++counts[output.key];
  }

  // The references of an output a star's RENAME or REPLACE names, read by
  // a clause's name at `span`: those of the renamed column of the star's
  // sources, or of the replacing expression, all at `span`. Those names
  // are the sources' (read as a filter's are), never the query's outputs.
  void resolve_star_output(const UseScope::StarOutput& output, const Span& span, UseScope& s,
                           const std::vector<UseScope*>& ancestors, Refs& out) {
    const std::size_t added = out.size();
    if (output.replacing == nullptr) {
      ast::Column column;
      column.name = *output.renamed;
      if (output.renamed_source != nullptr) column.table = *output.renamed_source;
      else column.table = output.star->table;
      resolve_by_sources(column, span, s, ancestors, out, ColumnUseContext::Filter, nullptr);
    } else {
      // Its own stack: the clause walk that met the name holds the other.
      std::vector<const Expression*> stack;
      walk_columns(*output.replacing, s, out, stack, [&](const ast::Column& c) {
        resolve_by_sources(c, span, s, ancestors, out, ColumnUseContext::Filter, nullptr);
      });
      // A nested query's output, too, is read where the name stands.
      for (UseItem& item : std::span<UseItem>(out).subspan(added))
        if (item.kind == UseItem::Kind::Subquery) item.span = span;
    }
    mark_unqualified(std::span<UseItem>(out).subspan(added));
  }

  // Walks `e` for the columns it reads, in order, each handed to
  // `on_column` (a star column is none), and the queries nested in it, each
  // read as the scope's subquery; an EXISTS is not entered. Whether the walk
  // met only nodes that host no clause (hosts_no_clause), so that no clause
  // is nested in `e`: the clause walk enters what this walk enters, and an
  // EXISTS, which this walk does not: meeting one, it cannot be spared.
  template <class OnColumn>
  bool walk_columns(const Expression& e, UseScope& s, Refs& refs, std::vector<const Expression*>& stack,
                    OnColumn&& on_column) {
    stack.clear();
    stack.push_back(&e);
    bool plain = true;
    while (!stack.empty()) {
      const Expression* n = stack.back();
      stack.pop_back();
      // One look at the kind: an EXISTS, a nested query, a column, or a node
      // whose children are read.
      bool nested = false;
      switch (n->kind()) {
        case K::Exists:
          plain = false;
          continue;
        case K::Column: {
          const auto& c = n->as<ast::Column>();
          if (std::string_view(c.name.name) != "*") on_column(c);
          continue;
        }
        case K::Select: case K::Union: case K::Intersect: case K::Except: case K::Subquery: case K::Cte:
          nested = true;
          break;
        default:
          break;
      }
      if (nested) {
        subquery_read(s, *n, refs);
        continue;
      }
      plain = plain && hosts_no_clause(n->kind());
      // Children go on the stack last first, so they are visited in order.
      // A binary operator (most inner nodes) has its two operands only.
      if (const auto* op = n->get_if<ast::BinaryOp>()) {
        stack.push_back(&op->right);
        stack.push_back(&op->left);
        continue;
      }
      const std::size_t first = stack.size();
      append_direct_children(*n, stack);
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
    return plain;
  }

  // The read of a query nested in a clause of `s`: its first output, when
  // it is one of the scope's subqueries (none else).
  void subquery_read(UseScope& s, const Expression& query, Refs& refs) {
    const Expression& bare = unwrap_query_wrappers(query);
    for (std::size_t k = 0; k < s.subqueries.size(); ++k) {
      if (!(unwrap_query_wrappers(*s.subqueries[k]) == bare)) continue;
      if (!s.traced) break;
      UseItem read;
      read.kind = UseItem::Kind::Subquery;
      read.scope = s.id;
      result.scopes[s.id].reads_subqueries = true;
      read.index = k;
      refs.push_back(std::move(read));
      break;
    }
  }

  std::optional<Dialect> dialect_record{};
  // The sources of one scope that list an unqualified column and those
  // that cannot say, reused by every column resolved.
  std::vector<UseScope::NamedSource*> known_scratch{};
  std::vector<UseScope::NamedSource*> open_scratch{};
  std::vector<const Expression*> walk_scratch{};
  // While a PIVOT, UNPIVOT or MATCH_RECOGNIZE clause is read: the scope
  // whose one source is the item, whose input's columns its clauses read (a
  // qualifier naming no source and no struct column names that input: its
  // own alias), and the input's column names, where known (a qualifier
  // among them is a struct column).
  const UseScope* item_input = nullptr;
  // How far below the source the item whose clause is read stands.
  std::uint32_t chained_depth = 0;
  std::optional<ColumnNameSet> input_columns{};
  // While a MATCH_RECOGNIZE clause is read (empty otherwise): the match
  // keys of its pattern variables, each of which qualifies a row of its
  // one source.
  std::vector<std::string> pattern_variables{};

  std::optional<ColumnNameSet> item_input_columns(const Expression* input) {
    if (input == nullptr) return std::nullopt;
    const Expression& read = unwrap_query_wrappers(*input);
    if (read.is(K::Table) && read.as<ast::TableRef>().column_aliases.empty()) {
      const SchemaTableColumns& table = table_columns_of(read);
      if (table.known && !table.star) return table.names;
      return std::nullopt;
    }
    const Expression& q = read;
    if (!q.is(K::Select)) return std::nullopt;
    ColumnNameSet names;
    for (const auto& item : q.as<ast::Select>().expressions) {
      auto key = output_key(item);
      if (!key) return std::nullopt;
      names.insert(std::move(*key));
    }
    return names;
  }
  // `listed`: the source's names are known and hold the column.
  void trace_source(UseScope& x, UseScope::NamedSource& source, const std::string& column, const Span& span,
                    bool unqualified, bool listed, Refs& out, bool quoted = false) {
    const std::uint32_t scope = lineage_of(x);
    // A source read by many columns is named once, and listed once among
    // the sources its scope's reads name.
    if (!source.interned) {
      source.interned = result.name(*source.key);
      result.scopes[scope].read_sources.push_back(*source.interned);
    }
    UseItem& read = out.emplace_back();
    read.kind = UseItem::Kind::Source;
    read.scope = scope;
    read.source = *source.interned;
    read.column = static_cast<std::uint32_t>(result.column_text.size());
    read.column_size = static_cast<std::uint32_t>(column.size());
    result.column_text.append(column);
    read.span = span;
    read.unqualified = unqualified;
    read.quoted = quoted;
    read.input = &x == item_input;
    if (read.input) read.chained = chained_depth;
    if (listed) read.listed_in = source.table;
  }

  void resolve(const ast::Column& c, ColumnUseContext context, UseScope& s, const std::vector<UseScope*>& ancestors,
               Refs& out) {
    const Span span = c.span ? Span(std::make_pair<std::uint64_t, std::uint64_t>(c.span->start(), c.span->end()))
                             : c.name.span ? Span(std::make_pair<std::uint64_t, std::uint64_t>(
                                                 c.name.span->start(), c.name.span->end()))
                                           : Span();
    using C = ColumnUseContext;
    // A PIVOT's, UNPIVOT's or MATCH_RECOGNIZE's clause reads its input's
    // columns: the query's output names mean nothing there, whatever the
    // clause's context.
    if (!c.table && (context == C::Group || context == C::Having || context == C::Qualify || context == C::Order) &&
        s.traced && &s != item_input) {
      std::string storage;
      const std::string& wanted = key_of(c.name, storage);
      // Made once for this check and the sources' below.
      const optimizer::HashedName hashed{wanted};
      // How many outputs the name matches, and the first.
      std::size_t matches = 0;
      std::size_t first = 0;
      const auto& outputs = folded_outputs(s);
      if (outputs.size() > kScannedOutputs) {
        if (auto it = s.output_positions.find(hashed); it != s.output_positions.end()) {
          matches = it->second.size();
          first = it->second.front();
        }
      } else {
        for (std::size_t i = 0; i < outputs.size(); ++i)
          if (outputs[i].key != nullptr && *outputs[i].key == wanted && matches++ == 0) first = i;
      }
      // A name a star's RENAME or REPLACE gives is the name's output only
      // where no other output has it: none of the written items, nor a
      // column of a star (the same or another). A set operation's outputs
      // are counted where its stars are its columns, in the analysed query.
      bool replaced = false;
      const UseScope::StarOutput* star_output =
          s.star_outputs.empty() ? nullptr : star_output_named(s, wanted, hashed, replaced);
      const bool set_operation = star_output != nullptr && !unwrap_query(s.query()).is(K::Select);
      if (star_output != nullptr && (matches > 0 || (!set_operation && star_columns_named(s, wanted) != 1)))
        star_output = nullptr;
      // A source of the scope listing the name wins over the outputs: the
      // scope's sources read once for this and for the resolution below. A
      // column a star replaces keeping its name is one of its sources'.
      const bool scanned = context != C::Order;
      const bool source_wins = scanned && (scan_sources(s, hashed, c.name.name) || replaced);
      if (!source_wins) {
        if (matches > 1) return out.push_back(fallback(c, span, ReferenceConfidence::Ambiguous));
        if (set_operation && star_output != nullptr) {
          // The set operation's one output of the name, found in the
          // analysed query; when it has not one, the column as if no
          // output named it.
          UseItem read = output_read(s, 0, span, true);
          read.by_name = true;
          read.column = static_cast<std::uint32_t>(result.column_text.size());
          read.column_size = static_cast<std::uint32_t>(wanted.size());
          result.column_text.append(wanted);
          read.otherwise = std::make_unique<Items>();
          resolve_by_sources(c, span, s, ancestors, *read.otherwise, context, &hashed, scanned);
          return out.push_back(std::move(read));
        }
        if (star_output != nullptr) return resolve_star_output(*star_output, span, s, ancestors, out);
        if (matches == 1) {
          // The output traced; when it cannot be, the column as if no
          // output named it.
          UseItem read = output_read(s, first, span, true);
          name_item(s, first, read);
          read.otherwise = std::make_unique<Items>();
          resolve_by_sources(c, span, s, ancestors, *read.otherwise, context, &hashed, scanned);
          return out.push_back(std::move(read));
        }
      }
      return resolve_by_sources(c, span, s, ancestors, out, context, &hashed, scanned);
    }
    resolve_by_sources(c, span, s, ancestors, out, context, nullptr);
  }

  // The sources of `x` the clause sees that list the unqualified column
  // `hashed` (named `name`), and those that cannot say, into the scratch
  // lists; whether one lists it. Two sources listing the column make it
  // ambiguous unless a USING names it, and two that cannot say, with none
  // after that can, leave it unknown: the sources after need not be read
  // (a chain of n joins would read n sources per column). Neither stop
  // changes whether one lists it: past the last source whose names are
  // known none can.
  bool scan_sources(UseScope& x, const optimizer::HashedName& hashed, const std::string& name) {
    // The source keys, read in place (the scope outlives the call), in
    // lists kept across columns (nothing below calls back in here).
    std::vector<UseScope::NamedSource*>& known = known_scratch;
    std::vector<UseScope::NamedSource*>& open = open_scratch;
    known.clear();
    open.clear();
    const UseScope::NamedSource* const named_end = named_sources(x).data() + x.named_end;
    for (auto& entry : x.sources) {
      if (!x.visible(entry)) continue;
      // A relation behind a join's alias lends its columns to the alias
      // outside the join's conditions: a bare name there is the alias's.
      if (x.only == nullptr && entry.source->behind_alias) continue;
      if (entry.semi_joined && !x.in_semi_condition) continue;
      if (!entry.names) {
        open.push_back(&entry);
        if (open.size() == 2 && known.size() <= 1 && &entry >= named_end) break;
      } else if (entry.names->contains(hashed)) {
        known.push_back(&entry);
        if (known.size() == 2 && !joins_merge(x, name, hashed.text, known)) break;
      }
    }
    return !known.empty();
  }

  // The first source of `x` the clause sees that the qualifier `table`
  // names (written_as_named); a plain qualifier's match key `key` finds the
  // candidates first. `quoted_key`, a quoted qualifier's key, serves a join
  // in parentheses. Null when none.
  UseScope::NamedSource* source_named(UseScope& x, const ast::Identifier& table, const std::string& key,
                                      const std::string& quoted_key) {
    std::vector<UseScope::NamedSource>& listed = listed_sources(x);
    if (x.only != nullptr) return relation_named(x, table, key, quoted_key);
    if (!table.quoted && listed.size() > kScannedSources && ++x.qualifier_lookups > kScannedSources) {
      const std::size_t* at = sources_by_match_key(x).find(key);
      // The first source of the key that the clause sees.
      std::size_t i = at != nullptr ? *at : UseScope::kNoSource;
      while (i != UseScope::kNoSource && (!x.visible(listed[i]) || !written_as_named(table, listed[i])))
        i = listed[i].next_same_key;
      return i == UseScope::kNoSource ? nullptr : &listed[i];
    }
    for (auto& entry : listed) {
      if (!x.visible(entry)) continue;
      if (entry.match_key == nullptr) entry.match_key = &key_of(*entry.key, entry.match_storage);
      if ((table.quoted || *entry.match_key == key) && written_as_named(table, entry)) return &entry;
    }
    return nullptr;
  }

  // Whether a plain qualifier whose match key is the source's name folded
  // names the source as its name was written: a name written quoted keeps
  // its case where the dialect keeps quoted names' case (in PostgreSQL J is
  // not "J"). Most sources are written as their qualifiers: nothing built.
  bool written_as_named(const ast::Identifier& qualifier, const UseScope::NamedSource& entry) const {
    return optimizer::qualifier_names_scope_source(qualifier, *entry.source, *entry.key, dialect);
  }

  // source_named within a join in parentheses: a relation of it named
  // like an item beside the join is keyed apart from that item
  // (query_scope.cpp), and here its written name is its own.
  UseScope::NamedSource* relation_named(UseScope& x, const ast::Identifier& table, const std::string& key,
                                        const std::string& quoted_key) {
    for (auto& entry : x.sources) {
      if (!x.visible(entry)) continue;
      if (!entry.written_key)
        entry.written_key = optimizer::identifier_match_key(
            optimizer::written_source_identifier(*entry.source, *entry.key), dialect);
      if (*entry.written_key == (table.quoted ? quoted_key : key)) return &entry;
    }
    return nullptr;
  }

  // The column resolved by the sources of its scope and of the enclosing
  // ones.
  // `unqualified_key`: the name's match key hashed, when the caller has it;
  // `scanned`: the caller has scanned `s`'s sources with it (scan_sources).
  void resolve_by_sources(const ast::Column& c, const Span& span, UseScope& s, const std::vector<UseScope*>& ancestors,
                          Refs& out, ColumnUseContext context, const optimizer::HashedName* unqualified_key,
                          bool scanned = false) {
    const std::string& name = c.name.name;
    if (c.table) {
      // The first source the qualifier names, nearest scope first: the
      // names match when their match keys are equal, the qualifier's made
      // once and each source's once per scope.
      UseScope* owner = nullptr;
      UseScope::NamedSource* found = nullptr;
      std::string qualifier_storage;
      const std::string& qualifier = key_of(c.table->name, qualifier_storage);
      // A quoted qualifier keeps its case where the dialect keeps quoted
      // names' case: compared with each source's name as written.
      std::string quoted_key;
      if (c.table->quoted) quoted_key = optimizer::quoted_name_key(c.table->name, dialect);
      auto find_in = [&](UseScope* x) {
        found = source_named(*x, *c.table, qualifier, quoted_key);
        // Outside its condition, a side a semi or anti join hides is named
        // by no qualifier.
        if (found != nullptr && found->semi_joined && !x->in_semi_condition) [[unlikely]]
          found = nullptr;
        if (found != nullptr) owner = x;
        return found != nullptr;
      };
      if (!find_in(&s))
        for (UseScope* x : ancestors)
          if (find_in(x)) break;
      // Inside a MATCH_RECOGNIZE a pattern variable names a row of the
      // input.
      if (found == nullptr && item_input != nullptr && !s.sources.empty() &&
          std::find(pattern_variables.begin(), pattern_variables.end(), qualifier) != pattern_variables.end())
        return trace_source(s, s.sources.front(), name, span, false, false, out, c.name.quoted);
      if (found == nullptr) {
        // A qualifier that names no source of the scope chain but a column
        // of one reads a field of that column (s.f over a struct column s).
        auto field_in = [&](UseScope* x) {
          std::vector<UseScope::NamedSource>& sources = named_sources(*x);
          if (sources.size() > kScannedSources && ++x->field_lookups > kScannedSources)
            return lists_column(*x, qualifier);
          for (const auto& entry : sources)
            if (x->visible(entry) && entry.names && entry.names->contains(qualifier)) return true;
          return false;
        };
        bool field = item_input != nullptr && input_columns && input_columns->contains(qualifier);
        field = field || field_in(&s);
        for (std::size_t i = 0; !field && i < ancestors.size(); ++i) field = field_in(ancestors[i]);
        if (field) {
          ast::Column field_of;
          field_of.name = *c.table;
          field_of.span = c.span;
          return resolve(field_of, context, s, ancestors, out);
        }
        // Neither a source nor a struct column: the item's input under
        // another name (its own alias).
        if (item_input != nullptr && !s.sources.empty())
          return trace_source(s, s.sources.front(), name, span, false, false, out, c.name.quoted);
        return out.push_back(fallback(c, span, ReferenceConfidence::Unknown));
      }
      std::string storage;
      UseScope::NamedSource& entry = *found;
      // A quoted name keeps its case where the dialect says so.
      if (const auto* names = source_names(*owner, entry);
          names && !names->contains(key_of(c.name, storage)))
        return out.push_back(fallback(c, span, ReferenceConfidence::Unknown));
      return trace_source(*owner, entry, name, span, false, entry.names != nullptr, out, c.name.quoted);
    }
    // Hashed once for the sets of every source.
    std::string storage;
    std::optional<optimizer::HashedName> own_key;
    const optimizer::HashedName& hashed =
        unqualified_key != nullptr ? *unqualified_key : own_key.emplace(key_of(c.name, storage));
    // The scope, then its ancestors nearest first.
    for (std::size_t level = 0; level <= ancestors.size(); ++level) {
      UseScope* x = level == 0 ? &s : ancestors[level - 1];
      if (level != 0 || !scanned) scan_sources(*x, hashed, name);
      std::vector<UseScope::NamedSource*>& known = known_scratch;
      std::vector<UseScope::NamedSource*>& open = open_scratch;
      // Only several sources listing the column are read in an order (that
      // of their keys); of those that cannot say only the count matters.
      if (known.size() > 1) {
        std::sort(known.begin(), known.end(), [](const UseScope::NamedSource* a, const UseScope::NamedSource* b) {
          return *a->key < *b->key;
        });
        if (!joins_merge(*x, name, hashed.text, known))
          return out.push_back(fallback(c, span, ReferenceConfidence::Ambiguous));
        // A source whose columns are not known may have the name too,
        // unless the join merges it with the others.
        if (!open.empty() && !joins_merge(*x, name, hashed.text, open))
          return out.push_back(fallback(c, span, ReferenceConfidence::Unknown));
        for (UseScope::NamedSource* k : known) trace_source(*x, *k, name, span, true, true, out, c.name.quoted);
        return;
      }
      if (known.size() == 1 && (open.empty() || (open.size() == 1 && *open[0]->key == *known[0]->key))) {
        if (names_twice(*x, *known[0], hashed.text))
          return out.push_back(fallback(c, span, ReferenceConfidence::Ambiguous));
        return trace_source(*x, *known[0], name, span, true, true, out, c.name.quoted);
      }
      if (known.empty() && open.size() == 1)
        return trace_source(*x, *open[0], name, span, true, false, out, c.name.quoted);
      if (known.empty() && open.empty()) continue;
      return out.push_back(fallback(c, span, ReferenceConfidence::Unknown));
    }
    out.push_back(fallback(c, span, ReferenceConfidence::Unknown));
  }

  // Whether the source is a join in parentheses under an alias that has
  // two columns of the key `key` (each relation's own, not merged): a
  // bare name reads neither.
  bool names_twice(UseScope& x, const UseScope::NamedSource& source, std::string_view key) {
    const optimizer::ScopeSource& s = *source.source;
    if (s.kind != optimizer::SourceKind::Query || s.has_scope || !s.expression ||
        optimizer::aliased_joined_table(*s.expression) == nullptr)
      return false;
    const optimizer::ColumnList* cols = resolver_of(x).source_columns_in_place(*source.key);
    return cols != nullptr && optimizer::listed_key_count(*cols, key) > 1;
  }

  static bool join_key_rule(const Expression& query, const std::string& name) {
    const Expression& q = unwrap_query(query);
    if (!q.is(K::Select)) return false;
    const auto& s = q.as<ast::Select>();
    if (!s.from || s.from->expressions.size() != 1 || s.joins.empty()) return false;
    for (const auto& j : s.joins) {
      if (ast::is_natural_join(j.kind)) continue;
      if (!std::any_of(j.using_.begin(), j.using_.end(),
                       [&](const ast::Identifier& u) { return optimizer::ascii_iequals(u.name, name); }))
        return false;
    }
    return true;
  }

  // The references of a clause, into `use`: whether those a table gives are
  // checked against the schema's columns once traced. True when the walk
  // over `e` met only nodes that host no clause (hosts_no_clause), so that
  // no clause is nested in it.
  bool references(const Expression& e, ColumnUseContext context, UseScope& s, const std::vector<UseScope*>& ancestors,
                  WrittenColumnUses::Use& use) {
    using C = ColumnUseContext;
    // Appended after those of the uses before (nothing else appends while a
    // clause is read).
    Refs& refs = result.items;
    // A position names an output, with or without a comment after it.
    if (const Expression& key = optimizer::unwrap_annotated(e);
        (context == C::Group || context == C::Order) && key.is(K::Literal) && s.traced) {
      std::string_view text = ast::literal_text(key.as<ast::Literal>());
      if (key.as<ast::Literal>().tag() == ast::Literal::Tag::Number) {
        std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
        std::uint64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        const bool all_digits = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                               [](char ch) { return ch >= '0' && ch <= '9'; });
        if (all_digits && ec == std::errc() && end == digits.data() + digits.size() && value >= 1) {
          refs.push_back(output_read(s, value - 1, std::nullopt, true));
          return false;
        }
      }
    }
    // ORDER BY ALL orders by every output column, in order.
    if (context == C::Order && s.traced) {
      const Expression& q = unwrap_query(s.query());
      if (const ast::OrderBy* order = query_order_by(q);
          order != nullptr && validation::is_order_by_all(*order, dialect) && &order->expressions.front().this_ == &e) {
        const std::size_t n = optimizer::output_column_name_list(q, dialect).size();
        for (std::size_t i = 0; i < n; ++i) refs.push_back(output_read(s, i, std::nullopt, true));
        return false;
      }
    }
    if (context == C::SetOperationFilter && s.traced) {
      const Expression& core = strip_item_wrappers(e);
      if (is_star_item(core)) {
        // Counted in the analysed query, where the star is its columns.
        UseItem& all = refs.emplace_back(output_read(s, 0, span_of(core), true));
        all.all_outputs = true;
        return false;
      }
    }
    // The walk's stack is kept across clauses (nothing below walks with
    // it again: a star's output resolved in the walk walks its own).
    const bool plain = walk_columns(e, s, refs, walk_scratch, [&](const ast::Column& c) {
      resolve(c, context, s, ancestors, refs);
    });
    use.schema_checked = true;
    return plain;
  }

  // The dialect the clause texts are written in, made once.
  const Dialect& dialect_handle() {
    if (!dialect_record) dialect_record.emplace(dialect_from_type(dialect));
    return *dialect_record;
  }

  std::string render(const Expression& e) {
    auto text = generate_sql_with_options(dialect_handle(), e, std::nullopt);
    return text.ok() ? std::move(*text) : std::string();
  }

  // Whether every part of the written tree is within the generator's tree
  // limits: it was measured within limits no looser than them.
  bool written_measured = false;
  void set_written_within(const ComplexityGuardOptions* limits) {
    if (limits == nullptr) return;
    const ComplexityGuardOptions& writing = generator_tree_limits(dialect_handle());
    written_measured = measured_within_limits(*limits, writing);
  }

  // A clause of the written tree, into `out`: the clauses of a measured
  // tree are written by one writer (no generator set up per clause, no
  // output grown from nothing each time).
  std::optional<MeasuredPartWriter> part_writer{};
  void render_clause(const Expression& e, std::string& out) {
    if (!written_measured) {
      out = render(e);
      return;
    }
    if (!part_writer) part_writer.emplace(dialect_handle());
    // Made at its size (the caller's string is empty): no room grown for it.
    if (const std::optional<std::string_view> text = part_writer->write(e)) out = std::string(*text);
  }

  // Marks each source of `s` with the last join of `select` that names
  // it. Past a few joins the names are matched by their keys: a statement
  // of n joins has n names against up to n sources.
  void name_joined_sources(UseScope& s, const ast::Select& select) {
    s.joins_named = true;
    std::vector<UseScope::NamedSource>& sources = listed_sources(s);
    const auto& joins = select.joins;
    constexpr std::size_t kScannedNames = 8;
    if (joins.size() <= kScannedNames) {
      for (std::size_t k = joins.size(); k-- > 0;) {
        const std::optional<std::string_view> name = join_source_name(joins[k].this_);
        if (!name) continue;
        for (UseScope::NamedSource& entry : sources)
          if (entry.named_by_join == 0 && names_match(*entry.key, *name)) entry.named_by_join = k + 1;
      }
      return;
    }
    // names_match compares the names' match keys.
    std::unordered_map<std::string, std::size_t, optimizer::NameHash, optimizer::NameEqual> last;
    last.reserve(joins.size());
    std::string storage;
    for (std::size_t k = 0; k < joins.size(); ++k)
      if (const std::optional<std::string_view> name = join_source_name(joins[k].this_))
        last.insert_or_assign(optimizer::owned_name_key(*name, dialect, false), k + 1);
    for (UseScope::NamedSource& entry : sources)
      if (auto it = last.find(optimizer::name_key_for_dialect(*entry.key, dialect, false, storage)); it != last.end())
        entry.named_by_join = it->second;
  }

  struct Sink final : ColumnUseSink {
    Collector& c;
    UseScope& s;
    const QueryScope& written;
    const std::vector<UseScope*>& ancestors;
    Sink(Collector& col, UseScope& sc, const QueryScope& w, const std::vector<UseScope*>& a)
        : c(col), s(sc), written(w), ancestors(a) {}
    void on_clause_expression(const ClauseExpression& clause) override {
      // Every clause resolves against the scope's sources, also one that
      // needs_lineage did not foresee.
      c.ready(s, written);
      // Made in place: nothing below adds a use before this one is done.
      ColumnUse& use = c.result.uses.emplace_back();
      use.context = clause.context;
      use.scope_path = s.path;
      use.expression_path = std::string(clause.path);
      c.render_clause(*clause.expression, use.expression_sql);
      if (clause.span) use.span = std::make_pair(clause.span->start, clause.span->end);
      WrittenColumnUses::Use& items = c.result.pending.emplace_back();
      items.first = static_cast<std::uint32_t>(c.result.items.size());
      read_clause(clause, items);
      items.count = static_cast<std::uint32_t>(c.result.items.size()) - items.first;
    }
    void read_clause(const ClauseExpression& clause, WrittenColumnUses::Use& items) {
      // A condition of a join in parentheses sees that join's relations.
      s.only = s.paren_joins ? s.paren_joins->of(clause.expression, s.resolution()) : nullptr;
      read_clause_seen(clause, items);
      s.only = nullptr;
    }
    void read_clause_seen(const ClauseExpression& clause, WrittenColumnUses::Use& items) {
      if (clause.join_restricted()) {
        // A join condition does not see the tables joined after it.
        if (!s.joins_named) c.name_joined_sources(s, *clause.join_select);
        s.visible_joins = clause.join_position + 1;
        s.in_semi_condition = s.resolution().semi_joins && clause.join_position < clause.join_select->joins.size() &&
                              optimizer::condition_reads_semi_joined(clause.join_select->joins, clause.join_position);
        plain = c.references(*clause.expression, clause.context, s, ancestors, items);
        s.visible_joins = UseScope::kNoSource;
        s.in_semi_condition = false;
      } else if (clause.pivot != nullptr || clause.match_recognize != nullptr) {
        // A PIVOT, UNPIVOT or MATCH_RECOGNIZE clause reads its input's
        // columns through the one source the item is, not the columns it
        // outputs (a PIVOT's clauses read columns it consumes, which are no
        // output of it); a qualifier naming no source (the input's own
        // alias) names the input too.
        const bool pivot = clause.match_recognize == nullptr;
        UseScope input;
        input.path = s.path;
        input.own = std::make_unique<QueryScope>();
        input.own->expression = s.shared != nullptr ? s.shared_query : s.own ? s.own->expression : nullptr;
        input.own->cte_sources = s.resolution().cte_sources;
        input.own->dialect = s.resolution().dialect;
        const std::string name = pivot ? optimizer::pivot_source_name(*clause.pivot)
                                       : optimizer::match_recognize_source_name(*clause.match_recognize);
        const optimizer::ScopeSource* source = s.resolution().sources.find(name);
        if (source != nullptr && source->expression != (pivot ? clause.pivot : clause.match_recognize)) {
          // A second item of the same name is listed under a key of its own.
          source = nullptr;
          for (const auto& [key, entry] : s.resolution().sources)
            if (entry.expression == (pivot ? clause.pivot : clause.match_recognize)) {
              source = &entry;
              input.own->sources.insert(key, entry);
              break;
            }
        } else if (source != nullptr) {
          input.own->sources.insert(name, *source);
        }
        if (source == nullptr) {
          // An item under another (PIVOT over PIVOT) is no source: it is
          // read through the source at the top of its chain.
          const Expression* item = pivot ? clause.pivot : clause.match_recognize;
          for (const auto& [key, entry] : s.resolution().sources)
            if (entry.expression && (c.chained_depth = chain_depth(*entry.expression, item)) != 0) {
              input.own->sources.insert(key, entry);
              break;
            }
        }
        for (const auto& [key, source] : input.own->sources)
          input.sources.push_back({.key = &key, .source = &source, .named = true});
        input.sources_listed = input.sources_named = true;
        input.subqueries = s.subqueries;
        input.traced = s.traced;
        input.id = s.id;
        c.input_columns = c.item_input_columns(
            pivot ? clause.pivot->is(K::Pivot) ? &clause.pivot->as<ast::Pivot>().this_ : &clause.pivot->as<ast::Unpivot>().this_
            : clause.match_recognize->as<ast::MatchRecognize>().this_ ? &*clause.match_recognize->as<ast::MatchRecognize>().this_
                                                                       : nullptr);
        c.item_input = &input;
        if (!pivot) c.pattern_variables = c.pattern_variable_keys(*clause.match_recognize);
        plain = c.references(*clause.expression, clause.context, input, ancestors, items);
        c.item_input = nullptr;
        c.chained_depth = 0;
        c.pattern_variables.clear();
        c.input_columns.reset();
      } else {
        plain = c.references(*clause.expression, clause.context, s, ancestors, items);
      }
    }
    // A clause expression read whole without a node that hosts a clause
    // holds no clause: the clause walk need not enter it again.
    bool plain = false;
    bool enter_clause_expression() override { return !plain; }
  };

  [[gnu::cold, gnu::noinline]] static bool stands_in_semi_condition(const Expression& q, const QueryScope& child) {
    return q.is(K::Select) && optimizer::in_condition_reading_semi_joined(q.as<ast::Select>(), *child.expression);
  }

  void join_uses(const ast::Select& q, UseScope& s, const std::vector<UseScope*>& ancestors) {
    // Most SELECTs have neither a USING or NATURAL join nor a join in
    // parentheses: no path is made for them.
    const bool from_joins =
        q.from && std::any_of(q.from->expressions.begin(), q.from->expressions.end(),
                              [](const Expression& item) { return optimizer::paren_joined_table(item) != nullptr; });
    if (!from_joins && std::none_of(q.joins.begin(), q.joins.end(), [](const ast::Join& j) {
          return optimizer::merges_columns(j) || optimizer::paren_joined_table(j.this_) != nullptr;
        }))
      return;
    std::vector<std::pair<const Expression*, std::string>> items;
    if (q.from) {
      items.reserve(q.from->expressions.size());
      for (std::size_t k = 0; k < q.from->expressions.size(); ++k) {
        const Expression& item = q.from->expressions[k];
        // An item's path is read only when it is a join in parentheses.
        items.emplace_back(&item, optimizer::paren_joined_table(item) != nullptr ? "from.expressions[" + std::to_string(k) + "]"
                                                                : std::string());
      }
    }
    joins_uses_of(items, q.joins, "", s, ancestors, nullptr);
  }

  // The relation names a FROM item or join target gives the USING and
  // NATURAL joins after it: its name, or those of the relations of a join
  // in parentheses without an alias.
  static void left_names(const Expression& item, std::vector<std::string>& out) {
    if (const ast::JoinedTable* jt = optimizer::paren_joined_table(item); jt != nullptr && !optimizer::aliased_joined_table(item)) {
      // The sides semi and anti joins hide give no names.
      const auto names_of = [&out](const Expression& side) {
        vantrel::with_stack_growth([&] { left_names(side, out); });
      };
      ast::for_each_visible_relation(jt->joins, [&] { names_of(jt->left); }, names_of);
      return;
    }
    if (auto n = target_name_text(item)) out.push_back(*n);
  }

  // The uses of the joins in parentheses within `item` (at `path`): the
  // USING and NATURAL joins inside read the join's own relations.
  void paren_join_uses(const Expression& item, std::string path, UseScope& s, const std::vector<UseScope*>& ancestors) {
    const Expression* e = &item;
    while (true) {
      if (const auto* p = e->get_if<ast::Paren>()) e = &p->this_;
      else if (const auto* a = e->get_if<ast::Alias>()) e = &a->this_;
      else if (const auto* c = e->get_if<ast::Annotated>()) e = &c->this_;
      else break;
      path += ".this";
    }
    const auto* jt = e->get_if<ast::JoinedTable>();
    if (jt == nullptr) return;
    ParenJoinViews::Join* view = s.paren_joins ? s.paren_joins->of_join(jt, s.resolution()) : nullptr;
    vantrel::with_stack_growth(
        [&] { joins_uses_of({{&jt->left, path + ".left"}}, jt->joins, path + ".", s, ancestors, view); });
  }

  // The uses of the USING and NATURAL joins `joins` after the items
  // `items` (each with its path), those inside joins in parentheses
  // first; `prefix` is the path of the node holding the joins, `view` the
  // join in parentheses they belong to (null for the SELECT's own).
  void joins_uses_of(const std::vector<std::pair<const Expression*, std::string>>& items,
                     const std::vector<ast::Join>& joins, const std::string& prefix, UseScope& s,
                     const std::vector<UseScope*>& ancestors, ParenJoinViews::Join* view) {
    for (const auto& [item, path] : items) paren_join_uses(*item, path, s, ancestors);
    // Only USING and NATURAL joins have uses here: without one, the names
    // of the joined sources are not gathered.
    if (std::none_of(joins.begin(), joins.end(), optimizer::merges_columns)) {
      for (std::size_t i = 0; i < joins.size(); ++i)
        if (optimizer::paren_joined_table(joins[i].this_) != nullptr)
          paren_join_uses(joins[i].this_, prefix + "joins[" + std::to_string(i) + "].this", s, ancestors);
      return;
    }
    std::vector<std::string> left;
    for (const auto& [item, path] : items) left_names(*item, left);
    // The later joins' left side: the side a semi or anti join hides gives
    // it no names.
    auto add_left = [&](const ast::Join& j) {
      if (ast::is_semi_or_anti_join(j.kind)) {
        if (ast::semi_join_hides_joined_item(j.kind)) return;
        left.clear();
      }
      left_names(j.this_, left);
    };
    // A relation's columns; within a join in parentheses the relation of
    // the name there, not an item beside the join that has it too.
    auto known_columns = [&](UseScope& scope, const std::string& candidate) {
      if (view == nullptr) return this->known_columns(scope, candidate);
      listed_sources(scope);
      ast::Identifier id;
      id.name = candidate;
      std::string storage;
      scope.only = view;
      const UseScope::NamedSource* found = relation_named(scope, id, key_of(candidate, storage), "");
      scope.only = nullptr;
      return found != nullptr ? this->known_columns(scope, *found->key) : std::nullopt;
    };
    for (std::size_t i = 0; i < joins.size(); ++i) {
      const auto& j = joins[i];
      if (optimizer::paren_joined_table(j.this_) != nullptr)
        paren_join_uses(j.this_, prefix + "joins[" + std::to_string(i) + "].this", s, ancestors);
      const bool natural = ast::is_natural_join(j.kind);
      std::optional<std::string> right = target_name_text(j.this_);
      if (!natural && j.using_.empty()) {
        add_left(j);
        continue;
      }
      std::vector<ast::Identifier> columns(j.using_.begin(), j.using_.end());
      bool computed = false;
      if (natural) {
        std::optional<std::vector<std::string>> right_cols;
        if (right) right_cols = known_columns(s, *right);
        std::vector<std::vector<std::string>> left_cols;
        bool all_known = right_cols.has_value();
        for (const auto& l : left) {
          auto cols = known_columns(s, l);
          if (!cols) all_known = false;
          else left_cols.push_back(*cols);
        }
        if (all_known) {
          computed = true;
          columns.clear();
          for (const auto& rc : *right_cols) {
            bool shared = false;
            for (const auto& list : left_cols)
              for (const auto& lc : list) shared = shared || names_match(lc, rc);
            if (!shared) continue;
            ast::Identifier id;
            id.name = rc;
            columns.push_back(std::move(id));
          }
          std::sort(columns.begin(), columns.end(),
                    [](const ast::Identifier& a, const ast::Identifier& b) { return a.name < b.name; });
          std::vector<ast::Identifier> unique;
          for (auto& col : columns)
            if (unique.empty() || !names_match(unique.back().name, col.name)) unique.push_back(std::move(col));
          columns = std::move(unique);
        }
      }
      ColumnUse use;
      WrittenColumnUses::Use items;
      items.first = static_cast<std::uint32_t>(result.items.size());
      use.context = ColumnUseContext::Join;
      use.scope_path = s.path;
      use.expression_path = prefix + "joins[" + std::to_string(i) + "]." + (natural ? "natural" : "using");
      std::vector<std::string> candidates = left;
      if (right) candidates.push_back(*right);
      for (const auto& col : columns) {
        for (const auto& candidate : candidates) {
          if (auto cols = known_columns(s, candidate)) {
            bool has = std::any_of(cols->begin(), cols->end(), [&](const std::string& c) { return names_match(c, col.name); });
            if (!has) continue;
          }
          ast::Column column;
          column.name = col;
          ast::Identifier table;
          table.name = candidate;
          column.table = std::move(table);
          const std::size_t added = result.items.size();
          s.only = view;
          resolve(column, ColumnUseContext::Join, s, ancestors, result.items);
          s.only = nullptr;
          mark_unqualified(std::span<UseItem>(result.items).subspan(added));
        }
      }
      if (natural && !computed) {
        ast::Column star;
        star.name.name = "*";
        result.items.push_back(fallback(star, std::nullopt, ReferenceConfidence::Unknown));
      }
      if (natural) {
        use.expression_sql = "NATURAL JOIN";
      } else {
        std::string list;
        for (std::size_t k = 0; k < columns.size(); ++k) {
          if (k) list += ", ";
          list += render(Expression::make(K::Identifier, columns[k]));
        }
        use.expression_sql = "USING (" + list + ")";
      }
      items.count = static_cast<std::uint32_t>(result.items.size()) - items.first;
      result.uses.push_back(std::move(use));
      result.pending.push_back(items);
      add_left(j);
    }
  }

  // Readies the sources of the written scope `w` for the references of `s`
  // and marks its lineage read.
  void ready(UseScope& s, const QueryScope& w) {
    if (s.traced) return;
    s.traced = true;
    result.scopes[s.id].traced = true;
    PrebuiltScope& built = prebuilt_scope(prebuilt, w, schema);
    s.shared = built.scope;
    s.shared_query = built.query;
    s.shared_resolver = built.resolver.get();
  }

  // The clause walks' room, taken once for every scope of the statement
  // (each scope's walk ends before the next one starts).
  ClauseWalkRoom clause_walk_room{};

  void walk(const QueryScope& w, const std::string& path, const std::vector<UseScope*>& ancestors, bool branch) {
    vantrel::with_stack_growth([&] { walk_here(w, path, ancestors, branch); });
  }

  // The joins in parentheses of `select` with conditions, and the sources
  // of `s` each one's conditions see; none when it has no such join.
  void plan_paren_joins(const ast::Select& select, UseScope& s) {
    auto visit = [&](auto& self, const Expression& item) -> void {
      const ast::JoinedTable* jt = optimizer::paren_joined_table(item);
      if (jt == nullptr) return;
      std::size_t slot = kNoSlot;
      auto ensure = [&] {
        if (slot == kNoSlot) {
          if (!s.paren_joins) s.paren_joins = std::make_unique<ParenJoinViews>();
          slot = s.paren_joins->joins.size();
          ParenJoinViews::Join& added = s.paren_joins->joins.emplace_back();
          added.join = jt;
          added.nodes = optimizer::paren_join_relation_nodes(*jt);
        }
      };
      auto add = [&](const Expression& condition) {
        ensure();
        optimizer::ExpressionWalk walk(condition, false);
        while (const Expression* node = walk.next()) {
          s.paren_joins->nodes.emplace(node, slot);
          // The walk leaves the queries out: one held by a subquery,
          // EXISTS, IN, ANY or ALL is marked through its holder.
          const Expression* query = nullptr;
          if (const auto* sq = node->get_if<ast::Subquery>()) query = &sq->this_;
          else if (const auto* in = node->get_if<ast::In>(); in != nullptr && in->query) query = &*in->query;
          else if (const auto* exists = node->get_if<ast::Exists>()) query = &exists->this_;
          else if (node->is(K::Any) || node->is(K::All)) query = &node->as<ast::QuantifiedExpr>().subquery;
          while (query != nullptr) {
            s.paren_joins->nodes.emplace(query, slot);
            const Expression& bare = optimizer::unwrap_annotated(*query);
            s.paren_joins->nodes.emplace(&bare, slot);
            const auto* held = bare.get_if<ast::Subquery>();
            query = held != nullptr ? &held->this_ : nullptr;
          }
        }
      };
      for (const auto& j : jt->joins) {
        if (j.on) add(*j.on);
        if (j.match_condition) add(*j.match_condition);
        // A USING or NATURAL join's use reads the join's relations too.
        if (optimizer::merges_columns(j)) ensure();
      }
      self(self, jt->left);
      for (const auto& j : jt->joins) self(self, j.this_);
    };
    if (select.from)
      for (const auto& e : select.from->expressions) visit(visit, e);
    for (const auto& join : select.joins) visit(visit, join.this_);
  }
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  void walk_here(const QueryScope& w, const std::string& path, const std::vector<UseScope*>& ancestors, bool branch) {
    const Expression& q = unwrap_query_wrappers(*w.expression);
    UseScope s;
    s.path = path;
    s.id = static_cast<std::uint32_t>(result.scopes.size());
    WrittenColumnUses::Scope& entry = result.scopes.emplace_back();
    entry.written = &w;
    entry.bare_operand = w.kind == optimizer::ScopeKind::SetOperand && w.expression->is(K::Subquery);
    entry.children = {w.cte_scopes.size(), w.derived_table_scopes.size(), w.subquery_scopes.size(),
                      w.lateral_scopes.size(), w.set_operand_scopes.size()};
    if (needs_lineage(q, w, branch)) ready(s, w);
    for (const auto& sub : w.subquery_scopes) s.subqueries.push_back(sub.expression);
    if (q.is(K::Select)) plan_paren_joins(q.as<ast::Select>(), s);
    Sink sink(*this, s, w, ancestors);
    collect_clause_expressions(q, branch, sink, clause_walk_room);
    if (q.is(K::Select)) join_uses(q.as<ast::Select>(), s, ancestors);

    // The chain of the scopes a subquery or UDTF resolves through, made
    // only where there is one.
    std::vector<UseScope*> inner;
    if (!w.subquery_scopes.empty() || !w.lateral_scopes.empty()) {
      inner.reserve(ancestors.size() + 1);
      inner.push_back(&s);
      inner.insert(inner.end(), ancestors.begin(), ancestors.end());
    }
    auto each = [&](const std::vector<QueryScope>& written, const char* kind, const std::vector<UseScope*>& chain,
                    bool branches) {
      if (written.empty()) return;
      // Each child's path is the parent's, its kind and its place, written
      // into one string kept across the children.
      std::string child = path;
      child.push_back('.');
      child.append(kind).push_back('[');
      const std::size_t stem = child.size();
      for (std::size_t i = 0; i < written.size(); ++i) {
        bool flag = false;
        if (branches) flag = i == 1 ? (branch || q.is(K::Intersect) || q.is(K::Except)) : branch;
        child.resize(stem);
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        child.append(digits, end).push_back(']');
        // A query in a condition of a join in parentheses sees that join's
        // relations of this scope.
        s.only = s.paren_joins && &written == &w.subquery_scopes
                     ? s.paren_joins->of(written[i].expression, s.resolution())
                     : nullptr;
        // One in the condition of a semi or anti join sees the side it hides.
        if (w.semi_joins && &written == &w.subquery_scopes) [[unlikely]]
          s.in_semi_condition = stands_in_semi_condition(q, written[i]);
        walk(written[i], child, chain, flag);
        s.only = nullptr;
        s.in_semi_condition = false;
      }
    };
    each(w.cte_scopes, "ctes", ancestors, false);
    each(w.derived_table_scopes, "derived", ancestors, false);
    each(w.subquery_scopes, "subqueries", inner, false);
    each(w.lateral_scopes, "udtfs", inner, false);
    each(w.set_operand_scopes, "branches", ancestors, true);
  }
};

}  // namespace


std::shared_ptr<WrittenColumnUses> read_written_column_uses(const QueryScope& written,
                                                            const optimizer::SchemaLookup* schema,
                                                            const optimizer::SchemaLookup& no_schema,
                                                            DialectType dialect, PrebuiltScopes& prebuilt,
                                                            SchemaTableCache& tables,
                                                            const ComplexityGuardOptions* written_within) {
  auto uses = std::make_shared<WrittenColumnUses>();
  // Room for a usual statement's clauses (about a dozen) and scopes up
  // front.
  uses->uses.reserve(16);
  uses->pending.reserve(16);
  uses->items.reserve(64);
  uses->scopes.reserve(16);
  // The column names the reads name, a dozen bytes each: room for a usual
  // statement's at once instead of growing by doubling from nothing.
  uses->column_text.reserve(512);
  Collector c{schema ? *schema : no_schema, dialect, prebuilt, *uses, tables};
  c.set_written_within(written_within);
  c.walk(written, "root", {}, false);
  return uses;
}

void forget_written_scopes(WrittenColumnUses& uses) {
  for (auto& entry : uses.scopes) entry.written = nullptr;
}

std::vector<ColumnUse> collect_column_uses_root(const QueryScope& written, const QueryScope& analysed,
                                                const optimizer::SchemaLookup* schema,
                                                const optimizer::SchemaLookup& no_schema, DialectType dialect,
                                                const UncertainOccurrences& occurrences, PrebuiltScopes& prebuilt,
                                                LineageContext* statement_lineage, SchemaTableCache& tables,
                                                const ComplexityGuardOptions* written_within) {
  auto uses = read_written_column_uses(written, schema, no_schema, dialect, prebuilt, tables, written_within);
  // Both trees live: every scope has one to run over.
  if (!place_column_uses(*uses, analysed))
    throw vantrel::InternalFailure("column uses: a written scope was given up while read");
  return finish_column_uses(*uses, analysed, schema, dialect, occurrences, statement_lineage, tables);
}

}  // namespace varilex::analysis
