// Writers of the kinds described in sql/ast/nodes/table_properties.toml
// that stand as clause fragments: text around an expression, TAG lists,
// name=value properties, property lists, ON and ON CLUSTER, the wrappers
// that are nothing but their one child, and dictionary ranges.
#include "sql/ast/records.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_tag(Generator& g, const ast::Tag& t) {
  for (const auto* part : {&t.prefix, &t.this_, &t.postfix})
    if (part->has_value()) VANTREL_TRY(generate_subexpression(g, **part));
  return gen_ok();
}

GenStatus generate_tags(Generator& g, const ast::Tags& t) {
  write_keyword(g, "TAG");
  g.write(" (");
  VANTREL_TRY(generate_list(g, t.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_property(Generator& g, const ast::Property& p) {
  VANTREL_TRY(generate_subexpression(g, p.this_));
  if (!p.value.has_value()) return gen_ok();
  g.write('=');
  return generate_subexpression(g, *p.value);
}

GenStatus generate_properties(Generator& g, const ast::Properties& p) { return generate_list(g, p.expressions); }

GenStatus generate_on_property(Generator& g, const ast::OnProperty& p) {
  write_keyword(g, "ON ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_on_cluster(Generator& g, const ast::OnCluster& c) {
  write_keyword(g, "ON CLUSTER ");
  return generate_subexpression(g, c.this_);
}

GenStatus generate_inner_expression(Generator& g, const ast::SqlReadWriteProperty& p) {
  return generate_subexpression(g, p.this_);
}
GenStatus generate_inner_expression(Generator& g, const ast::StabilityProperty& p) {
  return generate_subexpression(g, p.this_);
}
GenStatus generate_inner_expression(Generator& g, const ast::ViewAttributeProperty& p) {
  return generate_subexpression(g, p.this_);
}

GenStatus generate_dict_range(Generator& g, const ast::DictRange& r) {
  // The clause name (LIFETIME, RANGE) is a stored word, never quoted.
  const std::string* name = nullptr;
  if (r.this_.is(ExpressionKind::Identifier)) name = &r.this_.as<ast::Identifier>().name;
  if (r.this_.is(ExpressionKind::Var)) name = &r.this_.as<ast::Var>().this_;
  if (name != nullptr && is_word(*name)) {
    write_keyword(g, *name);
  } else {
    write_keyword(g, "RANGE");
  }
  g.write('(');
  if (r.min.has_value()) {
    write_keyword(g, "MIN ");
    VANTREL_TRY(generate_subexpression(g, *r.min));
  }
  if (r.max.has_value()) {
    write_keyword(g, " MAX ");
    VANTREL_TRY(generate_subexpression(g, *r.max));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
