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
  Edit edit(std::string_view key);

  // Whether every name of the lists matched a column given to edit(): a
  // name no source has makes the query an error, and the star is left as
  // written for validation to report.
  bool all_matched() const;

 private:
  enum class Role { Except, Replace, Rename };
  struct Name {
    Role role;
    const ast::Alias* replace = nullptr;
    const ast::Identifier* to = nullptr;
    bool matched = false;
  };
  void add(Role role, const ast::Identifier& id, const ast::Alias* replace, const ast::Identifier* to);
  DialectType dialect_;
  std::vector<Name> names_;
  // Key to the names carrying it, in list order: a wide table with a long
  // list stays linear. Looked up by view: no key is copied to be found.
  std::unordered_map<std::string, std::vector<std::size_t>, NameHash, NameEqual> by_key_;
  std::size_t unmatched_ = 0;
};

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
