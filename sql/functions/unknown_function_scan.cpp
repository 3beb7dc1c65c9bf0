// The unknown-function scan: one forward pass over raw SQL text that keeps a
// little context per parenthesis level to tell a function call from a table
// function, a parameterised type, a CTE column list or a keyword before a
// parenthesis, and asks the function-support cache about every call left.
#include <unordered_map>
#include <unordered_set>

#include "sql/functions/known_functions.h"
#include "sql/functions/text_spans.h"
#include "sql/functions/unknown_functions.h"
#include "sql/support/ascii.h"
#include "sql/support/internal_failure.h"
#include "sql/support/utf8.h"

namespace varilex {
namespace {

using namespace functions_internal;

using WordSet = std::unordered_set<std::string_view>;
// A stretch of comment or quoted text (not the tree's source span).
using TextSpan = functions_internal::Span;

WordSet word_set(std::string_view text) {
  WordSet out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t sp = text.find(' ', p);
    if (sp == std::string_view::npos) sp = text.size();
    out.insert(text.substr(p, sp - p));
    p = sp + 1;
  }
  return out;
}

// A word that ends a table list or a DEFINE clause at the current level.
const WordSet& clause_boundary_keywords() {
  static const WordSet s = word_set(
      "CONNECT EXCEPT FETCH GROUP HAVING INTERSECT LIMIT MATCH_RECOGNIZE MEASURES MINUS OFFSET ON ORDER PATTERN "
      "PIVOT QUALIFY SAMPLE START TABLESAMPLE UNION UNPIVOT USING WHERE WINDOW");
  return s;
}

// A word after which a name followed by a parenthesis may be a call.
const WordSet& call_context_keywords() {
  static const WordSet s = word_set(
      "ALL AND ANY BETWEEN BY CASE DISTINCT ELSE ELSEIF ESCAPE HAVING ILIKE INTERVAL IS LATERAL LIKE LIMIT "
      "MEASURES NOT OFFSET ON OR PRIOR QUALIFY REGEXP RETURN RLIKE SELECT SET SOME THEN TOP WHEN WHERE WITH");
  return s;
}

// A word never reported as a function, whatever follows it.
const WordSet& non_function_keywords() {
  static const WordSet s = word_set(
      "ALL AND ANY AS ASOF AT BEFORE BETWEEN BY CASE CHANGES CONNECT CUBE DEFINE DISTINCT DISTINCTROW ELSE END "
      "EXCEPT EXCLUDE EXISTS FILTER FROM HAVING ILIKE IN INTERSECT INTERVAL IS JOIN LATERAL LIKE MATCH_CONDITION "
      "MATCH_RECOGNIZE MEASURES MINUS NOT ON OR OVER PARTITION PATTERN PERCENT PIVOT PRIOR QUALIFY RANGE RENAME "
      "ROLLUP ROW ROWS SAMPLE SELECT SETS SOME TABLE TABLESAMPLE THEN UNION UNPIVOT USING VALUES WHEN WHERE WITH "
      "WITHIN");
  return s;
}

enum class Clause : std::uint8_t { Other = 0, TableList = 1, Define = 2 };

struct ScanLevel {
  bool select_seen = false;
  Clause clause = Clause::Other;
};

struct CallScanState {
  std::vector<ScanLevel> levels{ScanLevel{}};
  std::optional<std::string> previous_word;
  std::optional<std::string> word_before_previous;
  bool after_punctuation = false;
  char last_punctuation = 0;
  bool path_colon = false;

  ScanLevel& top() { return levels.back(); }
};

void note_punctuation(CallScanState& st, char p) {
  if (p == ':') {
    st.path_colon = !(st.after_punctuation && st.last_punctuation == '\'');
  } else {
    st.path_colon = false;
    if (p == '(') st.levels.push_back({});
    if (p == ')' && st.levels.size() > 1) st.levels.pop_back();
  }
  st.previous_word.reset();
  st.word_before_previous.reset();
  st.after_punctuation = true;
  st.last_punctuation = p;
}

struct ArgumentCount {
  std::size_t count;
  std::size_t close;
};

// The argument lists of every opening bracket of the text, from one pass:
// commas count at the first depth inside a bracket, and brackets of any shape
// close any other. A list is empty (no argument) while it holds nothing but
// white space, comments, brackets and its own commas. A list that the text
// leaves open, or that an unterminated comment or quoted span cuts off, has
// none. One pass keeps a text of many nested candidate calls linear; counting
// each call's list afresh would read the same bytes once per enclosing call.
class ArgumentLists {
 public:
  ArgumentLists(std::string_view text, const TextRules& rules) { build(text, rules); }

  std::optional<ArgumentCount> at(std::size_t open) const {
    auto it = lists_.find(open);
    if (it == lists_.end()) return std::nullopt;
    return it->second;
  }

 private:
  struct Frame {
    std::size_t open;
    std::size_t commas = 0;
    bool empty = true;
  };

  void build(std::string_view text, const TextRules& rules) {
    std::vector<Frame> open;
    std::size_t p = 0;
    auto touch = [&] {
      if (!open.empty()) open.back().empty = false;
    };
    while (p < text.size()) {
      TextSpan c = comment_at(text, p, rules);
      if (c.tag == TextSpan::Tag::Unterminated) return;
      if (c.tag == TextSpan::Tag::Ends) {
        p = c.end;
        continue;
      }
      TextSpan q = quoted_span_at(text, p, rules);
      if (q.tag == TextSpan::Tag::Unterminated) return;
      if (q.tag == TextSpan::Tag::Ends) {
        touch();
        p = q.end;
        continue;
      }
      char ch = text[p];
      if (ch == '(' || ch == '[' || ch == '{') {
        open.push_back({p});
      } else if (ch == ')' || ch == ']' || ch == '}') {
        if (!open.empty()) {
          Frame f = open.back();
          open.pop_back();
          lists_.emplace(f.open, ArgumentCount{f.empty ? 0 : f.commas + 1, p});
          // Whatever the inner list held, its own commas included, is content
          // of the enclosing list.
          if (!open.empty() && (!f.empty || f.commas > 0)) open.back().empty = false;
        }
      } else if (ch == ',') {
        if (!open.empty()) ++open.back().commas;
      } else if (!is_scan_space(ch)) {
        touch();
      }
      ++p;
    }
  }

  std::unordered_map<std::size_t, ArgumentCount> lists_;
};

// `word` (upper case) at `pos` in any letter case, not followed by a name byte.
bool whole_word_at(std::string_view text, std::size_t pos, std::string_view word) {
  if (pos + word.size() > text.size()) return false;
  if (!vantrel::ascii::iequals(text.substr(pos, word.size()), word)) return false;
  return pos + word.size() == text.size() || !is_identifier_byte(text[pos + word.size()]);
}

// After a closing bracket: AS [NOT] [MATERIALIZED] ( -- the column list of a CTE.
bool is_cte_column_list(std::string_view text, std::size_t p, const TextRules& rules) {
  std::size_t q = p;
  if (!skip_space_and_comments(text, q, rules) || !whole_word_at(text, q, "AS")) return false;
  std::size_t t = q + 2;
  std::size_t r = t;
  if (skip_space_and_comments(text, r, rules)) {
    if (whole_word_at(text, r, "NOT")) {
      std::size_t s = r + 3;
      if (!skip_space_and_comments(text, s, rules) || !whole_word_at(text, s, "MATERIALIZED") ||
          s + 12 >= text.size())
        return false;
      t = s + 12;
    } else if (whole_word_at(text, r, "MATERIALIZED")) {
      t = r + 12;
    }
  }
  if (t >= text.size() || !skip_space_and_comments(text, t, rules) || t >= text.size()) return false;
  return text[t] == '(';
}

bool context_allows_call(const CallScanState& st) {
  if (st.after_punctuation) {
    switch (st.last_punctuation) {
      case '"':
      case ')':
      case '.':
      case '@':
      case '`':
        return false;
      case ',':
        return st.levels.back().clause != Clause::TableList;
      case ':':
        return !st.path_colon;
      default:
        return true;
    }
  }
  if (!st.previous_word) return true;
  const std::string& prev = *st.previous_word;
  if (prev == "FROM") return !st.levels.back().select_seen || st.word_before_previous == "DISTINCT";
  if (prev == "AS") return st.levels.back().clause == Clause::Define;
  return call_context_keywords().contains(prev);
}

void update_words(CallScanState& st, std::string&& word) {
  ScanLevel& level = st.top();
  bool table_list_from = word == "FROM" && level.select_seen && st.previous_word != "DISTINCT";
  if (word == "JOIN" || table_list_from) {
    level.clause = Clause::TableList;
  } else if (word == "SELECT") {
    level.select_seen = true;
    level.clause = Clause::Other;
  } else if (word == "DEFINE") {
    level.clause = Clause::Define;
  } else if (clause_boundary_keywords().contains(word)) {
    level.clause = Clause::Other;
  }
  st.word_before_previous = std::move(st.previous_word);
  st.previous_word = std::move(word);
  st.after_punctuation = false;
  st.path_colon = false;
}

struct ScanContext {
  std::string_view text;
  DialectType dialect;
  const KnownFunctionSet& known;
  TextRules rules;
  FunctionSupportCache& cache;
  std::optional<ArgumentLists> lists;  // built for the first call that needs it

  std::optional<ArgumentCount> count_call_arguments(std::size_t open) {
    if (!lists) lists.emplace(text, rules);
    return lists->at(open);
  }
};

// The call test for the name at [i, e) with upper-case copy `word`.
std::optional<UnknownFunctionFinding> call_test(ScanContext& cx, const CallScanState& st, std::size_t i,
                                                std::size_t e, const std::string& word) {
  std::size_t b = e;
  if (!skip_space_and_comments(cx.text, b, cx.rules) || b >= cx.text.size() || cx.text[b] != '(') return std::nullopt;
  if (!context_allows_call(st)) return std::nullopt;
  if (word.size() >= 2 && word[0] == '_' && word[1] == '_') return std::nullopt;
  if (cx.known.contains(word)) return std::nullopt;
  if (non_function_keywords().contains(word)) return std::nullopt;
  auto args = cx.count_call_arguments(b);
  if (!args) return std::nullopt;
  if (is_cte_column_list(cx.text, args->close + 1, cx.rules)) return std::nullopt;
  auto suggestion = is_function_known_cached(cx.cache, cx.dialect, word, args->count);
  if (!suggestion) return std::nullopt;
  return UnknownFunctionFinding{std::string(cx.text.substr(i, e - i)), std::move(*suggestion), i, e};
}

// Moves a forward-only cursor to a byte offset, counting characters, lines
// and columns on the way.
struct TextPositionCursor {
  std::uint64_t byte = 0, chars = 0, line = 1, column = 1;

  void advance_to(std::string_view sql, std::uint64_t target) {
    VANTREL_CHECK(target <= sql.size() && byte <= target, "finding outside the text or out of order");
    while (byte < target) {
      std::size_t p = byte;
      char32_t c = vantrel::utf8::decode_at(sql, p);
      VANTREL_CHECK(p <= target, "finding offset inside a character");
      byte = p;
      ++chars;
      if (c == U'\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
  }
};

std::uint64_t count_chars(std::string_view s) {
  std::uint64_t n = 0;
  for (std::size_t p = 0; p < s.size(); ++n) vantrel::utf8::decode_at(s, p);
  return n;
}

}  // namespace

std::vector<UnknownFunctionFinding> find_unknown_function_calls(std::string_view sql, DialectType dialect,
                                                                FunctionSupportCache& cache) {
  std::vector<UnknownFunctionFinding> findings;
  const KnownFunctionSet* known = nullptr;
  if (dialect == DialectType::DuckDB) known = &duckdb_known_functions();
  if (dialect == DialectType::Snowflake) known = &snowflake_function_spellings();
  if (!known) return findings;
  ScanContext cx{sql, dialect, *known, text_rules_for(dialect), cache, std::nullopt};
  CallScanState st;
  std::size_t i = 0;
  while (i < sql.size()) {
    TextSpan c = comment_at(sql, i, cx.rules);
    if (c.tag == TextSpan::Tag::Unterminated) break;
    if (c.tag == TextSpan::Tag::Ends) {
      i = c.end;
      continue;
    }
    TextSpan q = quoted_span_at(sql, i, cx.rules);
    if (q.tag == TextSpan::Tag::Unterminated) break;
    if (q.tag == TextSpan::Tag::Ends) {
      note_punctuation(st, q.first);
      i = q.end;
      continue;
    }
    char ch = sql[i];
    if (is_scan_space(ch)) {
      ++i;
      continue;
    }
    if (!is_identifier_start(ch)) {
      note_punctuation(st, ch);
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < sql.size() && is_identifier_byte(sql[e])) ++e;
    std::string word = vantrel::ascii::upper(sql.substr(i, e - i));
    if (auto f = call_test(cx, st, i, e, word)) findings.push_back(std::move(*f));
    update_words(st, std::move(word));
    i = e;
  }
  return findings;
}

std::vector<UnknownFunctionDiagnostic> build_unknown_function_diagnostics(std::vector<UnknownFunctionFinding> findings,
                                                                          DialectType dialect, std::string_view sql) {
  std::vector<UnknownFunctionDiagnostic> out;
  if (findings.empty()) return out;
  out.reserve(findings.size());
  TextPositionCursor cursor;
  for (UnknownFunctionFinding& f : findings) {
    VANTREL_CHECK(f.start <= f.end && f.end <= sql.size(), "finding outside the text");
    UnknownFunctionDiagnostic d;
    d.message = "Unknown function '";
    d.message += f.name;
    d.message += "' for dialect ";
    d.message += dialect_type_debug_name(dialect);
    d.message += "; did you mean ";
    d.message += f.suggestion;
    d.message += '?';
    cursor.advance_to(sql, f.start);
    d.line = cursor.line;
    d.column = cursor.column;
    d.start = cursor.chars;
    d.end = cursor.chars + count_chars(sql.substr(f.start, f.end - f.start));
    d.code = "B101";
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<UnknownFunctionDiagnostic> collect_unknown_function_calls(std::string_view sql, DialectType dialect,
                                                                      FunctionSupportCache& cache) {
  return build_unknown_function_diagnostics(find_unknown_function_calls(sql, dialect, cache), dialect, sql);
}

}  // namespace varilex
