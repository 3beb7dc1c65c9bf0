#include "native/services/sqltest/reference_patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

#include "sql/support/internal_failure.h"
#include "sql/support/utf8.h"

namespace vantrel::sqltest {

struct TextPattern::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

TextPattern::TextPattern() = default;
TextPattern::~TextPattern() = default;
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

Result<TextPattern, std::string> TextPattern::compile(std::string_view source) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF | PCRE2_UCP,
                                   &error, &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    return make_err(std::string(reinterpret_cast<const char*>(buffer)));
  }
  // The interpreter serves where the JIT is not available.
  (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  TextPattern p;
  p.code_ = std::make_unique<Code>();
  p.code_->code = code;
  return p;
}

bool TextPattern::find(std::string_view text, std::size_t from, PatternMatch& match) const {
  struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
  };
  std::unique_ptr<pcre2_match_data, DataFree> data(pcre2_match_data_create_from_pattern(code_->code, nullptr));
  if (!data) throw std::bad_alloc();
  int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, PCRE2_NO_UTF_CHECK,
                       data.get(), nullptr);
  // A long repetition outgrows the JIT's stack (32 KiB): the interpreter,
  // whose frames are on the heap, reads it.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
    rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from,
                     PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) internal_failure("SQL-test pattern match failed with code " + std::to_string(rc));
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
  std::uint32_t pairs = pcre2_get_ovector_count(data.get());
  match.start = ov[0];
  match.end = ov[1];
  for (std::size_t g = 1; g <= 2; ++g) {
    bool set = g < static_cast<std::size_t>(rc) && g < pairs && ov[2 * g] != PCRE2_UNSET;
    match.groups[g - 1] = set ? std::pair<std::size_t, std::size_t>(ov[2 * g], ov[2 * g + 1])
                              : std::pair<std::size_t, std::size_t>(kUnsetPos, kUnsetPos);
  }
  return true;
}

std::vector<PatternMatch> TextPattern::find_all(std::string_view text) const {
  std::vector<PatternMatch> out;
  // Matching skips PCRE2's per-call validity check (it would read the whole
  // text at every step); a text that is not UTF-8 matches nothing instead.
  if (!utf8::is_valid(text)) return out;
  PatternMatch m;
  for (std::size_t from = 0; from <= text.size() && find(text, from, m);) {
    out.push_back(m);
    // None of the patterns matches the empty text; step on regardless.
    from = m.end > m.start ? m.end : m.end + 1;
  }
  return out;
}

Result<ReferencePatterns, std::string> sql_test_reference_patterns() {
  ReferencePatterns p;
  const std::pair<TextPattern*, std::string_view> sources[] = {
      {&p.ref_call, R"re((?i)__ref\(\"([^\"]+)\"\))re"},
      {&p.source_call, R"re((?i)__source\(\"([^\"]+)\"\))re"},
      {&p.seed_call, R"re((?i)__seed\(\"([^\"]+)\"\))re"},
      {&p.udf_call, R"re((?i)__udf\(\"([^\"]+)\"\))re"},
      {&p.table_fn_call, R"re((?i)__table_fn\(\"([^\"]+)\"\))re"},
      {&p.dbt_ref_call, R"re((?i)__dbt_ref\(\s*\"([^\"]+)\"\s*(?:,\s*\"([^\"]+)\"\s*)?\))re"},
      {&p.any_reference_call, R"re((?i)__(?:ref|source|seed|dbt_ref|table_fn)\()re"},
      {&p.protected_span, R"re((?s)'(?:''|[^'])*'|\"(?:\"\"|[^\"])*\"|`(?:``|[^`])*`|\$\$.*?\$\$|--[^\n]*|/\*.*?\*/)re"},
      {&p.bare_identifier, R"re([A-Za-z_][A-Za-z0-9_$]*)re"},
  };
  for (const auto& [slot, source] : sources) {
    auto compiled = TextPattern::compile(source);
    if (!compiled.ok()) return make_err("planner_input:invalid SQL-test pattern: " + compiled.error());
    *slot = std::move(compiled.value());
  }
  return p;
}

namespace {

// End of a quoted span opening at `open`, as '(?:''|[^'])*' reads it: the
// first lone quote closes; at the end of the text the engine gives back the
// last doubled quote and closes on its first half. kUnsetPos when no quote
// character follows at all.
std::size_t quoted_span_end(std::string_view text, std::size_t open) {
  char q = text[open];
  std::size_t last_pair = kUnsetPos;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != q) continue;
    if (i + 1 < text.size() && text[i + 1] == q) {
      last_pair = i++;
      continue;
    }
    return i + 1;
  }
  return last_pair == kUnsetPos ? kUnsetPos : last_pair + 1;
}

}  // namespace

// The matches of the protected_span pattern, found by hand: the same
// alternatives in the same order, in linear time whatever the text (the
// engine would rescan to the end of the text from every unclosed opener).
Spans protected_spans(const TextPattern&, std::string_view text) {
  Spans spans;
  spans.reserve(4);
  // Once a closer is missing from some point on, it is missing from every
  // later point too.
  bool quotes_left[3] = {true, true, true};
  bool dollar_close_left = true, block_close_left = true;
  std::size_t n = text.size();
  for (std::size_t p = 0; p < n;) {
    char c = text[p];
    std::size_t end = kUnsetPos;
    int q = c == '\'' ? 0 : c == '"' ? 1 : c == '`' ? 2 : -1;
    if (q >= 0 && quotes_left[q]) {
      end = quoted_span_end(text, p);
      if (end == kUnsetPos) quotes_left[q] = false;
    } else if (c == '$' && p + 1 < n && text[p + 1] == '$' && dollar_close_left) {
      std::size_t close = text.find("$$", p + 2);
      if (close == std::string_view::npos)
        dollar_close_left = false;
      else
        end = close + 2;
    } else if (c == '-' && p + 1 < n && text[p + 1] == '-') {
      std::size_t nl = text.find('\n', p + 2);
      end = nl == std::string_view::npos ? n : nl;
    } else if (c == '/' && p + 1 < n && text[p + 1] == '*' && block_close_left) {
      std::size_t close = text.find("*/", p + 2);
      if (close == std::string_view::npos)
        block_close_left = false;
      else
        end = close + 2;
    }
    if (end == kUnsetPos) {
      ++p;
      continue;
    }
    spans.emplace_back(p, end);
    p = end;
  }
  return spans;
}

bool is_protected(const Spans& spans, std::size_t pos) {
  auto it = std::upper_bound(spans.begin(), spans.end(), pos,
                             [](std::size_t p, const std::pair<std::size_t, std::size_t>& s) { return p < s.first; });
  if (it == spans.begin()) return false;
  --it;
  return pos >= it->first && pos < it->second;
}

std::vector<std::string> collect_reference_names(const TextPattern& name_pattern, const TextPattern& span_pattern,
                                                 std::string_view text) {
  Spans spans = protected_spans(span_pattern, text);
  std::vector<std::string> names;
  for (const PatternMatch& m : name_pattern.find_all(text))
    if (!is_protected(spans, m.start)) names.emplace_back(m.group(text, 1));
  return names;
}

}  // namespace vantrel::sqltest
