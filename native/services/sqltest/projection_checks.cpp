/*
 * Checks the SELECTs in a test's CTE bodies by scanning their text, with no syntax tree. A body is
 * cut into set-operation branches, a branch into its select list, the list into items, and an item
 * into an output name; the pieces are views into the caller's text, which must outlive them.
 * check_projection_branches and check_direct_mode_calls report the first problem they settle on as
 * a message, while expected_column_names runs the same steps and answers with nothing instead. The
 * walks share step_over_non_code, so keywords, commas and semicolons inside strings, quoted names
 * or comments do not count. No state is kept between calls.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "native/services/sqltest/extraction_internal.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace vantrel::sqltest {

using text_scan::NonCodeSpan;
using text_scan::scan_non_code_end;

namespace {

std::string msg(std::string_view a, std::string_view b, std::string_view c, std::string_view d = {},
                std::string_view e = {}) {
  std::string out(a);
  out += b;
  out += c;
  out += d;
  out += e;
  return out;
}

std::string alias_failure(std::string_view label, std::string_view subject) {
  return msg("SQL test '", label, "' must alias every non-trivial ", subject, " projection");
}

// Looks at one byte at a time, so a vertical tab or a non-ASCII space counts as a significant
// character in the walks that keep `last`.
bool is_space_byte(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// At `pos`: the end of the string, quoted name or comment that starts there,
// or nothing when a code byte stands there (its parenthesis then counted in
// `depth` when given); an unterminated one is the file's scan failure.
ScanResult<std::optional<std::size_t>> step_over_non_code(std::string_view text, std::size_t pos,
                                                          long* depth = nullptr) {
  NonCodeSpan span = scan_non_code_end(text, pos, test_file_scan_flags());
  if (span.tag == NonCodeSpan::Tag::Unterminated) return make_err(unterminated_message(span.unterminated));
  if (span.tag == NonCodeSpan::Tag::Ends) return std::optional<std::size_t>(span.end);
  // The depth already includes this parenthesis when the caller looks at the byte. In `f(a, b), c`
  // the first comma is seen at depth 1 and the second at depth 0. Callers that search at any
  // nesting leave `depth` null.
  if (depth && text[pos] == '(') ++*depth;
  if (depth && text[pos] == ')') --*depth;
  return std::optional<std::size_t>();
}

// Splits the body into set-operation branches at depth-0 UNION, INTERSECT
// and EXCEPT (not the column-list EXCEPT after "*"). The last significant
// character is kept as the walk goes, so the body is read once.
ScanResult<std::vector<std::string_view>> split_branches(std::string_view body) {
  std::vector<std::string_view> branches;
  long depth = 0;
  std::size_t start = 0;
  std::size_t pos = 0;
  std::optional<char> last;
  // Blank pieces are dropped, so an empty or blank body gives no branches at all.
  auto keep = [&](std::size_t from, std::size_t to) {
    std::string_view b = utf8::trim_white_space(body.substr(from, to - from));
    if (!b.empty()) branches.push_back(b);
  };
  while (pos < body.size()) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> skipped, step_over_non_code(body, pos, &depth));
    if (skipped) {
      pos = *skipped;
      continue;
    }
    std::size_t end = 0;
    bool ends_branch = false;
    if (depth == 0) {
      if (keyword_at(body, pos, "UNION", &end) || keyword_at(body, pos, "INTERSECT", &end))
        ends_branch = true;
      else if (keyword_at(body, pos, "EXCEPT", &end))
        ends_branch = last != '*';
    }
    if (!ends_branch) {
      if (!is_space_byte(body[pos])) last = body[pos];
      char32_t c = 0;
      pos = varilex::unicode::utf8_step(body, pos, c);
      continue;
    }
    keep(start, pos);
    // The walk jumps over the operator, so `last` is set by hand, to 'N' for UNION; otherwise a
    // character from the previous branch could decide how a following EXCEPT is read.
    last = body[end - 1];
    VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, end));
    // ALL or DISTINCT is passed over so that the next branch starts at its SELECT, which the
    // callers require. `SELECT 1 AS a UNION ALL SELECT 2 AS a` gives `SELECT 1 AS a` and `SELECT 2
    // AS a`.
    if (keyword_at(body, pos, "ALL", &end) || keyword_at(body, pos, "DISTINCT", &end)) {
      last = body[end - 1];
      VANTREL_ASSIGN_OR_RETURN(pos, skip_space_and_comments(body, end));
    }
    start = pos;
  }
  keep(start, body.size());
  return branches;
}

// Set operators are absent because split_branches has already cut the text at them.
constexpr std::array<std::string_view, 10> kProjectionClauses = {"FROM",    "WHERE",  "GROUP", "HAVING", "QUALIFY",
                                                                 "WINDOW",  "ORDER",  "LIMIT", "OFFSET", "FETCH"};

// Where the select list of a branch ends (the branch starts with SELECT):
// the first top-level clause keyword that does not follow a "." (as in
// t.from). One walk, keeping the last significant character.
ScanResult<std::size_t> select_list_end(std::string_view branch, std::size_t after_select) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<char> last, last_significant_char_before(branch, after_select));
  long depth = 0;
  for (std::size_t pos = after_select; pos < branch.size();) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> skipped, step_over_non_code(branch, pos, &depth));
    if (skipped) {
      pos = *skipped;
      continue;
    }
    // The depth test keeps window clauses in the list: in `sum(x) OVER (ORDER BY y) AS s FROM t`
    // the ORDER stands at depth 1, so the list ends at FROM.
    if (depth == 0 && last != '.')
      for (std::string_view kw : kProjectionClauses)
        if (keyword_at(branch, pos, kw)) return pos;
    if (!is_space_byte(branch[pos])) last = branch[pos];
    char32_t c = 0;
    pos = varilex::unicode::utf8_step(branch, pos, c);
  }
  // Without a clause, as in `SELECT 1 AS a`, the list is the rest of the branch.
  return branch.size();
}

// Cuts at commas outside parentheses and drops blank items, so `coalesce(a, b) AS x, c,` gives two
// items.
ScanResult<std::vector<std::string_view>> split_items(std::string_view list) {
  std::vector<std::string_view> items;
  long depth = 0;
  std::size_t start = 0;
  std::size_t pos = 0;
  auto keep = [&](std::size_t to) {
    std::string_view item = utf8::trim_white_space(list.substr(start, to - start));
    if (!item.empty()) items.push_back(item);
  };
  while (pos < list.size()) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> skipped, step_over_non_code(list, pos, &depth));
    if (skipped) {
      pos = *skipped;
      continue;
    }
    if (list[pos] == ',' && depth == 0) {
      keep(pos);
      start = pos + 1;
    }
    ++pos;
  }
  keep(list.size());
  return items;
}

bool is_operator_char(char c) {
  return std::string_view("+-*/%=<>|&^,").find(c) != std::string_view::npos;
}

}  // namespace

namespace {

// The output name of a projection item and the identifier as written there
// (quotes kept); a failure when the item has no stable name.
struct OutputName {
  // The form compared between branches. For a bare identifier it is the whole item, quotes
  // included.
  std::string name;
  std::string written;
};

// The rules are tried in order and the first that fits wins: `a + b AS total` is named by rule 1,
// `t.id` by rule 3 as id, `count(*) n` by rule 4 as n. `count(*)` alone fits none of them and gets
// an empty answer, which is not a scan failure.
ScanResult<std::optional<OutputName>> output_name(std::string_view item) {
  using Answer = std::optional<OutputName>;
  std::string_view t = utf8::trim_white_space(item);
  auto written = [&](std::size_t start, const SqlIdentifier& id) {
    return OutputName{id.name, std::string(t.substr(start, id.end - start))};
  };
  // 1. The last top-level AS with a name and nothing but whitespace after it.
  std::optional<std::size_t> last_as;
  // Keeps the last match. In `CAST(x AS int) AS y` the inner AS is not at top level, so the name
  // is y. Each search resumes 2 bytes on, the length of AS.
  for (std::size_t from = 0;;) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> at, find_top_level_keyword(t, from, "AS"));
    if (!at) break;
    last_as = at;
    from = *at + 2;
  }
  if (last_as) {
    VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(t, *last_as + 2));
    // Comments may stand between AS and the name. If anything but white space follows the name,
    // the later rules still get their turn.
    if (auto name = read_sql_identifier(t, pos); name && skip_sql_whitespace(t, name->end) == t.size())
      return Answer(written(pos, *name));
  }
  // 2. A bare identifier, kept as written.
  if (auto whole = read_sql_identifier(t, 0); whole && whole->end == t.size())
    return Answer(OutputName{std::string(t), std::string(t)});
  // 3. A dotted name: its last part.
  if (auto first = read_sql_identifier(t, 0)) {
    std::optional<SqlIdentifier> last = std::move(first);
    std::size_t last_start = 0;
    bool dotted = false;
    // Follows the dots one part at a time. For `t . id` it starts with t, finds the dot at 2,
    // reads id from 4 and stops at the end of the text, so `last_start` is 4 and the answer is id.
    for (;;) {
      VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(t, last->end));
      if (pos < t.size() && t[pos] == '.') {
        VANTREL_ASSIGN_OR_RETURN(std::size_t next, skip_space_and_comments(t, pos + 1));
        auto part = read_sql_identifier(t, next);
        // `t.*` stops here, as no identifier follows the dot; having no white space for rule 4
        // either, it ends up without a name.
        if (!part) break;
        last = std::move(part);
        last_start = next;
        dotted = true;
        continue;
      }
      if (pos == t.size() && dotted) return Answer(written(last_start, *last));
      break;
    }
  }
  // 4. An implicit alias after the last whitespace character.
  std::optional<std::size_t> ws_start;
  std::size_t ws_end = 0;
  for (std::size_t pos = 0; pos < t.size();) {
    char32_t c = 0;
    std::size_t next = varilex::unicode::utf8_step(t, pos, c);
    if (utf8::is_white_space(c)) {
      ws_start = pos;
      ws_end = next;
    }
    pos = next;
  }
  if (!ws_start) return Answer();
  std::string_view before = utf8::trim_white_space(t.substr(0, *ws_start));
  // An operator before the gap makes the last word an operand, not an alias. For `a + b` the text
  // before is `a +`, so there is no name; for `count(*) n` it ends in ')' and n is accepted.
  if (!before.empty() && is_operator_char(before.back())) return Answer();
  if (auto name = read_sql_identifier(t, ws_end); name && name->end == t.size()) return Answer(written(ws_end, *name));
  return Answer();
}

}  // namespace

// Turns a missing name into the alias error; a scan failure keeps its own message. `label` and
// `subject` serve only the wording.
ScanResult<std::string> projection_output_name(std::string_view item, std::string_view label,
                                               std::string_view subject) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<OutputName> name, output_name(item));
  if (!name) return make_err(alias_failure(label, subject));
  return std::move(name->name);
}

ScanResult<Unit> check_projection_branches(std::string_view body, std::string_view label, std::string_view subject,
                                           bool allow_empty_fixture) {
  // An empty fixture passes before any of the projection rules are applied.
  if (allow_empty_fixture) {
    VANTREL_ASSIGN_OR_RETURN(bool empty_fixture, is_empty_fixture_query(body));
    if (empty_fixture) return ok_unit();
  }
  for (std::size_t from = 0;;) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> at, find_keyword(body, from, "SELECT"));
    if (!at) break;
    VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(body, *at + 6));
    // Only a star directly after SELECT, spaces and comments aside, is caught here. `t.*` in a
    // branch's own list gets past and fails below with the alias error, because output_name finds
    // no name for it.
    if (pos < body.size() && body[pos] == '*')
      return make_err(msg("SQL test '", label, "' must not use SELECT * in ", subject, " CTEs"));
    from = *at + 6;
  }
  VANTREL_ASSIGN_OR_RETURN(std::vector<std::string_view> branches, split_branches(body));
  std::vector<std::vector<std::string>> names;
  for (std::string_view branch : branches) {
    VANTREL_ASSIGN_OR_RETURN(std::size_t pos, skip_space_and_comments(branch, 0));
    std::size_t after_select = 0;
    // A branch wrapped in parentheses or starting with WITH is refused here, since its first code
    // is not SELECT.
    if (!keyword_at(branch, pos, "SELECT", &after_select))
      return make_err(msg("SQL test '", label, "' must define each ", subject, " set-operation branch as a SELECT query"));
    VANTREL_ASSIGN_OR_RETURN(std::size_t list_end, select_list_end(branch, after_select));
    // DISTINCT stays in the first item: `SELECT DISTINCT id` gives `DISTINCT id`, from which
    // output_name takes id as an implicit alias.
    VANTREL_ASSIGN_OR_RETURN(std::vector<std::string_view> items,
                             split_items(branch.substr(after_select, list_end - after_select)));
    if (items.empty()) return make_err(msg("SQL test '", label, "' must project at least one column in ", subject));
    std::vector<std::string> branch_names;
    for (std::string_view item : items) {
      VANTREL_ASSIGN_OR_RETURN(std::string name, projection_output_name(item, label, subject));
      branch_names.push_back(std::move(name));
    }
    names.push_back(std::move(branch_names));
  }
  // Whole lists are compared, so a difference in count, order or spelling fails. `i` counts from 0
  // and the message from 1: a mismatch at i = 1 is reported as branch 2. A single branch has
  // nothing to compare.
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[i] != names[0])
      return make_err(msg("SQL test '", label, "' must use the same ", subject,
                          " projection names and order in every set-operation branch; branch ") +
                      std::to_string(i + 1) + " does not match branch 1");
  return ok_unit();
}

namespace {

// Whether `needle` occurs in the body outside comments and quoted text.
ScanResult<bool> occurs_in_code(std::string_view body, std::string_view needle) {
  for (std::size_t pos = 0; pos < body.size();) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> skipped, step_over_non_code(body, pos));
    if (skipped) {
      pos = *skipped;
      continue;
    }
    // A plain, case-sensitive byte match without word boundaries, so a needle also matches at the
    // end of a longer name.
    if (body.substr(pos, needle.size()) == needle) return true;
    ++pos;
  }
  return false;
}

}  // namespace

ScanResult<Unit> check_direct_mode_calls(std::string_view body, std::string_view label, std::string_view mode,
                                         std::string_view subject, std::string_view actual_cte) {
  // Remembered instead of returned at once, so an unterminated string or unbalanced macro call
  // later in the body is reported ahead of the macro error.
  bool macro_call = false;
  for (std::size_t pos = 0; pos < body.size();) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<std::size_t> skipped, step_over_non_code(body, pos));
    if (skipped) {
      pos = *skipped;
      continue;
    }
    if (body[pos] != '@') {
      ++pos;
      continue;
    }
    auto name = read_sql_identifier(body, pos + 1);
    std::size_t open = name ? skip_sql_whitespace(body, name->end) : 0;
    // An '@' counts as a call only with a name and an opening parenthesis after it. `open` is 0
    // when there is no name, so `!name` has to be tested first.
    if (!name || open >= body.size() || body[open] != '(') {
      ++pos;
      continue;
    }
    // These four are the calls direct mode accepts; any other name followed by a parenthesis is a
    // macro call.
    if (name->name != "var" && name->name != "const" && name->name != "param" && name->name != "enum")
      macro_call = true;
    VANTREL_ASSIGN_OR_RETURN(std::size_t close, balanced_close(body, open, "SQL macro"));
    pos = close + 1;
  }
  if (macro_call) return make_err(msg("SQL test '", label, "' mode '", mode, "' ") + std::string(subject) +
                                  " must not call macros");
  for (std::string_view kind : {std::string_view("udf"), std::string_view("table_fn")}) {
    // The needles are `__udf(` and `__table_fn(`. With both in the body the error names udf, which
    // is looked for first.
    std::string needle = "__" + std::string(kind) + "(";
    VANTREL_ASSIGN_OR_RETURN(bool found, occurs_in_code(body, needle));
    if (found)
      return make_err(msg("SQL test '", label, "' mode '", mode, "' ") + std::string(subject) + " must not call " +
                      std::string(kind) + "; call reusable logic only in " + std::string(actual_cte));
  }
  return ok_unit();
}

}  // namespace vantrel::sqltest

namespace vantrel::sqltest {

std::string unquoted_identifier(std::string_view written) {
  // A lone quote would otherwise serve as both its opening and closing mark, and the `size() - 2`
  // below would wrap around.
  if (written.size() < 2) return std::string(written);
  char open = written.front();
  char close = open == '[' ? ']' : open;
  if ((open != '"' && open != '`' && open != '[') || written.back() != close) return std::string(written);
  std::string out;
  std::string_view inner = written.substr(1, written.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    // A doubled closing mark stands for one: `"a""b"` becomes a"b and `[a]]b]` becomes a]b. The
    // first of the pair is copied and the second passed over.
    if (inner[i] == close && i + 1 < inner.size() && inner[i + 1] == close) ++i;
  }
  return out;
}

namespace {

// Whether code follows a `;` outside parentheses: a second statement, whose
// columns the comparison could not select by the first one's names.
bool holds_several_statements(std::string_view body) {
  long depth = 0;
  bool ended = false;
  for (std::size_t pos = 0; pos < body.size();) {
    auto skipped = step_over_non_code(body, pos, &depth);
    // A scan failure is not reported from here; expected_column_names goes on to split_branches,
    // which scans the body itself and can fail.
    if (!skipped.ok()) return false;
    if (skipped.value()) {
      pos = *skipped.value();
      continue;
    }
    char c = body[pos++];
    // Further semicolons and spaces after the first statement are harmless: `SELECT 1;;` holds one
    // statement, while in `SELECT 1; SELECT 2` the second S answers true.
    if (is_space_byte(c) || (ended && c == ';')) continue;
    if (ended) return true;
    ended = depth == 0 && c == ';';
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> expected_column_names(std::string_view body) {
  if (holds_several_statements(body)) return std::nullopt;
  auto branches = split_branches(body);
  if (!branches.ok() || branches.value().empty()) return std::nullopt;
  // The first branch is enough, because a set operation takes its column names from there.
  std::string_view branch = branches.value().front();
  auto pos = skip_space_and_comments(branch, 0);
  std::size_t after_select = 0;
  if (!pos.ok() || !keyword_at(branch, pos.value(), "SELECT", &after_select)) return std::nullopt;
  auto list_end = select_list_end(branch, after_select);
  if (!list_end.ok()) return std::nullopt;
  auto items = split_items(branch.substr(after_select, list_end.value() - after_select));
  if (!items.ok() || items.value().empty()) return std::nullopt;
  std::vector<std::string> written;
  // Holds the names without quotes, so `id` and `"id"` collide and the answer is nothing.
  // `written` keeps the quotes for the caller.
  std::set<std::string> seen;
  for (std::string_view item : items.value()) {
    auto name = output_name(item);
    if (!name.ok() || !name.value()) return std::nullopt;
    // Two columns of one name cannot be told apart in the comparison.
    if (!seen.insert(unquoted_identifier(name.value()->written)).second) return std::nullopt;
    written.push_back(std::move(name.value()->written));
  }
  return written;
}

}  // namespace vantrel::sqltest
