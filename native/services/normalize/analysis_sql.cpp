/*
 * Turns model SQL with build-tool markers into SQL fit for analysis. The text passes through
 * reference calls, function markers, Snowflake subscripts if the dialect asks for them, and
 * placeholders, in that order; each step takes the MappedSql of the one before, so character
 * origins survive to the end. A step gathers its replacements first and splices them in one go.
 * The entries that return plain text check dialect and size before any rewrite, whereas
 * normalize_analysis_sql_mapped checks neither and leaves that to its caller.
 */
#include "native/services/normalize/analysis_sql.h"

#include "native/services/text_scan/paren_scan.h"
#include "native/services/normalize/analysis_patterns_internal.h"
#include "sql/core/guard.h"
#include "sql/dialects/requested_dialect.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace vantrel::normalize {

namespace {

// Inside a table function's argument list: comments, the three quotes with
// doubled-quote escapes only, and dollar-quoted bodies.
constexpr text_scan::ScanFlags kTableFunctionScan{true, false, false, true, false};

const char* unterminated_name(text_scan::UnterminatedKind kind) {
  return kind == text_scan::UnterminatedKind::BlockComment ? "BlockComment" : "Quote";
}

// Compared ignoring ASCII case only: a name with blanks around it is another.
bool is_snowflake(std::string_view dialect) { return ascii::iequals(dialect, "snowflake"); }

// What every entry checks first: a dialect the library knows ("" is the
// generic one), so that a misspelled name is refused instead of quietly
// skipping the Snowflake rewrite, and a text within the input limit.
Status<std::string> check_request(std::string_view sql, std::string_view dialect) {
  if (auto type = varilex::requested_dialect_type(dialect); !type.ok()) return make_err(std::move(type.error()));
  if (auto size = varilex::check_input_size(sql, varilex::ComplexityGuardOptions()); !size.ok())
    return make_err(varilex::to_string(size.error()));
  return ok_unit();
}

MappedSql splice_if_any(MappedSql sql, const std::vector<Replacement>& replacements) {
  if (replacements.empty()) return sql;
  return splice_mapped_sql(sql, replacements);
}

// «__ref("orders")» and its kin become the stub of the name or the bare name.
MappedSql replace_reference_calls(MappedSql sql, const TextMap& stubs) {
  std::string_view text = sql.text;
  // The search runs with PCRE2's own UTF check off, so malformed text must not reach it and goes
  // back unchanged.
  if (!utf8::is_valid(text)) return sql;
  std::vector<Replacement> out;
  PatternMatch m;
  // Each match holds at least the leading "__", so m.end() moves forward and the loop ends.
  for (std::size_t from = 0; find_pattern(reference_call_pattern(), text, from, m); from = m.end()) {
    std::string_view kind = m.group(text, 1);
    std::string name(m.group(text, 2));
    // A dbt_ref call does not consult the stubs: it becomes the bare name even when a stub of that
    // name exists.
    auto stub = kind == "dbt_ref" ? stubs.end() : stubs.find(name);
    if (stub != stubs.end()) {
      Replacement r{m.start(), m.end(), stub->second};
      // All characters of the stub point at the first character of the name, not at the start of
      // the call.
      r.origin_at = m.group_start(2);
      out.push_back(std::move(r));
    } else {
      // The name stays with its own origins: only what surrounds it goes.
      out.push_back(Replacement{m.start(), m.group_start(2), {}});
      // For «__ref("orders")» at byte 0 the two ranges removed are [0, 7) and [13, 15), which
      // leaves bytes 7 to 12, the name.
      out.push_back(Replacement{m.group_end(2), m.end(), {}});
    }
  }
  // `text` is a view into sql.text and must not be read once sql has been moved from.
  return splice_if_any(std::move(sql), out);
}

// «__udf("fx") (a)» becomes «__vantrel_udf_fx(a)»; «__table_fn("f")(...)»,
// arguments and all, becomes its stub or its generated name.
Result<MappedSql, std::string> replace_function_markers(MappedSql sql, const TextMap& stubs) {
  std::string_view text = sql.text;
  if (!utf8::is_valid(text)) return sql;
  std::vector<Replacement> out;
  std::size_t last_end = 0;
  PatternMatch m;
  for (std::size_t from = 0; find_pattern(function_marker_pattern(), text, from, m); from = m.end()) {
    std::size_t s = m.start();
    std::size_t e = m.end();
    // The search resumes right after each marker, so it also finds markers inside the arguments of
    // a table function already replaced. These are skipped, since overlapping ranges would make
    // splice_mapped_sql fail. A marker with no "(" after it stays as written.
    if (s < last_end || e >= text.size() || text[e] != '(') continue;
    std::string name(m.group(text, 2));
    if (m.group(text, 1) == "udf") {
      // The range stops before the "(": «__udf("fx") (a)» gives [0, 12) and keeps «(a)». Markers
      // among the arguments are therefore still found and rewritten.
      Replacement r{s, e, "__vantrel_udf_" + name};
      r.origin_at = s;
      out.push_back(std::move(r));
      last_end = e;
      continue;
    }
    text_scan::ClosingParen close = text_scan::find_closing_paren(text, e, kTableFunctionScan);
    // A list that cannot be closed fails the whole normalization: Parenthesis when the text just
    // ends, otherwise the kind of span left open.
    if (close.tag != text_scan::ClosingParen::Tag::Found) {
      std::string kind = close.tag == text_scan::ClosingParen::Tag::TextEnds ? "Parenthesis"
                                                                           : unterminated_name(close.unterminated);
      return make_err("invalid table-function analysis input: " + kind);
    }
    // The stub is looked up by the generated name, so one for f must be stored under
    // __vantrel_table_function_f.
    std::string key = "__vantrel_table_function_" + name;
    auto stub = stubs.find(key);
    Replacement r{s, close.pos + 1, stub != stubs.end() ? stub->second : key};
    r.origin_at = s;
    out.push_back(std::move(r));
    last_end = close.pos + 1;
  }
  return splice_if_any(std::move(sql), out);
}

// «@@@region» becomes its value; a word without a value stays.
MappedSql replace_placeholders(MappedSql sql, const TextMap& placeholders) {
  std::string_view text = sql.text;
  if (placeholders.empty() || !utf8::is_valid(text)) return sql;
  std::vector<Replacement> out;
  PatternMatch m;
  for (std::size_t from = 0; find_pattern(placeholder_pattern(), text, from, m); from = m.end()) {
    // The word is matched as far as it goes: «@@@region_id» looks up region_id and does not fall
    // back to region.
    auto value = placeholders.find(std::string(m.group(text, 1)));
    if (value == placeholders.end()) continue;
    Replacement r{m.start(), m.end(), value->second};
    r.origin_at = m.start();
    out.push_back(std::move(r));
  }
  return splice_if_any(std::move(sql), out);
}

}  // namespace

// The order matters. Text brought in by a stub still passes through the later steps, so an
// «@@@region» in a reference stub is filled in. Placeholder values come last and are not searched
// again: a marker, subscript or «@@@word» inside a value stays as it is.
Result<MappedSql, std::string> normalize_analysis_sql_mapped(std::string_view sql, std::string_view dialect,
                                                             const TextMap& stubs, const TextMap& placeholders) {
  MappedSql out = replace_reference_calls(mapped_sql_from_text(sql), stubs);
  VANTREL_ASSIGN_OR_RETURN(out, replace_function_markers(std::move(out), stubs));
  if (is_snowflake(dialect)) {
    VANTREL_ASSIGN_OR_RETURN(out, rewrite_snowflake_subscripts(out));
  }
  return replace_placeholders(std::move(out), placeholders);
}

Result<std::string, std::string> normalize_analysis_sql_impl(std::string_view sql, std::string_view dialect,
                                                             TextMap stubs, TextMap placeholders) {
  VANTREL_TRY(check_request(sql, dialect));
  VANTREL_ASSIGN_OR_RETURN(MappedSql out, normalize_analysis_sql_mapped(sql, dialect, stubs, placeholders));
  return std::move(out.text);
}

Result<std::string, std::string> normalize_analysis_sql_call(const NormalizationInput& input) {
  VANTREL_TRY(check_request(input.sql, input.dialect));
  VANTREL_ASSIGN_OR_RETURN(MappedSql out,
                           normalize_analysis_sql_mapped(input.sql, input.dialect, input.stubs, input.placeholders));
  return std::move(out.text);
}

Result<std::string, std::string> normalize_dialect_sql_impl(std::string_view sql, std::string_view dialect) {
  VANTREL_TRY(check_request(sql, dialect));
  // Other dialects get their text back unscanned, so an unclosed quote is an error here only for
  // Snowflake.
  if (!is_snowflake(dialect)) return std::string(sql);
  VANTREL_ASSIGN_OR_RETURN(MappedSql out, rewrite_snowflake_subscripts(mapped_sql_from_text(sql)));
  return std::move(out.text);
}

Result<std::vector<std::string>, std::string> normalize_analysis_sqls_impl(
    std::string_view dialect, const std::vector<AnalysisRequest>& requests) {
  static const TextMap kNoStubs;
  // Checked once with an empty text so that an unknown dialect is refused even when the batch has
  // no requests.
  VANTREL_TRY(check_request("", dialect));
  std::vector<std::string> out;
  out.reserve(requests.size());
  for (const AnalysisRequest& r : requests) {
    VANTREL_TRY(check_request(r.sql, dialect));
    VANTREL_ASSIGN_OR_RETURN(MappedSql one, normalize_analysis_sql_mapped(r.sql, dialect, kNoStubs, r.placeholders));
    out.push_back(std::move(one.text));
  }
  return out;
}

}  // namespace vantrel::normalize
