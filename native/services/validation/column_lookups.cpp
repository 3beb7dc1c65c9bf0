/*
 * Ties the columns of a clause to the sources of its scope. resolve_clause_column walks an
 * expression, takes each column's source key from its written qualifier or, without one, from the
 * resolver, and looks that key up in the scope; name_use_source then labels the source found. A
 * column without a source is dropped without an error, so the result can hold fewer uses than the
 * clause has columns.
 */
#include "native/services/validation/column_lookups.h"

#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/optimizer/scope/source_key.h"
#include "sql/support/ascii.h"
#include "sql/traversal/walk.h"

namespace vantrel::validation {

namespace opt = varilex::optimizer;
namespace ast = varilex::ast;

// Only a source that is a plain table reference has a table name of its own. For other sources,
// and for a missing alias, the written part of the key stands in.
void name_use_source(ClauseColumnUse& use, std::string_view key, const opt::ScopeSource& source) {
  const auto* table = source.expression ? source.expression->get_if<ast::TableRef>() : nullptr;
  const std::string written(opt::split_source_key(key).name);
  use.source_name = table != nullptr ? display_identifier(table->name) : written;
  use.source_alias = source.alias ? *source.alias : written;
}

std::string display_identifier(const ast::Identifier& id) {
  std::string out;
  ast::fmt_identifier(id, out);
  return out;
}

bool source_provides_column(opt::Resolver& resolver, const std::string& source, std::string_view column) {
  auto columns = resolver.source_columns(source);
  if (columns.ok()) {
    for (const std::string& c : columns.value())
      if (ascii::iequals(c, column)) return true;
    // A listing that worked is final, even an empty one; the scope check below is only for sources
    // that could not be listed.
    return false;
  }
  for (const auto& entry : resolver.scope().sources)
    if (ascii::iequals(entry.first, source)) return true;
  return false;
}

void resolve_clause_column(opt::Resolver& resolver, const varilex::Expression& expression, std::string_view context,
                           std::vector<ClauseColumnUse>& out) {
  const auto expression_sql = std::make_shared<const std::string>(ast::fmt_expression(expression));
  varilex::DfsIter it(expression);
  while (const varilex::Expression* node = it.next()) {
    const auto* column = node->get_if<ast::Column>();
    if (column == nullptr) continue;
    std::string name = display_identifier(column->name);
    std::string key;
    if (column->table) {
      key = display_identifier(*column->table);
    } else {
      auto source = resolver.resolve_column_source(name);
      // The resolver gave no source for the bare name, so no use is recorded.
      if (!source) continue;
      key = std::move(*source);
    }
    const opt::ScopeSource* source = resolver.scope().sources.find(key);
    if (source == nullptr) continue;
    ClauseColumnUse use;
    use.context = context;
    use.expression_sql = expression_sql;
    name_use_source(use, key, *source);
    use.column = std::move(name);
    // A qualified reference carries its position on its name only.
    if (const auto& span = column->span ? column->span : column->name.span) {
      use.start = span->start();
      use.end = span->end();
      use.line = span->line();
      use.column_offset = span->column();
    }
    out.push_back(std::move(use));
  }
}

}  // namespace vantrel::validation
