/*
 * Answers which column names a schema table offers, in the spelling a given check compares by. A
 * lookup first rules out sources whose columns may differ from the schema's list, then finds the
 * table's column list and uses its address as the cache key. The name set for each form is built
 * on first request and lent out afterwards, so scopes reading the same table share it.
 */
#include "sql/validation/table_names.h"

#include <algorithm>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::validation {

namespace {

// One column name in `form`, as the check reading that form makes it from
// a listed name.
std::string name_in_form(const std::string& column, NameForm form, DialectType dialect) {
  switch (form) {
    case NameForm::MatchKey:
      return optimizer::identifier_match_key(optimizer::parse_identifier_text(column), dialect);
    case NameForm::Listed:
      return column;
    case NameForm::Folded:
      return optimizer::fold_identifier_case(optimizer::parse_identifier_text(column), dialect);
    case NameForm::Normal:
      return optimizer::apply_normalization_strategy(bare_identifier(column), optimizer::normalization_strategy(dialect))
          .name;
  }
  return column;
}

}  // namespace

const NameSet* SchemaTableNames::find(const optimizer::ScopeSource& source, const optimizer::SchemaLookup& schema,
                                      DialectType dialect, NameForm form) {
  if (&schema != schema_ || dialect != dialect_ || source.renamed_columns != nullptr || source.expression == nullptr)
    return nullptr;
  // The resolver lists such a source's columns as the schema does
  // (table_columns); a column list of the reading node renames them.
  const auto* table = source.expression->get_if<ast::TableRef>();
  if (table == nullptr || !table->column_aliases.empty()) return nullptr;
  const auto view = schema_->schema_column_view(
      optimizer::table_lookup_view(*source.expression, schema_->schema_dialect(), path_storage_));
  if (!view) return nullptr;
  const optimizer::ColumnList& columns = view->keys();
  auto [it, added] = tables_.try_emplace(&columns);
  Table& entry = it->second;
  // Judged once, when the table is first met. An unusable table keeps its entry too, so later
  // lookups return null without scanning the list again.
  if (added) entry.known = !columns.empty() && std::find(columns.begin(), columns.end(), "*") == columns.end();
  if (!entry.known) return nullptr;
  auto& set = entry.sets[static_cast<std::size_t>(form)];
  // Each set sits behind its own unique_ptr and is not rebuilt, so pointers handed out earlier,
  // such as those SourceNames borrows, stay valid while more tables and forms are added.
  if (!set) {
    set = std::make_unique<NameSet>();
    set->reserve(columns.size());
    for (const std::string& column : columns) set->insert(name_in_form(column, form, dialect_));
  }
  return set.get();
}

}  // namespace varilex::validation
