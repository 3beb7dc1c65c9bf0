// What a star's EXCEPT (EXCLUDE), REPLACE and RENAME lists do to the columns
// it lists: shared by the qualification and the analysis' star expansion, so
// that a star written out as columns keeps the query's meaning, and both
// name its columns as the output-name rules do.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/ordered_map.h"
#include "sql/optimizer/scope/query_scope.h"

namespace varilex::optimizer {

class StarModifiers {
 public:
  // Any projection: only a Star carries lists.
  StarModifiers(const Expression& projection, DialectType dialect);

  bool any() const { return !names_.empty(); }

  // One listed column's fate.
  struct Edit {
    bool excluded = false;
    // The expression written in the column's place, named as the column.
    const Expression* replacement = nullptr;
    // The name the column (or its replacement) goes by instead.
    const ast::Identifier* new_name = nullptr;
  };
  // The column of match key `key`, as a source lists it; the lists' names it
  // matches are marked as used. The lists' names are keyed as references to
  // columns are; the key is taken as it is, not folded again: a quoted
  // name's key ("a" in Snowflake) would turn into another name's (A).
  // An EXCEPT name written with a qualifier (DuckDB: t.b) matches only the
  // column of the source it names: `source` of scope key `source_key`; a
  // caller that does not tell the column's source matches none of them.
  // Columns are given in the star's order: a REPLACE name's later matches
  // may read differently from its first.
  Edit edit(std::string_view key, const ScopeSource* source = nullptr, std::string_view source_key = {});
  // The same for a column of FROM item `item` (a query's own item, read
  // where its scope is not built): its qualifier is the item's name.
  Edit edit_of_item(std::string_view key, const Expression& item);
  // The same where the caller tells, for a qualified name's parts, whether
  // they name the column's source (`takes(parts)`); `source`, when given,
  // stands for that source (one pointer for all its columns), telling a
  // name's later copy in one source from the same name in another.
  template <typename Takes>
  Edit edit_where(std::string_view key, Takes&& takes, const void* source = nullptr);

  // The column a RENAME gives the name of match key `key` (the first
  // such, by its old name), whatever source it names; null when none does.
  // Marks nothing.
  const ast::Identifier* renamed_to(std::string_view key) const;

  // Whether a qualifier's parts name FROM item `item`.
  bool names_item(const std::vector<ast::Identifier>& qualifier, const Expression& item) const;
  // Whether a qualifier's parts name `source` of scope key `source_key`.
  bool names_source(const std::vector<ast::Identifier>& qualifier, const ScopeSource* source,
                    std::string_view source_key) const;

  // Whether every column given so far can be written out: every name of
  // the lists matched a column given to edit() (a name no source has makes
  // the query an error, and the star is left as written for validation to
  // report), and no column was a repeated one (DuckDB: a later column of a
  // name the lists name, from the source that gave the first, a CTE's or
  // derived table's repeated name or both relations' of a join under an
  // alias; DuckDB renames it, y_1, and no list of columns here says that).
  bool settled() const { return unmatched_ == 0 && !repeated_; }
  bool any_repeated() const { return repeated_; }

 private:
  enum class Role { Except, Replace, Rename };
  struct Name {
    Role role;
    // As written in the list (a RENAME's old name).
    const ast::Identifier* id = nullptr;
    const ast::Alias* replace = nullptr;
    const ast::Identifier* to = nullptr;
    bool matched = false;
    // The qualifier's parts, when the name has one.
    const std::vector<ast::Identifier>* qualifier = nullptr;
    // What stands for each source of a column it matched (those told).
    std::vector<const void*> sources;
  };
  void add(Role role, const ast::Identifier& id, const ast::Alias* replace, const ast::Identifier* to,
           const std::vector<ast::Identifier>* qualifier = nullptr);
  bool schema_parts_agree(const std::vector<ast::Identifier>& qualifier, const Expression* item) const;
  // Marks the matched name `n` and adds its part to `out`; false when the
  // column is a repeated one (no list touches it).
  bool take(Name& n, const void* source, Edit& out);
  DialectType dialect_;
  std::vector<Name> names_;
  // Key to the names carrying it, in list order: a wide table with a long
  // list stays linear. Looked up by view: no key is copied to be found.
  std::unordered_map<std::string, std::vector<std::size_t>, NameHash, NameEqual> by_key_;
  std::size_t unmatched_ = 0;
  bool repeated_ = false;
};

template <typename Takes>
StarModifiers::Edit StarModifiers::edit_where(std::string_view key, Takes&& takes, const void* source) {
  Edit out;
  if (names_.empty()) return out;
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return out;
  // Each list applies once; the first name of a list that matches decides.
  for (const std::size_t at : found->second) {
    Name& n = names_[at];
    if (n.qualifier != nullptr && !takes(*n.qualifier)) continue;
    if (!take(n, source, out)) return Edit{};
  }
  return out;
}

// Whether `projection` is a star with a name in its lists: what
// StarModifiers(projection, ...).any() tells, without building the map.
bool has_star_modifiers(const Expression& projection);

// The comments a star projection holds (its own, its wrappers' and those
// after the names of its lists), in that order: written after the last
// column the star becomes, so that writing it out as columns keeps them.
std::vector<std::string> star_comments(const Expression& projection);

// star_comments(star) appended to `last`'s own comments.
void carry_star_comments(const Expression& star, Expression& last);

}  // namespace varilex::optimizer
