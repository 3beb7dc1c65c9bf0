// Loading and unloading data: COPY with its parameters, credentials and files,
// LOAD DATA, GET and PUT with stage references, and the DIRECTORY target of an
// INSERT.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/generator/ddl/alter.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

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

// A stage reference kept as a string literal: bare while it is a plain
// location, otherwise the node as written (a quoted string).
GenStatus write_copy_location(Generator& g, const Expression& e) {
  if (const auto* lit = e.get_if<ast::Literal>()) {
    const auto* text = lit->get_if<ast::Literal::String>();
    if (text != nullptr && !text->value.empty() && text->value.front() == '@' && is_bare_location(text->value)) {
      g.write(text->value);
      return gen_ok();
    }
  }
  return generate_subexpression(g, e);
}

GenStatus write_copy_file(Generator& g, const Expression& e) {
  if (e.is(K::Identifier) && e.as<ast::Identifier>().quoted) {
    write_quoted_identifier(g, e.as<ast::Identifier>().name, U'`', U'`');
    return gen_ok();
  }
  return write_copy_location(g, e);
}

// The value of a space-separated COPY option: strings through the string
// writer, names bare or in double quotes.
GenStatus write_copy_space_value(Generator& g, const Expression& value) {
  if (const auto* lit = value.get_if<ast::Literal>()) {
    if (const auto* text = lit->get_if<ast::Literal::String>()) {
      write_string_literal(g, text->value);
      return gen_ok();
    }
  }
  const ast::Identifier* name = nullptr;
  if (value.is(K::Identifier)) name = &value.as<ast::Identifier>();
  if (value.is(K::Column)) name = &value.as<ast::Column>().name;
  if (name == nullptr) return generate_subexpression(g, value);
  // A bare word stays bare as the reader took it (a stage such as @s among
  // them); a quoted name is quoted again for the target.
  if (name->quoted) {
    write_quoted_identifier(g, name->name, g.config().identifier_quote_start, g.config().identifier_quote_end);
  } else {
    g.write(name->name);
  }
  return gen_ok();
}

GenStatus write_copy_space_option(Generator& g, const ast::CopyParameter& p) {
  write_separator(g);
  // The reader takes a space-separated option's name from one word token
  // only (never a quoted name): the word as it was written reads back.
  g.write(p.name);
  if (p.value.has_value()) {
    g.write(p.eq ? " = " : " ");
    if (p.values.empty()) return write_copy_space_value(g, *p.value);
    g.write('(');
    for (std::size_t i = 0; i < p.values.size(); ++i) {
      if (i) g.write(' ');
      VANTREL_TRY(generate_copy_option(g, p.values[i]));
    }
    g.write(')');
    return gen_ok();
  }
  if (p.values.empty()) return gen_ok();
  g.write(p.eq ? " = (" : " (");
  const std::string_view separator = p.eq && p.values.front().is(K::Eq) ? " " : ", ";
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    if (i) g.write(separator);
    VANTREL_TRY(generate_copy_option(g, p.values[i]));
  }
  g.write(')');
  return gen_ok();
}

GenStatus write_copy_with_options(Generator& g, const std::vector<ast::CopyParameter>& params) {
  if (params.empty()) return gen_ok();
  write_keyword(g, " WITH");
  g.write(" (");
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) g.write(", ");
    const auto& p = params[i];
    write_option_name(g, p.name, true);
    if (!p.values.empty()) {
      g.write(" = (");
      for (std::size_t v = 0; v < p.values.size(); ++v) {
        if (v) g.write(", ");
        VANTREL_TRY(generate_copy_option(g, p.values[v]));
      }
      g.write(')');
    } else if (p.value.has_value()) {
      g.write(p.eq ? " = " : " ");
      VANTREL_TRY(generate_subexpression(g, *p.value));
    }
  }
  g.write(')');
  return gen_ok();
}

// [STORAGE_INTEGRATION = s] CREDENTIALS ... [ENCRYPTION = e], each text
// through the name, word or string writer. `leading_break` puts a break
// before the first piece (inside COPY).
void write_credentials_clause(Generator& g, const ast::Credentials& c, bool leading_break) {
  if (c.storage.has_value()) {
    if (leading_break) write_separator(g);
    leading_break = true;
    write_keyword(g, "STORAGE_INTEGRATION");
    g.write(" = ");
    write_stored_name(g, *c.storage);
  }
  if (leading_break) write_separator(g);
  write_keyword(g, "CREDENTIALS");
  if (c.credentials.size() == 1 && c.credentials.front().first.empty()) {
    g.write(' ');
    write_string_literal(g, c.credentials.front().second);
  } else {
    g.write(" = (");
    for (std::size_t i = 0; i < c.credentials.size(); ++i) {
      if (i) g.write(' ');
      write_stored_word(g, c.credentials[i].first);
      g.write('=');
      write_string_literal(g, c.credentials[i].second);
    }
    g.write(')');
  }
  if (c.encryption.has_value()) {
    write_keyword(g, " ENCRYPTION");
    g.write(" = ");
    write_stored_word(g, *c.encryption);
  }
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

namespace varilex {

GenStatus generate_copy(Generator& g, const ast::CopyStmt& c) {
  write_keyword(g, c.is_into ? "COPY INTO " : "COPY ");
  VANTREL_TRY(write_copy_location(g, c.this_));
  if (c.kind || !c.files.empty()) {
    write_separator(g);
    write_keyword(g, c.kind ? "FROM " : "TO ");
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      // The reader takes the files of a list only with commas between them.
      if (i) g.write(", ");
      VANTREL_TRY(write_copy_file(g, c.files[i]));
    }
  }
  if (c.with_wrapped) {
    if (c.credentials.has_value()) VANTREL_TRY(report_unsupported(g, "COPY credentials are not written in a WITH option list"));
    return write_copy_with_options(g, c.params);
  }
  if (c.credentials.has_value()) write_credentials_clause(g, *c.credentials, true);
  for (const auto& p : c.params) VANTREL_TRY(write_copy_space_option(g, p));
  return gen_ok();
}

GenStatus generate_credentials(Generator& g, const ast::Credentials& c) {
  write_credentials_clause(g, c, false);
  return gen_ok();
}

GenStatus generate_copy_parameter(Generator& g, const ast::CopyParameter& p) {
  write_option_name(g, p.name, true);
  const std::string_view separator = p.eq ? " = " : " ";
  if (p.value.has_value()) {
    g.write(separator);
    VANTREL_TRY(generate_subexpression(g, *p.value));
  }
  if (!p.values.empty()) {
    g.write(separator);
    VANTREL_TRY(write_parenthesized_list(g, p.values));
  }
  return gen_ok();
}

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

// The path and the class names are texts: each through the string writer.
GenStatus generate_load_data(Generator& g, const ast::LoadData& l) {
  write_keyword(g, "LOAD DATA");
  if (l.local) write_keyword(g, " LOCAL");
  write_keyword(g, " INPATH ");
  write_string_literal(g, l.inpath);
  if (l.overwrite) write_keyword(g, " OVERWRITE");
  write_keyword(g, " INTO TABLE ");
  // A table name writes those kept on the lines before it.
  if (l.table.is(ExpressionKind::Table)) {
    VANTREL_TRY(generate_table_with_leading_comments(g, l.table.as<ast::TableRef>()));
  } else {
    VANTREL_TRY(generate_subexpression(g, l.table));
  }
  if (!l.partition.empty()) VANTREL_TRY(write_partition_pairs(g, l.partition));
  if (l.input_format.has_value()) {
    write_keyword(g, " INPUTFORMAT ");
    write_string_literal(g, *l.input_format);
  }
  if (l.serde.has_value()) {
    write_keyword(g, " SERDE ");
    write_string_literal(g, *l.serde);
  }
  return gen_ok();
}

}  // namespace varilex
