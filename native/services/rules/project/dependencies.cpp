/*
 * Works out which __ref and __source calls a model makes and whether each sits in a simple import
 * CTE of its own. Calls are read twice: from the tokens of the query text, which catches them
 * wherever they stand, and from the FROM and JOIN items of the parsed tree. Both forms are
 * lower-cased and written without spaces between arguments so that they can be compared as
 * strings. The analysis stores these lists and the violations of each CTE, and the import check
 * later turns them into findings.
 */
#include "native/services/rules/project/dependencies.h"

#include <algorithm>

#include "native/services/rules/project/scopes.h"
#include "native/services/rules/rules_dialect.h"
#include "sql/ast/display.h"
#include "sql/ast/records.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/json/value.h"
#include "sql/tokens/unicode.h"
#include "sql/traversal/walk.h"

namespace vantrel::rules {

namespace ast = varilex::ast;
using varilex::Expression;
using varilex::ExpressionKind;

namespace {

// The rendered, lower-cased call, or nothing when an argument does not render.
std::optional<std::string> dependency_call_text(const Expression& table, const varilex::Dialect& dialect) {
  // A name here also proves that the unaliased node is a function, so the pointer taken next is
  // not null.
  std::optional<std::string> name = dependency_call_name(table);
  if (!name) return std::nullopt;
  const auto* call = unaliased(table).get_if<ast::Function>();
  std::string text = *name + "(";
  for (std::size_t i = 0; i < call->args.size(); ++i) {
    auto written = varilex::generate_sql(dialect, call->args[i]);
    if (!written.ok()) return std::nullopt;
    // A bare comma matches the text joined from tokens, which has no spaces between them.
    if (i) text += ",";
    text += ascii::lower(written.value());
  }
  return text + ")";
}

}  // namespace

// Missing leading parts are left out, so a table with a schema but no catalog renders as
// schema.name.
std::string object_name_text(const ast::TableRef& table) {
  std::string out;
  if (table.catalog) out += ast::render_identifier(*table.catalog) + ".";
  if (table.schema) out += ast::render_identifier(*table.schema) + ".";
  return out + ast::render_identifier(table.name);
}

// Works on tokens, so a call counts even where the tree has no table, such as inside an
// expression. Whitespace between tokens disappears, and __REF( a ) and __ref(a) give the same
// text. A query that cannot be tokenized yields an error, not an empty list.
Result<std::vector<std::string>, std::string> dependency_calls_in_tokens(std::string_view sql,
                                                                         std::string_view dialect) {
  varilex::Dialect handle = varilex::dialect_from_type(rules_parser_dialect(dialect));
  auto tokens = varilex::tokenize_sql(handle, sql);
  if (!tokens.ok()) return make_err("could not tokenize model dependencies: " + varilex::to_string(tokens.error()));
  // Spans count characters: the token texts are cut from the decoded text.
  std::vector<char32_t> chars;
  // The spans index characters, not bytes, so slicing the UTF-8 input directly would go wrong
  // after the first multi-byte character.
  varilex::unicode::decode_utf8(sql, chars);
  std::vector<std::string> texts;
  for (const varilex::OwnedToken& t : tokens.value()) {
    std::string text;
    for (std::uint64_t k = t.span.start(); k < t.span.end() && k < chars.size(); ++k)
      varilex::unicode::append_utf8(text, chars[k]);
    texts.push_back(ascii::lower(text));
  }
  std::vector<std::string> calls;
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    if ((texts[i] != "__ref" && texts[i] != "__source") || texts[i + 1] != "(") continue;
    std::string call = texts[i];
    // The scan starts on the opening parenthesis, which raises the depth to 1. For __ref((a)) the
    // depth runs 1, 2, 1, 0 and the call ends at the second closing parenthesis.
    std::size_t depth = 0, j = i + 1;
    for (; j < texts.size(); ++j) {
      call += texts[j];
      if (texts[j] == "(") ++depth;
      if (texts[j] == ")" && --depth == 0) break;
    }
    if (j == texts.size()) break;  // the call never closes
    calls.push_back(std::move(call));
    // Resumes after the closing parenthesis, so a call nested in the arguments stays part of the
    // outer call's text and is not listed separately.
    i = j;
  }
  return calls;
}

// The name is matched without regard to case, through an alias if there is one. A function written
// without parentheses does not count.
std::optional<std::string> dependency_call_name(const Expression& table) {
  const auto* call = unaliased(table).get_if<ast::Function>();
  if (!call || call->no_parens) return std::nullopt;
  std::string name = ascii::lower(call->name);
  if (name == "__ref" || name == "__source") return name;
  return std::nullopt;
}

// Visits every SELECT in the tree, nested ones included, and keeps repeats, so a CTE that reads
// the same call twice has two reads. Calls outside FROM and JOIN are not seen here.
std::vector<std::string> dependency_reads(const Expression& query, std::string_view dialect) {
  varilex::Dialect handle = varilex::dialect_from_type(rules_parser_dialect(dialect));
  std::vector<std::string> out;
  auto read = [&](const Expression& table) {
    if (auto text = dependency_call_text(table, handle)) out.push_back(std::move(*text));
  };
  varilex::DfsIter walk(query);
  while (const Expression* node = walk.next()) {
    const auto* select = node->get_if<ast::Select>();
    if (!select) continue;
    if (select->from)
      for (const Expression& item : select->from->expressions) read(item);
    for (const ast::Join& join : select->joins) read(join.this_);
  }
  return out;
}

// Accepts both * and t.*. A quoted "*" is an ordinary field name, so it is not a wildcard.
bool is_wildcard_item(const Expression& item) {
  if (item.kind() == ExpressionKind::Star) return true;
  const auto* dot = item.get_if<ast::DotAccess>();
  return dot && item.is(ExpressionKind::Dot) && !dot->field.quoted && dot->field.name == "*";
}

namespace {

// A name or a qualified name of any length: a column, or field accesses by
// name on one (db.t.a reads as t.a's access of a); a parenthesised base, as
// in (s).a, is an expression, not a name.
bool is_plain_column_reference(const Expression& item) {
  const Expression* at = &unaliased(item);
  // Walks from the outermost field access down to its base; a star at any step disqualifies the
  // item, and the base must be a column.
  while (at->is(ExpressionKind::Dot)) {
    const auto& dot = at->as<ast::DotAccess>();
    if (!dot.field.quoted && dot.field.name == "*") return false;
    at = &dot.this_;
  }
  return at->is(ExpressionKind::Column);
}

}  // namespace

bool is_plain_projection_select(const ast::Select& s, bool lone_star_allowed) {
  if (s.expressions.empty()) return false;
  if (s.where_clause || s.having || s.qualify || s.group_by) return false;
  if (!s.joins.empty()) return false;
  // A wildcard passes only as the sole item; beside other items it fails the column test below.
  if (s.expressions.size() == 1 && is_wildcard_item(s.expressions.front()) && lone_star_allowed) return true;
  return std::all_of(s.expressions.begin(), s.expressions.end(), is_plain_column_reference);
}

// Requires exactly one FROM item, which must be a dependency call, and none of the clauses that
// would change, order or limit the rows read.
bool is_plain_import_query(const Expression& query) {
  const auto* s = query.get_if<ast::Select>();
  if (!s || !s->from || s->from->expressions.size() != 1 || !s->joins.empty()) return false;
  if (!dependency_call_name(s->from->expressions.front())) return false;
  if (s->with || s->order_by || s->limit || s->offset) return false;
  return is_plain_projection_select(*s, true);
}

bool selects_from_source_call(const Expression& query) {
  // The first test must come first: it guarantees that the query is a SELECT with a FROM item,
  // which the second reads unchecked.
  return is_plain_import_query(query) &&
         dependency_call_name(query.as<ast::Select>().from->expressions.front()) == "__source";
}

Result<ModelDependencies, std::string> analyze_model_dependencies(const Expression& query, const Model& model,
                                                                  std::string_view dialect) {
  ModelDependencies out;
  auto calls = dependency_calls_in_tokens(model.query_sql, dialect);
  if (!calls.ok()) return make_err(std::move(calls.error()));
  out.dependency_calls = std::move(calls.value());
  const ast::With* with = query_with(query);
  // Set at the first CTE that reads no dependency and not cleared again, so every import after
  // that point is out of order.
  bool after_logical = false;
  if (with)
    for (const ast::Cte& cte : with->ctes) {
      ImportCteRecord record;
      record.name = cte.alias.name;
      std::tie(record.line, record.column) = name_start(cte.alias);
      record.pure = is_plain_import_query(cte.this_);
      std::vector<std::string> reads = dependency_reads(cte.this_, dialect);
      // Such a CTE is logical. Its record is still kept, but without dependencies, which is how
      // the import check knows to skip it.
      if (reads.empty()) {
        after_logical = true;
      } else {
        if (reads.size() > 1) record.violations.push_back(ImportViolation::MultipleDependencies);
        if (after_logical) record.violations.push_back(ImportViolation::AfterLogicalCtes);
        if (!record.pure) record.violations.push_back(ImportViolation::TransformationLogic);
        record.dependencies = std::move(reads);
      }
      out.import_ctes.push_back(std::move(record));
    }
  // A passthrough model has one reference, one call and one pure import CTE, and its final SELECT
  // only projects columns from that CTE. The table name is compared as rendered text, so a
  // schema-qualified name does not match.
  if (model.references.size() == 1 && out.dependency_calls.size() == 1 && out.import_ctes.size() == 1 &&
      out.import_ctes.front().pure) {
    const auto* s = query.get_if<ast::Select>();
    if (s && s->from && s->from->expressions.size() == 1 && s->joins.empty()) {
      const auto* table = s->from->expressions.front().get_if<ast::TableRef>();
      out.passthrough = table && object_name_text(*table) == out.import_ctes.front().name &&
                        is_plain_projection_select(*s, true);
    }
  }
  return out;
}

void check_import_ctes(const ModelRuleContext& context, const RuleCatalogueEntry& entry, std::vector<Fault>& findings) {
  std::vector<std::string> single;
  for (const ImportCteRecord& r : context.dependencies.import_ctes) {
    // Also guards the dereferences that follow, since logical CTEs have no dependency list.
    if (!r.dependencies) continue;
    if (r.dependencies->size() == 1) single.push_back(r.dependencies->front());
    std::string quoted = json::quoted_text(r.name);
    for (ImportViolation v : r.violations) {
      Fault f = make_finding(context.model, entry, std::make_pair(r.line, r.column));
      switch (v) {
        case ImportViolation::MultipleDependencies: f.message = "import CTE " + quoted + " reads multiple dependencies"; break;
        case ImportViolation::AfterLogicalCtes: f.message = "import CTE " + quoted + " appears after logical CTEs"; break;
        case ImportViolation::TransformationLogic:
          f.message = "import CTE " + quoted + " contains transformation logic";
          break;
      }
      push_finding(findings, std::move(f));
    }
  }
  // Sorted copies allow comparison regardless of order while leaving the context's list in its
  // original order.
  std::vector<std::string> calls = context.dependencies.dependency_calls;
  std::sort(calls.begin(), calls.end());
  std::sort(single.begin(), single.end());
  bool duplicates = std::adjacent_find(calls.begin(), calls.end()) != calls.end();
  // Both tests are needed. If calls a and b exist but only a has its own import, the lists differ.
  // If a is imported twice, both lists are a, a and only the duplicate test catches it.
  if (duplicates || single != calls) {
    Fault f = make_finding(context.model, entry);
    f.message = "each __ref/__source must appear once in its own top-level import CTE";
    push_finding(findings, std::move(f));
  }
}

}  // namespace vantrel::rules
