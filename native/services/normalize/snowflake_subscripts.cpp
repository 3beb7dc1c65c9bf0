// Snowflake bracket subscripts whose index is an expression, «v:items[i + 1]»,
// become «GET(v:items, i + 1)»; nested ones are rewritten inside out.
//
// The rewrite is one pass that finds the code brackets and pairs them, and
// one pass over the pairs, innermost first. Instead of rebuilding the inner
// text of each subscript, a GET form is written as three small replacements
// (an inserted "GET(", the "[" turned into ", " and the "]" into ")") with
// the inner replacements standing between them. The result is the same as
// rewriting each subscript's contents on its own and splicing that in, but
// deeply nested brackets cost linear time and no recursion.
#include <algorithm>

#include "native/services/text_scan/paren_scan.h"
#include "native/services/normalize/analysis_patterns_internal.h"
#include "native/services/normalize/analysis_sql.h"
#include "sql/support/utf8.h"

namespace vantrel::normalize {

namespace {

// Single quotes honour backslash escapes, double quotes do not; backticks
// and dollar-tag bodies are quoted spans too.
constexpr text_scan::ScanFlags kSnowflakeScan{true, true, false, true, false};

struct NonCode {
  enum class Tag { Nothing, Ends, Unterminated } tag = Tag::Nothing;
  std::size_t end = 0;
  text_scan::UnterminatedKind kind = text_scan::UnterminatedKind::BlockComment;
};

NonCode scan_non_code(std::string_view text, std::size_t pos) {
  if (text.substr(pos, 2) == "$$") {
    // An unclosed "$$" string is quoted text that never ends, as Snowflake
    // reads it: refused like an unclosed quote.
    std::size_t close = text.find("$$", pos + 2);
    if (close == std::string_view::npos) return {NonCode::Tag::Unterminated, 0, text_scan::UnterminatedKind::QuotedText};
    return {NonCode::Tag::Ends, close + 2};
  }
  text_scan::NonCodeSpan span = text_scan::scan_non_code_end(text, pos, kSnowflakeScan);
  switch (span.tag) {
    case text_scan::NonCodeSpan::Tag::Ends:
      return {NonCode::Tag::Ends, span.end};
    case text_scan::NonCodeSpan::Tag::Unterminated:
      return {NonCode::Tag::Unterminated, 0, span.unterminated};
    case text_scan::NonCodeSpan::Tag::Nothing:
      break;
  }
  return {};
}

std::string unterminated_message(text_scan::UnterminatedKind kind) {
  return std::string("invalid SQL analysis input: ") +
         (kind == text_scan::UnterminatedKind::BlockComment ? "BlockComment" : "Quote");
}

// A code "[" and the "]" that closes it (kNone when the text ends first).
struct BracketPair {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t open;
  std::size_t close;
};

// Every code "[" in text order with its closing "]", found by counting
// depth outside comments and quoted spans.
Result<std::vector<BracketPair>, std::string> pair_brackets(std::string_view text) {
  std::vector<BracketPair> pairs;
  std::vector<std::size_t> open;  // indexes into pairs
  std::size_t pos = 0;
  while (pos < text.size()) {
    NonCode span = scan_non_code(text, pos);
    if (span.tag == NonCode::Tag::Unterminated) return make_err(unterminated_message(span.kind));
    if (span.tag == NonCode::Tag::Ends) {
      pos = span.end;
      continue;
    }
    if (text[pos] == '[') {
      open.push_back(pairs.size());
      pairs.push_back({pos, BracketPair::kNone});
    } else if (text[pos] == ']' && !open.empty()) {
      pairs[open.back()].close = pos;
      open.pop_back();
    }
    ++pos;
  }
  return pairs;
}

// The end of `text` cut at `end`, with trailing white space dropped, not
// going below `lo`.
std::size_t drop_trailing_white_space(std::string_view text, std::size_t lo, std::size_t end) {
  while (end > lo) {
    std::size_t first = end - 1;
    while (first > lo && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) --first;
    std::size_t probe = first;
    char32_t c = utf8::decode_at(text, probe);
    if (probe != end || !utf8::is_white_space(c)) break;
    end = first;
  }
  return end;
}

// Where the base of a subscript ends: before the "[", white space and
// trailing block comments stepped over.
std::size_t base_end(std::string_view text, std::size_t lo, std::size_t open) {
  std::size_t end = open;
  while (true) {
    end = drop_trailing_white_space(text, lo, end);
    if (end - lo < 2 || text.substr(end - 2, 2) != "*/") return end;
    std::size_t comment = text.substr(lo, end - 2 - lo).rfind("/*");
    if (comment == std::string_view::npos) return end;
    end = lo + comment;
  }
}

bool may_end_path(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '"';
}

// Where a semi-structured path ending at `end` starts, searched in
// text[lo, end), or kNone.
std::size_t path_start(std::string_view text, std::size_t lo, std::size_t end) {
  // A path ends in a name: anything else spares the search.
  if (end == lo || !may_end_path(text[end - 1])) return BracketPair::kNone;
  PatternMatch m;
  std::string_view subject = text.substr(lo, end - lo);
  if (!find_pattern(semi_structured_path_pattern(), subject, 0, m)) return BracketPair::kNone;
  return lo + m.start();
}

// Whether `tail` continues a path after a subscript: parts each led by ":"
// or "." (a name, or a double-quoted name). Nothing at all is no path: a
// subscript right after a subscript stays as written.
bool is_path_tail(std::string_view tail) {
  if (tail.empty()) return false;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail[i] != ':' && tail[i] != '.') return false;
    if (++i == tail.size()) return false;
    if (tail[i] == '"') {
      for (++i;; ++i) {
        if (i == tail.size()) return false;
        if (tail[i] != '"') continue;
        if (i + 1 < tail.size() && tail[i + 1] == '"') {
          ++i;
          continue;
        }
        ++i;
        break;
      }
      continue;
    }
    char c = tail[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
    while (i < tail.size() && may_end_path(tail[i]) && tail[i] != '"') ++i;
  }
  return true;
}

Replacement at_own_start(std::size_t start, std::size_t end, const char* text) {
  Replacement r{start, end, text};
  r.origin_at = start;
  return r;
}

}  // namespace

Result<std::optional<std::size_t>, std::string> skip_analysis_non_code(std::string_view text, std::size_t pos) {
  NonCode span = scan_non_code(text, pos);
  if (span.tag == NonCode::Tag::Unterminated) return make_err(unterminated_message(span.kind));
  if (span.tag == NonCode::Tag::Ends) return std::optional<std::size_t>(span.end);
  return std::optional<std::size_t>();
}

Result<MappedSql, std::string> rewrite_snowflake_subscripts(const MappedSql& sql) {
  std::string_view text = sql.text;
  VANTREL_ASSIGN_OR_RETURN(std::vector<BracketPair> pairs, pair_brackets(text));
  bool valid = utf8::is_valid(text);

  // The open subscripts around the current one. `lo` is where the text of
  // the innermost one starts (0 outside any), the limit of a path search;
  // `floor` is the end of its last closed child, below which a path would
  // reach into a replacement already made.
  // `chain` is where the path of the last subscript rewritten at that level
  // starts and where that subscript ends: a path that goes on after it
  // («v:a[i + 1]:b[j - 1]») takes the GET form in as its base.
  struct Chain {
    std::size_t start = BracketPair::kNone;
    std::size_t end = BracketPair::kNone;
  };
  struct Frame {
    std::size_t open;
    std::size_t close;
    std::size_t first_replacement;
    std::size_t floor;
    Chain chain;
  };
  std::vector<Frame> frames;
  std::size_t top_floor = 0;
  Chain top_chain;
  std::vector<Replacement> out;

  auto close_frame = [&] {
    Frame f = frames.back();
    frames.pop_back();
    std::size_t lo = frames.empty() ? 0 : frames.back().open + 1;
    std::size_t& floor = frames.empty() ? top_floor : frames.back().floor;
    Chain& chain = frames.empty() ? top_chain : frames.back().chain;
    std::string_view contents = text.substr(f.open + 1, f.close - f.open - 1);
    PatternMatch m;
    if (!valid || find_pattern(simple_subscript_pattern(), contents, 0, m)) {
      // Left as written, with anything inside it.
      out.resize(f.first_replacement);
    } else {
      std::size_t end = base_end(text, lo, f.open);
      std::size_t start = path_start(text, std::max(lo, floor), end);
      if (start == BracketPair::kNone && chain.end == floor && end >= floor &&
          is_path_tail(text.substr(floor, end - floor)))
        start = chain.start;
      if (start != BracketPair::kNone) {
        out.push_back(at_own_start(start, start, "GET("));
        out.push_back(at_own_start(f.open, f.open + 1, ", "));
        out.push_back(at_own_start(f.close, f.close + 1, ")"));
        chain = {start, f.close + 1};
      }
      // Without a path the rewritten contents replace the written ones: the
      // inner replacements already say exactly that.
    }
    floor = f.close + 1;
  };

  for (const BracketPair& p : pairs) {
    if (p.close == BracketPair::kNone) continue;  // a "[" the text never closes is no subscript
    while (!frames.empty() && frames.back().close < p.open) close_frame();
    frames.push_back({p.open, p.close, out.size(), p.open + 1, Chain{}});
  }
  while (!frames.empty()) close_frame();

  if (out.empty()) return sql;
  // Each GET form was recorded after its insides; splice wants text order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  return splice_mapped_sql(sql, out);
}

}  // namespace vantrel::normalize
