#include "sql/optimizer/schema/namespace_schema.h"

#include <algorithm>

#include "sql/optimizer/schema/names.h"

#include "sql/ast/generated/records_data_types.h"

namespace varilex::optimizer {

struct NamespaceSchema::Node {
  bool is_table = false;
  OrderedMap<std::unique_ptr<Node>> children;  // a namespace
  ColumnMap columns;                           // a table
  // Its column keys as added; shared with the readers of the list (the
  // facts of an analysis), so never changed once made.
  std::shared_ptr<const ColumnList> order;
  // Whether every column key is a match key (is_column_match_key) of
  // `match_key_dialect`, the schema's dialect when the table was added.
  bool match_keys = false;
  DialectType match_key_dialect = kNoDialect;
  // The bits of its column keys.
  NameBits hash_bits;
  // Whether its own key (the last part of its path) is a match key of
  // `match_key_dialect`: a path written as that key is then its own key,
  // found without folding it (top_level_table).
  bool own_match_key = false;
};

bool all_match_keys(const NamespaceSchema::ColumnMap& columns, DialectType dialect) {
  for (const auto& [column, type] : columns)
    if (column.empty() || !is_column_match_key(column, dialect)) return false;
  return true;
}

namespace {

using vantrel::make_err;

// The dot that ends the part starting at `start`, or npos: a part written
// delimited ("...", `...`, [...], a doubled closer inside) ends at the dot
// past its closer, so that a quoted name holding a dot stays one part.
std::size_t part_end(std::string_view path, std::size_t start) {
  const char open = start < path.size() ? path[start] : '\0';
  const char close = open == '"' ? '"' : open == '`' ? '`' : open == '[' ? ']' : '\0';
  if (close != '\0')
    for (std::size_t i = start + 1; i < path.size(); ++i) {
      if (path[i] != close) continue;
      if (i + 1 < path.size() && path[i + 1] == close) {
        ++i;
        continue;
      }
      return path.find('.', i + 1);
    }
  return path.find('.', start);
}

std::vector<std::string_view> split_dots(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part_end(path, start);
    if (dot == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, dot - start));
    start = dot + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::size_t count, bool reversed) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back('.');
    out += reversed ? parts[parts.size() - 1 - i] : parts[i];
  }
  return out;
}

// An empty level has depth 0; a level with entries 1 + its deepest namespace.
std::size_t level_depth(const OrderedMap<std::unique_ptr<NamespaceSchema::Node>>& level) {
  if (level.empty()) return 0;
  std::size_t depth = 1;
  for (const auto& [name, node] : level)
    if (!node->is_table) depth = std::max(depth, 1 + level_depth(node->children));
  return depth;
}
}  // namespace

std::string SchemaError::message() const {
  switch (kind) {
    case Kind::TableNotFound:
      return "Table not found: " + path;
    case Kind::AmbiguousTable:
      return "Ambiguous table: " + path + " (" + (column.empty() ? std::string("multiple matches") : column) + ")";
    case Kind::ColumnNotFound:
      return "Column not found: " + column + " in table " + path;
    case Kind::InvalidPath:
      return "Invalid path: " + path;
  }
  return path;
}

NamespaceSchema::NamespaceSchema() : dialect_(kNoDialect) {}
NamespaceSchema::NamespaceSchema(DialectType dialect, bool normalize) : dialect_(dialect), normalize_(normalize) {}
NamespaceSchema::~NamespaceSchema() = default;
NamespaceSchema::NamespaceSchema(NamespaceSchema&&) noexcept = default;
NamespaceSchema& NamespaceSchema::operator=(NamespaceSchema&&) noexcept = default;

std::string NamespaceSchema::schema_normalize_name(std::string_view text, bool is_table_part) const {
  // Most names (every column of a schema written in the dialect's case)
  // are their own keys: copied as they are, not mapped.
  return normalize_ ? owned_name_key(text, dialect_, is_table_part) : std::string(text);
}

std::vector<std::string> NamespaceSchema::normalized_parts(std::string_view path) const {
  std::vector<std::string> parts;
  for (std::string_view part : split_dots(path)) parts.push_back(schema_normalize_name(part, true));
  return parts;
}

const NamespaceSchema::Node* NamespaceSchema::top_level_table(std::string_view path) const {
  // Asked as written: a key found that is its own match key equals the
  // path, so the path is its own key too (folding leaves it, as a table
  // part and as a column alike) and folding it would find this entry. Any
  // other path is folded (find_table_node).
  const auto* entry = path.empty() ? nullptr : root_.find(path);
  if (entry == nullptr) return nullptr;
  const Node& node = **entry;
  if (!node.is_table) return nullptr;
  return !normalize_ || (node.own_match_key && node.match_key_dialect == dialect_) ? &node : nullptr;
}

vantrel::Result<const NamespaceSchema::Node*, SchemaError> NamespaceSchema::find_table_node(
    std::string_view path) const {
  if (const Node* node = top_level_table(path)) return node;
  return find_table_node_past_top(path);
}

const NamespaceSchema::Node* NamespaceSchema::table_node_or_null(std::string_view path) const {
  if (const Node* node = top_level_table(path)) return node;
  auto table = find_table_node_past_top(path);
  return table.ok() ? *table : nullptr;
}

vantrel::Result<const NamespaceSchema::Node*, SchemaError> NamespaceSchema::find_table_node_past_top(
    std::string_view path) const {
  // The common case, a table at the top level named by one part, is
  // answered by that level alone; everything else (and every failure) by
  // the index. Only a path of one part is asked so: a quoted name's key may
  // hold a dot, and a path of quoted parts ("s"."t") is delimited as a
  // whole. Most paths are their own keys and were asked as they are already
  // (top_level_table): the level is not asked again, and no dot is looked
  // for.
  std::string storage;
  const std::string_view key = normalize_ ? name_key_for_dialect(path, dialect_, true, storage) : path;
  if (key.data() != path.data() && !key.empty() && part_end(path, 0) == std::string_view::npos)
    if (const auto* entry = root_.find(key); entry != nullptr && (*entry)->is_table) return entry->get();
  return find_table_node_by_parts(path);
}

vantrel::Result<const NamespaceSchema::Node*, SchemaError> NamespaceSchema::find_table_node_by_parts(
    std::string_view path) const {
  std::vector<std::string> parts = normalized_parts(path);
  std::string key = join(parts, parts.size(), true);
  auto not_found = [&] { return make_err(SchemaError{SchemaError::Kind::TableNotFound, std::string(path), {}}); };
  if (key.empty()) return not_found();
  if (!name_index_.contains(key)) {
    auto next = name_index_.lower_bound(key);
    if (next != name_index_.end() && next->starts_with(key))
      return make_err(SchemaError{SchemaError::Kind::AmbiguousTable, std::string(path), {}});
    return not_found();
  }
  const OrderedMap<std::unique_ptr<Node>>* level = &root_;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto* entry = level->find(parts[i]);
    bool last = i + 1 == parts.size();
    if (entry == nullptr || (!(*entry)->is_table && last))
      return make_err(SchemaError{SchemaError::Kind::TableNotFound, join(parts, parts.size(), false), {}});
    if ((*entry)->is_table) {
      if (last) return entry->get();
      return make_err(SchemaError{SchemaError::Kind::InvalidPath,
                                  "Found table at " + join(parts, i + 1, false) + " but expected more levels",
                                  {}});
    }
    level = &(*entry)->children;
  }
  return not_found();
}

vantrel::Result<const NamespaceSchema::ColumnMap*, SchemaError> NamespaceSchema::schema_find_table(
    std::string_view path) const {
  VANTREL_ASSIGN_OR_RETURN(const Node* table, find_table_node(path));
  return &table->columns;
}

vantrel::Status<SchemaError> NamespaceSchema::schema_add_table(
    std::string_view path, const std::vector<std::pair<std::string, ast::DataType>>& columns) {
  std::vector<std::string> parts = normalized_parts(path);
  auto table = std::make_unique<Node>();
  table->is_table = true;
  ColumnList order;
  order.reserve(columns.size());
  table->columns.reserve(columns.size());
  for (const auto& [name, type] : columns) {
    std::string key = schema_normalize_name(name, false);
    const std::size_t hash = NameHash{}(key);
    const NameBits::Name bits = NameBits::of(hash);
    // A key whose bits the earlier keys have not all set is none of theirs:
    // added without a lookup. Only a key they may hold (a column listed
    // twice, or a clash of bits) is looked up, to replace the earlier one.
    const bool absent = !table->hash_bits.may_hold(bits);
    table->hash_bits.add(bits);
    order.push_back(key);
    if (absent) table->columns.insert_absent(std::move(key), type, hash);
    else table->columns.insert(std::move(key), type);
  }
  table->order = std::make_shared<const ColumnList>(std::move(order));
  // Check the walk before changing anything: a refused table leaves neither
  // namespaces nor an index key behind (an orphan key would make later
  // lookups of a prefix report an ambiguity that does not exist).
  const OrderedMap<std::unique_ptr<Node>>* probe = &root_;
  for (std::size_t i = 0; i + 1 < parts.size() && probe != nullptr; ++i) {
    const auto* entry = probe->find(parts[i]);
    if (entry == nullptr) break;
    if ((*entry)->is_table)
      return make_err(SchemaError{SchemaError::Kind::InvalidPath,
                                  "Expected namespace at " + join(parts, i + 1, false) + " but found table",
                                  {}});
    probe = &(*entry)->children;
  }
  OrderedMap<std::unique_ptr<Node>>* level = &root_;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto* entry = level->find(parts[i]);
    if (entry == nullptr) entry = &level->insert(parts[i], std::make_unique<Node>());
    level = &(*entry)->children;
  }
  table->match_key_dialect = dialect_;
  table->match_keys = all_match_keys(table->columns, dialect_);
  // A key holding a dot (a quoted name's) is no path written as it is.
  table->own_match_key = is_column_match_key(parts.back(), dialect_) && parts.back().find('.') == std::string::npos;
  // Adding a table deepens the schema to its path at most; only a table
  // that replaces a namespace can make it shallower, and then the levels
  // are measured again (a schema of thousands of tables is never walked
  // once per table).
  const auto* replaced = level->find(parts.back());
  const bool namespace_replaced = replaced != nullptr && !(*replaced)->is_table;
  level->insert(parts.back(), std::move(table));
  name_index_.insert(join(parts, parts.size(), true));
  depth_ = namespace_replaced ? level_depth(root_) : std::max(depth_, parts.size());
  return vantrel::ok_unit();
}

vantrel::Result<ColumnList, SchemaError> NamespaceSchema::schema_column_names(std::string_view path) const {
  VANTREL_ASSIGN_OR_RETURN(const Node* table, find_table_node(path));
  return *table->order;
}

std::shared_ptr<const ColumnList> NamespaceSchema::schema_shared_column_names(std::string_view path) const {
  const Node* table = table_node_or_null(path);
  return table != nullptr ? table->order : nullptr;
}

const NamespaceSchema::ColumnMap* NamespaceSchema::schema_find_match_key_table(std::string_view path,
                                                                              NameBits* hash_bits) const {
  const Node* table = table_node_or_null(path);
  if (table == nullptr) return nullptr;
  const Node& node = *table;
  const bool match_keys =
      node.match_key_dialect == dialect_ ? node.match_keys : all_match_keys(node.columns, dialect_);
  if (match_keys && hash_bits != nullptr) *hash_bits = node.hash_bits;
  return match_keys ? &node.columns : nullptr;
}

std::optional<SchemaColumnView> NamespaceSchema::schema_column_view(std::string_view path) const {
  const Node* node = table_node_or_null(path);
  if (node == nullptr) return std::nullopt;
  return SchemaColumnView(*node->order, node->columns, node->hash_bits);
}

std::size_t listed_key_count(const ColumnList& list, std::string_view key) {
  return static_cast<std::size_t>(std::count(list.begin(), list.end(), key));
}

std::optional<std::size_t> listed_key_count_if_known(const ColumnList& list, std::string_view key) {
  std::size_t n = 0;
  for (const std::string& c : list) {
    if (c == "*") return std::nullopt;
    if (c == key) ++n;
  }
  return n;
}

std::size_t SchemaColumnView::count(const HashedName& key) const {
  if (!hash_bits_.may_hold(NameBits::of(key.hash))) return 0;
  // A key listed once is the common case: the map answers it; only a table
  // that lists some key twice is counted along its list.
  if (map_->size() == keys_->size()) return map_->find(key) != nullptr ? 1 : 0;
  return listed_key_count(*keys_, key.text);
}

vantrel::Result<ast::DataType, SchemaError> NamespaceSchema::schema_column_type(std::string_view path,
                                                                                std::string_view column) const {
  VANTREL_ASSIGN_OR_RETURN(const ColumnMap* table, schema_find_table(path));
  // A column name already in its folded form is looked up as it is: no key
  // string is built for it.
  std::string storage;
  const std::string_view key = normalize_ ? name_key_for_dialect(column, dialect_, false, storage) : column;
  if (const auto* type = table->find(key)) return *type;
  return make_err(SchemaError{SchemaError::Kind::ColumnNotFound, std::string(path), std::string(column)});
}

bool NamespaceSchema::schema_has_column(std::string_view path, std::string_view column) const {
  return schema_column_type(path, column).ok();
}

std::vector<std::string> NamespaceSchema::schema_table_path_parts() const {
  static const char* const kNames[] = {"this", "db", "catalog"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min<std::size_t>(depth_, 3); ++i) out.emplace_back(kNames[i]);
  return out;
}

bool NamespaceSchema::schema_is_empty() const { return root_.empty(); }

std::vector<std::string> NamespaceSchema::schema_tables_with_column(std::string_view column) const {
  // The key and the top-level names are already folded: they are looked up
  // as they are (folding them again would lose a quoted name's case).
  std::string key = schema_normalize_name(column, false);
  std::vector<std::string> out;
  for (const auto& [name, node] : root_)
    if (node->is_table && node->columns.find(key) != nullptr) out.push_back(name);
  return out;
}

}  // namespace varilex::optimizer
