// Writers of the kinds described in sql/ast/nodes/dml.toml that the
// generator core leaves to the node writers: GET, MERGE, PUT and the
// DIRECTORY target of an INSERT.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

// Replaces the MERGE target names for the life of the guard and puts the
// enclosing ones back on every path out.
class MergeTargetScope {
 public:
  MergeTargetScope(Generator& g, std::vector<std::string> names) : g_(g), saved_(std::move(g.merge_target_names)) {
    g_.merge_target_names = std::move(names);
  }
  ~MergeTargetScope() { g_.merge_target_names = std::move(saved_); }
  MergeTargetScope(const MergeTargetScope&) = delete;
  MergeTargetScope& operator=(const MergeTargetScope&) = delete;

 private:
  Generator& g_;
  std::vector<std::string> saved_;
};

// The names the target of a MERGE is known by: its own name and its alias.
std::vector<std::string> merge_target_names(const Generator& g, const Expression& target) {
  std::vector<std::string> names;
  const D d = g.dialect();
  if (!(d == D::PostgreSQL || d == D::Trino || d == D::Presto || d == D::Redshift || d == D::Athena)) return names;
  const auto own_name = [&names](const Expression& e) {
    if (e.is(K::Identifier)) names.push_back(e.as<ast::Identifier>().name);
    if (e.is(K::Table)) names.push_back(e.as<ast::TableRef>().name.name);
  };
  if (target.is(K::Alias)) {
    const auto& alias = target.as<ast::Alias>();
    own_name(alias.this_);
    names.push_back(alias.alias.name);
  } else {
    own_name(target);
  }
  return names;
}

// Characters a stage location keeps bare (@stage/dir/file.csv, ~/x).
bool is_bare_location(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = is_word(std::string_view(&c, 1)) || c == '@' || c == '~' || c == '%' || c == '/' || c == '.' ||
                    c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

GenStatus generate_get(Generator& g, const ast::Get& get) {
  write_keyword(g, "GET ");
  VANTREL_TRY(generate_subexpression(g, get.this_));
  if (get.target.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *get.target));
  }
  for (const auto& p : get.properties) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p));
  }
  return gen_ok();
}

GenStatus generate_merge(Generator& g, const ast::Merge& m) {
  if (m.with_.has_value()) {
    if (m.with_->is(K::With)) {
      VANTREL_TRY(generate_with_clause(g, m.with_->as<ast::With>()));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.with_));
    }
    g.write(' ');
  }
  write_keyword(g, "MERGE INTO ");
  if (g.targets(D::Oracle) && m.this_.is(K::Alias)) {
    const auto& alias = m.this_.as<ast::Alias>();
    VANTREL_TRY(generate_subexpression(g, alias.this_));
    g.write(' ');
    VANTREL_TRY(generate_identifier(g, alias.alias));
  } else {
    VANTREL_TRY(generate_subexpression(g, m.this_));
  }
  write_separator(g);
  write_keyword(g, "USING ");
  VANTREL_TRY(generate_subexpression(g, m.using_));
  if (m.on.has_value()) {
    write_separator(g);
    write_keyword(g, "ON ");
    VANTREL_TRY(generate_subexpression(g, *m.on));
  }
  if (m.using_cond.has_value()) {
    write_keyword(g, " USING");
    g.write(" (");
    if (m.using_cond->is(K::Tuple)) {
      VANTREL_TRY(generate_list(g, m.using_cond->as<ast::Tuple>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *m.using_cond));
    }
    g.write(')');
  }
  if (m.whens.has_value()) {
    MergeTargetScope names(g, merge_target_names(g, m.this_));
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, *m.whens));
  }
  if (m.returning.has_value()) {
    write_separator(g);
    VANTREL_TRY(generate_subexpression(g, *m.returning));
  }
  return gen_ok();
}

GenStatus generate_put(Generator& g, const ast::PutStmt& p) {
  write_keyword(g, "PUT ");
  // Stored texts: a quoted source goes through the string writer, and a
  // location that is no plain path stays a string literal.
  if (p.source_quoted || !is_bare_location(p.source)) {
    write_string_literal(g, p.source);
  } else {
    g.write(p.source);
  }
  g.write(' ');
  const auto* lit = p.target.get_if<ast::Literal>();
  const auto* text = lit != nullptr ? lit->get_if<ast::Literal::String>() : nullptr;
  if (text != nullptr && is_bare_location(text->value)) {
    g.write(text->value);
  } else {
    VANTREL_TRY(generate_subexpression(g, p.target));
  }
  for (const auto& param : p.params) {
    g.write(' ');
    g.write(param.name);
    if (param.value.has_value()) {
      g.write('=');
      VANTREL_TRY(generate_subexpression(g, *param.value));
    }
  }
  return gen_ok();
}

GenStatus generate_directory(Generator& g, const ast::Directory& d) {
  if (d.local.has_value()) write_keyword(g, "LOCAL ");
  write_keyword(g, "DIRECTORY ");
  VANTREL_TRY(generate_subexpression(g, d.this_));
  if (d.row_format.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *d.row_format));
  }
  return gen_ok();
}

}  // namespace varilex
