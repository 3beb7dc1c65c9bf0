// Column lineage: where the values of one output column of a query come
// from, as a tree of steps through CTEs, derived tables, subqueries, set
// operations and table functions down to table columns. The scopes of the
// query and the nodes of every tree live in one LineageContext and are named
// by their index (no owning pointers between them).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <type_traits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sql/analysis/analysis.h"
#include "sql/analysis/equal_query_index.h"
#include "sql/analysis/scope_address_index.h"
#include "sql/ast/expression.h"
#include "sql/core/error.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/query_scope.h"
#include "sql/support/per_thread.h"
#include "sql/support/result.h"

namespace varilex::optimizer {
class SchemaLookup;
class NamespaceSchema;
class Resolver;
}

namespace varilex::analysis {

// Deeper steps fail: a circular CTE reference, or a query too deep to trace.
inline constexpr std::uint32_t kLineageDepthLimit = 64;

using NodeIndex = std::uint32_t;
using ScopeIndex = std::uint32_t;
// A list of the CTE scopes a trace sees, as its context keeps it (see
// LineageContext::CteRun); 0 is the empty list.
using CteListId = std::uint32_t;

// The steps below a node, in order. Most nodes have a few: those are held
// in place, more in a block of their own.
class NodeList {
 public:
  // The room in place starts zeroed: a move copies it whole.
  NodeList() noexcept : in_place_{} {}
  NodeList(const NodeList& o) { assign(o); }
  NodeList(NodeList&& o) noexcept { take(o); }
  NodeList& operator=(const NodeList& o) {
    if (this != &o) {
      size_ = 0;
      assign(o);
    }
    return *this;
  }
  NodeList& operator=(NodeList&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~NodeList() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const NodeIndex* begin() const { return data(); }
  const NodeIndex* end() const { return data() + size_; }
  NodeIndex operator[](std::size_t i) const { return data()[i]; }
  NodeIndex front() const { return data()[0]; }
  void push_back(NodeIndex i) {
    if (size_ == capacity_) grow(capacity_ * 2);
    (capacity_ == kInPlace ? in_place_ : heap_)[size_++] = i;
  }
  // Keeps the first `n` steps (n <= size()).
  void shrink_to(std::size_t n) { size_ = static_cast<std::uint32_t>(n); }

 private:
  static constexpr std::uint32_t kInPlace = 4;
  const NodeIndex* data() const { return capacity_ == kInPlace ? in_place_ : heap_; }
  void grow(std::uint32_t capacity) {
    auto* block = new NodeIndex[capacity];
    if (size_ != 0) std::memcpy(block, data(), size_ * sizeof(NodeIndex));
    release();
    heap_ = block;
    capacity_ = capacity;
  }
  // Frees a block of its own (the size is left to the caller).
  void release() noexcept {
    if (capacity_ != kInPlace) delete[] heap_;
    capacity_ = kInPlace;
  }
  void assign(const NodeList& o) {
    if (o.size_ > capacity_) grow(o.size_);
    if (o.size_ != 0)
      std::memcpy(capacity_ == kInPlace ? in_place_ : heap_, o.data(), o.size_ * sizeof(NodeIndex));
    size_ = o.size_;
  }
  void take(NodeList& o) noexcept {
    size_ = o.size_;
    capacity_ = o.capacity_;
    if (capacity_ == kInPlace) std::memcpy(in_place_, o.in_place_, sizeof in_place_);
    else heap_ = o.heap_;
    o.size_ = 0;
    o.capacity_ = kInPlace;
  }
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInPlace;
  union {
    NodeIndex in_place_[kInPlace];
    NodeIndex* heap_;
  };
};

// Orders (index, name) pairs so that a map keyed by them is searched with a
// view of the name, not a pair built with a copy of it.
struct IndexNameLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(a.second) < std::string_view(b.second);
  }
};

struct LineageNode {
  // What defines the column at this step: a projection or star of the
  // traced scopes' tree (read in place: the tree outlives the context), one
  // the trace built itself (a synthesised column, a star over a source, a
  // table function's typed column: kept by the context, at a fixed place),
  // or none (null): a plain column named by `column` and `qualifier` alone,
  // or a repeated step left empty. Most steps end in a plain column, which
  // is not built as an expression.
  const Expression* expression() const { return defined_by; }
  const Expression* defined_by = nullptr;
  // A plain column: its name and its qualifier (none when unqualified),
  // and whether it was written quoted (its match key then keeps its case
  // where the dialect keeps quoted names' case).
  bool plain_column = false;
  bool quoted = false;
  // A column of a CTE read in the CTE's own query (its body or a query
  // below it, outside a set operation's branch), with no anchor to start
  // from: a step into itself that leads nowhere. Column uses take it as the
  // CTE's column; an output column's sources only when nothing else is.
  bool reads_own_cte = false;
  SourceKind kind = SourceKind::Unknown;
  std::string_view column;
  std::optional<std::string_view> qualifier;
  // The source's node the step reads from, where the traced tree has one.
  const Expression* source_in_tree = nullptr;
  // The texts below live as long as the context: kept by it
  // (LineageContext::keep), or the tree's own.
  std::string_view name;
  NodeList downstream;
  std::string_view source_name;
  std::optional<std::string_view> source_alias;
};

// A column looked for by name or by output position. The name is a view:
// its text (the tree's, the context's or the caller's) outlives the trace.
// A name written quoted matches as the dialect matches quoted names (where
// they keep their case, "A" is no column a).
// A SELECT's item may be looked for by its place in the select list
// (`item`, with `ordinal` that place): past a star left whole an item has
// no known output position, though it is there to be read.
struct LineageTarget {
  bool is_ordinal = false;
  std::string_view name;
  std::uint64_t ordinal = 0;
  bool quoted = false;
  bool item = false;
  static LineageTarget by_name(std::string_view n, bool quoted = false) { return {false, n, 0, quoted}; }
  static LineageTarget by_ordinal(std::uint64_t n) { return {true, {}, n, false}; }
  static LineageTarget by_item(std::uint64_t n) { return {true, {}, n, false, true}; }
  bool operator<(const LineageTarget& o) const {
    return std::tie(is_ordinal, name, ordinal, quoted, item) <
           std::tie(o.is_ordinal, o.name, o.ordinal, o.quoted, o.item);
  }
};

// A scope's children of one kind, in order: a run of its context's list of
// every scope's children.
using ScopeChildren = std::span<const ScopeIndex>;

struct ScopeEntry {
  const optimizer::QueryScope* scope = nullptr;
  ScopeChildren subquery_children;
  ScopeChildren derived_children;
  ScopeChildren cte_children;
  ScopeChildren branch_children;
  // Whether a step reads the scope by output position: a subquery's and a
  // set operation's branch's (see LineageContext::read_by_position).
  bool read_by_position = false;
};

// The output positions of a SELECT, built once from its projections:
// whether it has a star and how many items come before the first (each
// such output position is its own item's), and the named items by
// normalised name: the first item of the name (whether no star comes
// before it, its output position and its projection) and how many items
// have it (more than one is ambiguous).
struct SelectNameIndex {
  struct Named {
    bool exact = true;
    std::size_t position = 0;
    std::size_t projection = 0;
    std::size_t count = 0;
  };
  bool has_star = false;
  std::size_t before_star = 0;
  // Filled on first need. The names are read in place where the tree has
  // them in their compared form, else kept by the context. They are listed
  // in the order the items give them; a short list is compared in turn
  // (keying a few names costs more than the lookups of the steps), a long
  // one is keyed by hash as well, so that a wide list stays linear.
  bool names_indexed = false;
  std::vector<std::pair<std::string_view, Named>> named;
  std::unordered_map<std::string_view, std::size_t, optimizer::NameHash, optimizer::NameEqual> named_index;
  static constexpr std::size_t kScannedNames = 16;

  // The named item of `key`, if any.
  const Named* find(std::string_view key) const {
    const std::size_t at = slot(key);
    return at == named.size() ? nullptr : &named[at].second;
  }
  // The entry of `key`, added as `first` when the name is new (the caller
  // counts the item).
  Named& add(std::string_view key, const Named& first) {
    if (const std::size_t at = slot(key); at != named.size()) return named[at].second;
    named.emplace_back(key, first);
    if (!named_index.empty()) {
      named_index.emplace(key, named.size() - 1);
    } else if (named.size() > kScannedNames) {
      named_index.reserve(2 * named.size());
      for (std::size_t i = 0; i < named.size(); ++i) named_index.emplace(named[i].first, i);
    }
    return named.back().second;
  }

 private:
  // The place of `key` in `named`, or its size when it has none.
  std::size_t slot(std::string_view key) const {
    if (named_index.empty()) {
      std::size_t i = 0;
      while (i < named.size() && named[i].first != key) ++i;
      return i;
    }
    const auto it = named_index.find(key);
    return it == named_index.end() ? named.size() : it->second;
  }
};

// A trace step's key with its hash, worked out once for the lookups of one
// step. The key is looked up in a buffer of the context, and a key added
// is then pointed at the context's copy of its text (the same text and
// hash, so its place in the map holds).
struct StepKey {
  mutable std::string_view text;
  std::size_t hash = 0;
  bool operator==(const StepKey& o) const { return hash == o.hash && text == o.text; }
};
struct StepKeyHash {
  std::size_t operator()(const StepKey& k) const { return k.hash; }
};

// The nodes one walk over a tree has taken. Nodes are shared (a CTE read
// twice is one step): a tree can hold a node many times over, 2^n times for
// a chain of n CTEs each reading the one before twice, and a walk takes
// each once. The walk's number marks the nodes it took, so that a walk
// starts without clearing them.
class NodeWalk {
 public:
  void start(std::size_t nodes) {
    if (++number_ == 0) {
      std::fill(taken_.begin(), taken_.end(), 0);
      number_ = 1;
    }
    if (taken_.size() < nodes) taken_.resize(nodes, 0);
  }
  // Whether `node` is met for the first time in this walk.
  bool take(NodeIndex node) {
    if (taken_[node] == number_) return false;
    taken_[node] = number_;
    return true;
  }
  // A huge lineage once is not kept by the thread for ever after: trimmed
  // when its context goes (not after each walk, which would clear the
  // marks of every node again for each column of a wide lineage).
  void trim() {
    if (taken_.size() > (std::size_t{1} << 16)) std::vector<std::uint32_t>().swap(taken_);
  }

 private:
  std::vector<std::uint32_t> taken_;
  std::uint32_t number_ = 0;
};

class LineageContext {
 public:
  // Lays out the scope tree of `root` (which must outlive the context).
  LineageContext(const optimizer::QueryScope& root, DialectType dialect, const optimizer::SchemaLookup* schema);
  ~LineageContext();

  // An unqualified name over several sources is traced to the one source
  // the schema gives that column, as qualification would have written it.
  // For statements analysed without qualification.
  void resolve_unqualified_by_schema() { resolve_by_schema_ = schema_ != nullptr; }
  // A resolver over `scope` (built over the context's schema, inferring
  // nothing from unknown sources) for the context to use in place of one of
  // its own, so that a scope's sources are not read twice; it must outlive
  // the context's traces. A scope the context has not laid out is ignored.
  void lend_resolver(const optimizer::QueryScope& scope, optimizer::Resolver& resolver);

  ScopeIndex root() const { return 0; }
  const ScopeEntry& scope(ScopeIndex i) const { return scopes_.at(i); }
  std::optional<ScopeIndex> index_of(const optimizer::QueryScope& scope) const;
  DialectType dialect() const { return dialect_; }
  const optimizer::SchemaLookup* schema() const { return schema_; }

  const LineageNode& node(NodeIndex i) const { return nodes_.at(i); }
  // How many lists of visible CTEs the context keeps (the empty one among
  // them): about one per CTE scope, however many CTEs each sees.
  std::size_t cte_lists_kept() const { return cte_runs_.size(); }

  // The lineage of output column `position` of scope `at`.
  vantrel::Result<NodeIndex, SqlError> trace_output(ScopeIndex at, std::uint64_t position);
  // The lineage of the column `name` of scope `at`.
  vantrel::Result<NodeIndex, SqlError> trace_named(ScopeIndex at, const std::string& name);
  // The lineage of the select item at `item` of the SELECT of scope `at`,
  // wherever stars stand before it.
  vantrel::Result<NodeIndex, SqlError> trace_item(ScopeIndex at, std::size_t item);
  // The lineage of `column` read through the source `source` of scope `at`
  // (`quoted`: the name was written quoted).
  NodeIndex trace_source_column(ScopeIndex at, const std::string& source, const std::string& column,
                                bool quoted = false);
  // The lineage of `column` of the input of the PIVOT, UNPIVOT or MATCH_RECOGNIZE
  // that `source` names in scope `at` (also a column the item consumes), else
  // of `column` read through `source`. `column` must outlive the context.
  // With `chained`, the input read is that of the item so many steps below
  // the source in a chain (a PIVOT over a PIVOT), which is no source itself.
  NodeIndex trace_input_column(ScopeIndex at, const std::string& source, const std::string& column,
                               std::uint32_t chained = 0, bool quoted = false);

  // The source an unqualified `column` of scope `at` is read from, as its
  // trace reads it: the one table function with such a column, the one
  // source named, else the one the schema gives it where the context
  // resolves names by the schema. None when the trace finds none.
  std::optional<std::string_view> unqualified_source(ScopeIndex at, const std::string& column);
  // The compared form of a column name (`quoted`: written quoted), as
  // earlier_alias takes it: the name itself where it is in that form (most
  // are), else written into `storage`.
  std::string_view alias_key(std::string_view name, bool quoted, std::string& storage) const {
    return optimizer::identifier_key_view(name, quoted, dialect_, storage);
  }
  // Whether an unqualified `name` (`quoted`: written quoted) of select
  // item `end` may read an earlier item's alias instead of a column: the
  // dialect lets an item name one (or a schema may prove that no source has
  // the column) and an item before has that alias. The
  // trace then decides, by the columns the scope's sources are known to
  // have (a source that has the name keeps it a column).
  bool may_read_lateral_alias(const ast::Select& select, std::size_t end, std::string_view name, bool quoted) {
    if (!may_name_alias() || !alias_before(select, end)) return false;
    std::string storage;
    return earlier_alias(select, end, alias_key(name, quoted, storage)) != nullptr;
  }

  // The sources a tree ends in (columns and stars), without repeats; with
  // `own_cte_reads` false, without the ends that read a CTE in its own query.
  std::vector<ProjectionSource> leaf_sources(NodeIndex root, bool own_cte_reads = true) const {
    return walk_leaf_sources(root, own_cte_reads, nullptr, nullptr);
  }
  // The same, handing each expression of the tree to `visit` on the way as
  // each_tree_expression does (in the same order): one walk for both.
  // `visit` must not start a walk of the tree itself.
  template <typename Visit>
  std::vector<ProjectionSource> leaf_sources_visiting(NodeIndex root, bool own_cte_reads, Visit&& visit) const {
    using V = std::remove_reference_t<Visit>;
    return walk_leaf_sources(
        root, own_cte_reads, [](void* v, const Expression& e) { (*static_cast<V*>(v))(e); }, &visit);
  }
  // The expressions of the tree's steps (a step shared within the tree
  // once), for the uncertainty check. A plain column has no place in the
  // text (nothing can be uncertain about it) and is left out.
  void tree_expressions(NodeIndex root, std::vector<const Expression*>& out) const;
  // The same expressions, in the same order, each handed to `visit`.
  template <typename Visit>
  void each_tree_expression(NodeIndex root, Visit&& visit) const {
    // Trees are mostly a few nodes: the stack's room is kept for the
    // thread's next walk (`visit` must not start one).
    constinit thread_local vantrel::PerThread<std::vector<NodeIndex>> t_stack [[gnu::tls_model("initial-exec")]];
    std::vector<NodeIndex>& stack = *t_stack;
    NodeWalk& walk = expression_walk();
    stack.clear();
    // The root is checked once: the steps below it are nodes of the list.
    (void)nodes_.at(root);
    walk.start(nodes_.size());
    stack.push_back(root);
    while (!stack.empty()) {
      const NodeIndex at = stack.back();
      stack.pop_back();
      // A shared node's expressions were handed on at its first meeting.
      if (!walk.take(at)) continue;
      const LineageNode& n = nodes_[at];
      if (const Expression* e = n.expression()) visit(*e);
      for (std::size_t k = n.downstream.size(); k-- > 0;) stack.push_back(n.downstream[k]);
    }
  }

 private:
  // A trace from the top of scope `at`; a failed one leaves no nodes.
  vantrel::Result<NodeIndex, SqlError> trace_target(ScopeIndex at, const LineageTarget& target);
  // trace_output (or, with `item`, trace_item), kept by scope and position.
  vantrel::Result<NodeIndex, SqlError> trace_position(ScopeIndex at, std::uint64_t position, bool item);
  // Whether a step reads scope `at` by output position, as a trace's first
  // step does: a subquery's columns and a set operation's branches' are.
  bool read_by_position(ScopeIndex at) const;
  friend struct Tracer;
  // The thread's marks for walks over the expressions and over the sources
  // of a tree.
  static NodeWalk& expression_walk();
  static NodeWalk& source_walk();
  std::vector<ProjectionSource> walk_leaf_sources(NodeIndex root, bool own_cte_reads,
                                                  void (*visit)(void*, const Expression&), void* state) const;
  ScopeIndex register_scope(const optimizer::QueryScope& scope);
  // The CTE scopes the enclosing queries of `at` define that `at` can read,
  // nearest first: what a trace started inside the tree can still read
  // (inside a CTE's body, the CTEs defined before it). Worked out once per
  // scope, like the list a source-column trace starts with (the scope's own
  // CTEs, then those).
  CteListId enclosing_ctes(ScopeIndex at);
  CteListId visible_ctes(ScopeIndex at);
  // A list of CTEs is a run of one scope's CTE children (positions `from`
  // to `to`) before the rest of the list, kept once per context and named
  // by its place: a chain of n CTEs, each seeing those before it, keeps n
  // runs, not n lists of up to n entries, and a step's key holds the
  // number. Runs are joined where they meet, so that one list of CTEs has
  // one number whichever way it was put together.
  struct CteRun {
    ScopeIndex owner = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    CteListId rest = 0;
    bool operator==(const CteRun&) const = default;
  };
  struct CteRunHash {
    std::size_t operator()(const CteRun& r) const {
      std::uint64_t h = (std::uint64_t{r.owner} << 32 | r.from) * 0x9e3779b97f4a7c15ULL;
      h ^= (std::uint64_t{r.to} << 32 | r.rest) + 0x7f4a7c159e3779b9ULL + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h);
    }
  };
  // The list of the CTE children of `owner` from `from` to `to`, then those
  // of `rest`.
  CteListId cte_list(ScopeIndex owner, std::uint32_t from, std::uint32_t to, CteListId rest);
  // `list` without the CTE scope `cte` (the list itself when it lacks it).
  CteListId cte_list_without(CteListId list, ScopeIndex cte);
  bool cte_list_has(CteListId list, ScopeIndex cte) const;
  // The first CTE of `list` named `name` (compared as written), if any.
  std::optional<ScopeIndex> cte_named(CteListId list, std::string_view name);
  // The first of the CTE children of `owner` from `from` to `to` named `name`.
  std::optional<ScopeIndex> cte_child_named(ScopeIndex owner, std::uint32_t from, std::uint32_t to,
                                            std::string_view name);
  // What a scope nested in `at` sees of the CTEs around `at` and further
  // out (`at` itself among them where it is a RECURSIVE CTE that names
  // itself).
  CteListId ctes_seen_below(ScopeIndex at);
  // The names of the FROM items scope `at` reads (visible_source_names of
  // its query), and those that name a table function with its source,
  // worked out on its first unqualified column.
  struct SourceNames {
    std::vector<std::string> names;
    std::vector<std::pair<const std::string*, const optimizer::ScopeSource*>> functions;
  };
  const SourceNames& source_names(ScopeIndex at);
  // What unqualified_source reads of those names where it need not list
  // them: the first and whether there is another (first_visible_source_name),
  // or `listed` where it reads the list (a table function among the
  // sources, a name only the list tells).
  struct FirstName {
    bool listed = false;
    bool more = false;
    std::optional<std::string_view> first;
  };
  const FirstName& first_source_name(ScopeIndex at);
  // Whether the body of the CTE scope `cte` may read the CTE itself (a
  // RECURSIVE one that names itself).
  bool sees_itself(ScopeIndex cte) const;

  std::vector<ScopeEntry> scopes_;
  // The children of every scope, each scope's in one run, laid out at once
  // for the whole tree (so that no run moves): one list per context, not
  // four per scope.
  std::vector<ScopeIndex> children_;
  std::vector<ScopeIndex> parent_;
  // Each scope's place among its parent's CTE children (kNotCte for a
  // scope that is no CTE child).
  static constexpr std::uint32_t kNotCte = ~std::uint32_t{0};
  std::vector<std::uint32_t> cte_position_;
  // The lists of CTEs, by number (the first is the empty list), and each
  // number by its run.
  std::vector<CteRun> cte_runs_;
  std::unordered_map<CteRun, CteListId, CteRunHash> cte_run_index_;
  // Each scope's index by its address, laid out once with the scopes.
  ScopeAddressIndex<ScopeIndex> scope_index_;
  std::vector<LineageNode> nodes_;
  // A column list's names (a CTE's own list, or an alias's), laid out once
  // per list rather than compared entry by entry for every column read
  // through it: each entry's first position by match key, then, once asked
  // for, the keys of the outputs the list renames (kTakenAway: they name
  // no column any more). `star`: a star among those outputs leaves which
  // names they had unknown.
  struct ColumnListNames {
    static constexpr std::size_t kTakenAway = static_cast<std::size_t>(-1);
    std::unordered_map<std::string_view, std::size_t, optimizer::NameHash, optimizer::NameEqual> by_key;
    bool taken_known = false;
    bool star = false;
  };

  // Finished traces by what they started from: a trace depends only on its
  // start (each trace counts its own repeats), and its nodes are never
  // changed once built, so a repeated start returns the same tree.
  // By scope, then output position (kNoTrace where none is: the scope's
  // state holds them); the same by select item (read past stars) for
  // trace_item (Seldom::item_traces), and by source column
  // (Seldom::source_column_traces).
  static constexpr NodeIndex kNoTrace = ~NodeIndex{0};
  // Each step met so far, by its key: its tree when it was traced whole (no
  // repeated step cut short inside it), and the names (scope, reference)
  // that reached it in the trace counted by `trace` (the first pair held in
  // place: most steps are reached once). The count of traces started and
  // of repeated steps met so far.
  struct StepState {
    // A tree no depth limit cut, and how many steps below the step it
    // reaches: taken again wherever that many more steps fit.
    std::optional<NodeIndex> finished;
    std::uint32_t height = 0;
    // The step failed by itself (its projection not found), before any step
    // below it: the same failure wherever the limit lets it be taken.
    std::unique_ptr<SqlError> failed;
    // Trees the depth limit cut, by the depth they were traced at: the cut
    // falls elsewhere at another depth.
    std::vector<std::pair<std::uint32_t, NodeIndex>> cut;
    std::uint64_t trace = 0;
    bool reached = false;
    // Views of texts that live as long as the context: the names steps
    // reach others by are the context's node names (or none).
    std::string_view scope_name;
    std::string_view reference_name;
    std::vector<std::pair<std::string_view, std::string_view>> reached_also;
  };
  std::unordered_map<StepKey, StepState, StepKeyHash> steps_;
  // A column of a PIVOT, UNPIVOT or MATCH_RECOGNIZE under another such item
  // (a chain), by scope, item, column, the CTEs seen and the name of the
  // node it is read for: the steps it adds below that node (each once).
  // A chain whose items each read two columns of the one below would
  // otherwise be traced once per path, 2^n times for n items. Kept as the
  // steps are: whole where as many more steps fit, cut only at its depth.
  struct ItemSteps {
    std::vector<NodeIndex> steps;
    // The newest node among them: a failed trace that drops it drops this.
    NodeIndex newest = 0;
  };
  struct ItemColumnState {
    std::optional<ItemSteps> finished;
    std::uint32_t height = 0;
    std::vector<std::pair<std::uint32_t, ItemSteps>> cut;
  };
  // The key of the step at hand, written over for the next one.
  std::string step_key_buffer_;
  std::uint64_t trace_count_ = 0;
  std::uint64_t repeated_steps_ = 0;
  // Steps the depth limit refused, and the deepest step the trace at hand
  // has reached below the current one.
  std::uint64_t depth_cuts_ = 0;
  std::uint32_t deepest_ = 0;
  // The nodes of table columns (and of names no source stands behind) by
  // scope, then source, name and column: a step that reads one again takes
  // the node made before. Nothing is added below them once made.
  struct SharedLeaf {
    const optimizer::ScopeSource* source = nullptr;
    std::string_view given;
    std::string_view column;
    NodeIndex node = 0;
    bool quoted = false;
  };
  // A scope's leaves are compared in turn while they are few; a scope that
  // reads many columns looks them up by hash, so that a wide query stays
  // linear. The index is dropped when leaves are and rebuilt on demand.
  struct SharedLeaves {
    std::vector<SharedLeaf> list;
    std::unordered_multimap<std::size_t, std::size_t> index;
  };
  // What the traces learn of each scope, in one entry per scope laid out
  // with the scopes (each part filled on first need): one list to make and
  // free per context, not one per part.
  struct ScopeState {
    // enclosing_ctes and ctes_seen_below.
    std::optional<CteListId> enclosing_ctes;
    std::optional<CteListId> ctes_seen_below;
    // The scope's CTE children by name, each name's places in order: made
    // for a scope with many CTEs only (a few are compared in turn).
    std::optional<std::unordered_map<std::string_view, std::vector<std::uint32_t>>> ctes_by_name;
    std::optional<SourceNames> source_names;
    std::optional<FirstName> first_name;
    // The positions and names of the scope's SELECT (laid out on its first
    // step).
    std::optional<SelectNameIndex> select;
    // The first qualifiers looked up (their text kept by the context),
    // compared in turn before Seldom::child_scopes, which holds any further
    // ones: most scopes name a few sources.
    std::vector<std::pair<std::string_view, std::optional<ScopeIndex>>> child_scopes;
    // The traces of the output positions.
    std::vector<NodeIndex> output_traces;
    SharedLeaves leaves;
    // The resolver lent for the scope, if any.
    optimizer::Resolver* lent_resolver = nullptr;
  };
  // Whether the source keyed `key` is one that a semi or anti join of
  // scope `at` (one with semi joins) hides from its select list: a
  // qualifier outside the join's condition names none of them.
  bool semi_hidden(ScopeIndex at, const std::string& key);
  std::vector<ScopeState> scope_state_;
  // A copy of `text` (and of `a` `sep` `b` joined) that lives as long as
  // the context: the texts of nodes and shared leaves are copied into a few
  // blocks, freed at once, not held one string each.
  std::string_view keep(std::string_view text);
  // The compared form of a name of the tree, as a view that lives as long
  // as the context: the name itself when it is in that form (most are),
  // else the context's copy of the form written into `storage`.
  std::string_view kept_name_key(const ast::Identifier& name, std::string& storage) {
    const std::string_view key = optimizer::identifier_key_view(name.name, name.quoted, dialect_, storage);
    return key.data() == name.name.data() ? key : keep(key);
  }
  std::string_view keep_joined(std::string_view a, char sep, std::string_view b);
  // Room for `size` bytes of text: mostly the rest of the current block.
  char* text_room(std::size_t size) {
    if (size > text_left_) return text_room_in_new_block(size);
    char* out = text_next_;
    text_next_ += size;
    text_left_ -= size;
    return out;
  }
  char* text_room_in_new_block(std::size_t size);
  std::vector<std::unique_ptr<char[]>> text_blocks_;
  char* text_next_ = nullptr;
  std::size_t text_left_ = 0;
  // The cached entries that point at nodes, in the order they were made:
  // only those made since a trace began can point at the nodes it drops, so
  // a failed trace is undone in the time it took, not that of all before.
  struct Made {
    enum class Kind : std::uint8_t { Finished, Cut, Leaf, Output, Item, SourceColumn, ItemColumn } kind;
    NodeIndex node = 0;
    // The leaf's or the output's (or item's) scope, and its position.
    ScopeIndex scope = 0;
    std::uint64_t position = 0;
    StepState* step = nullptr;
    StepKey key{};
    ItemColumnState* item = nullptr;
  };
  std::vector<Made> made_;
  void made(Made&& m) { made_.push_back(std::move(m)); }
  // Where a trace began: the nodes and the entries made so far.
  struct NodeMark {
    std::size_t nodes = 0;
    std::size_t made = 0;
  };
  NodeMark mark() const { return {nodes_.size(), made_.size()}; }
  // Drops the nodes from `mark` on (a failed trace) and whatever refers to
  // them.
  void truncate_nodes(const NodeMark& mark);
  // Steps entered so far: a step none was entered below failed by itself.
  std::uint64_t steps_entered_ = 0;
  DialectType dialect_;
  // Whether a select item reads an earlier item's alias where no source is
  // known to have the name: where the dialect lets an item name one, and in
  // the generic dialect.
  bool lateral_aliases_;
  // Whether an earlier item's alias may be read at all: elsewhere only a
  // schema can prove that no source has the name.
  bool may_name_alias() const { return lateral_aliases_ || schema_ != nullptr; }
  const optimizer::SchemaLookup* schema_;
  bool resolve_by_schema_ = false;
  // Whether some CTE of the tree has a column list: without one no name
  // of a source is a list's twice.
  bool cte_column_lists_ = false;
  // The lists every context fills, handed on the thread from one context to
  // the next: a statement's context starts with the room (warm) that the one
  // before it left, emptied, instead of allocating each list anew. A context
  // made while another holds the room starts with lists of its own.
  struct Room {
    std::vector<ScopeEntry> scopes;
    std::vector<ScopeIndex> children;
    std::vector<ScopeIndex> parent;
    std::vector<std::uint32_t> cte_position;
    std::vector<CteRun> cte_runs;
    ScopeAddressIndex<ScopeIndex> scope_index;
    std::vector<LineageNode> nodes;
    std::vector<Made> made;
    std::vector<ScopeState> scope_state;
    std::unordered_map<StepKey, StepState, StepKeyHash> steps;
  };
  static Room& spare_room();
  // Swaps the context's lists with the room's: taking it (the room's lists
  // are empty) and giving it back (once the context's lists are emptied).
  void swap_room(Room& room) noexcept;
  // The resolver of scope `at`: the one lent, else the context's own
  // (over an empty schema where the context has none).
  optimizer::Resolver& resolver_for(ScopeIndex at);
  // The parts of the context few statements use, each filled on first
  // need, held apart: a context that uses none of them (most) makes and
  // frees one null pointer instead of each of them.
  struct Seldom {
    // The schema the context's resolvers read when it was given none: every
    // table's columns unknown, every other source's from its tree. Declared
    // before the resolvers, which read it.
    std::unique_ptr<optimizer::NamespaceSchema> no_schema;
    // One resolver per scope, built when a name first needs it.
    std::unordered_map<ScopeIndex, std::unique_ptr<optimizer::Resolver>> resolvers;
    // The expressions the trace built for its steps (few): a node points at
    // its own, which stays put while the node list grows.
    std::deque<Expression> own_expressions;
    std::unordered_map<const Expression*, SelectNameIndex> select_names;
    // A long select list's first position of each normalised item alias, so
    // that a name looked for among the earlier aliases is not compared with
    // each of them again per traced column (a short list is scanned).
    // The aliases are views, like the names of a SELECT's index.
    std::unordered_map<const ast::Select*,
                       std::unordered_map<std::string_view, std::size_t, optimizer::NameHash, optimizer::NameEqual>>
        alias_positions;
    std::unordered_map<const std::vector<ast::Identifier>*, ColumnListNames> column_list_names;
    // By (scope, name), searched by a view of the name.
    std::map<std::pair<ScopeIndex, std::string>, std::optional<ScopeIndex>, IndexNameLess> child_scopes;
    // A scope's derived children indexed for the search of the one built
    // over a query, or else the first equal to it; made for scopes with
    // many of them only.
    std::unordered_map<ScopeIndex, QueryListIndex> derived_index;
    // See kNoTrace.
    std::vector<std::vector<NodeIndex>> item_traces;
    // Keyed like the steps (a buffer's text looked up, the context's copy
    // kept).
    std::unordered_map<StepKey, NodeIndex, StepKeyHash> source_column_traces;
    std::unordered_map<StepKey, ItemColumnState, StepKeyHash> item_columns;
    // The sources semi_joined_sources names, of the scopes with semi joins
    // asked so far.
    std::unordered_map<ScopeIndex, std::unordered_set<std::string>> semi_hidden;
  };
  std::unique_ptr<Seldom> seldom_;
  Seldom& seldom() { return seldom_ ? *seldom_ : make_seldom(); }
  Seldom& make_seldom();
  // The earliest item of `select` before `end` whose alias has the compared
  // form `key` of an unqualified name; null when there is none.
  const Expression* earlier_alias(const ast::Select& select, std::size_t end, std::string_view key);
  // Up to this many items earlier_alias compares the earlier ones in turn:
  // keying a short list costs more than the scans its columns make.
  static constexpr std::size_t kScannedAliasItems = 16;
  // Whether earlier_alias may find an alias before item `end`: false where
  // a short list has none there, so that the name asked is not keyed.
  static bool alias_before(const ast::Select& select, std::size_t end);
};

// A lineage context seen from one of its scopes: traces start there and
// read the CTEs the scope's enclosing queries define. Views of one
// statement share its context (and so its finished traces).
struct ScopeLineage {
  std::shared_ptr<LineageContext> context;
  ScopeIndex root = 0;
};

// A context laid out over `scope` and its children, seen from `scope`. Its
// nodes point into the tree the scope was built over: the tree must outlive
// the context, however long the shared pointer keeps it.
ScopeLineage build_scope_lineage(const optimizer::QueryScope& scope, DialectType dialect,
                                 const optimizer::SchemaLookup* schema);
// The statement's context seen from `scope`; none when `scope` is not part
// of the tree the context was laid out over.
std::optional<ScopeLineage> scope_lineage_view(const ScopeLineage& statement, const optimizer::QueryScope& scope);
// The lineage of the root's output column at `position`.
vantrel::Result<NodeIndex, SqlError> trace_scope_output(const ScopeLineage& view, std::uint64_t position);
// The lineage of the one output column of the root's n-th subquery.
vantrel::Result<NodeIndex, SqlError> trace_scalar_subquery_output(const ScopeLineage& view, std::size_t n);
// The lineage of `column` read through the root's source `source`
// (`quoted`: the name was written quoted).
NodeIndex trace_source_column(const ScopeLineage& view, const std::string& source, const std::string& column,
                              bool quoted = false);

// The text of a failure to resolve ("Cannot resolve column 'x': not found").
std::string resolve_failure_text(ResolveFailure failure);

// catalog.schema.name of a Table node (the parts present).
std::string table_qualified_name(const Expression& table);

}  // namespace varilex::analysis
