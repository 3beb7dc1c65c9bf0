// Short texts for nodes and names, used in diagnostics and for matching names.
#pragma once

#include <string>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"

namespace varilex::ast {

// The display form of a node: literals, booleans, NULL, identifiers, columns
// and the star have short forms, a SELECT is "SELECT ...", anything else its
// debug form.
void fmt_expression(const Expression& e, std::string& out);
// The name, in double quotes when it was quoted (inner quotes not doubled).
void fmt_identifier(const Identifier& id, std::string& out);
// The literal's text in the form it was written in (nothing escaped).
void fmt_literal(const Literal& lit, std::string& out);
// The identifier as SQL writes it: quoted names with inner quotes doubled.
std::string render_identifier(const Identifier& id);

std::string fmt_expression(const Expression& e);

}  // namespace varilex::ast
