// What the analysis stages share inside sql/analysis: the per-analysis
// context (scope table, schema facts, caches) and the stage entry points.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sql/analysis/analysis.h"
#include "sql/analysis/lineage/lineage.h"
#include "sql/analysis/scope_address_index.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/resolve/resolver.h"
#include "sql/optimizer/schema/namespace_schema.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::analysis {

// The caller's schema tables each table of the namespace schema built from
// them stands for: those added under a path that reaches it once every
// table is in, in schema order. Keyed by the namespace's tables, so a
// table is asked for by the path the resolver asks the schema (a quoted
// part exact, a plain one folded by the dialect), never by a lower-cased
// name that quoted and plain names would share. Read from the tables' names
// alone, so one index serves every schema the namespace is shared with.
using SchemaTableIndex =
    std::unordered_map<const optimizer::NamespaceSchema::ColumnMap*, std::vector<std::size_t>>;
SchemaTableIndex schema_table_index(const optimizer::ValidationSchema& schema,
                                    const optimizer::NamespaceSchema& names);

// What the schema says of a column, (is key, nullable as written), by
// (table lookup path, lower-case column): where several schema tables stand
// for the table the path reaches, or a table lists a column twice, the last
// one wins. Tables are indexed up front (or the index is given); their
// columns are read only when asked, as few columns of a large schema ever
// are.
class SchemaColumnFacts {
 public:
  // `names` is the namespace schema built from `schema`.
  SchemaColumnFacts(const optimizer::ValidationSchema& schema, const optimizer::NamespaceSchema& names);
  // `index` is the index of a schema of the same table names, in the same
  // order, over `names`.
  SchemaColumnFacts(const optimizer::ValidationSchema& schema, const optimizer::NamespaceSchema& names,
                    std::shared_ptr<const SchemaTableIndex> index);
  // `path`: the table's lookup path (optimizer::table_lookup_path).
  std::optional<std::pair<bool, std::optional<bool>>> find(std::string_view path, const std::string& column) const;

 private:
  // One schema table's columns by ASCII-lower-cased name (the last of a
  // name wins) and its primary-key names; made when the table is first
  // asked, so that each question costs one lookup, not a pass over columns.
  struct ColumnIndex {
    std::unordered_map<std::string, std::size_t> last;
    std::unordered_set<std::string> keys;
  };
  const ColumnIndex& columns_of(std::size_t table) const;

  const optimizer::ValidationSchema* schema_;
  const optimizer::NamespaceSchema* names_;
  std::shared_ptr<const SchemaTableIndex> tables_;
  mutable std::unordered_map<std::size_t, ColumnIndex> columns_;
};

// The unqualified column references of a scope with two sources or more,
// each by its span (start, end) with 1 when two sources list its name
// (ambiguous), else 2 (its source unknown). A list of records in the order
// the walk meets them (a later record of a span replaces an earlier one),
// sorted once, and only if the walk met them out of order, for the many
// look-ups by halves.
class UncertainOccurrences {
 public:
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  void record(Key key, std::uint8_t value) {
    entries_.emplace_back(key, value);
    sealed_ = false;
  }
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Keeps the last record of each span, and indexes the spans.
  void seal();
  bool empty() const { return entries_.empty(); }
  // Whether a scope recorded a name one of its sources lists twice (a CTE's
  // column list twice, or the list and an output past it): rare, and asked
  // first.
  void mark_list_collision() { list_collision_ = true; }
  bool list_collision() const { return list_collision_; }
  // The value recorded for `key`, or null.
  const std::uint8_t* find(Key key) const;
  bool contains(Key key) const { return find(key) != nullptr; }

 private:
  bool list_collision_ = false;
  std::vector<std::pair<Key, std::uint8_t>> entries_;
  // Once sealed: one entry per span, each found through a table of open
  // addressing that holds 1 + its position (0 for a free slot). The
  // readers ask a span per column they meet, many more times than spans
  // are recorded.
  std::vector<std::uint32_t> slots_;
  bool sealed_ = false;
  // As many records as a look-up scans in less time than a table takes to
  // make.
  static constexpr std::size_t kScanned = 8;
  std::size_t slot_of(Key key) const;
};
// The uncertainty recorded for a column's occurrence (by its span, else its
// name's), if any.
std::optional<std::uint8_t> column_uncertainty(const ast::Column& c, const UncertainOccurrences& occurrences);

// A scope of the written tree built anew from its query, with a resolver
// over it: the uncertain occurrences and the column uses both read it, so
// it is built once (keyed by the tree scope).
struct PrebuiltScope {
  // `scope` may point at `own`: built in place in its map and never moved.
  PrebuiltScope() = default;
  PrebuiltScope(const PrebuiltScope&) = delete;
  PrebuiltScope& operator=(const PrebuiltScope&) = delete;

  // The sources of the tree scope's query proper (`query`): the tree scope
  // itself when they are its own, else `own`, built for it.
  const optimizer::QueryScope* scope = nullptr;
  const Expression* query = nullptr;
  std::optional<optimizer::QueryScope> own;
  std::unique_ptr<optimizer::Resolver> resolver;
};
using PrebuiltScopes = std::unordered_map<const optimizer::QueryScope*, PrebuiltScope>;
// The prebuilt scope of `tree_scope`, built on first use; `schema` must
// outlive the map.
PrebuiltScope& prebuilt_scope(PrebuiltScopes& map, const optimizer::QueryScope& tree_scope,
                              const optimizer::SchemaLookup& schema);

// Whether the uncertain occurrences of the statement of `root` are known to
// be none without walking it: one table read, the schema's only table,
// whose columns hold every column name the query writes, exactly.
bool occurrences_walk_skippable(const optimizer::QueryScope& root, const optimizer::ValidationSchema* schema);

// Which columns of each scope the walk records: those of every clause, or
// only those the projections' facts read (the select items, the FROM items
// a lineage steps through, and every clause of a statement with a table
// operator, whose lineage reads its input query whole).
enum class OccurrenceReach : std::uint8_t { EveryClause, Projections };

// Whether a walk of the projections met a table operator (and so recorded
// every clause after all).
bool collect_uncertain_occurrences(const optimizer::QueryScope& root, const optimizer::SchemaLookup& schema,
                                   DialectType dialect, UncertainOccurrences& out, PrebuiltScopes& prebuilt,
                                   OccurrenceReach reach = OccurrenceReach::EveryClause);

// One query scope of the analysed tree with what nullability asks of it.
struct ScopeRecord {
  const optimizer::QueryScope* scope = nullptr;
  std::vector<std::size_t> derived_children;
  std::vector<std::size_t> branch_children;
  // FROM items and JOIN sources by the name they are written under (read
  // in place in the tree; a later item of a name replaces an earlier one,
  // in the earlier one's place). A query has a few, compared in turn; a
  // FROM list of thousands is indexed. Listed on the first question: the
  // records of many scopes are never asked. That first listing fills the
  // map from a const question, as NullExtended does.
  using FromJoinItems = optimizer::OrderedMap<const Expression*, std::string_view>;
  const FromJoinItems& from_join() const;
  const Expression* from_join_item(std::string_view name) const {
    const Expression* const* item = from_join().find(name);
    return item != nullptr ? *item : nullptr;
  }
  // CTE name (its cte_name_key) -> record, as visible from this scope: the
  // later of two entries of a name holds. A scope sees the CTEs its parent
  // saw and those before it in its parent's WITH: copied per scope, a WITH
  // of n CTEs would make n lists of up to n entries. Each entry is stored
  // once, on a list the scopes of a tree share, after the one its scope saw
  // before it; a scope holds the last it saw.
  class VisibleCtes {
   public:
    void add(std::string key, std::size_t record) {
      if (!entries_) entries_ = std::make_shared<std::deque<Entry>>();
      entries_->push_back(Entry{std::move(key), record, last_});
      last_ = static_cast<std::ptrdiff_t>(entries_->size()) - 1;
    }
    const std::size_t* find(std::string_view key) const {
      for (std::ptrdiff_t i = last_; i >= 0; i = (*entries_)[static_cast<std::size_t>(i)].before)
        if ((*entries_)[static_cast<std::size_t>(i)].key == key) return &(*entries_)[static_cast<std::size_t>(i)].record;
      return nullptr;
    }
    // How many entries the list behind this one holds (its tree's).
    std::size_t stored() const { return entries_ ? entries_->size() : 0; }

   private:
    struct Entry {
      std::string key;
      std::size_t record;
      std::ptrdiff_t before;
    };
    std::shared_ptr<std::deque<Entry>> entries_;
    std::ptrdiff_t last_ = -1;
  };
  VisibleCtes visible_ctes;
  const std::size_t* visible_cte(std::string_view folded) const { return visible_ctes.find(folded); }
  // What nullability works out of the record, on first need: the answer
  // of each output position, whether the record is being worked out, and
  // the grouping keys a grouping set of its SELECT drops (every output
  // position asks). Kept with the record: the list of records never grows
  // once laid out, so each is read in place while another is worked out.
  std::vector<std::optional<Nullability>> nullability_answers;
  bool nullability_in_progress = false;
  std::optional<std::vector<const Expression*>> dropped_keys;
  // Sources (the match keys of their names) an outer join can make NULL.
  // Those an old-style outer join names, by a column marked (+) in the
  // WHERE clause, are read from the clause when first asked: most scopes
  // are never asked, and the clause is a walk of its own. That first read fills the set from a
  // const question: a record belongs to one analysis on one thread and is
  // never shared, so no lock guards it.
  class NullExtended {
   public:
    void insert(std::string name) { names_.insert(std::move(name)); }
    template <class It>
    void insert(It first, It last) {
      names_.insert(first, last);
    }
    // The WHERE clause of `select` is read on the first question.
    void mark_later(const ast::Select& select, DialectType dialect) {
      marked_in_ = &select;
      dialect_ = dialect;
    }
    bool contains(const std::string& name) const;

   private:
    mutable std::set<std::string> names_;
    mutable const ast::Select* marked_in_ = nullptr;
    DialectType dialect_ = DialectType::Generic;
  };
  NullExtended null_extended;

 private:
  mutable std::optional<FromJoinItems> from_join_;
};

// A set of names looked up by view, or by an optimizer::HashedName whose
// hash is made once for several sets.
using ColumnNameSet = std::unordered_set<std::string, optimizer::NameHash, optimizer::NameEqual>;

// A schema table's column names, each normalised for the dialect, by table
// text: `known` when the schema has the table, `star` when it lists '*'.
// The projection step and the column uses read the same tables.
struct SchemaTableColumns {
  bool known = false;
  bool star = false;
  ColumnNameSet names;
};
using SchemaTableCache = std::unordered_map<std::string, SchemaTableColumns, optimizer::NameHash, optimizer::NameEqual>;
const SchemaTableColumns& schema_table_columns(SchemaTableCache& cache, const optimizer::SchemaLookup& schema,
                                               DialectType dialect, const std::string& table);
// The same, with the table text the list keeps it under: an entry stays
// where it is while the list grows, so a caller may keep it at hand.
const SchemaTableCache::value_type& schema_table_entry(SchemaTableCache& cache, const optimizer::SchemaLookup& schema,
                                                       DialectType dialect, const std::string& table);
// What is kept of `schema` read under `dialect` on the thread for the next
// analysis of the same shared schema: the schema is immutable and held
// here, so its address names it while it is kept. It is shared only
// between schemas of the same table names (and columns), so the index of
// schema tables (built on first need) holds for each of them.
struct SharedSchemaCaches {
  SchemaTableCache tables;
  std::shared_ptr<const SchemaTableIndex> table_index;
};
SharedSchemaCaches& shared_schema_caches(const std::shared_ptr<const optimizer::NamespaceSchema>& schema,
                                         DialectType dialect);

// Defined where it is used (nullability).
struct LongListIndexes;

struct AnalysisContext {
  DialectType dialect = DialectType::Generic;
  const optimizer::SchemaLookup* schema = nullptr;
  // The caller's schema and the namespace built from it; its column facts
  // are built on first use, over the index of schema tables kept with the
  // shared namespace when there is one.
  const optimizer::ValidationSchema* validation_schema = nullptr;
  const optimizer::NamespaceSchema* validation_namespace = nullptr;
  std::shared_ptr<const SchemaTableIndex>* shared_table_index = nullptr;
  std::optional<SchemaColumnFacts> facts;
  const SchemaColumnFacts* column_facts() {
    if (!facts && validation_schema != nullptr && validation_namespace != nullptr) {
      if (shared_table_index == nullptr) {
        facts.emplace(*validation_schema, *validation_namespace);
      } else {
        if (!*shared_table_index)
          *shared_table_index = std::make_shared<const SchemaTableIndex>(
              schema_table_index(*validation_schema, *validation_namespace));
        facts.emplace(*validation_schema, *validation_namespace, *shared_table_index);
      }
    }
    return facts ? &*facts : nullptr;
  }
  const UncertainOccurrences* occurrences = nullptr;
  // The uncertainty of each expression of the tree walked so far (by the
  // projection facts of every scope: their lineage trees share steps).
  // By address, with open addressing: a statement walks a few hundred
  // expressions, each once, and looks them up again many times.
  class WalkedUncertainty {
   public:
    // The answer kept for `e`; `added` when it is new (and not yet set). The
    // reference holds until the next call.
    std::optional<std::uint8_t>& slot(const Expression* e, bool& added) {
      if (2 * (used_ + 1) > table_.size()) grow();
      std::size_t i = index_of(e);
      while (table_[i].first != nullptr && table_[i].first != e) i = (i + 1) & (table_.size() - 1);
      added = table_[i].first == nullptr;
      if (added) {
        table_[i].first = e;
        ++used_;
      }
      return table_[i].second;
    }

   private:
    std::size_t index_of(const Expression* e) const {
      const auto bits = reinterpret_cast<std::uintptr_t>(e) >> 4;
      return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15ULL) >> 17) & (table_.size() - 1);
    }
    // Doubles the table (from 64), kept at most half full: probes stay short.
    void grow();
    std::vector<std::pair<const Expression*, std::optional<std::uint8_t>>> table_;
    std::size_t used_ = 0;
  };
  WalkedUncertainty walked_uncertainty;
  std::vector<ScopeRecord> records;
  // Each record's index by its scope's address, laid out once the records
  // are.
  ScopeAddressIndex<std::size_t> record_index;
  // The index of the record of `scope`; none for a scope outside the table.
  std::optional<std::size_t> record_of(const optimizer::QueryScope& scope) const;
  // The lineage of every scope of the statement, laid out once; the
  // projection step traces in each scope through its view of it.
  std::optional<ScopeLineage> statement_lineage;
  std::unordered_map<const optimizer::QueryScope*, ScopeLineage> scope_lineages;
  // Lineage read without qualification: unqualified names over several
  // sources go to the one source the schema gives them.
  bool resolve_by_schema = false;
  // Whether the facts carry what only the full modes' callers read: their
  // direct sources and a transform function's arguments (the projections
  // mode's callers read the function's name alone).
  bool fact_details = true;
  ScopeLineage& scope_lineage(const optimizer::QueryScope& scope);
  // (scope, source name, column, written quoted) -> the upstream traced for
  // that column of the source, for the per-source path of wide SELECTs. `own_reads`: the
  // trace ends only where a CTE reads itself in its own query; those ends
  // then name the CTE the column is read from.
  struct TracedUpstream {
    std::vector<ProjectionSource> list;
    bool own_reads = false;
  };
  std::map<std::tuple<const optimizer::QueryScope*, std::string, std::string, bool>, TracedUpstream> upstream_cache;
  // Caches of the projection step.
  struct OutputColumns {
    // The columns' folded names, in order, folded once: a short list is
    // compared in turn, a long one looked up by the first position of each
    // name. Empty where the columns are not known.
    std::vector<std::string> folded;
    std::unordered_map<std::string, std::size_t, optimizer::NameHash, optimizer::NameEqual> first_position;
    // Whether a column is a star left whole ("*"): the columns it stands
    // for are not known.
    bool has_star = false;
  };
  // Per source of a scope record, each on first need: the derived table or
  // CTE record the source reads (none where it reads none), and its output
  // columns. Looked up by the record and the source's entry in its scope's
  // sources (one entry per name): no name is compared.
  struct SourceAnswers {
    std::optional<std::optional<std::size_t>> scope;
    std::optional<OutputColumns> outputs;
  };
  struct SourceOfRecord {
    std::size_t record = 0;
    const optimizer::ScopeSource* entry = nullptr;
    bool operator==(const SourceOfRecord&) const = default;
  };
  struct SourceOfRecordHash {
    std::size_t operator()(const SourceOfRecord& k) const {
      return std::hash<const void*>()(k.entry) ^ (k.record * 0x9e3779b97f4a7c15ULL);
    }
  };
  std::unordered_map<SourceOfRecord, SourceAnswers, SourceOfRecordHash> source_answers;
  // Per scope record, on first need: each FROM or JOIN item's written name
  // with the match key of the name it is bound by (none when it has none),
  // in the record's order. Every qualified column of the scope compares them.
  struct BoundItem {
    // The name as the record's FROM and JOIN items list it (read in place).
    std::string_view written;
    std::optional<std::string> folded;
  };
  std::vector<std::optional<std::vector<BoundItem>>> bound_items;
  // Indexes of the scopes with long lists (of derived tables, of FROM
  // items), made on first need: most statements have none.
  std::shared_ptr<LongListIndexes> long_lists;
  // The schema's table columns (set with the schema).
  SchemaTableCache* table_columns_cache = nullptr;
  // Lower-cased CTE names when CTE facts are completed on demand.
  std::set<std::string> cte_names;
};

// Lays out the scope table of the analysed tree (root is record 0).
void build_scope_table(AnalysisContext& cx, const optimizer::QueryScope& root);

Nullability projection_nullability(AnalysisContext& cx, std::size_t record, std::size_t position,
                                   std::uint32_t depth);
struct JoinedAliasColumn;
// The nullability of `column`, one of the columns of the join in
// parentheses under an alias that the scope of `record` lists under `key`.
Nullability joined_alias_column_nullability(AnalysisContext& cx, std::size_t record, const std::string& key,
                                            const JoinedAliasColumn& column);

// Replaces stars by the columns they stand for where every source they
// cover is known (the statement's CTEs, the schema's tables). Fails with the
// guard's E_GUARD_AST_BUDGET_EXCEEDED when the columns would make the
// statement larger than `max_nodes` (self-joins double them at each level).
vantrel::Status<SqlError> expand_statement_stars(Expression& statement, const optimizer::SchemaLookup* schema,
                                                 DialectType dialect, std::optional<std::uint64_t> max_nodes);

// Shape facts.
void collect_cte_names(const Expression& statement, std::set<std::string>& seen, std::vector<std::string>& out);
// `measured_within`: the tree limits the statement was measured within
// (null: not measured), so that bodies within the limits generation checks
// are written without measuring them again.
vantrel::Result<std::vector<CteFact>, SqlError> build_cte_facts(const Expression& statement, bool fill_bodies,
                                                                DialectType dialect,
                                                                const std::optional<ComplexityGuardOptions>& guard,
                                                                const ComplexityGuardOptions* measured_within);
// The output columns of the CTE facts whose bodies are PIVOT or UNPIVOT
// statements, read over their inputs in the CTEs' scopes (children of
// `root`); the other facts keep theirs.
void fill_statement_cte_outputs(std::vector<CteFact>& facts, const std::vector<const optimizer::QueryScope*>& scopes,
                                const optimizer::SchemaLookup* schema, DialectType dialect);
void collect_relations(const optimizer::QueryScope& scope, const optimizer::SchemaLookup* schema,
                       DialectType dialect, std::set<std::string>& seen, std::vector<RelationFact>& out);
// The tables read anywhere in the statement, each once, added to `out`
// (empty at first) in the order met.
void collect_base_tables(const optimizer::QueryScope& scope, const optimizer::SchemaLookup* schema,
                         DialectType dialect, std::vector<RelationFact>& out);
// The star projections of the leftmost SELECT of the statement of `root`,
// the scope tree of the statement as written.
std::vector<StarProjection> collect_star_projections(const optimizer::QueryScope& root,
                                                     const optimizer::SchemaLookup* schema, DialectType dialect);
void collect_set_operations(const Expression& statement, const optimizer::QueryScope& scope, AnalysisContext& cx,
                            std::vector<SetOperationFact>& out);
std::vector<std::string> source_column_names(const Expression& source, const optimizer::SchemaLookup* schema,
                                             DialectType dialect);
// The same for a source of a scope, under the names it has there.
std::vector<std::string> source_entry_column_names(const optimizer::ScopeSource& source,
                                                   const optimizer::SchemaLookup* schema, DialectType dialect);
// The columns of a PIVOT's or UNPIVOT's input, as match keys: another such
// item's (`item_columns`), a table's (`table_columns`: the CTE it names,
// else the schema's), those any other input's syntax gives (a subquery's
// outputs, a MATCH_RECOGNIZE's). Empty where they are not known. The
// callbacks give keys.
using InputColumns = std::function<std::vector<std::string>(const Expression&)>;
std::vector<std::string> operator_input_keys(const Expression& input, const optimizer::SchemaLookup* schema,
                                             DialectType dialect, const InputColumns& item_columns,
                                             const InputColumns& table_columns);
// Column names as match keys (a star stays).
std::vector<std::string> column_keys(std::vector<std::string> names, DialectType dialect);
// The output columns of a PIVOT or UNPIVOT item of `scope`, as the
// qualification names them (match keys), over an input whose columns are
// known: a table (or the CTE it names), a subquery, another such item.
// Empty when they cannot all be named.
std::vector<std::string> table_operator_columns(const optimizer::QueryScope& scope, const Expression& item,
                                                const optimizer::SchemaLookup* schema, DialectType dialect);
// source_entry_column_names, with a PIVOT's or UNPIVOT's columns its own.
std::vector<std::string> scope_entry_column_names(const optimizer::QueryScope& scope,
                                                  const optimizer::ScopeSource& source,
                                                  const optimizer::SchemaLookup* schema, DialectType dialect);

// A choice of output columns by lower-case name; a name at a position of
// `names_by_index` (a CTE's declared columns) stands for that position.
struct ProjectionFilter {
  std::set<std::string> wanted;
  std::vector<std::string> names_by_index;
};

// Projection facts of a query in its scope; with a filter, only the output
// columns it chooses.
std::vector<ProjectionFact> build_projection_facts(const Expression& query, const optimizer::QueryScope& scope,
                                                   AnalysisContext& cx,
                                                   const ProjectionFilter* filter = nullptr);
void enrich_projection_passthrough(const optimizer::QueryScope& scope, std::vector<ProjectionFact>& facts,
                                   AnalysisContext& cx);
void mark_where_not_null(const Expression& query, std::vector<ProjectionFact>& facts);
// The scope of each CTE fact (`scopes`, from cte_fact_scopes).
void enrich_cte_facts(std::vector<CteFact>& facts, const std::vector<const optimizer::QueryScope*>& scopes,
                      AnalysisContext& cx);
// The scope of each fact among the root's CTE scopes, paired by place
// (else found by the fact's name, a later scope of one name standing for
// the earlier), or null: found once per analysis for the stages that read
// CTE bodies.
std::vector<const optimizer::QueryScope*> cte_fact_scopes(const std::vector<CteFact>& facts,
                                                          const optimizer::QueryScope& root);
// The same for only the CTE columns the outer projections reach through
// direct and cast columns (CTE names distinct, WITH not recursive).
void enrich_cte_facts_on_demand(std::vector<CteFact>& facts, const std::vector<ProjectionFact>& outer,
                                const std::vector<const optimizer::QueryScope*>& scopes, AnalysisContext& cx);

// Transform functions.
std::optional<TransformFunction> classify_transform_function(const Expression& node,
                                                             const optimizer::QueryScope& scope,
                                                             DialectType dialect);
// The same over a scope whose read sources a caller lists once for all its
// items.
std::optional<TransformFunction> classify_transform_function(const Expression& node, ScopeReads& scope,
                                                             DialectType dialect);
// Whether classify_transform_function recognises `node` (by its kind alone).
bool is_transform_function(const Expression& node);
// The name classify_transform_function gives the function `node`, read in
// place; none where it recognises none.
std::optional<std::string_view> transform_function_name(const Expression& node);
// The path the schema is asked for a source's table under: its node's
// lookup path (table_lookup_path), written into `storage`, where a part of
// it was written quoted and the dialect keeps quoted parts quoted; else its
// table.
const std::string& schema_lookup_table(const ProjectionSource& s, DialectType dialect, std::string& storage);
// `s` names the scope's source `entry` under `key`: its kind, alias, and
// table (a table's path, else the key), resolved.
void fill_entry_source(ProjectionSource& s, const std::string& key, const optimizer::ScopeSource& entry);
std::vector<ProjectionSource> column_reference_sources(const Expression& expression,
                                                       const optimizer::QueryScope& scope);
std::vector<ProjectionSource> column_reference_sources(const Expression& expression, ScopeReads& scope);
std::vector<ProjectionSource> direct_column_sources(const Expression& expression, ScopeReads& scope);
std::optional<std::string> data_type_sql(const ast::DataType& type, DialectType dialect);

// The column uses of every scope of the statement: `written` is the scope
// tree of the statement as written (paths, texts and spans refer to it),
// `analysed` the tree of the qualified statement (lineage runs over it).
// `written_within`: tree limits the written tree is known to be within (it
// was measured against them), if any. `no_schema` as for
// read_written_column_uses below.
std::vector<ColumnUse> collect_column_uses_root(const optimizer::QueryScope& written,
                                                const optimizer::QueryScope& analysed,
                                                const optimizer::SchemaLookup* schema,
                                                const optimizer::SchemaLookup& no_schema, DialectType dialect,
                                                const UncertainOccurrences& occurrences, PrebuiltScopes& prebuilt,
                                                LineageContext* statement_lineage, SchemaTableCache& tables,
                                                const ComplexityGuardOptions* written_within);

// The same in two steps, so that the written tree may be given up between
// them: what the written tree says (texts, spans, the source each column
// names) is read first; where each column comes from is traced once the
// analysed tree is laid out.
struct WrittenColumnUses;
// `no_schema` is read when `schema` is null: the resolvers kept in
// `prebuilt` refer to it, so it outlives them. `tables` holds table columns
// read against `schema` (or against no schema when it is null), here and in
// finish_column_uses alike.
std::shared_ptr<WrittenColumnUses> read_written_column_uses(const optimizer::QueryScope& written,
                                                            const optimizer::SchemaLookup* schema,
                                                            const optimizer::SchemaLookup& no_schema,
                                                            DialectType dialect, PrebuiltScopes& prebuilt,
                                                            SchemaTableCache& tables,
                                                            const ComplexityGuardOptions* written_within);
// Marks the written scopes as gone (the written tree is given up).
void forget_written_scopes(WrittenColumnUses& uses);
// Pairs each written scope with the analysed scope of the same place; false
// when some place has none and its written scope is gone.
bool place_column_uses(WrittenColumnUses& uses, const optimizer::QueryScope& analysed);
// The uses with their references traced (after place_column_uses).
std::vector<ColumnUse> finish_column_uses(WrittenColumnUses& uses, const optimizer::QueryScope& analysed,
                                          const optimizer::SchemaLookup* schema, DialectType dialect,
                                          const UncertainOccurrences& occurrences,
                                          LineageContext* statement_lineage, SchemaTableCache& tables);

// Writes a stage line to stderr when VARILEX_PROFILE_QUERY_ANALYSIS is set.
void stage_mark(std::string_view stage);
// Whether stage marks are written (the profiling variable is set).
bool stage_marks_on();

}  // namespace varilex::analysis
