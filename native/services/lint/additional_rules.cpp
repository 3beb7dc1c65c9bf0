/*
 * Walks the tokens of a SQL text and records lint findings on aliases, projections, stars, joins,
 * column qualification and GROUP BY or ORDER BY lists. The walker stops at each SELECT in text
 * order, brings its per-depth trackers up to that token, drops the scopes that have closed, and
 * cuts the SELECT into a scope: its same-depth tokens, where FROM stands and where the FROM
 * section ends. The rule checks then read that scope and append to the shared facts. A scope joins
 * the stack of open ones only after its own checks, so nested SELECTs find their enclosing
 * relations there. Two kinds of index are in play, token indices and positions in the scope's
 * list, and they must not be mixed.
 */
#include "native/services/lint/additional_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vantrel::lint {
namespace {

// Keywords that close a FROM section or end the relation a JOIN adds. A semicolon is not among
// them, so callers that need it test for it themselves.
bool is_boundary_keyword(TokenType t) {
  switch (t) {
    case TokenType::Except:
    case TokenType::Fetch:
    case TokenType::Having:
    case TokenType::Intersect:
    case TokenType::Limit:
    case TokenType::Offset:
    case TokenType::Qualify:
    case TokenType::Union:
    case TokenType::Where:
    case TokenType::Group:
    case TokenType::Order:
      return true;
    default:
      return false;
  }
}

// Compares in upper case, so the answer does not depend on how the word is written. Only unquoted
// words are put to this test: a quoted identifier spelled like a keyword can still be an alias.
bool is_non_alias_keyword(std::string_view text) {
  static constexpr std::array<std::string_view, 43> kWords = {
      "ANTI",      "APPLY",  "ASOF",   "AT",        "BEFORE",  "CHANGES",  "CONNECT",    "CROSS",
      "EXCEPT",    "FETCH",  "FINAL",  "FOR",       "FULL",    "GROUP",    "HAVING",     "INNER",
      "INTERSECT", "JOIN",   "LATERAL", "LEFT",     "LIMIT",   "MATCH_RECOGNIZE", "MINUS", "NATURAL",
      "OFFSET",    "ON",     "ORDER",  "OUTER",     "PASTE",   "PIVOT",    "POSITIONAL", "QUALIFY",
      "RETURNING", "RIGHT",  "SAMPLE", "SEMI",      "START",   "TABLESAMPLE", "UNION",   "UNPIVOT",
      "USING",     "WHERE",  "WINDOW"};
  std::string up = ascii_upper(text);
  return std::find(kWords.begin(), kWords.end(), up) != kWords.end();
}

// A word that opens a clause of the relation rather than naming it, told by
// the word after it: a table may well be aliased `version` or `hash`.
bool opens_relation_clause(std::string_view word, std::string_view next) {
  // Both words must match for a pair to count. In `FROM t FORCE INDEX (i)` the word FORCE opens a
  // hint, while in `FROM t force WHERE ...` it remains an alias.
  struct Opening {
    std::string_view word;
    std::string_view next;
  };
  static constexpr std::array<Opening, 9> kOpenings = {{
      {"FORCE", "INDEX"},   {"FORCE", "KEY"},  {"USE", "INDEX"}, {"USE", "KEY"},  // index hints
      {"IGNORE", "INDEX"},  {"IGNORE", "KEY"}, {"LOCK", "IN"},                    // MySQL locking read
      {"VERSION", "AS"},    {"TIMESTAMP", "AS"},                                  // time travel
  }};
  // Join hints (T-SQL, Snowflake) and ClickHouse's join prefixes, before the
  // join's own words.
  static constexpr std::array<std::string_view, 9> kJoinPrefixes = {
      "HASH", "LOOP", "MERGE", "REMOTE", "DIRECTED", "ARRAY", "GLOBAL", "ANY", "ALL"};
  // Some prefixes are listed here too, so that chains work one word at a time: in `GLOBAL ANY LEFT
  // JOIN`, GLOBAL is recognised by the ANY after it and ANY by the LEFT after it.
  static constexpr std::array<std::string_view, 13> kJoinWords = {
      "JOIN", "LEFT", "RIGHT", "INNER", "FULL", "OUTER", "CROSS", "SEMI", "ANTI", "ANY", "ALL", "ASOF", "ARRAY"};
  std::string w = ascii_upper(word);
  std::string n = ascii_upper(next);
  auto listed = [](const auto& words, const std::string& text) {
    return std::find(words.begin(), words.end(), text) != words.end();
  };
  if (listed(kJoinPrefixes, w) && listed(kJoinWords, n)) return true;
  return std::any_of(kOpenings.begin(), kOpenings.end(),
                     [&](const Opening& o) { return o.word == w && o.next == n; });
}

// Marks where a relation stops and its join condition starts; names past this point are columns,
// not relations or aliases. MATCH_CONDITION is also compared by text, so it is recognised even
// when its token carries another type.
bool ends_relation_part(const OwnedToken& t) {
  return t.token_type == TokenType::MatchCondition || t.token_type == TokenType::On ||
         t.token_type == TokenType::Using || iequals(t.text, "match_condition");
}

// Matches by prefix after lower-casing. Names that match are left out of the bare-column checks,
// and an item holding one counts as named.
bool is_internal_column_name(std::string_view text) {
  std::string lower = ascii_lower(text);
  return lower.starts_with("__vnt_lint_") || lower.starts_with("__vantrel_audit_parameter_") ||
         lower.starts_with("__vantrel_context_parameter_");
}

// These words are written without parentheses and so look like bare columns. The qualification and
// unused-join checks pass over them, because no relation supplies them.
bool is_current_context_keyword(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kWords = {
      "CURRENT_DATE",   "CURRENT_ROLE",    "CURRENT_TIME",     "CURRENT_USER",
      "CURRENT_SCHEMA", "CURRENT_CATALOG", "CURRENT_DATETIME", "CURRENT_TIMESTAMP"};
  std::string up = ascii_upper(text);
  return std::find(kWords.begin(), kWords.end(), up) != kWords.end();
}

// A token that can stand as a column name: an identifier, or a keyword
// spelled like a name (date, name); never a literal.
bool is_column_name_token(const OwnedToken& t) {
  switch (t.token_type) {
    case TokenType::Identifier:
    case TokenType::QuotedIdentifier:
    case TokenType::Var:
      return true;
    case TokenType::String:
    case TokenType::Number:
    case TokenType::True:
    case TokenType::False:
    case TokenType::Null:
      return false;
    default:
      break;
  }
  std::string_view s = t.text;
  if (s.empty()) return false;
  // Bytes from 0x80 up count as letters, so names in UTF-8 pass byte by byte. The argument has to
  // be an unsigned char: where plain char is signed, those bytes would be negative and fail the
  // comparison.
  auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; };
  if (!letter(static_cast<unsigned char>(s[0]))) return false;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// `select` and `end` are token indices, while `from` and `from_section_end` are positions in
// `list`. The list starts after the SELECT keyword, so in `SELECT * FROM dep` position 0 is the
// star, 1 is FROM and 2 is dep. Without a FROM both positions equal list.size(), so loops that
// start at from + 1 do not run.
struct Scope {
  std::size_t select = 0;
  std::size_t end = 0;
  std::vector<std::size_t> list;  // same-depth code tokens
  std::size_t from = 0;           // position in list; list.size() without FROM
  std::size_t from_section_end = 0;
  bool has_from() const { return from < list.size(); }
};

// Stands for "no such token yet". It is the largest size_t, so it must be ruled out before a
// tracker value is used as an index.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A SELECT scope still open where the walk stands, with the names its FROM
// section lets a column be qualified with (built when first asked for).
struct OpenScope {
  std::size_t select = 0;
  std::size_t end = 0;
  // Empty means not built yet, which differs from a built set that holds no names.
  std::optional<NameSet> qualifiers;
};

// Serves one run: `swept_` only moves forward and `open_` follows the order of the SELECTs. The
// input, its depth table and the facts are held by reference, so they must outlive the walker.
class Walker {
 public:
  Walker(const AdditionalRuleInput& in, LintFacts& facts)
      : in_(in), text_(in.text), t_(in.text.tokens()), depths_(in.text.depths()), facts_(facts) {
    // The trackers get one slot per depth that occurs, so they can be indexed by a token's depth
    // without a bounds check. An empty text still gets the slot for depth 0.
    std::uint32_t max_depth = 0;
    for (std::uint32_t d : depths_) max_depth = std::max(max_depth, d);
    last_select_.assign(max_depth + 1, kNone);
    last_clause_.assign(max_depth + 1, kNone);
    last_lparen_.assign(max_depth + 1, kNone);
    // Counts down to find the last SELECT outside all parentheses, which star_exempt compares with
    // the SELECT being judged. The i-- > 0 form reaches index 0 without wrapping.
    for (std::size_t i = t_.size(); i-- > 0;)
      if (type(i) == TokenType::Select && depths_[i] == 0) {
        last_top_select_ = i;
        break;
      }
  }

  void run() {
    for (std::size_t s = 0; s < t_.size(); ++s) {
      if (t_[s].token_type != TokenType::Select) continue;
      // Has to come before the checks: they expect the trackers to describe the tokens before this
      // SELECT, not the SELECT itself.
      sweep_to(s);
      // Scopes nest: those that closed before this SELECT leave the stack.
      while (!open_.empty() && open_.back().end <= s) open_.pop_back();
      Scope sc = scope_of(s);
      duplicate_aliases(sc, 0, sc.from, SqlRule::DuplicateOutputAlias);
      unnamed_projections(sc);
      uncontrolled_stars(sc);
      if (sc.has_from()) {
        // The same check runs over the select list and over the FROM section separately, so a
        // column alias and a table alias may share a name.
        duplicate_aliases(sc, sc.from + 1, sc.from_section_end, SqlRule::DuplicateTableAlias);
        unused_aliases(sc);
        null_rejecting_filters(sc);
        implicit_joins(sc);
        column_qualification(sc);
        unused_joins(sc);
      }
      mixed_by_lists(sc);
      // Pushed after the checks, so a SELECT does not find itself among its enclosing scopes. The
      // qualifier set is left unbuilt until a nested SELECT needs it.
      open_.push_back({s, sc.end, std::nullopt});
    }
  }

 private:
  TokenType type(std::size_t i) const { return t_[i].token_type; }

  // Takes the tokens before `end` into the per-depth trackers: the last
  // SELECT, the last LParen, and the last token that decides whether a comma
  // belongs to a FROM list (SELECT, JOIN, FROM, Semicolon).
  void sweep_to(std::size_t end) {
    // Resumes where the last call stopped, so the whole walk takes each token in at most once
    // however many SELECTs there are.
    for (; swept_ < end; ++swept_) {
      std::size_t i = swept_;
      std::uint32_t d = depths_[i];
      switch (type(i)) {
        case TokenType::Select:
          last_select_[d] = i;
          last_clause_[d] = i;
          break;
        case TokenType::LParen:
          last_lparen_[d] = i;
          break;
        case TokenType::Semicolon:
        case TokenType::Join:
          last_clause_[d] = i;
          break;
        case TokenType::From: {
          auto p = previous_non_blank(t_, i);
          // The FROM in `a IS DISTINCT FROM b` belongs to an operator. Storing it would make a
          // later comma look like part of a FROM list.
          if (!(p && type(*p) == TokenType::Distinct)) last_clause_[d] = i;
          break;
        }
        default:
          break;
      }
    }
  }
  void record(SqlRule rule, std::size_t token) { facts_.rule(rule).push_back(site_of(t_[token])); }

  Scope scope_of(std::size_t s) const {
    Scope sc;
    sc.select = s;
    SelectScope found = select_scope(text_, s, true);
    sc.end = found.end;
    sc.list = std::move(found.list);
    // The value for "no FROM", kept unless the loop below finds one.
    sc.from = sc.list.size();
    for (std::size_t k = 0; k < sc.list.size(); ++k) {
      if (type(sc.list[k]) != TokenType::From) continue;
      auto p = previous_non_blank(t_, sc.list[k]);
      // Passes over the FROM of `IS DISTINCT FROM`, which may stand in the select list ahead of
      // the real one.
      if (p && type(*p) == TokenType::Distinct) continue;
      sc.from = k;
      break;
    }
    sc.from_section_end = sc.list.size();
    // The first boundary keyword or semicolon after FROM closes the section. If there is none, the
    // section runs to the end of the list.
    for (std::size_t k = sc.from + 1; k < sc.list.size(); ++k) {
      TokenType x = type(sc.list[k]);
      if (is_boundary_keyword(x) || x == TokenType::Semicolon) {
        sc.from_section_end = k;
        break;
      }
    }
    return sc;
  }

  // Every alias written with AS whose name was already used in the range.
  void duplicate_aliases(const Scope& sc, std::size_t from, std::size_t to, SqlRule rule) {
    std::unordered_set<std::string> seen;
    // Stops one short of `to`, so the name after AS also lies within the range.
    for (std::size_t k = from; k + 1 < to; ++k) {
      std::size_t a = sc.list[k], b = sc.list[k + 1];
      if (type(a) != TokenType::As || !is_name_token(type(b))) continue;
      // insert reports false when the lower-cased name is already there, so the first use is kept
      // and later ones are recorded: `a AS x, b AS X` gives one finding, on X.
      if (!seen.insert(ascii_lower(t_[b].text)).second) record(rule, b);
    }
  }

  // Keeps both ends because a finding covers the whole alias: for `orders AS o` it starts at AS,
  // for `orders o` both indices are the same token.
  struct AliasPair {
    std::size_t first;  // the AS token, or the alias itself
    std::size_t alias;
  };

  // Goes through the FROM section one relation at a time. A comma or JOIN opens a new segment, and
  // once ON, USING or MATCH_CONDITION is met the rest of that segment is ignored, so that names in
  // a join condition are not taken for aliases.
  std::vector<AliasPair> alias_pairs(const Scope& sc) const {
    std::vector<AliasPair> out;
    std::size_t segment_start = sc.from + 1;
    bool done = false;
    for (std::size_t p = sc.from + 1; p < sc.from_section_end; ++p) {
      std::size_t x = sc.list[p];
      TokenType tx = type(x);
      if (tx == TokenType::Comma || tx == TokenType::Join) {
        segment_start = p + 1;
        done = false;
        continue;
      }
      if (done) continue;
      if (ends_relation_part(t_[x])) {
        done = true;
        continue;
      }
      if (tx == TokenType::As) {
        if (p + 1 < sc.from_section_end && is_name_token(type(sc.list[p + 1]))) out.push_back({x, sc.list[p + 1]});
        continue;
      }
      // The first token of a segment is the relation itself, or the parenthesis that opens it, and
      // so cannot be its alias.
      if (p == segment_start) continue;
      bool candidate = tx == TokenType::QuotedIdentifier ||
                       ((tx == TokenType::Identifier || tx == TokenType::Var) && !is_non_alias_keyword(t_[x].text));
      // Looks one word ahead, since words such as HASH or VERSION are aliases unless the following
      // word makes them a clause.
      if (candidate && p + 1 < sc.from_section_end && opens_relation_clause(t_[x].text, t_[sc.list[p + 1]].text))
        candidate = false;
      if (!candidate) continue;
      TokenType before = type(sc.list[p - 1]);
      // The scope list holds the opening parenthesis but neither the content nor the closing one,
      // which belong to the inner depth. In `(SELECT ...) s` the entry just before s is therefore
      // the LParen.
      bool after_parenthesis = before == TokenType::LParen;
      // A bare alias must directly follow a relation name. In `orders o` it is the second entry of
      // the segment; in `shop.orders o` the entry two back is a dot. A further word, as x in
      // `orders o x`, meets neither condition and is not taken.
      bool after_name = is_name_token(before) &&
                        (p == segment_start + 1 || (p >= 2 && type(sc.list[p - 2]) == TokenType::Dot));
      if (after_parenthesis || after_name) out.push_back({x, x});
    }
    return out;
  }

  void unused_aliases(const Scope& sc) {
    std::vector<AliasPair> pairs = alias_pairs(sc);
    if (pairs.empty()) return;
    // Every token of the SELECT (all depths) that reads as a use of a name:
    // identifier-like, not after a dot or AS, not called.
    std::unordered_map<std::string, std::vector<std::size_t>> uses;
    for (std::size_t i = sc.select; i < sc.end; ++i) {
      if (!is_name_token(type(i))) continue;
      auto prev = previous_non_blank(t_, i);
      // What follows a dot is a column or the last part of a path, and what follows AS is a new
      // name; neither reads an alias.
      if (prev && (type(*prev) == TokenType::Dot || type(*prev) == TokenType::As)) continue;
      auto after = next_non_blank(t_, i);
      if (after && type(*after) == TokenType::LParen) continue;
      std::vector<std::size_t>& at = uses[ascii_lower(t_[i].text)];
      if (at.size() < 3) at.push_back(i);  // the alias, the relation and one more suffice
    }
    for (const AliasPair& pair : pairs) {
      auto next = next_non_blank(t_, pair.alias);
      // An alias directly followed by a parenthesis is not judged.
      if (next && type(*next) == TokenType::LParen) continue;
      // The last token of the relation does not count as a use. In `FROM orders orders` both words
      // have the same text, yet neither shows that the alias is read anywhere.
      auto relation_end = previous_non_blank(t_, pair.first);
      bool used = false;
      if (auto found = uses.find(ascii_lower(t_[pair.alias].text)); found != uses.end())
        for (std::size_t i : found->second)
          if (i != pair.alias && !(relation_end && i == *relation_end)) used = true;
      if (!used) {
        const OwnedToken& a = t_[pair.first];
        // Built by hand rather than through record(), because the span runs from the AS, if
        // present, to the end of the alias.
        facts_.rule(SqlRule::UnusedTableAlias)
            .push_back({a.span.start(), t_[pair.alias].span.end(), a.span.line(), a.span.column()});
      }
    }
  }

  // The alias, table name or last dotted part of the relation a JOIN adds.
  std::optional<std::string> joined_relation_qualifier(const Scope& sc, std::size_t j) const {
    std::optional<std::string> out;
    for (std::size_t k = j + 1; k < sc.list.size(); ++k) {
      const OwnedToken& x = t_[sc.list[k]];
      TokenType tx = x.token_type;
      if (ends_relation_part(x) || is_boundary_keyword(tx) || tx == TokenType::Join || tx == TokenType::Comma ||
          tx == TokenType::Semicolon)
        break;
      if (is_name_token(tx)) out = ascii_lower(x.text);
    }
    return out;
  }

  // Finds LEFT JOINs whose added relation is filtered in WHERE by a predicate that cannot be true
  // for NULL. Such a filter drops the unmatched rows the LEFT JOIN was there to keep.
  void null_rejecting_filters(const Scope& sc) {
    std::optional<std::size_t> where;
    for (std::size_t k = 0; k < sc.list.size(); ++k)
      if (type(sc.list[k]) == TokenType::Where) {
        where = k;
        break;
      }
    if (!where) return;
    for (std::size_t k = *where + 1; k < sc.list.size(); ++k)
      if (type(sc.list[k]) == TokenType::Or) return;
    std::vector<std::size_t> a(sc.list.begin() + static_cast<std::ptrdiff_t>(*where + 1), sc.list.end());
    // The qualifiers some predicate of the WHERE list rejects NULLs of:
    // q.c followed by a comparison, or q.c IS NOT NULL.
    NameSet rejected;
    for (std::size_t i = 0; i + 3 < a.size(); ++i) {
      // Tests a window of qualifier, dot, column and operator. For `s.o.id = 1` the window
      // starting at s fails, because its fourth token is a dot, and the one starting at o matches,
      // so o is the qualifier kept.
      if (type(a[i + 1]) != TokenType::Dot || !is_name_token(type(a[i + 2]))) continue;
      bool rejects = false;
      switch (type(a[i + 3])) {
        case TokenType::Lt:
        case TokenType::Lte:
        case TokenType::Gt:
        case TokenType::Gte:
        case TokenType::Eq:
        case TokenType::Neq:
        case TokenType::Between:
        case TokenType::In:
        case TokenType::Like:
          rejects = true;
          break;
        default:
          // Six tokens are needed for `q.c IS NOT NULL`. `q.c IS NULL` does not count: it keeps
          // the unmatched rows, which is how an anti-join is written.
          rejects = i + 5 < a.size() && type(a[i + 3]) == TokenType::Is && type(a[i + 4]) == TokenType::Not &&
                    type(a[i + 5]) == TokenType::Null;
          break;
      }
      if (rejects) rejected.insert(ascii_lower(t_[a[i]].text));
    }
    if (rejected.empty()) return;
    std::size_t join = 0;  // the first Join position after the LEFT being judged
    for (std::size_t k = 0; k + 1 < sc.from_section_end; ++k) {
      if (type(sc.list[k]) != TokenType::Left) continue;
      // Moves forward only, so the section is scanned once for all LEFT tokens together. Stepping
      // on to the JOIN also covers `LEFT OUTER JOIN`.
      join = std::max(join, k + 1);
      while (join < sc.from_section_end && type(sc.list[join]) != TokenType::Join) ++join;
      if (join >= sc.from_section_end) break;
      auto q = joined_relation_qualifier(sc, join);
      // The finding is placed on the LEFT keyword, not on the JOIN.
      if (q && rejected.contains(*q)) record(SqlRule::LeftJoinNullRejection, sc.list[k]);
    }
  }

  void implicit_joins(const Scope& sc) {
    for (std::size_t j = sc.from + 1; j < sc.from_section_end; ++j) {
      if (type(sc.list[j]) != TokenType::Join) continue;
      // A JOIN directly after FROM has no join word before it to look at.
      if (j > sc.from + 1) {
        switch (type(sc.list[j - 1])) {
          case TokenType::Full:
          case TokenType::Inner:
          case TokenType::Left:
          case TokenType::Natural:
          case TokenType::Anti:
          case TokenType::AsOf:
          case TokenType::Cross:
          case TokenType::Outer:
          case TokenType::Right:
          case TokenType::Semi:
            // A join type is spelled out, so this JOIN is done; the continue belongs to the loop
            // over `j`, not to the switch.
            continue;
          default:
            break;
        }
      }
      // Looks for a condition before the next JOIN. `a JOIN b ON ...` is recorded, while a JOIN
      // without ON or USING is left alone.
      for (std::size_t m = j + 1; m < sc.from_section_end; ++m) {
        TokenType x = type(sc.list[m]);
        if (x == TokenType::Join) break;
        if (x == TokenType::On || x == TokenType::Using) {
          record(SqlRule::ImplicitJoinType, sc.list[j]);
          break;
        }
      }
    }
  }

  // Item ranges [begin, end) of the select list, as positions in the scope list.
  std::vector<std::pair<std::size_t, std::size_t>> select_items(const Scope& sc) const {
    std::vector<std::pair<std::size_t, std::size_t>> items;
    std::size_t begin = 0;
    // Runs up to and including sc.from, so the last item is closed although no comma follows it.
    // For `a, b` the FROM position is 3 and the ranges are [0, 1) and [2, 3). An empty select list
    // gives one empty range, which callers have to skip.
    for (std::size_t k = 0; k <= sc.from; ++k)
      if (k == sc.from || type(sc.list[k]) == TokenType::Comma) {
        items.emplace_back(begin, k);
        begin = k + 1;
      }
    return items;
  }

  // The Star entries of the select list written bare (only select modifiers
  // before them in their item), as positions in the scope list.
  std::vector<std::size_t> bare_stars(const Scope& sc) const {
    std::vector<std::size_t> out;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < sc.from; ++k) {
      if (type(sc.list[k]) == TokenType::Comma) begin = k + 1;
      if (type(sc.list[k]) != TokenType::Star) continue;
      std::vector<std::size_t> prefix(sc.list.begin() + static_cast<std::ptrdiff_t>(begin),
                                      sc.list.begin() + static_cast<std::ptrdiff_t>(k));
      if (is_select_modifier_prefix(t_, prefix)) out.push_back(k);
    }
    return out;
  }

  // Whether a comma belongs to a FROM list: the nearest clause token of its
  // depth before it, within its own SELECT, is a FROM or a JOIN.
  // Asked with the trackers swept up to a SELECT that only an opening
  // parenthesis separates from the comma: nothing between changes them.
  bool comma_in_from_list(std::size_t c) const {
    std::uint32_t dc = depths_[c];
    // `start` lies just past the nearest enclosing SELECT. A clause token before it comes from an
    // earlier parenthesis of the same depth and says nothing about this comma.
    std::size_t start = 0;
    for (std::uint32_t e = 0; e < dc; ++e)
      if (last_select_[e] != kNone && last_select_[e] < c) start = std::max(start, last_select_[e] + 1);
    std::size_t clause = last_clause_[dc];
    if (clause == kNone || clause >= c || clause < start) return false;
    TokenType x = type(clause);
    // In `FROM a, (SELECT ...)` the nearest clause token is FROM, so the comma separates
    // relations. In `SELECT a, (SELECT ...)` it is SELECT, so the subquery is a value.
    return x == TokenType::Join || x == TokenType::From;
  }

  // Whether VNTRSQL022 looks at this SELECT's projections at all.
  bool projections_need_names(const Scope& sc) const {
    std::size_t s = sc.select;
    std::uint32_t d = depths_[s];
    auto p = previous_non_blank(t_, s);
    if (p) {
      auto pp = previous_non_blank(t_, *p);
      // EXISTS only asks whether a row comes back, so the names of its columns do not matter.
      if (type(*p) == TokenType::LParen && pp && type(*pp) == TokenType::Exists) return false;
      std::size_t branch = *p;
      // Steps back over ALL or DISTINCT to reach the operator itself, as in `UNION ALL SELECT`.
      // Later branches of a set operation are not checked, since the result takes its column names
      // from the first.
      if ((type(branch) == TokenType::All || type(branch) == TokenType::Distinct) && pp) branch = *pp;
      TokenType b = type(branch);
      if (b == TokenType::Except || b == TokenType::Intersect || b == TokenType::Union) return false;
      // A parenthesised SELECT needs names only where it serves as a relation or a WITH body.
      // Elsewhere, as after `=` or IN, it yields values that nobody refers to by column name.
      if (type(*p) == TokenType::LParen && pp) {
        TokenType q = type(*pp);
        if (q != TokenType::Exists && q != TokenType::From && q != TokenType::Join && q != TokenType::Lateral &&
            q != TokenType::As && q != TokenType::Comma)
          return false;
        if (q == TokenType::Comma && !comma_in_from_list(*pp)) return false;
      }
    }
    // The last parenthesis one level up is the one enclosing this SELECT, even when a nested WITH
    // stands between them. In `x (a, b) AS (SELECT ...)` the token before AS closes a column list,
    // which already names the outputs. At depth 0 there is no enclosing parenthesis, and d - 1
    // would wrap.
    if (std::size_t k = d > 0 ? last_lparen_[d - 1] : kNone; k != kNone) {
      auto as = previous_non_blank(t_, k);
      if (as && type(*as) == TokenType::As) {
        auto before = previous_non_blank(t_, *as);
        if (before && type(*before) == TokenType::RParen) return false;
      }
    }
    // Covers a select list that is exactly the number 1, with or without a FROM, when the input
    // permits it.
    if (in_.allows_ceremonial_select && sc.from == 1 && type(sc.list[0]) == TokenType::Number &&
        t_[sc.list[0]].text == "1")
      return false;
    return true;
  }

  void unnamed_projections(const Scope& sc) {
    if (!projections_need_names(sc)) return;
    for (auto [begin, end] : select_items(sc)) {
      if (begin == end) continue;
      bool named = false;
      // Only an AS at the item's own depth counts. The one inside `CAST(x AS int)` lies deeper, is
      // not in the list and names nothing.
      for (std::size_t k = begin; k < end && !named; ++k)
        named = type(sc.list[k]) == TokenType::As || is_internal_column_name(t_[sc.list[k]].text);
      if (named) continue;
      std::vector<std::size_t> v;
      std::size_t k = begin;
      while (k < end && (type(sc.list[k]) == TokenType::Distinct || type(sc.list[k]) == TokenType::All)) ++k;
      for (; k < end; ++k) v.push_back(sc.list[k]);
      if (!v.empty()) {
        if (type(v[0]) == TokenType::Star) continue;
        // Three tokens or more, so a qualified star followed by further words is accepted as well.
        if (v.size() >= 3 && is_name_token(type(v[0])) && type(v[1]) == TokenType::Dot &&
            type(v[2]) == TokenType::Star)
          continue;
        // Exactly three tokens: `o.id` takes the name id, while anything longer is an expression
        // or a deeper path and goes on to the test below.
        if (v.size() == 3 && is_name_token(type(v[0])) && type(v[1]) == TokenType::Dot &&
            is_column_name_token(t_[v[2]]))
          continue;
        if (v.size() == 1 && is_column_name_token(t_[v[0]])) continue;
      }
      std::size_t n = end - begin;
      // Accepts an alias written without AS. In `count(*) n` the last entry is n and the one
      // before it is the parenthesis, so the item is named. In `a + b` the entry before b is an
      // operator, and in `sum(x)` the last entry is the parenthesis, so both are recorded.
      if (n >= 2 && is_name_token(type(sc.list[end - 1]))) {
        TokenType before = type(sc.list[end - 2]);
        if (before != TokenType::Dot && before != TokenType::Dash && before != TokenType::Plus &&
            before != TokenType::Star && before != TokenType::Slash)
          continue;
      }
      record(SqlRule::UnnamedCalculation, sc.list[begin]);
    }
  }

  // Expects a select list that is nothing but one star, which the caller has checked; the fixed
  // positions used here rest on that.
  bool star_exempt(const Scope& sc) const {
    const std::vector<std::size_t>& l = sc.list;
    std::size_t s = sc.select;
    std::uint32_t d = depths_[s];
    // Importing a dependency: WITH x AS (SELECT * FROM dep [[AS] alias]).
    auto p = previous_non_blank(t_, s);
    if (p && type(*p) == TokenType::LParen && depths_[*p] == 0 && l.size() >= 3) {
      auto as = previous_non_blank(t_, *p);
      bool set_operation = false;
      // Reads on to the closing parenthesis, which carries the inner depth `d`. A set operation
      // found there means the body is more than a plain import, so the exemption is dropped.
      for (std::size_t i = s + 1; i < t_.size(); i = depths_[i] == d ? text_.step_over(i) : i + 1) {
        if (type(i) == TokenType::RParen && depths_[i] == d) break;
        TokenType x = type(i);
        if (depths_[i] == d && (x == TokenType::Except || x == TokenType::Intersect || x == TokenType::Union))
          set_operation = true;
      }
      // The three lengths stand for `dep`, `dep d` and `dep AS d`. A WHERE clause or a join makes
      // the list longer or puts another token in these places, and the exemption fails.
      bool shape = l.size() == 3 || (l.size() == 4 && is_name_token(type(l[3]))) ||
                   (l.size() == 5 && type(l[3]) == TokenType::As && is_name_token(type(l[4])));
      if (as && type(*as) == TokenType::As && !set_operation &&
          in_.dependency_identifiers.contains(ascii_lower(t_[l[2]].text)) && shape)
        return true;
    }
    if (in_.allows_dynamic_output_star && d == 0 && last_top_select_ == s) return true;
    if (in_.allows_empty_fixture_star && empty_fixture_star(sc)) return true;
    // SELECT * over a generated audit parameter or a PIVOT whose columns are
    // only known when it runs: the star is the only way to write either.
    if (l.size() < 3) return false;
    // Position 2 is the first token after FROM, given the lone star at 0.
    std::size_t begin = 2, end = sc.from_section_end;
    if (end <= begin) return false;
    for (std::size_t k = begin; k < end; ++k)
      if (type(l[k]) == TokenType::Comma || type(l[k]) == TokenType::Join) return false;
    std::size_t n = end - begin;
    if (is_audit_parameter_name(ascii_lower(t_[l[begin]].text)) &&
        (n == 1 || (n == 2 && is_name_token(type(l[begin + 1]))) ||
         (n == 3 && type(l[begin + 1]) == TokenType::As && is_name_token(type(l[begin + 2])))))
      return true;
    std::optional<std::size_t> pivot;
    for (std::size_t k = begin; k < end; ++k) {
      if (!iequals(t_[l[k]].text, "pivot")) continue;
      if (pivot) return false;  // a second PIVOT: not judged
      pivot = k;
    }
    return pivot && is_dynamic_pivot(sc, l[*pivot]);
  }

  // "__vantrel_audit_parameter_" digits "__"
  static bool is_audit_parameter_name(std::string_view lowered) {
    constexpr std::string_view kPrefix = "__vantrel_audit_parameter_";
    if (!lowered.starts_with(kPrefix) || !lowered.ends_with("__")) return false;
    // Requires at least one digit besides the two closing underscores, and keeps the subtraction
    // below from wrapping. For `__vantrel_audit_parameter_12__` the prefix takes 26 characters of
    // 30, which leaves 2 for the digits.
    if (lowered.size() < kPrefix.size() + 3) return false;
    std::string_view digits = lowered.substr(kPrefix.size(), lowered.size() - kPrefix.size() - 2);
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    return true;
  }

  // PIVOT (... FOR k IN (ANY ...)): the pivoted columns come from the data.
  bool is_dynamic_pivot(const Scope& sc, std::size_t pivot) const {
    auto open = next_non_blank(t_, pivot);
    if (!open || type(*open) != TokenType::LParen) return false;
    std::uint32_t p = depths_[*open];
    std::size_t close = sc.end;
    // A closing parenthesis has the depth of what it closes, one more than its opening one, hence
    // p + 1. If none is found inside the scope, the pivot is not treated as dynamic.
    for (std::size_t i = *open + 1; i < sc.end; ++i)
      if (type(i) == TokenType::RParen && depths_[i] == p + 1) {
        close = i;
        break;
      }
    if (close == sc.end) return false;
    for (std::size_t i = *open + 1; i < close; ++i) {
      // Only an IN directly inside the PIVOT parentheses counts, not one in a nested expression.
      if (type(i) != TokenType::In || depths_[i] != p + 1) continue;
      auto paren = next_non_blank(t_, i);
      if (!paren || type(*paren) != TokenType::LParen) continue;
      auto any = next_non_blank(t_, *paren);
      if (any && type(*any) == TokenType::Any && *any < close) return true;
    }
    return false;
  }

  bool empty_fixture_star(const Scope& sc) const {
    static constexpr std::array<std::string_view, 6> kTexts = {"select", "*", "from", "__empty_fixture", "(", ")"};
    std::vector<std::size_t> body;
    // Collects tokens of every depth rather than using the scope list, so the closing parenthesis
    // is there to compare. The body must match the six texts exactly, apart from case and non-code
    // tokens.
    for (std::size_t i = sc.select; i < sc.end; ++i)
      if (!is_non_code_token(type(i))) body.push_back(i);
    if (body.size() != kTexts.size()) return false;
    for (std::size_t k = 0; k < body.size(); ++k)
      if (!iequals(t_[body[k]].text, kTexts[k])) return false;
    std::vector<std::size_t> before;
    // Walks backwards, so the order is reversed: entry 0 is the parenthesis, 1 is AS and 2 is the
    // name of the WITH entry.
    for (std::size_t i = sc.select; i-- > 0 && before.size() < 3;)
      if (!is_non_code_token(type(i))) before.push_back(i);
    if (before.size() != 3 || type(before[0]) != TokenType::LParen || !iequals(t_[before[1]].text, "as")) return false;
    // Strips double quotes and backticks by narrowing the view, so the token's text stays as it
    // is. The prefixes below are then compared case-sensitively.
    std::string_view name = t_[before[2]].text;
    while (!name.empty() && (name.front() == '"' || name.front() == '`')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == '"' || name.back() == '`')) name.remove_suffix(1);
    return name.starts_with("__ref__") || name.starts_with("__source__") || name.starts_with("__seed__");
  }

  void uncontrolled_stars(const Scope& sc) {
    std::vector<std::size_t> stars;
    std::vector<std::size_t> bare = bare_stars(sc);
    for (std::size_t k = 0; k < sc.from; ++k) {
      if (type(sc.list[k]) != TokenType::Star) continue;
      // Takes `t.*` and bare stars; a multiplication sign is neither and is passed over.
      if ((k > 0 && type(sc.list[k - 1]) == TokenType::Dot) || std::binary_search(bare.begin(), bare.end(), k))
        stars.push_back(sc.list[k]);
    }
    if (stars.empty()) return;
    // Exemptions are asked for only when the whole select list is one bare star. `t.*`, or a star
    // beside other items, is recorded regardless.
    if (sc.from == 1 && type(sc.list[0]) == TokenType::Star && star_exempt(sc)) return;
    for (std::size_t i : stars) record(SqlRule::UncontrolledColumnShape, i);
  }

  // A JOIN whose relation nothing outside the FROM clause reads.
  void unused_joins(const Scope& sc) {
    // A bare star reads the columns of all joined relations, so no join can be called unused.
    if (!bare_stars(sc).empty()) return;
    std::vector<std::size_t> r;
    // `r` gathers the tokens of all depths outside the FROM section: from SELECT through the FROM
    // keyword, then from the first clause after the section to the end of the scope. Subqueries
    // there count as readers.
    std::size_t first_end = sc.from + 1 < sc.list.size() ? sc.list[sc.from + 1] : sc.end;
    for (std::size_t i = sc.select; i < first_end; ++i)
      if (!is_non_code_token(type(i))) r.push_back(i);
    if (sc.from_section_end < sc.list.size())
      for (std::size_t i = sc.list[sc.from_section_end]; i < sc.end; ++i)
        if (!is_non_code_token(type(i))) r.push_back(i);
    for (std::size_t k = 0; k < r.size(); ++k) {
      const OwnedToken& x = t_[r[k]];
      if (!is_name_token(x.token_type) || is_internal_column_name(x.text) || is_current_context_keyword(x.text))
        continue;
      if (k > 0 && (type(r[k - 1]) == TokenType::Dot || type(r[k - 1]) == TokenType::As)) continue;
      // A bare name that is neither a qualifier nor a call could be a column of any joined
      // relation, so the whole SELECT is given up rather than guessed at.
      if (k + 1 == r.size() || (type(r[k + 1]) != TokenType::Dot && type(r[k + 1]) != TokenType::LParen)) return;
    }
    // Names qualifying a column outside the FROM clause, and, for the FROM
    // section's code tokens, the last token index where each name qualifies
    // one (so that a later join condition's reads are one lookup).
    NameSet outside = qualifier_names(r);
    std::unordered_map<std::string, std::size_t> last_in_section;
    {
      std::vector<std::size_t> section;
      std::size_t stop = sc.from_section_end < sc.list.size() ? sc.list[sc.from_section_end] : sc.end;
      if (sc.from + 1 < sc.from_section_end)
        for (std::size_t i = sc.list[sc.from + 1]; i < stop; ++i)
          if (!is_non_code_token(type(i))) section.push_back(i);
      // Later entries overwrite earlier ones, which leaves the last place where each name
      // qualifies something.
      for (std::size_t k = 0; k + 1 < section.size(); ++k)
        if (type(section[k + 1]) == TokenType::Dot) last_in_section[ascii_lower(t_[section[k]].text)] = section[k];
    }
    std::size_t next_split = sc.from + 1;  // the first Comma or Join after the one being judged
    for (std::size_t j = sc.from + 1; j < sc.from_section_end; ++j) {
      if (type(sc.list[j]) != TokenType::Join) continue;
      auto q = joined_relation_qualifier(sc, j);
      if (!q) continue;
      bool used = outside.contains(*q);
      if (!used) {
        // Never moves back, so the section is scanned once for all joins together.
        next_split = std::max(next_split, j + 1);
        while (next_split < sc.from_section_end && type(sc.list[next_split]) != TokenType::Comma &&
               type(sc.list[next_split]) != TokenType::Join)
          ++next_split;
        if (next_split < sc.from_section_end) {
          auto last = last_in_section.find(*q);
          // A relation's own condition does not count as a use; one in a later segment does. In `a
          // JOIN b ON a.id = b.id JOIN c ON c.x = b.x`, b is read after the second JOIN and so is
          // used, while c has no later segment and is recorded unless something outside the FROM
          // section reads it.
          used = last != last_in_section.end() && last->second >= sc.list[next_split];
        }
      }
      if (!used) record(SqlRule::UnusedJoin, sc.list[j]);
    }
  }

  // The names written directly before a Dot in a token list.
  NameSet qualifier_names(const std::vector<std::size_t>& list) const {
    NameSet out;
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
      if (type(list[k + 1]) == TokenType::Dot) out.insert(ascii_lower(t_[list[k]].text));
    return out;
  }

  // Lower-cased names a column may be qualified with in a FROM section.
  void add_qualifier_names(const Scope& sc, NameSet& out) const {
    if (!sc.has_from()) return;
    std::vector<std::size_t> p(sc.list.begin() + static_cast<std::ptrdiff_t>(sc.from + 1),
                               sc.list.begin() + static_cast<std::ptrdiff_t>(sc.from_section_end));
    auto name = [&](std::size_t i) { out.insert(ascii_lower(t_[p[i]].text)); };
    if (p.empty()) return;
    if (is_name_token(type(p[0]))) name(0);
    if (p.size() > 1 && type(p[0]) == TokenType::As && is_name_token(type(p[1]))) name(1);
    for (std::size_t j = 1; j < p.size(); ++j) {
      TokenType before = type(p[j - 1]);
      if ((before == TokenType::Comma || before == TokenType::Join) && is_name_token(type(p[j]))) name(j);
      if (type(p[j]) == TokenType::As && j + 1 < p.size() && is_name_token(type(p[j + 1]))) name(j + 1);
    }
    std::optional<std::size_t> last;
    bool done = false;
    // Runs one step past the last entry, so the final relation is stored although no comma or JOIN
    // follows it.
    for (std::size_t j = 0; j <= p.size(); ++j) {
      if (j == p.size() || type(p[j]) == TokenType::Comma || type(p[j]) == TokenType::Join) {
        if (last) name(*last);
        last.reset();
        done = false;
        continue;
      }
      if (done) continue;
      if (ends_relation_part(t_[p[j]])) {
        done = true;
        continue;
      }
      if (is_name_token(type(p[j]))) last = j;
    }
  }

  static bool is_path_separator(TokenType t) {
    return t == TokenType::Dot || t == TokenType::Colon || t == TokenType::DotColon || t == TokenType::DColon;
  }

  void column_qualification(const Scope& sc) {
    NameSet own;
    add_qualifier_names(sc, own);
    // The enclosing scopes: SELECTs before this one, of a lower depth, whose
    // scope is still open here. Scopes nest, so those still open form a stack.
    std::uint32_t d = depths_[sc.select];
    std::vector<const NameSet*> outer;
    for (OpenScope& o : open_) {
      // Only scopes of a lower depth enclose this one. A SELECT of the same depth is a sibling,
      // whose relations are out of reach here.
      if (o.end <= sc.select || depths_[o.select] >= d) continue;
      // Built on first need and kept with the open scope, so further SELECTs nested in it reuse
      // the set.
      if (!o.qualifiers) {
        o.qualifiers.emplace();
        add_qualifier_names(scope_of(o.select), *o.qualifiers);
      }
      // These pointers lead into `open_` and hold only while it is not changed; run() pushes to it
      // after this method has returned.
      outer.push_back(&*o.qualifiers);
    }
    auto available = [&](const std::string& name) {
      if (own.contains(name)) return true;
      for (const NameSet* names : outer)
        if (names->contains(name)) return true;
      return false;
    };
    const std::vector<std::size_t>& l = sc.list;
    bool multi = false;
    // In a VALUES list the commas separate rows, not relations, so it counts as a single source.
    if (sc.from_section_end > sc.from + 1 && type(l[sc.from + 1]) != TokenType::Values)
      for (std::size_t k = sc.from + 1; k < sc.from_section_end; ++k)
        if (type(l[k]) == TokenType::Comma || type(l[k]) == TokenType::Join) multi = true;
    // `v` is the select list joined to the clauses after the FROM section. Names in join
    // conditions are therefore not judged here.
    std::vector<std::size_t> v(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(sc.from));
    v.insert(v.end(), l.begin() + static_cast<std::ptrdiff_t>(sc.from_section_end), l.end());
    std::unordered_map<std::string, std::size_t> output_aliases;
    // Built only for a select list of two items or more.
    bool several_items = false;
    for (std::size_t k = 0; k < sc.from; ++k) several_items = several_items || type(l[k]) == TokenType::Comma;
    if (several_items)
      for (std::size_t k = 0; k + 1 < sc.from; ++k)
        if (type(l[k]) == TokenType::As && is_name_token(type(l[k + 1])))
          output_aliases[ascii_lower(t_[l[k + 1]].text)] = l[k + 1];
    std::vector<std::size_t> qualified, unqualified;
    for (std::size_t k = 0; k < v.size(); ++k) {
      const OwnedToken& x = t_[v[k]];
      if (!is_name_token(x.token_type)) continue;
      TokenType prev = k > 0 ? type(v[k - 1]) : TokenType::Eof;
      bool has_next = k + 1 < v.size();
      TokenType next = has_next ? type(v[k + 1]) : TokenType::Eof;
      // Accepts the two-part form `q.c` only. In `s.t.c`, s fails because a second dot follows its
      // next name, and t because a dot precedes it, so longer paths are not checked.
      if (!is_internal_column_name(x.text) && !(k > 0 && is_path_separator(prev)) && next == TokenType::Dot &&
          k + 2 < v.size() && is_name_token(type(v[k + 2])) &&
          !(k + 3 < v.size() && type(v[k + 3]) == TokenType::Dot))
        qualified.push_back(v[k]);
      std::string lower = ascii_lower(x.text);
      auto alias = output_aliases.find(lower);
      // A bare column must not be external, called as a function, part of a path or a new name
      // after AS. A name defined as an output alias earlier in the text is excused too: in `SELECT
      // a AS x, b AS y FROM t ORDER BY x` the last x refers to the alias.
      if (!is_internal_column_name(x.text) && !is_current_context_keyword(x.text) &&
          !in_.external_identifiers.contains(lower) && !(alias != output_aliases.end() && alias->second < v[k]) &&
          !(k > 0 && (is_path_separator(prev) || prev == TokenType::As)) &&
          !(has_next && (next == TokenType::LParen || is_path_separator(next))))
        unqualified.push_back(v[k]);
    }
    // With several relations a bare name may be ambiguous, so each one collected is recorded. With
    // one relation it matters only when other columns are qualified: `SELECT o.id, total FROM
    // orders o` records total.
    if (multi)
      for (std::size_t i : unqualified) record(SqlRule::UnqualifiedColumn, i);
    if (!multi && !qualified.empty())
      for (std::size_t i : unqualified) record(SqlRule::MixedQualification, i);
    for (std::size_t i : qualified)
      if (!available(ascii_lower(t_[i].text))) record(SqlRule::UnknownQualifier, i);
  }

  // Differs from is_boundary_keyword in leaving out WHERE and GROUP and adding the semicolon.
  // ORDER is included, so a GROUP BY list stops where ORDER BY begins.
  static bool ends_by_clause(TokenType t) {
    switch (t) {
      case TokenType::Except:
      case TokenType::Fetch:
      case TokenType::Having:
      case TokenType::Intersect:
      case TokenType::Limit:
      case TokenType::Offset:
      case TokenType::Qualify:
      case TokenType::Union:
      case TokenType::Order:
      case TokenType::Semicolon:
        return true;
      default:
        return false;
    }
  }

  // GROUP BY / ORDER BY lists that mix positions with names, and ORDER BY
  // lists that state a direction for some items only.
  void mixed_by_lists(const Scope& sc) {
    const std::vector<std::size_t>& l = sc.list;
    // All three are positions in the scope list. The items lie in [begin, end), after the BY.
    struct Clause {
      std::size_t keyword, begin, end;
    };
    std::vector<Clause> clauses;
    for (std::size_t g = 0; g + 1 < l.size(); ++g) {
      TokenType t = type(l[g]);
      // Only clauses at the SELECT's own depth are seen. An ORDER BY inside `OVER (...)` is deeper
      // and not in the list.
      if ((t != TokenType::Group && t != TokenType::Order) || type(l[g + 1]) != TokenType::By) continue;
      std::size_t z = l.size();
      for (std::size_t k = g + 2; k < l.size(); ++k)
        if (ends_by_clause(type(l[k]))) {
          z = k;
          break;
        }
      // Empty lists are dropped, so the loops below can count on at least one token.
      if (z > g + 2) clauses.push_back({g, g + 2, z});
    }
    for (const Clause& c : clauses) {
      bool positional = false, named = false;
      // Judges an item by its first token alone: a number counts as a position, anything else as a
      // name. `GROUP BY 1, region` sets both flags and is recorded. The bounds test covers a comma
      // that ends the list.
      auto judge = [&](std::size_t k) {
        if (k >= l.size()) return;
        (type(l[k]) == TokenType::Number ? positional : named) = true;
      };
      judge(c.begin);
      for (std::size_t k = c.begin; k < c.end; ++k)
        if (type(l[k]) == TokenType::Comma) judge(k + 1);
      if (positional && named) record(SqlRule::MixedPositionalReferences, l[c.keyword]);
    }
    for (const Clause& c : clauses) {
      if (type(l[c.keyword]) != TokenType::Order) continue;
      bool stated = false, implicit = false;
      std::size_t begin = c.begin;
      // Includes c.end, so the last item is closed without a comma after it. In `ORDER BY a DESC,
      // b` the first item ends in DESC and the second in b, so one states a direction, the other
      // does not, and the clause is recorded.
      for (std::size_t k = c.begin; k <= c.end; ++k) {
        if (k < c.end && type(l[k]) != TokenType::Comma) continue;
        // An empty item, as between two commas, has no last token to look at and sets neither
        // flag.
        if (k > begin) {
          TokenType last = type(l[k - 1]);
          (last == TokenType::Asc || last == TokenType::Desc ? stated : implicit) = true;
        }
        begin = k + 1;
      }
      if (stated && implicit) record(SqlRule::MixedOrderDirections, l[c.keyword]);
    }
  }

  const AdditionalRuleInput& in_;
  const LintText& text_;
  Tokens t_;
  const std::vector<std::uint32_t>& depths_;
  LintFacts& facts_;
  std::vector<OpenScope> open_;
  // Tokens before this index are already in the per-depth trackers.
  std::size_t swept_ = 0;
  // Token indices by depth, kNone until a matching token has been swept. An entry is not cleared
  // when its parenthesis closes, which is why comma_in_from_list checks that it still lies within
  // the current SELECT.
  std::vector<std::size_t> last_select_, last_clause_, last_lparen_;
  std::size_t last_top_select_ = kNone;
};

}  // namespace

// Findings are appended to what `facts` already holds; nothing is cleared first.
void collect_additional_rule_findings(const AdditionalRuleInput& input, LintFacts& facts) { Walker(input, facts).run(); }

}  // namespace vantrel::lint
