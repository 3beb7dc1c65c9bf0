// What a star's EXCEPT (EXCLUDE), REPLACE and RENAME lists do to the columns
// it lists: shared by the qualification and the analysis' star expansion, so
// that a star written out as columns keeps the query's meaning, and both
// name its columns as the output-name rules do.
#pragma once

#include <string_view>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"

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
  // `column` as a source lists it (a match key); the lists' names it matches
  // are marked as used.
  Edit edit(std::string_view column);

  // Whether every name of the lists matched a column given to edit(): a
  // name no source has makes the query an error, and the star is left as
  // written for validation to report.
  bool all_matched() const;

 private:
  enum class Role { Except, Replace, Rename };
  struct Name {
    Role role;
    std::string key;
    const ast::Alias* replace = nullptr;
    const ast::Identifier* to = nullptr;
    bool matched = false;
  };
  DialectType dialect_;
  std::vector<Name> names_;
};

}  // namespace varilex::optimizer
