// CREATE TYPE: enumerations, composite, range and base types, and types
// built on an existing data type with a default and checks.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

namespace {

using TD = ast::TypeDefinition;

GenStatus write_composite(Generator& g, const std::vector<ast::TypeAttribute>& attributes) {
  g.write('(');
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const ast::TypeAttribute& a = attributes[i];
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, a.name));
    g.write(' ');
    VANTREL_TRY(generate_data_type(g, a.data_type));
    if (a.collate.has_value()) {
      write_keyword(g, " COLLATE ");
      VANTREL_TRY(generate_identifier(g, *a.collate));
    }
  }
  g.write(')');
  return gen_ok();
}

GenStatus write_range(Generator& g, const TD::Range& r) {
  // PostgreSQL spells the option names in lower case.
  const bool postgres = g.targets(DialectType::PostgreSQL);
  const auto option = [&](std::string_view upper, std::string_view lower) {
    if (postgres) {
      g.write(lower);
    } else {
      write_keyword(g, upper);
    }
    g.write(" = ");
  };
  write_keyword(g, "RANGE");
  g.write(" (");
  option("SUBTYPE", "subtype");
  VANTREL_TRY(generate_data_type(g, r.subtype));
  if (r.subtype_diff.has_value()) {
    g.write(", ");
    option("SUBTYPE_DIFF", "subtype_diff");
    g.write(*r.subtype_diff);
  }
  if (r.canonical.has_value()) {
    g.write(", ");
    option("CANONICAL", "canonical");
    g.write(*r.canonical);
  }
  g.write(')');
  return gen_ok();
}

void write_base(Generator& g, const TD::Base& b) {
  g.write('(');
  write_keyword(g, "INPUT");
  g.write(" = ");
  g.write(b.input);
  g.write(", ");
  write_keyword(g, "OUTPUT");
  g.write(" = ");
  g.write(b.output);
  if (b.internallength.has_value()) {
    g.write(", ");
    write_keyword(g, "INTERNALLENGTH");
    g.write(" = ");
    g.write(std::to_string(*b.internallength));
  }
  g.write(')');
}

// The domain's own NOT NULL, as the reader keeps it: an unnamed check that
// the bare word VALUE is not null. A written CHECK (VALUE IS NOT NULL) reads
// its VALUE as a column, so the two stay apart.
bool is_domain_not_null(const ast::DomainConstraint& c) {
  if (c.name.has_value() || !c.check.is(ExpressionKind::IsNull)) return false;
  const auto& n = c.check.as<ast::IsNull>();
  if (!n.not_ || n.postfix_form || !n.this_.is(ExpressionKind::Identifier)) return false;
  const auto& value = n.this_.as<ast::Identifier>();
  return !value.quoted && value.name == "VALUE";
}

GenStatus write_domain(Generator& g, const TD::Domain& d) {
  VANTREL_TRY(generate_data_type(g, d.base_type));
  if (d.default_.has_value()) {
    write_keyword(g, " DEFAULT ");
    VANTREL_TRY(generate_subexpression(g, *d.default_));
  }
  for (const auto& c : d.constraints) {
    g.write(' ');
    if (is_domain_not_null(c)) {
      write_keyword(g, "NOT NULL");
      continue;
    }
    if (c.name.has_value()) {
      write_keyword(g, "CONSTRAINT ");
      VANTREL_TRY(generate_identifier(g, *c.name));
      g.write(' ');
    }
    write_keyword(g, "CHECK");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, c.check));
    g.write(')');
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_create_type(Generator& g, const ast::CreateType& t) {
  // A domain is created by CREATE DOMAIN: CREATE TYPE ... AS numeric would
  // be another statement (or none).
  write_keyword(g, t.definition.get_if<TD::Domain>() != nullptr ? "CREATE DOMAIN" : "CREATE TYPE");
  if (t.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, t.name));
  const auto* base = t.definition.get_if<TD::Base>();
  if (base != nullptr && base->input.empty() && base->output.empty() && !base->internallength.has_value())
    return gen_ok();
  write_keyword(g, " AS ");
  if (const auto* labels = t.definition.get_if<TD::Enum>()) {
    write_keyword(g, "ENUM");
    g.write(" (");
    for (std::size_t i = 0; i < labels->value.size(); ++i) {
      if (i) g.write(", ");
      // Labels are stored text: escaped for their quote.
      write_string_literal(g, labels->value[i]);
    }
    g.write(')');
    return gen_ok();
  }
  if (const auto* composite = t.definition.get_if<TD::Composite>()) return write_composite(g, composite->value);
  if (const auto* range = t.definition.get_if<TD::Range>()) return write_range(g, *range);
  if (base != nullptr) {
    write_base(g, *base);
    return gen_ok();
  }
  return write_domain(g, *t.definition.get_if<TD::Domain>());
}

}  // namespace varilex
