/*
 * Cuts a SQL text with a leading WITH clause into CTEs and a main statement by scanning
 * characters. split_leading_with walks the clause with the space, identifier and parenthesis
 * readers; used_cte_flags then works back from the tail to the slices it reaches; rename_ctes
 * lexes the whole text, edits tokens and lexes the result again as a check. Heads, bodies and tail
 * are views, so the caller's text must outlive them, while names are lower-cased copies. A
 * SliceFailure means that something opened and did not close; an empty optional from the splitter
 * means a shape it does not cut.
 */
#include "native/services/sqltest/cte_slices.h"

#include <algorithm>

#include "native/services/sqltest/test_scan.h"
#include "sql/optimizer/schema/names.h"
#include "sql/support/ascii.h"
#include "sql/tokens/unicode.h"

namespace vantrel::sqltest {

using text_scan::NonCodeSpan;
using text_scan::scan_non_code_end;

namespace {

SliceFailure failure_of(text_scan::UnterminatedKind k) {
  return k == text_scan::UnterminatedKind::BlockComment ? SliceFailure::BlockComment : SliceFailure::Quoted;
}

// White space and comments; an unclosed block comment is a failure.
std::optional<std::size_t> skip_space(std::string_view s, std::size_t pos) {
  SpaceRun run = skip_space_and_comment_run(s, pos);
  if (run.unclosed) return std::nullopt;
  return run.end;
}

// Past a bracketed identifier opening at `pos` ("]]" stands for "]").
std::optional<std::size_t> bracket_end(std::string_view s, std::size_t pos) {
  // For [a]]b] the pair at offsets 2 and 3 is stepped over and the bracket at 5 ends the name, so
  // the answer is 6.
  for (std::size_t i = pos + 1; i < s.size(); ++i) {
    if (s[i] != ']') continue;
    if (i + 1 < s.size() && s[i + 1] == ']') {
      ++i;
      continue;
    }
    return i + 1;
  }
  return std::nullopt;
}

std::string collapse_doubled(std::string_view inner, char q) {
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    out.push_back(inner[i]);
    if (inner[i] == q && i + 1 < inner.size() && inner[i + 1] == q) ++i;
  }
  return out;
}

bool bare_start(char32_t c) {
  if (c < 0x80) return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c >= 170 && varilex::unicode::is_alphabetic_above_ascii(c);
}

// Digits and "$" may follow but not lead: a$1 is one identifier, while in 1a none begins at the
// digit.
bool bare_continue(char32_t c) {
  if (c < 0x80) return c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return (c >= 170 && varilex::unicode::is_alphabetic_above_ascii(c)) ||
         (c >= 178 && varilex::unicode::is_alphanumeric_above_ascii(c));
}

// Without Unicode white space at the end.
std::string_view trim_trailing_space(std::string_view t) {
  while (!t.empty()) {
    // Back up over UTF-8 continuation bytes (10xxxxxx) to where the last code point begins, so
    // that a multi-byte space is tested and cut whole.
    std::size_t p = t.size() - 1;
    while (p > 0 && (static_cast<unsigned char>(t[p]) & 0xC0) == 0x80) --p;
    if (skip_sql_whitespace(t, p) != t.size()) break;
    t = t.substr(0, p);
  }
  return t;
}

}  // namespace

SpaceRun skip_space_and_comment_run(std::string_view s, std::size_t pos) {
  for (;;) {
    pos = skip_sql_whitespace(s, pos);
    if (s.substr(pos, 2) == "/*") {
      std::size_t close = s.find("*/", pos + 2);
      // The answer points at the comment's opening, from where a caller that ignores `unclosed`,
      // such as leading_with_end, goes on.
      if (close == std::string_view::npos) return {pos, true};
      pos = close + 2;
    } else if (s.substr(pos, 2) == "--") {
      std::size_t nl = s.find('\n', pos + 2);
      pos = nl == std::string_view::npos ? s.size() : nl + 1;
    } else {
      return {pos, false};
    }
  }
}

bool ascii_keyword_here(std::string_view s, std::size_t pos, std::string_view kw) {
  // The first test guards the unsigned subtraction in the second, which would wrap round for a
  // `pos` past the end.
  if (pos > s.size() || s.size() - pos < kw.size()) return false;
  for (std::size_t i = 0; i < kw.size(); ++i)
    if (ascii::to_lower(s[pos + i]) != kw[i]) return false;
  if (pos + kw.size() == s.size()) return true;
  char c = s[pos + kw.size()];
  return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
}

// Expects "(" at `open` and answers the offset of its partner, not one past it. Brackets, quoted
// text and comments are jumped over whole, so a parenthesis inside them does not count.
std::variant<std::size_t, SliceFailure> matching_close_paren(std::string_view s, std::size_t open,
                                                             const ScanFlags& flags) {
  long depth = 0;
  for (std::size_t pos = open; pos < s.size();) {
    if (flags.bracket_identifiers && s[pos] == '[') {
      auto end = bracket_end(s, pos);
      if (!end) return SliceFailure::Quoted;
      pos = *end;
      continue;
    }
    NonCodeSpan span = scan_non_code_end(s, pos, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return failure_of(span.unterminated);
    if (span.tag == NonCodeSpan::Tag::Ends) {
      pos = span.end;
      continue;
    }
    if (s[pos] == '(') {
      ++depth;
    } else if (s[pos] == ')') {
      // In (a(b)c) the depth is 2 at offset 4 and drops to 1; at offset 6 it is 1, below 2, so 6
      // is the answer.
      if (depth < 2) return pos;
      --depth;
    }
    ++pos;
  }
  return SliceFailure::Parenthesis;
}

// Three outcomes: an identifier with the offset past it, an empty answer when none starts at
// `pos`, or a failure when its quote does not close. Quoted names are lower-cased like bare ones,
// so "Orders" and orders compare equal.
std::variant<std::optional<SliceIdentifier>, SliceFailure> read_identifier_at(std::string_view s, std::size_t pos,
                                                                              const ScanFlags& flags) {
  using Answer = std::optional<SliceIdentifier>;
  if (pos >= s.size()) return Answer();
  char c = s[pos];
  if (c == '[' && flags.bracket_identifiers) {
    auto end = bracket_end(s, pos);
    if (!end) return SliceFailure::Quoted;
    return Answer(SliceIdentifier{
        varilex::optimizer::unicode_lower(collapse_doubled(s.substr(pos + 1, *end - pos - 2), ']')), *end});
  }
  if (c == '"' || (c == '`' && flags.backtick_quotes)) {
    NonCodeSpan span = scan_non_code_end(s, pos, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return failure_of(span.unterminated);
    if (span.tag == NonCodeSpan::Tag::Nothing) return Answer();
    return Answer(SliceIdentifier{
        varilex::optimizer::unicode_lower(collapse_doubled(s.substr(pos + 1, span.end - pos - 2), c)), span.end});
  }
  char32_t cp = 0;
  std::size_t i = varilex::unicode::utf8_step(s, pos, cp);
  if (!bare_start(cp)) return Answer();
  while (i < s.size()) {
    std::size_t next = varilex::unicode::utf8_step(s, i, cp);
    if (!bare_continue(cp)) break;
    i = next;
  }
  return Answer(SliceIdentifier{varilex::optimizer::unicode_lower(s.substr(pos, i - pos)), i});
}

// Finds `b`, the end of the last code, and whether a semicolon came after it. In "select 1; --
// done" `b` is 8 and the cut leaves "select 1"; in "a; b" the b clears the flag and nothing is
// cut. Without a semicolon at the end, trailing comments stay.
std::string_view statement_without_trailing_semicolon(std::string_view s, const ScanFlags& flags) {
  auto whole = [&] { return trim_trailing_space(s); };
  bool semicolon = false;
  std::size_t b = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    // Comments leave `b` and `semicolon` as they are; they must be handled before the shared
    // scanner, whose spans count as code below.
    if (s.substr(pos, 2) == "/*") {
      std::size_t close = s.find("*/", pos + 2);
      if (close == std::string_view::npos) return whole();
      pos = close + 2;
      continue;
    }
    if (s.substr(pos, 2) == "--") {
      std::size_t nl = s.find('\n', pos + 2);
      pos = nl == std::string_view::npos ? s.size() : nl + 1;
      continue;
    }
    if (flags.bracket_identifiers && s[pos] == '[') {
      auto end = bracket_end(s, pos);
      if (!end) return whole();
      semicolon = false;
      b = pos = *end;
      continue;
    }
    NonCodeSpan span = scan_non_code_end(s, pos, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return whole();
    if (span.tag == NonCodeSpan::Tag::Ends) {
      semicolon = false;
      b = pos = span.end;
      continue;
    }
    char c = s[pos];
    if (c == ';') {
      semicolon = true;
    } else if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') {
      semicolon = false;
      b = pos + 1;
    }
    ++pos;
  }
  return trim_trailing_space(semicolon ? s.substr(0, b) : s);
}

SplitResult split_leading_with(std::string_view s, const ScanFlags& flags) {
  using Answer = std::optional<CteSlices>;
  auto pos = skip_space(s, 0);
  if (!pos) return SliceFailure::BlockComment;
  if (!ascii_keyword_here(s, *pos, "with")) return Answer();
  pos = skip_space(s, *pos + 4);
  if (!pos) return SliceFailure::BlockComment;
  if (ascii_keyword_here(s, *pos, "recursive")) return Answer();
  CteSlices out;
  std::size_t last_close = 0;
  for (;;) {
    std::size_t p = *pos;
    auto id = read_identifier_at(s, p, flags);
    if (auto* f = std::get_if<SliceFailure>(&id)) return *f;
    auto& ident = std::get<std::optional<SliceIdentifier>>(id);
    if (!ident) return Answer();
    std::size_t head_end = ident->end;
    pos = skip_space(s, ident->end);
    if (!pos) return SliceFailure::BlockComment;
    if (*pos < s.size() && s[*pos] == '(') {
      auto close = matching_close_paren(s, *pos, flags);
      if (auto* f = std::get_if<SliceFailure>(&close)) return *f;
      head_end = std::get<std::size_t>(close) + 1;
      pos = skip_space(s, head_end);
      if (!pos) return SliceFailure::BlockComment;
    }
    if (!ascii_keyword_here(s, *pos, "as")) return Answer();
    pos = skip_space(s, *pos + 2);
    if (!pos) return SliceFailure::BlockComment;
    // A word between AS and the parenthesis, as in AS MATERIALIZED (...), makes the text not
    // sliceable.
    if (*pos >= s.size() || s[*pos] != '(') return Answer();
    auto close = matching_close_paren(s, *pos, flags);
    if (auto* f = std::get_if<SliceFailure>(&close)) return *f;
    std::size_t c = std::get<std::size_t>(close);
    // For "with a as (select 1) select 2" this stores start 5, head "a" and body "select 1" from
    // offsets 11 to 18; `last_close` becomes 20.
    out.slices.push_back({std::move(ident->name), s.substr(p, head_end - p), s.substr(*pos + 1, c - *pos - 1), p});
    last_close = c + 1;
    pos = skip_space(s, last_close);
    if (!pos) return SliceFailure::BlockComment;
    if (*pos < s.size() && s[*pos] == ',') {
      pos = skip_space(s, *pos + 1);
      if (!pos) return SliceFailure::BlockComment;
      continue;
    }
    break;
  }
  // `q` lies past comments and shows whether a statement follows at all; the tail begins after
  // white space alone, so a comment before the main statement stays in it.
  std::size_t q = *pos;
  std::size_t main_start = skip_sql_whitespace(s, last_close);
  out.tail = statement_without_trailing_semicolon(s.substr(main_start), flags);
  if (q < s.size() && s[q] != ')' && s[q] != ';' && !out.tail.empty()) return Answer(std::move(out));
  return Answer();
}

// Collects words, not just tables: "select x from a" gives select, x, from and a. On an unclosed
// quote or comment the names found up to there are returned, with no sign of the failure.
std::set<std::string> referenced_identifiers(std::string_view s, const ScanFlags& flags) {
  std::set<std::string> names;
  for (std::size_t pos = 0; pos < s.size();) {
    auto id = read_identifier_at(s, pos, flags);
    if (std::holds_alternative<SliceFailure>(id)) return names;
    if (auto& ident = std::get<std::optional<SliceIdentifier>>(id)) {
      pos = ident->end;
      names.insert(std::move(ident->name));
      continue;
    }
    NonCodeSpan span = scan_non_code_end(s, pos, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return names;
    if (span.tag == NonCodeSpan::Tag::Ends) {
      pos = span.end;
      continue;
    }
    char32_t cp = 0;
    pos = varilex::unicode::utf8_step(s, pos, cp);
  }
  return names;
}

// One backward pass is enough because a CTE reads those defined before it. With a, b reading a, c
// unread and a tail reading b, c stays false, b is marked and adds a, then a is marked. A column
// that shares a CTE's name marks it too.
std::vector<bool> used_cte_flags(const CteSlices& slices, const ScanFlags& flags) {
  std::set<std::string> needed = referenced_identifiers(slices.tail, flags);
  std::vector<bool> used(slices.slices.size(), false);
  for (std::size_t i = slices.slices.size(); i-- > 0;) {
    if (!needed.contains(slices.slices[i].name)) continue;
    used[i] = true;
    needed.merge(referenced_identifiers(slices.slices[i].body, flags));
  }
  return used;
}

// ---- renaming -------------------------------------------------------------

namespace {

// Anything but white space falls into some token. `word` holds identifiers and keywords alike,
// unquoted and lower-cased; it is empty for strings, punctuation and comments. `end` is one past
// the last byte.
struct RenameToken {
  std::optional<std::string> word;
  std::size_t start = 0, end = 0;
  bool comment = false;
};

std::optional<std::vector<RenameToken>> lex_rename_tokens(std::string_view s, const ScanFlags& flags) {
  std::vector<RenameToken> tokens;
  for (std::size_t pos = skip_sql_whitespace(s, 0); pos < s.size(); pos = skip_sql_whitespace(s, pos)) {
    if (s.substr(pos, 2) == "/*") {
      std::size_t close = s.find("*/", pos + 2);
      if (close == std::string_view::npos) return std::nullopt;
      tokens.push_back({std::nullopt, pos, close + 2, true});
      pos = close + 2;
      continue;
    }
    if (s.substr(pos, 2) == "--") {
      std::size_t nl = s.find('\n', pos + 2);
      std::size_t end = nl == std::string_view::npos ? s.size() : nl + 1;
      tokens.push_back({std::nullopt, pos, end, true});
      pos = end;
      continue;
    }
    auto id = read_identifier_at(s, pos, flags);
    if (std::holds_alternative<SliceFailure>(id)) return std::nullopt;
    if (auto& ident = std::get<std::optional<SliceIdentifier>>(id)) {
      tokens.push_back({std::move(ident->name), pos, ident->end, false});
      pos = ident->end;
      continue;
    }
    NonCodeSpan span = scan_non_code_end(s, pos, flags);
    if (span.tag == NonCodeSpan::Tag::Unterminated) return std::nullopt;
    std::size_t end = span.tag == NonCodeSpan::Tag::Ends ? span.end : 0;
    if (end == 0) {
      char32_t cp = 0;
      end = varilex::unicode::utf8_step(s, pos, cp);
    }
    tokens.push_back({std::nullopt, pos, end, false});
    pos = end;
  }
  return tokens;
}

bool is_char_token(std::string_view s, const RenameToken& t, char c) {
  return !t.word && !t.comment && t.end - t.start == 1 && s[t.start] == c;
}

bool is_word(const RenameToken& t, std::string_view w) { return t.word && *t.word == w; }

}  // namespace

// `slices` must come from splitting this same text, since their offsets are matched against its
// tokens. One ambiguous use refuses the whole renaming, not just that edit. New names go in as
// written, so they must already carry the quotes they need.
std::optional<std::string> rename_ctes(std::string_view s, const std::vector<CteSlice>& slices,
                                       const std::vector<CteRename>& renames, const ScanFlags& flags) {
  auto lexed = lex_rename_tokens(s, flags);
  if (!lexed) return std::nullopt;
  const std::vector<RenameToken>& tokens = *lexed;
  std::vector<std::pair<std::size_t, const std::string*>> edits;
  for (const CteRename& r : renames) {
    if (r.slice >= slices.size() || tokens.empty()) return std::nullopt;
    const CteSlice& slice = slices[r.slice];
    std::size_t def = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i].start == slice.start) {
        def = i;
        break;
      }
    if (def == tokens.size()) return std::nullopt;
    bool schema_use = false, qualifier_use = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (!is_word(tokens[i], slice.name)) continue;
      // The same word ahead of the definition may name a real table, so it is refused.
      if (i < def) return std::nullopt;
      if (i == def) {
        edits.emplace_back(i, &r.new_name);
        continue;
      }
      const RenameToken* before = nullptr;
      for (std::size_t j = i; j-- > 0;)
        if (!tokens[j].comment) {
          before = &tokens[j];
          break;
        }
      const RenameToken* after = nullptr;
      for (std::size_t j = i + 1; j < tokens.size(); ++j)
        if (!tokens[j].comment) {
          after = &tokens[j];
          break;
        }
      bool dot_after = after && is_char_token(s, *after, '.');
      // After a dot the word is a column or an object of some schema, not the CTE, and stays.
      if (before && is_char_token(s, *before, '.')) continue;
      if (before && (is_word(*before, "from") || is_word(*before, "join") || is_word(*before, "apply"))) {
        if (dot_after) {
          schema_use = true;
          continue;
        }
        edits.emplace_back(i, &r.new_name);
        continue;
      }
      // Elsewhere a word without a dot could be a column, an alias or a table after a comma, as in
      // "from x, a".
      if (!dot_after) return std::nullopt;
      qualifier_use = true;
      edits.emplace_back(i, &r.new_name);
    }
    // With "from a.t" present, a.id might go through the schema or through the CTE, so neither
    // reading is taken.
    if (schema_use && qualifier_use) return std::nullopt;
  }
  // Edits were gathered rename by rename; the copy loop and the check below need them in text
  // order.
  std::sort(edits.begin(), edits.end());
  std::string out;
  std::size_t copied = 0;
  for (const auto& [index, name] : edits) {
    out.append(s.substr(copied, tokens[index].start - copied));
    out += *name;
    copied = tokens[index].end;
  }
  out.append(s.substr(copied));
  // A new name has to stay one token: x.y would turn one into three and change the count. Then
  // each edited token must equal its new name and each other token its old text.
  auto relexed = lex_rename_tokens(out, flags);
  if (!relexed || relexed->size() != tokens.size()) return std::nullopt;
  std::size_t e = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view got = std::string_view(out).substr((*relexed)[i].start, (*relexed)[i].end - (*relexed)[i].start);
    if (e < edits.size() && edits[e].first == i) {
      if (got != *edits[e].second) return std::nullopt;
      ++e;
    } else if (got != s.substr(tokens[i].start, tokens[i].end - tokens[i].start)) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace vantrel::sqltest
