// Writers of the key and index kinds described in
// sql/ast/nodes/constraint_nodes.toml: PRIMARY KEY and FOREIGN KEY in node
// form, one index option, the parameters of an index, an operator class and
// the bare index clause. The text is the same for every target.
#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

// " (a, b)" for a non-empty list; nothing otherwise.
GenStatus write_column_list(Generator& g, std::string_view open, const std::vector<Expression>& items) {
  if (items.empty()) return gen_ok();
  g.write(open);
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

GenStatus write_each_after_blank(Generator& g, const std::vector<Expression>& items) {
  for (const auto& item : items) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, item));
  }
  return gen_ok();
}

// The keyword text (written as given) and the child, for a present child.
GenStatus write_prefixed(Generator& g, std::string_view prefix, const std::optional<Expression>& child) {
  if (!child.has_value()) return gen_ok();
  write_keyword(g, prefix);
  return generate_subexpression(g, *child);
}

}  // namespace

GenStatus generate_primary_key(Generator& g, const ast::PrimaryKey& k) {
  write_keyword(g, "PRIMARY KEY");
  VANTREL_TRY(write_prefixed(g, " ", k.this_));
  VANTREL_TRY(write_column_list(g, " (", k.expressions));
  VANTREL_TRY(write_prefixed(g, " ", k.include));
  return write_each_after_blank(g, k.options);
}

GenStatus generate_foreign_key(Generator& g, const ast::ForeignKey& k) {
  write_keyword(g, "FOREIGN KEY");
  VANTREL_TRY(write_column_list(g, " (", k.expressions));
  VANTREL_TRY(write_prefixed(g, " ", k.reference));
  // ON DELETE comes first whatever order the source had.
  VANTREL_TRY(write_prefixed(g, " ON DELETE ", k.delete_));
  VANTREL_TRY(write_prefixed(g, " ON UPDATE ", k.update));
  return write_each_after_blank(g, k.options);
}

GenStatus generate_index_constraint_option(Generator& g, const ast::IndexConstraintOption& o) {
  // One option a node: the first present field wins.
  if (o.key_block_size.has_value()) return write_prefixed(g, "KEY_BLOCK_SIZE = ", o.key_block_size);
  if (o.using_.has_value()) return write_prefixed(g, "USING ", o.using_);
  if (o.parser.has_value()) return write_prefixed(g, "WITH PARSER ", o.parser);
  if (o.comment.has_value()) return write_prefixed(g, "COMMENT ", o.comment);
  if (o.visible.has_value()) return generate_subexpression(g, *o.visible);
  if (o.engine_attr.has_value()) return write_prefixed(g, "ENGINE_ATTRIBUTE = ", o.engine_attr);
  return write_prefixed(g, "SECONDARY_ENGINE_ATTRIBUTE = ", o.secondary_engine_attr);
}

GenStatus generate_index_parameters(Generator& g, const ast::IndexParameters& p) {
  VANTREL_TRY(write_prefixed(g, "USING ", p.using_));
  // The column list follows the access method with no blank: USING btree(a).
  VANTREL_TRY(write_column_list(g, "(", p.columns));
  VANTREL_TRY(write_prefixed(g, " PARTITION BY ", p.partition_by));
  VANTREL_TRY(write_prefixed(g, " ", p.where_));
  if (p.include.has_value()) {
    write_keyword(g, " INCLUDE");
    VANTREL_TRY(expr_detail::generate_enclosed(g, " (", *p.include, ")"));
  }
  if (p.with_storage.has_value()) {
    write_keyword(g, " WITH");
    VANTREL_TRY(expr_detail::generate_enclosed(g, " (", *p.with_storage, ")"));
  }
  return write_prefixed(g, " USING INDEX TABLESPACE ", p.tablespace);
}

GenStatus generate_opclass(Generator& g, const ast::Opclass& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  g.write(' ');
  return generate_subexpression(g, o.expression);
}

GenStatus generate_index(Generator& g, const ast::Index& i) {
  if (i.unique) write_keyword(g, "UNIQUE ");
  if (i.primary.has_value()) write_keyword(g, "PRIMARY ");
  if (i.amp.has_value()) write_keyword(g, "AMP ");
  // With a table the clause reads "name ON table(...)", without INDEX.
  if (!i.table.has_value()) write_keyword(g, "INDEX ");
  if (i.this_.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *i.this_));
    g.write(' ');
  }
  VANTREL_TRY(write_prefixed(g, "ON ", i.table));
  return write_column_list(g, "(", i.params);
}

}  // namespace varilex
