// Pieces of DML statements: one branch of a multi-table INSERT, a COPY
// parameter, the ON EMPTY / ON ERROR / ON NULL behaviour clause and a stage
// reference.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

GenStatus generate_conditional_insert(Generator& g, const ast::ConditionalInsert& c) {
  if (c.else_.has_value()) {
    write_keyword(g, "ELSE ");
  } else if (c.expression.has_value()) {
    write_keyword(g, "WHEN ");
    VANTREL_TRY(generate_subexpression(g, *c.expression));
    write_keyword(g, " THEN ");
  }
  if (!c.this_.is(ExpressionKind::Insert)) return generate_subexpression(g, c.this_);
  // A branch names its target and rows; the rest of an INSERT has no place
  // in it.
  const auto& insert = c.this_.as<ast::Insert>();
  write_keyword(g, "INTO ");
  VANTREL_TRY(generate_table_reference(g, insert.table));
  if (!insert.columns.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_identifier_list(g, insert.columns));
  }
  if (!insert.values.empty()) {
    write_keyword(g, " VALUES");
    for (std::size_t i = 0; i < insert.values.size(); ++i) {
      if (i) g.write(", ");
      g.write(" (");
      VANTREL_TRY(generate_list(g, insert.values[i]));
      g.write(')');
    }
  }
  return gen_ok();
}

GenStatus generate_copy_parameter(Generator& g, const ast::CopyParameter& p) {
  expr_detail::write_stored_word(g, p.name);
  const std::string_view separator = p.eq ? " = " : " ";
  if (p.value.has_value()) {
    g.write(separator);
    VANTREL_TRY(generate_subexpression(g, *p.value));
  }
  if (!p.values.empty()) {
    g.write(separator);
    g.write('(');
    VANTREL_TRY(generate_list(g, p.values));
    g.write(')');
  }
  return gen_ok();
}

GenStatus generate_on_condition(Generator& g, const ast::OnCondition& c) {
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&c.empty, " ON EMPTY"}, {&c.error, " ON ERROR"}, {&c.null, " ON NULL"}};
  bool first = true;
  for (const auto& [value, words] : parts) {
    if (!value->has_value()) continue;
    if (!first) g.write(' ');
    first = false;
    VANTREL_TRY(generate_subexpression(g, **value));
    write_keyword(g, words);
  }
  return gen_ok();
}

namespace {

// Whether a stored stage name or path can stand bare: the characters the
// parser glues from stage tokens, double-quoted parts without a quote inside
// them included. Anything else takes the quoted form.
bool is_bare_stage_text(std::string_view text) {
  bool in_quotes = false;
  for (const char c : text) {
    if (c == '"') {
      in_quotes = !in_quotes;
      continue;
    }
    if (in_quotes) {
      if (c == '\n' || c == '\r') return false;
      continue;
    }
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
    if (!word && std::string_view("@~%./-*").find(c) == std::string_view::npos) return false;
  }
  return !in_quotes;
}

}  // namespace

GenStatus generate_stage_reference(Generator& g, const ast::StageReference& s) {
  std::string location = s.name;
  if (s.path.has_value()) location += *s.path;
  if (s.quoted || !is_bare_stage_text(location)) {
    write_string_literal(g, location);
  } else {
    g.write(location);
  }
  if (!s.file_format.has_value() && !s.pattern.has_value()) return gen_ok();
  g.write(" (");
  if (s.file_format.has_value()) {
    write_keyword(g, "FILE_FORMAT");
    g.write(" => ");
    VANTREL_TRY(generate_subexpression(g, *s.file_format));
  }
  if (s.file_format.has_value() && s.pattern.has_value()) g.write(", ");
  if (s.pattern.has_value()) {
    write_keyword(g, "PATTERN");
    g.write(" => ");
    write_string_literal(g, *s.pattern);
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
