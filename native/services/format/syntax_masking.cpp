// Masking before the parse and restoration after generation. Every masked
// fragment gets a unique placeholder name; the generated text must hold each
// name exactly once in the expected shape, or the request is refused.
#include "native/services/format/syntax_masking.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "native/services/text_scan/token_texts.h"
#include "sql/core/error.h"
#include "sql/core/tokenize.h"
#include "sql/tokens/unicode.h"

namespace vantrel::format {

namespace {

using varilex::TokenType;

// Both ends are clamped to the text and the end to at least the start, so an odd span yields a
// shorter or empty string instead of a bad index.
std::string token_text(const Chars& text, const OwnedToken& t) {
  std::uint64_t s = std::min<std::uint64_t>(t.span.start(), text.size());
  std::uint64_t e = std::min<std::uint64_t>(std::max(t.span.end(), s), text.size());
  return to_utf8(std::u32string_view(text).substr(s, e - s));
}

bool is_opener(TokenType k) { return k == TokenType::LParen || k == TokenType::LBracket || k == TokenType::LBrace; }
bool is_closer(TokenType k) { return k == TokenType::RParen || k == TokenType::RBracket || k == TokenType::RBrace; }

bool is_string(TokenType k) { return k == TokenType::String || k == TokenType::DollarString; }

bool is_name(TokenType k) {
  return k == TokenType::Identifier || k == TokenType::QuotedIdentifier || k == TokenType::Var;
}

// Per token, the opener of the innermost bracket still open before it; a
// bracket's own opener is not counted for itself.
std::vector<std::optional<std::size_t>> innermost_openers(Tokens tokens) {
  std::vector<std::optional<std::size_t>> out(tokens.size());
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TokenType k = tokens[i].token_type;
    // Popping before the read and pushing after it gives both brackets of a pair the same outer
    // opener: in f(a[0]) both [ and ] report the round bracket. A closer without an open bracket
    // is ignored.
    if (is_closer(k) && !open.empty()) open.pop_back();
    if (!open.empty()) out[i] = open.back();
    if (is_opener(k)) open.push_back(i);
  }
  return out;
}

// Whether the colon at i is a path accessor (v:a, v:a[0]:b, f(x):a) and
// not one of the other colons the parser reads itself: a bind parameter
// (= :name, WHERE :1), a slice ([a:b]), a key of a brace literal ({k: v},
// MAP {1: 'a'}) or the end of a lambda's parameters (lambda x, y: x + y).
bool is_path_colon(const Chars& text, Tokens tokens, const std::vector<std::optional<std::size_t>>& openers,
                   std::size_t i) {
  // The caller must ensure i is at least 1.
  const OwnedToken& prev = tokens[i - 1];
  if (!is_name(prev.token_type) && prev.token_type != TokenType::RParen && prev.token_type != TokenType::RBracket) {
    // A word the tokenizer types as a keyword (key, type, first) names a
    // column when the colon stands against it; after a clause word such as
    // WHERE or LIMIT a blank comes first and the colon opens a parameter.
    bool touching = prev.span.end() == tokens[i].span.start();
    if (!touching || !text_scan::is_plain_identifier(token_text(text, prev))) return false;
  }
  if (auto open = openers[i]) {
    TokenType k = tokens[*open].token_type;
    if (k == TokenType::LBracket) return false;
    // Only a one-token key directly after the brace or a comma of the same brace counts. In {k:
    // v:a} the first colon ends a key, while the second has a colon two tokens back and can still
    // be a path.
    if (k == TokenType::LBrace && i >= 2 &&
        (i - 2 == *open || (tokens[i - 2].token_type == TokenType::Comma && openers[i - 2] == open)))
      return false;
  }
  // lambda x: and lambda x, y: end their parameter list with the colon.
  for (std::size_t j = i - 1;; j -= 2) {
    // Walks back over names parted by commas. For "lambda x, y:" it starts at y, finds a comma,
    // steps to x and finds LAMBDA before it. The checks on j end the walk before the index could
    // fall below zero.
    if (!is_name(tokens[j].token_type) || j == 0) break;
    if (ascii::iequals(token_text(text, tokens[j - 1]), "LAMBDA")) return false;
    if (j < 2 || tokens[j - 1].token_type != TokenType::Comma) break;
  }
  return true;
}

// Makes a macro placeholder into a complete CTE for the parser. The masking spells the same text
// in its own literal, and both must agree, since restoration tells a macro by this ending.
constexpr std::string_view kMacroTail = " AS (SELECT 1)";

// The bare placeholder name in every form the masking writes.
std::string_view placeholder_key(std::string_view placed) {
  // The written forms are the bare name, "::name", ".name", the name in single quotes and the name
  // with the macro tail. Names begin with an underscore, so the stripping stops there.
  if (placed.ends_with(kMacroTail)) placed.remove_suffix(kMacroTail.size());
  while (placed.starts_with(':')) placed.remove_prefix(1);
  while (placed.starts_with('.')) placed.remove_prefix(1);
  while (placed.starts_with('\'')) placed.remove_prefix(1);
  while (placed.ends_with('\'')) placed.remove_suffix(1);
  return placed;
}

// Offsets count characters and the end is exclusive. While masking they refer to the source, while
// restoring to the generated text.
struct Replacement {
  std::uint64_t start, end;
  std::string text;
};

}  // namespace

// Returns inclusive token index pairs. In CAST(a AS DECIMAL(10, 2)) the type starts at token 4;
// the inner bracket follows DECIMAL, so it is pushed as no cast and yields nothing, and the outer
// close at 10 gives the pair 4 to 9.
std::vector<std::pair<std::size_t, std::size_t>> cast_type_ranges(Tokens tokens, const Chars& text) {
  struct Open {
    bool cast;
    std::optional<std::size_t> type_start;
  };
  std::vector<Open> stack;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::string previous;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string upper = ascii_upper(token_text(text, tokens[i]));
    if (upper == "(") {
      stack.push_back({previous == "CAST" || previous == "TRY_CAST", std::nullopt});
    } else if (upper == "AS") {
      // Only the first AS directly inside the cast bracket sets the start; an AS in a nested
      // bracket meets a different stack entry.
      if (!stack.empty() && stack.back().cast && !stack.back().type_start) stack.back().type_start = i + 1;
    } else if (upper == ")" && !stack.empty()) {
      Open top = stack.back();
      stack.pop_back();
      if (top.cast && top.type_start && *top.type_start < i) out.emplace_back(*top.type_start, i - 1);
    }
    previous = std::move(upper);
  }
  // Nested casts close before the outer ones, so the pairs arrive in order of their ends and need
  // sorting by start.
  std::stable_sort(out.begin(), out.end());
  return out;
}

// Picks placeholders that follow WITH or a comma and precede a comma or SELECT, at a bracket depth
// where a SELECT or WITH came earlier. The first and last tokens cannot qualify, because both
// neighbours are tested.
std::set<std::size_t> cte_macro_placeholders(Tokens tokens) {
  std::vector<std::uint32_t> depth = text_scan::token_bracket_depths(tokens);
  std::set<std::uint32_t> query_depths;
  std::set<std::size_t> out;
  auto opens_query = [&](std::size_t i) {
    return tokens[i].token_type == TokenType::Select || tokens[i].token_type == TokenType::With;
  };
  if (!tokens.empty() && opens_query(0)) query_depths.insert(depth[0]);
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (opens_query(i)) {
      query_depths.insert(depth[i]);
      continue;
    }
    if (!tokens[i].text.starts_with("__vnt_lint_")) continue;
    TokenType before = tokens[i - 1].token_type;
    if (query_depths.contains(depth[i]) && (before == TokenType::With || before == TokenType::Comma) &&
        i + 1 < tokens.size() &&
        (tokens[i + 1].token_type == TokenType::Comma || tokens[i + 1].token_type == TokenType::Select))
      out.insert(i);
  }
  return out;
}

// One scan from left to right collects replacements, which are then spliced into the masked text
// and paired with their authored text. Outside the second pass only CTE macros are masked. The
// ranges are inclusive token index pairs, and strings_kept holds the character offsets at which
// string tokens start.
Result<MaskedSql, std::string> mask_formatter_syntax(const Chars& text, Tokens tokens,
                                                     const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                                     bool second_pass, const std::set<std::uint64_t>& strings_kept) {
  // The prefix grows until the source does not hold it in any letter case. Lower case is needed
  // because restoration also looks names up in lower case.
  std::string lowered = ascii::lower(to_utf8(text));
  std::string prefix = "__vantrel_format_";
  while (lowered.find(prefix) != std::string::npos) prefix.push_back('_');
  std::set<std::size_t> macros = cte_macro_placeholders(tokens);
  std::vector<std::uint32_t> depth = text_scan::token_bracket_depths(tokens);
  std::vector<std::optional<std::size_t>> openers = innermost_openers(tokens);
  std::set<std::size_t> separators;
  MaskedSql out;
  std::vector<Replacement> reps;
  std::map<std::size_t, std::size_t> range_at(ranges.begin(), ranges.end());
  auto upper_at = [&](std::size_t i) { return ascii_upper(token_text(text, tokens[i])); };
  auto replace = [&](std::size_t i, std::size_t e, std::string t) {
    reps.push_back({tokens[i].span.start(), tokens[e].span.end(), std::move(t)});
  };
  std::size_t n = tokens.size();
  for (std::size_t i = 0; i < n;) {
    // The number is the count of replacements so far, so it is unique but may skip: the comma that
    // replaces a POSITION's IN uses one up. The closing underscores keep the name numbered 1 from
    // matching the start of the one numbered 10, which matters to the plain text search in unmask.
    std::string name = prefix + std::to_string(reps.size()) + "__";
    TokenType k = tokens[i].token_type;
    if (separators.contains(i)) {
      replace(i, i, ",");
      ++i;
      continue;
    }
    // Stands before the second_pass test because macros are masked in both passes.
    if (macros.contains(i)) {
      replace(i, i, name + " AS (SELECT 1)");
      ++i;
      continue;
    }
    if (!second_pass) {
      ++i;
      continue;
    }
    // A given range is masked whole, and the scan resumes after its last token, so nothing inside
    // it gets a second replacement.
    if (auto r = range_at.find(i); r != range_at.end()) {
      replace(i, r->second, name);
      i = r->second + 1;
      continue;
    }
    if (k == TokenType::DColon) {
      if (i + 1 >= n) return make_err(std::string("native formatter could not locate a postfix cast type"));
      // The token after the double colon is taken as the type whatever it is; listed words then
      // extend it, so DOUBLE PRECISION is masked as one type.
      std::size_t last = i + 1;
      static constexpr std::string_view kTypeWords[] = {"WITH", "TIME", "ZONE", "VARYING", "WITHOUT", "PRECISION"};
      while (last + 1 < n) {
        std::string w = upper_at(last + 1);
        if (w.empty() || std::find(std::begin(kTypeWords), std::end(kTypeWords), w) == std::end(kTypeWords)) break;
        ++last;
      }
      if (last + 1 < n && tokens[last + 1].token_type == TokenType::LParen) {
        // Counting levels finds the bracket that closes the parameters even when they hold
        // brackets themselves. If none does, the request fails.
        std::size_t open = last + 1, level = 0;
        std::optional<std::size_t> close;
        for (std::size_t j = open; j < n; ++j) {
          if (tokens[j].token_type == TokenType::LParen) ++level;
          else if (tokens[j].token_type == TokenType::RParen && --level == 0) {
            close = j;
            break;
          }
        }
        if (!close) return make_err(std::string("native formatter could not locate postfix cast parameters"));
        last = *close;
      }
      // The double colon stays in the masked text, so the parser still sees a cast, now to a type
      // with the placeholder's name.
      replace(i, last, "::" + name);
      i = last + 1;
      continue;
    }
    // A string before the colon is ruled out here, as in the key of {'a': 1}. The accessor becomes
    // a dotted name, one step at a time: v:a:b turns into v followed by two dotted placeholders.
    if (k == TokenType::Colon && i > 0 && tokens[i - 1].token_type != TokenType::String && i + 1 < n &&
        is_path_colon(text, tokens, openers, i)) {
      TokenType nk = tokens[i + 1].token_type;
      std::string next = token_text(text, tokens[i + 1]);
      bool field = nk == TokenType::String || nk == TokenType::QuotedIdentifier;
      // Judging by the first character lets keywords and numbers serve as field names too.
      if (!field && !next.empty()) {
        char32_t c;
        varilex::unicode::utf8_step(next, 0, c);
        field = c < 0x80 ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
                         : varilex::unicode::is_alphanumeric_above_ascii(c);
      }
      if (field) {
        replace(i, i + 1, "." + name);
        i += 2;
        continue;
      }
    }
    std::string upper = upper_at(i);
    static constexpr std::string_view kTypedLiterals[] = {"DATE",          "TIME",          "TIMESTAMP",    "TIMESTAMPTZ",
                                                          "TIMESTAMP_TZ", "TIMESTAMP_NTZ", "TIMESTAMP_LTZ"};
    // The type word and its string become a single bare name, so the literal comes back in its
    // authored form.
    if (i + 1 < n && is_string(tokens[i + 1].token_type) &&
        std::find(std::begin(kTypedLiterals), std::end(kTypedLiterals), upper) != std::end(kTypedLiterals)) {
      replace(i, i + 1, name);
      i += 2;
      continue;
    }
    auto name_like = [&](std::size_t j) {
      return tokens[j].token_type == TokenType::Identifier || tokens[j].token_type == TokenType::Var;
    };
    // The two names before an arrow become one, leaving the arrow a single name on its left.
    // Quoted identifiers do not count.
    if (i + 2 < n && name_like(i) && name_like(i + 1) && tokens[i + 2].token_type == TokenType::Arrow) {
      replace(i, i + 1, name);
      i += 2;
      continue;
    }
    // Only the function word is replaced, so the parser sees a call to an ordinary function, and
    // the arguments are still scanned for fragments of their own.
    if ((upper == "POSITION" || upper == "MOD") && i + 1 < n && tokens[i + 1].token_type == TokenType::LParen) {
      if (upper == "POSITION") {
        for (std::size_t j = i + 2; j < n; ++j) {
          // An IN nested deeper belongs to an argument and is passed over. The one found is turned
          // into a comma when the scan reaches it, so POSITION(x IN y) reads as a call with two
          // arguments.
          if (depth[j] != depth[i] + 1) continue;
          if (tokens[j].token_type == TokenType::RParen) break;
          if (tokens[j].token_type == TokenType::In) {
            separators.insert(j);
            out.position_placeholders.insert(name);
            break;
          }
        }
      }
      replace(i, i, name);
      ++i;
      continue;
    }
    // The quotes stay around the name so that the parser still meets a string there.
    if (is_string(k) && !strings_kept.contains(tokens[i].span.start())) {
      replace(i, i, "'" + name + "'");
      ++i;
      continue;
    }
    ++i;
  }

  std::u32string_view view(text);
  Chars masked;
  std::uint64_t cursor = 0;
  // The scan only moves forward, so replacements are in source order and do not overlap; the
  // copying from cursor to r.start depends on that.
  for (const Replacement& r : reps) {
    masked.append(view.substr(cursor, r.start - cursor));
    std::uint64_t at = masked.size();
    masked.append(to_chars(r.text));
    out.spans.push_back({r.start, r.end, at, masked.size()});
    cursor = r.end;
  }
  masked.append(view.substr(std::min<std::uint64_t>(cursor, view.size())));
  out.text = to_utf8(masked);

  std::unordered_map<std::uint64_t, std::size_t> starting;
  for (std::size_t i = 0; i < n; ++i) starting.emplace(tokens[i].span.start(), i);
  auto glued_after = [](TokenType k) {
    return k == TokenType::LParen || k == TokenType::LBracket || k == TokenType::Dot || k == TokenType::Colon ||
           k == TokenType::DColon || k == TokenType::Lt;
  };
  auto glued_before = [](TokenType k) {
    return k == TokenType::LParen || k == TokenType::RParen || k == TokenType::LBracket ||
           k == TokenType::RBracket || k == TokenType::Comma || k == TokenType::Dot || k == TokenType::Colon ||
           k == TokenType::DColon || k == TokenType::Lt || k == TokenType::Gt;
  };
  // The authored text is rebuilt from tokens rather than copied, which evens out spacing:
  // "::NUMERIC( 10,2 )" is stored as "::NUMERIC(10, 2)".
  for (const Replacement& r : reps) {
    // The separator comma gets no entry here; restoration finds it again through
    // position_placeholders.
    if (r.text == ",") continue;
    auto first = starting.find(r.start);
    // Starts were taken from this same token list, so a miss is a programming error and not a
    // matter of input.
    if (first == starting.end()) throw std::logic_error("masked fragment starts inside a token");
    std::string authored;
    bool closed = false;
    for (std::size_t j = first->second; j < n; ++j) {
      if (j > first->second && !glued_before(tokens[j].token_type) && !glued_after(tokens[j - 1].token_type))
        authored.push_back(' ');
      authored += token_text(text, tokens[j]);
      if (tokens[j].span.end() == r.end) {
        closed = true;
        break;
      }
    }
    if (!closed) return make_err(std::string("native formatter lost a source fragment boundary"));
    out.restorations.emplace_back(r.text, std::move(authored));
  }
  return out;
}

// Maps an offset in the masked text back to the source. With source 10 to 14 replaced by masked 10
// to 34, offset 20 lies inside and gives 10, or 14 with at_end, while offset 40 gives 40 - 34 + 14
// = 20. Before the first replacement both texts agree.
std::uint64_t MaskedSql::authored_offset(std::uint64_t masked_offset, bool at_end) const {
  // The last replacement that starts before the offset, if any.
  auto after = std::partition_point(spans.begin(), spans.end(),
                                    [&](const MaskedSpan& s) { return s.masked_start < masked_offset; });
  if (after == spans.begin()) return masked_offset;
  const MaskedSpan& s = *std::prev(after);
  if (masked_offset < s.masked_end) return at_end ? s.end : s.start;
  return masked_offset - s.masked_end + s.end;
}

std::string MaskedSql::unmask(std::string text) const {
  // The search resumes after the inserted text, so one call never searches what it has just put
  // in.
  auto replace_all = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  // The placed forms first (".name" back to ":field"), then any bare name
  // a message quotes on its own.
  for (const auto& [placed, authored] : restorations) replace_all(placed, authored);
  for (const auto& [placed, authored] : restorations) replace_all(placeholder_key(placed), authored);
  return text;
}

Result<std::string, std::string> restore_formatter_syntax(const MaskedSql& masked, std::string_view generated,
                                                          const varilex::Dialect& dialect) {
  auto tokens = varilex::tokenize_sql(dialect, generated);
  if (!tokens.ok()) return make_err(varilex::to_string(tokens.error()));
  const std::vector<OwnedToken>& g = tokens.value();
  std::unordered_map<std::string, std::vector<std::size_t>> index;
  // Lower case makes the lookup independent of how the generator writes names.
  for (std::size_t i = 0; i < g.size(); ++i) index[text_scan::lowercase_token_text(g, i)].push_back(i);
  Chars chars = to_chars(generated);
  std::vector<Replacement> edits;
  for (const auto& [placed, authored] : masked.restorations) {
    std::string_view key = placeholder_key(placed);
    bool macro = placed.ends_with(kMacroTail);
    auto found = index.find(ascii::lower(key));
    // A missing name means a fragment was lost and a repeated one that it was copied; both refuse
    // the request.
    if (found == index.end() || found->second.size() != 1)
      return make_err(std::string("native formatter could not restore a protected SQL fragment"));
    std::size_t w = found->second.front();
    if (masked.position_placeholders.contains(std::string(key))) {
      int d = 0;
      bool comma = false;
      // Depth 1 is the call's own argument list. In name(f(a, b), c) the comma inside f stands at
      // depth 2 and is skipped, and the next one turns back into IN.
      for (std::size_t j = w + 1; j < g.size(); ++j) {
        if (g[j].token_type == TokenType::LParen) ++d;
        else if (g[j].token_type == TokenType::RParen) --d;
        else if (g[j].token_type == TokenType::Comma && d == 1) {
          // The leading blank is needed because the comma may stand directly against the argument
          // before it.
          edits.push_back({g[j].span.start(), g[j].span.end(), " IN"});
          comma = true;
          break;
        }
      }
      if (!comma) return make_err(std::string("native formatter lost a POSITION separator"));
    }
    if (macro) {
      // All six tokens, from the name to the closing bracket, must still be there, because the
      // edit replaces them as a unit with the authored macro.
      bool shaped = w + 5 < g.size() && g[w + 1].token_type == TokenType::As &&
                    g[w + 2].token_type == TokenType::LParen && g[w + 3].token_type == TokenType::Select &&
                    g[w + 4].text == "1" && g[w + 5].token_type == TokenType::RParen;
      if (!shaped) return make_err(std::string("native formatter changed a CTE macro placeholder"));
      edits.push_back({g[w].span.start(), g[w + 5].span.end(), authored});
    } else if (placed.starts_with("::") && w >= 1 && g[w - 1].token_type == TokenType::DColon) {
      // Written back in the postfix form (a clause the parser keeps as its
      // text): the authored cast replaces it in place.
      edits.push_back({g[w - 1].span.start(), g[w].span.end(), authored});
    } else if (placed.starts_with("::")) {
      if (w < 2 || g[w - 1].token_type != TokenType::As || w + 1 >= g.size() ||
          g[w + 1].token_type != TokenType::RParen)
        return make_err(std::string("native formatter changed a postfix cast wrapper"));
      std::optional<std::size_t> open;
      std::size_t c = 0;
      // Walks back from AS to the bracket that encloses it, counting closers so that bracket pairs
      // inside the operand are skipped.
      for (std::size_t j = w - 1; j-- > 0;) {
        if (g[j].token_type == TokenType::RParen) ++c;
        else if (g[j].token_type == TokenType::LParen) {
          if (c == 0) {
            open = j;
            break;
          }
          --c;
        }
      }
      if (!open || *open == 0 || g[*open - 1].token_type != TokenType::Cast)
        return make_err(std::string("native formatter could not identify a postfix cast wrapper"));
      // One edit drops "CAST(" and the other turns " AS name)" into the authored cast, so CAST(x
      // AS name) becomes x::INT. The operand between them is left for its own edits: with x::A::B
      // the inner cast's edits touch the outer ones but do not overlap them.
      edits.push_back({g[*open - 1].span.start(), g[*open + 1].span.start(), ""});
      edits.push_back({g[w - 2].span.end(), g[w + 1].span.end(), authored});
    } else if (placed.starts_with(".")) {
      if (w < 1 || g[w - 1].token_type != TokenType::Dot)
        return make_err(std::string("native formatter changed a protected path accessor"));
      // The edit covers the dot as well, since the authored text brings its own colon.
      edits.push_back({g[w - 1].span.start(), g[w].span.end(), authored});
    } else {
      edits.push_back({g[w].span.start(), g[w].span.end(), authored});
    }
  }
  // Edits arrive in the order of the masked fragments, and one fragment may add edits far apart,
  // so they must be sorted before the single copying run below.
  std::stable_sort(edits.begin(), edits.end(), [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
  std::u32string_view view(chars);
  std::string out;
  out.reserve(generated.size());
  std::uint64_t cursor = 0;
  for (const Replacement& e : edits) {
    // Edits may touch, but one that starts before the previous end would lose or repeat text, so
    // it is refused.
    if (e.start < cursor || e.end > view.size())
      return make_err(std::string("native formatter produced overlapping syntax restorations"));
    out += to_utf8(view.substr(cursor, e.start - cursor));
    out += e.text;
    cursor = e.end;
  }
  out += to_utf8(view.substr(cursor));
  return out;
}

// Puts each CTE macro on a new line with the indent of the line that holds its WITH, and does the
// same for the token after a comma that follows the macro. Text without such macros comes back
// unchanged.
Result<std::string, std::string> place_cte_macro_lines(std::string text, const varilex::Dialect& dialect) {
  auto tokens = varilex::tokenize_sql(dialect, text);
  if (!tokens.ok()) return make_err(varilex::to_string(tokens.error()));
  const std::vector<OwnedToken>& r = tokens.value();
  std::set<std::size_t> macros = cte_macro_placeholders(r);
  if (macros.empty()) return text;
  std::vector<std::uint32_t> depth = text_scan::token_bracket_depths(r);
  Chars chars = to_chars(text);
  std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> edits;
  for (std::size_t m : macros) {
    std::optional<std::size_t> with;
    // The nearest earlier WITH at the same depth owns the macro; one inside another bracket level
    // is passed over.
    for (std::size_t j = m; j-- > 0;)
      if (r[j].token_type == TokenType::With && depth[j] == depth[m]) {
        with = j;
        break;
      }
    if (!with) return make_err(std::string("native formatter lost a CTE macro scope"));
    std::uint64_t s = r[*with].span.start();
    std::uint64_t line = s;
    while (line > 0 && chars[line - 1] != '\n') --line;
    // Counts leading blanks and tabs alike as one character, and the new indent is written in
    // blanks only.
    std::uint64_t k = 0;
    while (line + k < s && (chars[line + k] == ' ' || chars[line + k] == '\t')) ++k;
    std::string indent = "\n" + std::string(k, ' ');
    // The key is the character offset where a gap starts. In "m1, m2" with two macros, the gap
    // after the comma is reached from both sides, and the shared key makes it a single edit.
    edits[r[m - 1].span.end()] = {r[m].span.start(), indent};
    if (m + 2 < r.size() && r[m + 1].token_type == TokenType::Comma)
      edits[r[m + 1].span.end()] = {r[m + 2].span.start(), indent};
  }
  // Going from the last edit to the first keeps the remaining offsets valid, as they were all
  // measured before any change.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
    auto from = char_offset_to_byte_offset(text, it->first);
    if (!from.ok()) return make_err(std::move(from.error()));
    auto to = char_offset_to_byte_offset(text, it->second.first);
    if (!to.ok()) return make_err(std::move(to.error()));
    if (to.value() < from.value()) return make_err(std::string("native formatter produced an invalid character offset"));
    text.replace(from.value(), to.value() - from.value(), it->second.second);
  }
  return text;
}

// Leaves out semicolons and a comma directly before FROM, so "SELECT a, FROM t;" gives the tokens
// of "SELECT a FROM t". Positions in the result no longer match those in the input list.
std::vector<OwnedToken> drop_separator_tokens(Tokens tokens) {
  std::vector<OwnedToken> out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    TokenType k = tokens[i].token_type;
    if (k == TokenType::Semicolon) continue;
    if (k == TokenType::Comma && i + 1 < tokens.size() && tokens[i + 1].token_type == TokenType::From) continue;
    out.push_back(tokens[i]);
  }
  return out;
}

}  // namespace vantrel::format
