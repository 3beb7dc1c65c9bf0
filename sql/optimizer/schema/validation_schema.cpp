/*
 * Describes the JSON form of a caller's schema, turns the parsed schema into a NamespaceSchema for
 * one dialect, and caches the result. Each record type hands the JSON reader a descriptor that
 * ties keys to members. Building parses each distinct column type text once and adds every table
 * under its several paths. The shared lookups try the calling thread's last result first; a schema
 * with a shared owner then goes through one process-wide slot guarded by a mutex, where threads
 * with the same owner wait for a single builder. Results are handed out as pointers to const,
 * because several threads may read the same one.
 */
#include "sql/optimizer/schema/validation_schema.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/optimizer/schema/names.h"
#include "sql/parser/core/entries.h"
#include "sql/support/json/record.h"
#include "sql/support/per_thread.h"

namespace varilex::optimizer {

namespace json = vantrel::json;

// The descriptor is a function-local static: the first call builds it, concurrent first calls are
// serialised by the language, and the returned reference stays valid afterwards.
const json::RecordDesc& SchemaColumnReference::json_record() {
  using R = SchemaColumnReference;
  static const json::RecordDesc d("SchemaColumnReference", {
                                                               json::field<&R::table>("table", json::required),
                                                               json::field<&R::column>("column", json::required),
                                                               json::field<&R::schema>("schema"),
                                                           });
  return d;
}

const json::RecordDesc& SchemaColumn::json_record() {
  using R = SchemaColumn;
  // The keys are the external format and need not equal the member names: `primary_key` is read
  // from "primaryKey". Renaming a member is harmless, renaming a key changes the accepted JSON.
  static const json::RecordDesc d("SchemaColumn", {
                                                      json::field<&R::name>("name", json::required),
                                                      json::field<&R::type>("type"),
                                                      json::field<&R::nullable>("nullable"),
                                                      json::field<&R::primary_key>("primaryKey"),
                                                      json::field<&R::unique>("unique"),
                                                      json::field<&R::references>("references"),
                                                  });
  return d;
}

const json::RecordDesc& SchemaTableReference::json_record() {
  using R = SchemaTableReference;
  static const json::RecordDesc d("SchemaTableReference", {
                                                              json::field<&R::table>("table", json::required),
                                                              json::field<&R::columns>("columns", json::required),
                                                              json::field<&R::schema>("schema"),
                                                          });
  return d;
}

const json::RecordDesc& SchemaForeignKey::json_record() {
  using R = SchemaForeignKey;
  // Here `references` is required, while on a single column it is optional: a foreign key entry
  // exists only to point at another table.
  static const json::RecordDesc d("SchemaForeignKey", {
                                                          json::field<&R::name>("name"),
                                                          json::field<&R::columns>("columns", json::required),
                                                          json::field<&R::references>("references", json::required),
                                                      });
  return d;
}

const json::RecordDesc& SchemaTable::json_record() {
  using R = SchemaTable;
  static const json::RecordDesc d("SchemaTable", {
                                                     json::field<&R::name>("name", json::required),
                                                     json::field<&R::schema>("schema"),
                                                     json::field<&R::columns>("columns", json::required),
                                                     json::field<&R::aliases>("aliases"),
                                                     json::field<&R::primary_key>("primaryKey"),
                                                     json::field<&R::unique_keys>("uniqueKeys"),
                                                     json::field<&R::foreign_keys>("foreignKeys"),
                                                 });
  return d;
}

const json::RecordDesc& ValidationSchema::json_record() {
  using R = ValidationSchema;
  // `strict` is carried for other readers; build_namespace_schema does not look at it, so it plays
  // no part in the caching below either.
  static const json::RecordDesc d("ValidationSchema", {
                                                          json::field<&R::tables>("tables", json::required),
                                                          json::field<&R::strict>("strict"),
                                                      });
  return d;
}

vantrel::Result<ValidationSchema, std::string> read_validation_schema(std::string_view text) {
  return json::read_record<ValidationSchema>(text);
}

// The order is name, qualified name, then aliases as listed. A table "orders" in schema "sales"
// with aliases "o" and "orders" gives "orders", "sales.orders", "o": the second "orders" is
// already in `seen`.
std::vector<std::string> namespace_table_paths(const SchemaTable& table) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string path) {
    // Names equal only up to case may be other tables (quoted, or in a
    // dialect that keeps case): only a name written twice is added once.
    if (seen.insert(path).second) out.push_back(std::move(path));
  };
  add(table.name);
  if (table.schema) add(*table.schema + "." + table.name);
  for (const auto& alias : table.aliases) add(alias);
  return out;
}

NamespaceSchema build_namespace_schema(const ValidationSchema& schema, DialectType dialect) {
  NamespaceSchema out(dialect, true);
  // Only the type parser falls back to Generic when no dialect is given; `out` is still
  // constructed with the dialect as passed.
  const Dialect handle = dialect_from_type(dialect == kNoDialect ? DialectType::Generic : dialect);
  // Type texts already parsed, by exact spelling: a hundred INT columns cost one parse, while
  // "int" beside "INT" costs a second.
  std::unordered_map<std::string, ast::DataType> parsed;
  auto type_of = [&](const std::string& text) -> ast::DataType {
    if (auto it = parsed.find(text); it != parsed.end()) return it->second;
    // Stays Unknown when the text is empty, fails to parse, or parses to a node that is not a
    // DataType.
    ast::DataType type{ast::DataType::Tag::Unknown};
    if (!text.empty()) {
      auto node = parse_data_type_guarded(handle, text, std::nullopt);
      if (node.ok())
        if (const auto* t = node->get_if<ast::DataType>()) type = *t;
    }
    // Failures are stored too, so an unreadable type text repeated over many columns is not parsed
    // again.
    parsed.emplace(text, type);
    return type;
  };
  for (const SchemaTable& table : schema.tables) {
    std::vector<std::pair<std::string, ast::DataType>> columns;
    columns.reserve(table.columns.size());
    for (const SchemaColumn& c : table.columns) columns.emplace_back(c.name, type_of(c.type));
    // The result is dropped on purpose: a refused path must not stop the table's other paths, or
    // later tables, from being added.
    for (const std::string& path : namespace_table_paths(table)) (void)out.schema_add_table(path, columns);
  }
  return out;
}

namespace {

// What build_namespace_schema reads of a schema.
bool same_namespace_input(const ValidationSchema& a, const ValidationSchema& b) {
  // Tables and columns are compared by position, so the same tables in another order count as
  // different and cause a rebuild. Keys, nullability and `strict` are left out because the build
  // ignores them; if the build starts to read another field, it must be compared here, or stale
  // results will be reused.
  if (a.tables.size() != b.tables.size()) return false;
  for (std::size_t i = 0; i < a.tables.size(); ++i) {
    const SchemaTable& x = a.tables[i];
    const SchemaTable& y = b.tables[i];
    // The column counts must be compared before the loop below, which indexes both lists with one
    // counter.
    if (x.name != y.name || x.schema != y.schema || x.aliases != y.aliases || x.columns.size() != y.columns.size())
      return false;
    for (std::size_t c = 0; c < x.columns.size(); ++c)
      if (x.columns[c].name != y.columns[c].name || x.columns[c].type != y.columns[c].type) return false;
  }
  return true;
}

// The previous call on this thread: its schema (a copy, or the caller's
// shared one) and what was built from it.
struct LastNamespace {
  // The dialect as the caller passed it: kNoDialect and Generic do not match each other here.
  DialectType dialect;
  std::shared_ptr<const ValidationSchema> schema;
  std::shared_ptr<const NamespaceSchema> built;
};
constinit thread_local vantrel::PerThread<std::optional<LastNamespace>> last_namespace
    [[gnu::tls_model("initial-exec")]];

// Identity is tried first because it costs one pointer comparison. `last.schema` keeps its schema
// alive, so an equal address cannot be a new schema in reused memory. With a null owner the
// contents decide.
bool reusable(const LastNamespace& last, const ValidationSchema& schema,
              const std::shared_ptr<const ValidationSchema>& owner, DialectType dialect) {
  return last.dialect == dialect && ((owner && last.schema == owner) || same_namespace_input(*last.schema, schema));
}

// The last schema built for a shared owner on any thread: the threads of a
// batch start together with the batch's one schema, and the first to come
// builds it for all of them (the others wait rather than build it again).
// Builds run outside the lock, so threads with different schemas (a batch
// whose queries each bring their own) build side by side; a thread waits
// only while another builds for the same owner.
struct ProcessLast {
  // Guards `last` and `building`.
  std::mutex mutex;
  std::condition_variable built_one;
  std::optional<LastNamespace> last;
  // Owners being built now, each listed at most once. The pointers are only compared, never
  // followed.
  std::vector<const ValidationSchema*> building;
};

ProcessLast& process_last() {
  static ProcessLast* one = new ProcessLast;  // never destroyed: threads may outlive static teardown
  return *one;
}

// Needs a non-null owner. Waiting goes by owner alone: a thread wanting the same owner in another
// dialect waits too, then finds the dialect different and builds its own.
std::shared_ptr<const NamespaceSchema> process_namespace(const ValidationSchema& schema,
                                                         const std::shared_ptr<const ValidationSchema>& owner,
                                                         DialectType dialect) {
  ProcessLast& shared = process_last();
  std::optional<LastNamespace> seen;
  {
    std::unique_lock<std::mutex> lock(shared.mutex);
    auto is_building = [&] {
      return std::find(shared.building.begin(), shared.building.end(), owner.get()) != shared.building.end();
    };
    shared.built_one.wait(lock, [&] { return !is_building(); });
    // Only identity is checked under the lock; comparing contents can take long and is left until
    // the lock is released.
    if (shared.last && shared.last->dialect == dialect && shared.last->schema == owner) return shared.last->built;
    // The copy shares ownership, so schema and result stay alive if another thread replaces `last`
    // meanwhile.
    seen = shared.last;
    shared.building.push_back(owner.get());
  }
  // Whatever happens below, the owner is taken off the list and the waiters
  // are woken, or they would wait for ever.
  struct Done {
    ProcessLast& shared;
    const ValidationSchema* owner;
    ~Done() {
      {
        std::lock_guard<std::mutex> lock(shared.mutex);
        // The search always succeeds: the wait above let this thread list the owner only when it
        // was absent.
        shared.building.erase(std::find(shared.building.begin(), shared.building.end(), owner));
      }
      shared.built_one.notify_all();
    }
  } done{shared, owner.get()};
  std::shared_ptr<const NamespaceSchema> built =
      seen && reusable(*seen, schema, owner, dialect)
          ? seen->built
          : std::make_shared<const NamespaceSchema>(build_namespace_schema(schema, dialect));
  // Declared after `done`, so it is destroyed first: the result is published and the mutex
  // released before ~Done locks that same mutex and wakes the waiters, who then find the result.
  // Holding it any longer would deadlock.
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.last.reset();
  // Recorded under the new owner even when the result was reused by contents, so waiting threads
  // match it by identity.
  shared.last.emplace(LastNamespace{dialect, owner, built});
  return built;
}

// `owner` is the caller's shared schema, or null to keep a copy of `schema`.
std::shared_ptr<const NamespaceSchema> namespace_for(const ValidationSchema& schema,
                                                     const std::shared_ptr<const ValidationSchema>& owner,
                                                     DialectType dialect) {
  // Belongs to this thread alone, so it needs no lock, and repeated calls with one schema never
  // touch the shared mutex.
  auto& last = *last_namespace;
  if (last && reusable(*last, schema, owner, dialect)) {
    // The same contents under a new owner: keep the owner, so that its next
    // call is told by identity.
    if (owner) last->schema = owner;
    return last->built;
  }
  if (owner) {
    std::shared_ptr<const NamespaceSchema> built = process_namespace(schema, owner, dialect);
    last.reset();
    last.emplace(LastNamespace{dialect, owner, built});
    return built;
  }
  auto built = std::make_shared<const NamespaceSchema>(build_namespace_schema(schema, dialect));
  last.reset();
  // Without an owner the caller may change or destroy its schema after the call, so later
  // comparisons need a copy of their own.
  last.emplace(LastNamespace{dialect, std::make_shared<const ValidationSchema>(schema), built});
  return built;
}

}  // namespace

// Each call that hits the cache still compares names and types, at a cost that grows with the
// schema.
std::shared_ptr<const NamespaceSchema> shared_namespace_schema(const ValidationSchema& schema, DialectType dialect) {
  return namespace_for(schema, nullptr, dialect);
}

// The pointer must not be null, as it is dereferenced at once. Changing the schema after a call
// would go unnoticed, since an identity match skips the contents.
std::shared_ptr<const NamespaceSchema> shared_namespace_schema(const std::shared_ptr<const ValidationSchema>& schema,
                                                               DialectType dialect) {
  return namespace_for(*schema, schema, dialect);
}

}  // namespace varilex::optimizer
