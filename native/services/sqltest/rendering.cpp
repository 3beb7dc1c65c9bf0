/*
 * Builds the SQL that compares what a chain of models returns with the expected rows.
 * render_comparison turns steps and assertions into CTEs, adds one result row per check and joins
 * the rows with UNION ALL. A LiftContext carries the quoting flags, the names handed out and the
 * lifted CTEs through one rendering, so the lifted definitions are read after the last body is
 * built. The batch entry renders its requests in parallel, each with its own context, and explains
 * empty results in warnings. The sample entry instead selects the differing rows of a single step.
 */
#include "native/services/sqltest/rendering.h"

#include <algorithm>

#include "native/services/headers/shared_helpers.h"
#include "native/services/sqltest/lifting.h"
#include "native/services/sqltest/records.h"
#include "sql/ast/builders.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/dialects/requested_dialect.h"
#include "sql/generator/entries.h"
#include "sql/generator/identifiers.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/support/worker_pool.h"
#include "sql/tokens/tokenizer_settings.h"

namespace vantrel::sqltest {

namespace {

// An absent or unreadable name gives the generic dialect. Both renderers call check_dialect first,
// so that an unknown name is reported and does not end up here.
varilex::Dialect dialect_of(const std::optional<std::string>& name) {
  auto type = varilex::parse_dialect_type(name ? *name : "generic");
  return varilex::dialect_from_type(type.ok() ? type.value() : varilex::DialectType::Generic);
}

// A misspelled dialect would quietly render for the generic one.
Status<std::string> check_dialect(const std::optional<std::string>& name) {
  if (!name || varilex::dialect_by_name(*name)) return ok_unit();
  // The lookup is repeated just for its error text, so requested_dialect_type has to fail for the
  // names that dialect_by_name does not find.
  return make_err(std::move(varilex::requested_dialect_type(*name).error()));
}

// The set-difference keyword of the target dialect. It is written into the
// query between two SELECTs, so only the forms that mean set difference
// are taken.
Result<std::string, std::string> set_difference_keyword(std::string_view op) {
  // Upper-cases the words and joins them with single spaces before comparing: "except", a line
  // break and "all" become "EXCEPT ALL".
  std::string words;
  std::string_view rest = utf8::trim_white_space(op);
  while (!rest.empty()) {
    // The trimmed rest starts with a character that is not a separator, so end is at least 1 and
    // the loop moves forward.
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n' && rest[end] != '\r') ++end;
    if (!words.empty()) words += ' ';
    for (char c : rest.substr(0, end)) words += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    rest = utf8::trim_white_space(rest.substr(end));
  }
  if (words == "EXCEPT" || words == "EXCEPT ALL" || words == "MINUS") return words;
  return make_err("setDifferenceOperator must be EXCEPT, EXCEPT ALL or MINUS, not '" + std::string(op) + "'");
}

// A column named by the caller, as the dialect writes it: a quoted name keeps
// its quotes, a plain name stays plain, and any other text is written as one
// quoted name, so no caller text reaches the query unquoted.
Result<std::string, std::string> column_text(const varilex::Dialect& dialect, std::string_view column) {
  std::string_view t = utf8::trim_white_space(column);
  // Starts with the whole trimmed text as the name; it is replaced below when the text proves to
  // be one well-formed quoted name.
  varilex::ast::Identifier id = varilex::bare_identifier(std::string(t));
  char open = t.empty() ? '\0' : t.front();
  char close = open == '[' ? ']' : open;
  // The length check keeps a lone quote character from serving as both its own opener and closer.
  if (t.size() >= 2 && (open == '"' || open == '`' || open == '[') && t.back() == close) {
    std::string inner;
    std::string_view body = t.substr(1, t.size() - 2);
    bool well_formed = true;
    for (std::size_t i = 0; i < body.size(); ++i) {
      // A doubled closer stands for one character, so "a""b" yields the name a"b. A single closer
      // inside, as in "a" || "b", shows that the text is not one name; the whole text, quotes
      // included, is then written as a quoted name.
      if (body[i] == close) {
        if (i + 1 < body.size() && body[i + 1] == close) {
          inner += close;
          ++i;
          continue;
        }
        well_formed = false;
        break;
      }
      inner += body[i];
    }
    if (well_formed) {
      id.name = std::move(inner);
      id.quoted = true;
    } else {
      id.quoted = true;
    }
  } else {
    id.quoted = !varilex::is_plain_identifier(t);
  }
  auto text = varilex::generate_sql(dialect, varilex::column_node(std::move(id)));
  if (!text.ok()) return make_err("cannot write the expected column '" + std::string(column) + "'");
  return std::move(text.value());
}

// The select list of a comparison: the expected columns, or every column
// when there are none (an empty list as well: it would select nothing).
Result<std::string, std::string> comparison_columns(const varilex::Dialect& dialect, const ChainStep& step) {
  if (!step.expected_columns || step.expected_columns->empty()) return std::string("*");
  std::string out;
  for (const std::string& c : *step.expected_columns) {
    // The order is kept, and callers put the same list on both sides of the set difference, which
    // matches columns by position.
    VANTREL_ASSIGN_OR_RETURN(std::string text, column_text(dialect, c));
    if (!out.empty()) out += ", ";
    out += text;
  }
  return out;
}

// A string literal as the dialect writes it (quote doubling, or backslash
// escapes where the dialect reads them).
Result<std::string, std::string> literal_text(const varilex::Dialect& dialect, std::string text) {
  auto written = varilex::generate_sql(dialect, varilex::string_literal(text));
  if (!written.ok()) return make_err("cannot write the text '" + text + "' as a string literal");
  return std::move(written.value());
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace

text_scan::ScanFlags resolve_dialect_quote_flags(const std::optional<std::string>& name) {
  varilex::Dialect dialect = dialect_of(name);
  const varilex::TokenizerSettings& t = *dialect.tokenizer_settings;
  // Tells whether a backslash escapes characters in the dialect's string literals.
  bool backslash = std::find(t.string_escapes.begin(), t.string_escapes.end(), U'\\') != t.string_escapes.end();
  text_scan::ScanFlags flags;
  flags.backtick_quotes = t.identifiers.contains(U'`');
  flags.single_quote_backslash = backslash;
  // Double-quoted text takes backslash escapes in two cases: the dialect allows them in quoted
  // identifiers, or it reads double quotes as strings and its strings have them.
  flags.double_quote_backslash = t.identifier_backslash_escapes || (backslash && t.quotes.contains("\""));
  // Dollar quoting is switched on whatever the dialect.
  flags.dollar_quotes = true;
  std::string lower = ascii::lower(name ? *name : "generic");
  // Bracket quoting goes by the name the caller gave and not by the tokenizer settings, so a
  // further alias of these dialects has to be added here.
  flags.bracket_identifiers = lower == "tsql" || lower == "mssql" || lower == "fabric" || lower == "sqlserver";
  return flags;
}

std::string unique_step_identifier(std::map<std::string, std::uint32_t>& register_, std::string_view raw) {
  std::string stem = headers::identifier_stem(raw);
  // A new stem starts at zero, so three steps with the stem orders are named orders, orders_1 and
  // orders_2.
  std::uint32_t earlier = register_[stem]++;
  return earlier == 0 ? stem : stem + "_" + std::to_string(earlier);
}

std::vector<bool> chain_steps_needing_actual(const std::vector<ChainStep>& chain,
                                             const std::vector<AssertionStep>& assertions) {
  std::map<std::string, std::uint32_t> names;
  std::vector<std::string> lowered;
  for (const AssertionStep& a : assertions) lowered.push_back(ascii::lower(a.resolved_sql));
  std::vector<bool> needed;
  for (const ChainStep& step : chain) {
    // The name is taken for steps that turn out unneeded as well, because render_comparison
    // numbers repeated stems in the same chain order. If the two loops differed, a step would be
    // matched under another step's name.
    std::string actual = ascii::lower("__actual__" + unique_step_identifier(names, step.model_name));
    bool need = step.expected_cte_sql.has_value();
    // A plain substring search on lower-cased text: __actual__orders is also found inside
    // __actual__orders_1. Such a hit merely renders a CTE that nothing reads, while a missed one
    // would leave the assertion without its table.
    for (std::size_t j = 0; !need && j < lowered.size(); ++j) need = lowered[j].find(actual) != std::string::npos;
    needed.push_back(need);
  }
  return needed;
}

Result<std::string, std::string> render_comparison(const RenderRequest& request) {
  VANTREL_TRY(check_dialect(request.sql_analysis_dialect));
  // An empty string stands for "nothing to compare"; the batch entry turns it into a warning.
  if (request.chain.empty() && request.assertions.empty()) return std::string();
  VANTREL_ASSIGN_OR_RETURN(std::string op, set_difference_keyword(request.set_difference_operator));
  varilex::Dialect dialect = dialect_of(request.sql_analysis_dialect);
  LiftContext ctx;
  ctx.flags = resolve_dialect_quote_flags(request.sql_analysis_dialect);
  bool enabled = request.sql_analysis_enabled;
  std::vector<bool> needed = chain_steps_needing_actual(request.chain, request.assertions);
  std::vector<std::string> ctes, rows;
  std::optional<std::string> probe;
  for (std::size_t i = 0; i < request.chain.size(); ++i) {
    const ChainStep& step = request.chain[i];
    // Has to run before the skip below, to keep the numbering in step with
    // chain_steps_needing_actual.
    std::string name = unique_step_identifier(ctx.step_names, step.model_name);
    std::string actual = "__actual__" + name, expected = "__expected__" + name;
    if (!needed[i]) continue;
    VANTREL_ASSIGN_OR_RETURN(std::string body, actual_cte_body(ctx, step, enabled));
    ctes.push_back(render_cte_definition(actual, body));
    // An absent probe index equals no position, so probe stays empty unless the requested step
    // gets an actual CTE.
    if (request.probe_step_index == i) probe = actual;
    // A step kept because an assertion reads it has no expected rows, so it adds a CTE but no
    // result row.
    if (!step.expected_cte_sql) continue;
    VANTREL_ASSIGN_OR_RETURN(std::string expected_body, expected_cte_body(ctx, step, *step.expected_cte_sql, enabled));
    ctes.push_back(render_cte_definition(expected, expected_body));
    VANTREL_ASSIGN_OR_RETURN(std::string cols, comparison_columns(dialect, step));
    VANTREL_ASSIGN_OR_RETURN(std::string model_literal, literal_text(dialect, step.model_name));
    // Unexpected rows are in actual but not in expected, missing rows the reverse: with EXCEPT,
    // actual 1, 2 against expected 2, 3 gives one of each. The plain counts show what EXCEPT hides
    // by dropping duplicates: actual 1, 1 against expected 1 gives no difference, but counts of 2
    // and 1. The index is the position in the chain, so skipped steps leave gaps.
    rows.push_back("SELECT " + std::to_string(i) + " AS step_index, " + model_literal +
                   " AS model_name, (SELECT COUNT(*) FROM " + actual + ") AS actual_count, (SELECT COUNT(*) FROM " +
                   expected + ") AS expected_count, (SELECT COUNT(*) FROM (SELECT " + cols + " FROM " + actual + " " +
                   op + " SELECT " + cols + " FROM " + expected +
                   ") AS __vantrel_mismatch) AS unexpected_count, (SELECT COUNT(*) FROM (SELECT " + cols + " FROM " +
                   expected + " " + op + " SELECT " + cols + " FROM " + actual +
                   ") AS __vantrel_missing) AS missing_count");
  }
  for (std::size_t j = 0; j < request.assertions.size(); ++j) {
    const AssertionStep& a = request.assertions[j];
    // Assertions draw from the same register as the steps, so an assertion whose stem a step
    // already used gets a suffix.
    std::string cte = "__assert__" + unique_step_identifier(ctx.step_names, a.name);
    VANTREL_ASSIGN_OR_RETURN(std::string body, assertion_cte_body(ctx, a, enabled, "assertion '" + a.name + "'"));
    ctes.push_back(render_cte_definition(cte, body));
    VANTREL_ASSIGN_OR_RETURN(std::string label_literal, literal_text(dialect, "assertion " + a.name));
    // Each row an assertion returns counts as unexpected, so an assertion holds when it returns
    // none. Its index continues after the chain: with three steps, the first assertion has index
    // 3.
    rows.push_back("SELECT " + std::to_string(request.chain.size() + j) + " AS step_index, " + label_literal +
                   " AS model_name, (SELECT COUNT(*) FROM " + cte +
                   ") AS actual_count, 0 AS expected_count, (SELECT COUNT(*) FROM " + cte +
                   ") AS unexpected_count, 0 AS missing_count");
  }
  // Reached when no step has expected rows and there is no assertion. It comes before the probe is
  // looked at, so a probe of such a chain renders nothing either.
  if (rows.empty()) return std::string();
  // Lifted definitions go first, since a CTE in a plain WITH can refer only to those before it.
  // They are taken now because building the bodies above fills the context.
  std::vector<std::string> all = lifted_cte_definitions(ctx);
  all.insert(all.end(), ctes.begin(), ctes.end());
  if (request.probe_step_index) {
    if (!probe) return std::string();
    // The false condition returns no rows but still gives the result its columns, which is what a
    // probe reads.
    return "WITH " + join(all, ",\n") + "\nSELECT * FROM " + *probe + " WHERE 1 = 0";
  }
  return "WITH " + join(all, ",\n") + "\n" + join(rows, "\nUNION ALL\n");
}

bool checks_nothing(const std::vector<ChainStep>& chain, const std::vector<AssertionStep>& assertions) {
  return assertions.empty() &&
         std::none_of(chain.begin(), chain.end(), [](const ChainStep& s) { return s.expected_cte_sql.has_value(); });
}

Result<std::string, std::string> render_sql_test_comparisons_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(RenderBatchRequest batch, deserialize_render_batch_request(request_json));
  const std::vector<RenderRequest>& requests = batch.requests;
  // Each result stands at its request's index, which the loop below relies on to pair it with the
  // request's keys. One failed rendering fails the whole batch.
  auto rendered = parallel_map<std::string, std::string>(
      requests.size(), [&](std::size_t i) { return render_comparison(requests[i]); },
      batch_pool_threads(batch.workers, requests.size()));
  if (!rendered.ok()) return make_err(std::move(rendered.error()));
  const std::vector<std::string>& sqls = rendered.value();
  std::string out = "[";
  for (std::size_t i = 0; i < sqls.size(); ++i) {
    if (i > 0) out += ',';
    // A misspelled key leaves a comparison that checks nothing: said in the
    // answer, so that it is not taken for one that passes.
    std::vector<std::string> warnings;
    // The answer has no place for warnings about the batch itself, so these are repeated in each
    // result.
    for (const json::SkippedKey& k : batch.skipped_keys) warnings.push_back(skipped_key_warning(k));
    for (const json::SkippedKey& k : requests[i].skipped_keys) warnings.push_back(skipped_key_warning(k));
    if (sqls[i].empty()) {
      const RenderRequest& r = requests[i];
      std::string why = "no chain step has expected rows and there is no assertion, so the comparison cannot fail";
      // When the request does check something, an empty result comes from the probe: its step was
      // either left out or does not exist. With a chain of two steps, index 5 gives "the chain has
      // no step 5 to probe".
      if (!checks_nothing(r.chain, r.assertions) && r.probe_step_index) {
        std::string step = std::to_string(*r.probe_step_index);
        why = *r.probe_step_index < r.chain.size()
                  ? "chain step " + step + " is not compared and no assertion reads it"
                  : "the chain has no step " + step + " to probe";
      }
      warnings.push_back("nothing is rendered: " + why);
    }
    serialize_rendered_comparison(sqls[i], out, warnings);
  }
  out += ']';
  return out;
}

Result<std::string, std::string> render_sql_test_difference_sample_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(DifferenceSampleRequest request, deserialize_difference_sample_request(request_json));
  VANTREL_TRY(check_dialect(request.sql_analysis_dialect));
  std::string out;
  const ChainStep& step = request.step;
  std::vector<std::string> warnings;
  for (const json::SkippedKey& k : request.skipped_keys) warnings.push_back(skipped_key_warning(k));
  // Without expected rows there is no second side to compare, so the answer is an empty query with
  // a warning and not an error. The set-difference operator is not checked in this case.
  if (!step.expected_cte_sql) {
    warnings.push_back("nothing is rendered: the step has no expectedCteSql to sample differences against");
    serialize_rendered_comparison("", out, warnings);
    return out;
  }
  VANTREL_ASSIGN_OR_RETURN(std::string op, set_difference_keyword(request.set_difference_operator));
  LiftContext ctx;
  ctx.flags = resolve_dialect_quote_flags(request.sql_analysis_dialect);
  bool enabled = request.sql_analysis_enabled;
  VANTREL_ASSIGN_OR_RETURN(std::string actual, actual_cte_body(ctx, step, enabled));
  VANTREL_ASSIGN_OR_RETURN(std::string expected, expected_cte_body(ctx, step, *step.expected_cte_sql, enabled));
  // Taken after both bodies are built, and placed ahead of them in the WITH clause. With a single
  // step the fixed names below need no numbering.
  std::vector<std::string> ctes = lifted_cte_definitions(ctx);
  ctes.push_back(render_cte_definition("__actual", actual));
  ctes.push_back(render_cte_definition("__expected", expected));
  // The query keeps the rows of the first side that the second lacks, so the direction only
  // decides which CTE comes first.
  bool unexpected = request.direction == DifferenceSampleDirection::Unexpected;
  std::string first = unexpected ? "__actual" : "__expected";
  std::string second = unexpected ? "__expected" : "__actual";
  std::string limit = std::to_string(request.sample_limit);
  // The limit is written once, at the head or at the tail: a limit of 20 gives "SELECT TOP 20 *"
  // or a closing "LIMIT 20". There is no ORDER BY, so the engine chooses which differing rows are
  // returned.
  std::string head = request.use_top_clause ? "SELECT TOP " + limit + " *" : "SELECT *";
  std::string tail = request.use_top_clause ? "" : " LIMIT " + limit;
  VANTREL_ASSIGN_OR_RETURN(std::string cols, comparison_columns(dialect_of(request.sql_analysis_dialect), step));
  std::string sql = "WITH " + join(ctes, ",\n") + "\n" + head + " FROM (SELECT " + cols + " FROM " + first + " " + op +
                    " SELECT " + cols + " FROM " + second + ") AS __vantrel_difference" + tail;
  serialize_rendered_comparison(sql, out, warnings);
  return out;
}

}  // namespace vantrel::sqltest
