/*
 * Turns a JSON batch of SQL test files into a JSON array with one payload per test. read_test_file
 * cuts each text into CTEs and checks its closing SELECT 1; extract_test then picks the model or
 * the direct path by the test's mode. The direct path sorts CTEs by name into actual, expected and
 * helpers and refuses names that belong to another kind of test. The first error ends the whole
 * batch, and no payloads are returned.
 */
#include "native/services/sqltest/extraction.h"

#include <unordered_set>

#include "native/services/sqltest/extraction_internal.h"
#include "sql/support/utf8.h"

namespace vantrel::sqltest {

namespace {

std::string label_msg(std::string_view label, std::string_view rest) {
  return "SQL test '" + std::string(label) + "' " + std::string(rest);
}

// The WITH clause of a test file and its ceremonial SELECT 1.
ScanResult<std::vector<TestCte>> read_test_file(std::string_view sql, std::string_view label) {
  VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(sql, 0));
  // Filled in by keyword_at; it is read just after a match.
  std::size_t end = 0;
  if (!keyword_at(sql, pos, "WITH", &end))
    return make_err(label_msg(label, "must declare mock CTEs and one __expected__<model> CTE before `SELECT 1`"));
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, end));
  if (keyword_at(sql, pos, "RECURSIVE", &end)) {
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, end));
  }
  std::vector<TestCte> ctes;
  std::unordered_set<std::string> names;
  for (;;) {
    auto name = read_sql_identifier(sql, pos);
    if (!name) return make_err(label_msg(label, "expected a CTE name"));
    // Unique names also matter later: extract_direct_test keeps one pointer each for actual and
    // expected, and a second CTE of that name would replace the first.
    if (!names.insert(name->name).second)
      return make_err(label_msg(label, "defines duplicate CTE '" + name->name + "'"));
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, name->end));
    // A column list is checked for balance and then dropped; TestCte gets the name and body.
    if (pos < sql.size() && sql[pos] == '(') {
      VANTREL_ASSIGN_OR_RETURN(std::size_t close, balanced_close(sql, pos));
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, close + 1));
    }
    if (!keyword_at(sql, pos, "AS", &end)) return make_err(label_msg(label, "expected keyword AS"));
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, end));
    if (pos >= sql.size() || sql[pos] != '(')
      return make_err(label_msg(label, "CTE '" + name->name + "' must use AS (...)"));
    VANTREL_ASSIGN_OR_RETURN(std::size_t close, balanced_close(sql, pos));
    // `close` is the offset of ")", so with "(" at 10 and ")" at 19 the 8 bytes between are
    // copied, without white space at either end.
    ctes.push_back({std::move(name->name), std::string(utf8::trim_white_space(sql.substr(pos + 1, close - pos - 1)))});
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, close + 1));
    if (pos >= sql.size() || sql[pos] != ',') break;
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, pos + 1));
  }
  std::string ending = label_msg(label, "must end with a ceremonial top-level `SELECT 1` after its CTEs");
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, pos));
  if (!keyword_at(sql, pos, "SELECT", &end)) return make_err(ending);
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, end));
  // One character is compared here; SELECT 10 or SELECT 1 AS x is refused by the check for the end
  // of the text below, and so is a second semicolon.
  if (pos >= sql.size() || sql[pos] != '1') return make_err(ending);
  VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, pos + 1));
  if (pos < sql.size() && sql[pos] == ';') {
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(sql, pos + 1));
  }
  if (pos != sql.size()) return make_err(ending);
  return ctes;
}

struct DirectMode {
  std::string_view mode, actual, expected;
};
// extract_test looks a mode up here. A new row also needs its wording in other_mode_kind, which
// names the kinds by hand.
constexpr DirectMode kDirectModes[] = {
    {"macro", "__macro_actual__", "__macro_expected__"},
    {"udf", "__udf_actual__", "__udf_expected__"},
    {"table_fn", "__table_fn_actual__", "__table_fn_expected__"},
};

// The double underscore at the end of each prefix keeps the direct modes' names apart:
// __table_fn_actual__ does not start with __table_fn__.
constexpr std::string_view kModelPrefixes[] = {"__macro__",    "__ref__",      "__source__",   "__seed__",
                                               "__dbt_ref__",  "__table_fn__", "__expected__", "__assert__"};
// Compared as whole names, unlike the prefixes above.
constexpr std::string_view kReservedHelpers[] = {"__actual", "__missing__", "__unexpected__", "__actual__projected"};

// Expects a name of some other mode than `mode`; for "macro" anything that is not a __udf name is
// then a table_fn one.
std::string_view other_mode_kind(std::string_view mode, std::string_view name) {
  if (mode == "macro") return name.starts_with("__udf") ? "UDF-test" : "table_fn-test";
  if (mode == "udf") return name.starts_with("__macro") ? "macro-test" : "table_fn-test";
  return "another direct-logic";
}

ScanResult<ExtractedTestPayload> extract_direct_test(const std::vector<TestCte>& ctes, std::string_view label,
                                                     const DirectMode& m) {
  ExtractedTestPayload p;
  p.direct = true;
  p.mode = std::string(m.mode);
  const TestCte* actual = nullptr;
  const TestCte* expected = nullptr;
  std::string mode_text(m.mode);
  for (const TestCte& cte : ctes) {
    std::string_view name = cte.name;
    if (name == m.actual) {
      actual = &cte;
      continue;
    }
    if (name == m.expected) {
      VANTREL_TRY(check_projection_branches(cte.body, label, m.expected, false));
      expected = &cte;
      continue;
    }
    for (std::string_view prefix : kModelPrefixes)
      if (name.starts_with(prefix))
        return make_err(label_msg(label, "is mode '" + mode_text + "' but defines model-test CTE '" + cte.name + "'"));
    for (std::string_view reserved : kReservedHelpers)
      if (name == reserved) return make_err(label_msg(label, "uses reserved helper CTE name '" + cte.name + "'"));
    for (const DirectMode& other : kDirectModes)
      if (other.mode != m.mode && (name == other.actual || name == other.expected))
        return make_err(label_msg(label, "is mode '" + mode_text + "' but defines " +
                                             std::string(other_mode_kind(m.mode, name)) + " CTE '" + cte.name + "'"));
    p.helpers.push_back(cte);
  }
  // Duplicates were refused in read_test_file, so a missing CTE is what remains to be caught.
  if (!actual || !expected)
    return make_err(label_msg(label, "mode '" + mode_text + "' must define exactly one " + std::string(m.actual) +
                                         " CTE and exactly one " + std::string(m.expected) + " CTE"));
  // Runs after the loop, so a missing actual or expected CTE is reported before a bad call. The
  // body of the actual CTE is not passed to this check.
  for (const TestCte& helper : p.helpers)
    VANTREL_TRY(check_direct_mode_calls(helper.body, label, m.mode, "helper CTE '" + helper.name + "'", m.actual));
  VANTREL_TRY(check_direct_mode_calls(expected->body, label, m.mode, "CTE " + expected->name, m.actual));
  p.actual = *actual;
  p.expected_cte = *expected;
  return p;
}

ScanResult<ExtractedTestPayload> extract_test(const TestRequest& test) {
  // The file is read before the mode is looked at, so a malformed file with an unknown mode gets
  // the error about the file.
  VANTREL_ASSIGN_OR_RETURN(std::vector<TestCte> ctes, read_test_file(test.sql, test.file_label));
  if (test.mode == "model") return extract_model_test(ctes, test.file_label);
  for (const DirectMode& m : kDirectModes)
    if (test.mode == m.mode) return extract_direct_test(ctes, test.file_label, m);
  return make_err(label_msg(test.file_label, "has unsupported mode '" + test.mode + "'"));
}

}  // namespace

Result<std::string, std::string> extract_sql_tests_json_impl(std::string_view request_json) {
  VANTREL_ASSIGN_OR_RETURN(BatchRequest request, deserialize_batch_request(request_json));
  std::vector<ExtractedTestPayload> payloads;
  payloads.reserve(request.tests.size());
  for (const TestRequest& test : request.tests) {
    VANTREL_ASSIGN_OR_RETURN(ExtractedTestPayload payload, extract_test(test));
    payloads.push_back(std::move(payload));
  }
  std::string out = "[";
  // Payloads keep the order of the request, and a request without tests gives "[]".
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    if (i > 0) out += ',';
    serialize_extracted_test_payload(payloads[i], out);
  }
  out += ']';
  return out;
}

}  // namespace vantrel::sqltest
