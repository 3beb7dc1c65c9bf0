#include "native/services/lint/additional_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

namespace vantrel::lint {
namespace {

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

bool ends_relation_part(const OwnedToken& t) {
  return t.token_type == TokenType::MatchCondition || t.token_type == TokenType::On ||
         t.token_type == TokenType::Using || iequals(t.text, "match_condition");
}

struct Scope {
  std::size_t select = 0;
  std::size_t end = 0;
  std::vector<std::size_t> list;  // same-depth code tokens
  std::size_t from = 0;           // position in list; list.size() without FROM
  std::size_t from_section_end = 0;
  bool has_from() const { return from < list.size(); }
};

class Walker {
 public:
  Walker(const AdditionalRuleInput& in, LintFacts& facts) : in_(in), t_(in.tokens), facts_(facts) {}

  void run() {
    for (std::size_t s = 0; s < t_.size(); ++s) {
      if (t_[s].token_type != TokenType::Select) continue;
      Scope sc = scope_of(s);
      duplicate_aliases(sc, 0, sc.from, 10);
      if (sc.has_from()) {
        duplicate_aliases(sc, sc.from + 1, sc.from_section_end, 9);
        unused_aliases(sc);
        null_rejecting_filters(sc);
        implicit_joins(sc);
      }
    }
  }

 private:
  TokenType type(std::size_t i) const { return t_[i].token_type; }
  void record(std::size_t rule, std::size_t token) { facts_.rule(rule).push_back(site_of(t_[token])); }

  Scope scope_of(std::size_t s) const {
    Scope sc;
    sc.select = s;
    std::uint32_t d = in_.depths[s];
    sc.end = t_.size();
    for (std::size_t i = s + 1; i < t_.size(); ++i) {
      if (in_.depths[i] < d) {
        sc.end = i;
        break;
      }
      if (in_.depths[i] == d) {
        TokenType x = type(i);
        if (x == TokenType::RParen || x == TokenType::Semicolon || x == TokenType::Except ||
            x == TokenType::Intersect || x == TokenType::Union) {
          sc.end = i;
          break;
        }
      }
    }
    for (std::size_t i : same_depth_tokens(in_.depths, s, sc.end, d))
      if (!is_non_code(type(i))) sc.list.push_back(i);
    sc.from = sc.list.size();
    for (std::size_t k = 0; k < sc.list.size(); ++k) {
      if (type(sc.list[k]) != TokenType::From) continue;
      auto p = previous_non_blank(t_, sc.list[k]);
      if (p && type(*p) == TokenType::Distinct) continue;
      sc.from = k;
      break;
    }
    sc.from_section_end = sc.list.size();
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
  void duplicate_aliases(const Scope& sc, std::size_t from, std::size_t to, std::size_t rule) {
    std::unordered_set<std::string> seen;
    for (std::size_t k = from; k + 1 < to; ++k) {
      std::size_t a = sc.list[k], b = sc.list[k + 1];
      if (type(a) != TokenType::As || !is_identifier_like(type(b))) continue;
      if (!seen.insert(ascii_lower(t_[b].text)).second) record(rule, b);
    }
  }

  struct AliasPair {
    std::size_t first;  // the AS token, or the alias itself
    std::size_t alias;
  };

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
        if (p + 1 < sc.from_section_end && is_identifier_like(type(sc.list[p + 1]))) out.push_back({x, sc.list[p + 1]});
        continue;
      }
      if (p == segment_start) continue;
      bool candidate = tx == TokenType::QuotedIdentifier ||
                       ((tx == TokenType::Identifier || tx == TokenType::Var) && !is_non_alias_keyword(t_[x].text));
      if (!candidate) continue;
      TokenType before = type(sc.list[p - 1]);
      bool after_parenthesis = before == TokenType::LParen;
      bool after_name = is_identifier_like(before) &&
                        (p == segment_start + 1 || (p >= 2 && type(sc.list[p - 2]) == TokenType::Dot));
      if (after_parenthesis || after_name) out.push_back({x, x});
    }
    return out;
  }

  void unused_aliases(const Scope& sc) {
    for (const AliasPair& pair : alias_pairs(sc)) {
      auto next = next_non_blank(t_, pair.alias);
      if (next && type(*next) == TokenType::LParen) continue;
      auto relation_end = previous_non_blank(t_, pair.first);
      bool used = false;
      for (std::size_t i = sc.select; i < sc.end && !used; ++i) {
        if (i == pair.alias || (relation_end && i == *relation_end)) continue;
        if (!is_identifier_like(type(i)) || !iequals(t_[i].text, t_[pair.alias].text)) continue;
        auto prev = previous_non_blank(t_, i);
        if (prev && (type(*prev) == TokenType::Dot || type(*prev) == TokenType::As)) continue;
        auto after = next_non_blank(t_, i);
        if (after && type(*after) == TokenType::LParen) continue;
        used = true;
      }
      if (!used) {
        const OwnedToken& a = t_[pair.first];
        facts_.rule(23).push_back({a.span.start(), t_[pair.alias].span.end(), a.span.line(), a.span.column()});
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
      if (is_identifier_like(tx)) out = ascii_lower(x.text);
    }
    return out;
  }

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
    for (std::size_t k = 0; k + 1 < sc.from_section_end; ++k) {
      if (type(sc.list[k]) != TokenType::Left) continue;
      std::optional<std::size_t> join;
      for (std::size_t m = k + 1; m < sc.from_section_end; ++m)
        if (type(sc.list[m]) == TokenType::Join) {
          join = m;
          break;
        }
      if (!join) continue;
      auto q = joined_relation_qualifier(sc, *join);
      if (!q) continue;
      auto named = [&](std::size_t i) { return iequals(t_[a[i]].text, *q); };
      bool found = false;
      for (std::size_t i = 0; i + 3 < a.size() && !found; ++i) {
        if (!named(i) || type(a[i + 1]) != TokenType::Dot || !is_identifier_like(type(a[i + 2]))) continue;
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
            found = true;
            break;
          default:
            break;
        }
      }
      for (std::size_t i = 0; i + 5 < a.size() && !found; ++i)
        found = named(i) && type(a[i + 1]) == TokenType::Dot && is_identifier_like(type(a[i + 2])) &&
                type(a[i + 3]) == TokenType::Is && type(a[i + 4]) == TokenType::Not && type(a[i + 5]) == TokenType::Null;
      if (found) record(24, sc.list[k]);
    }
  }

  void implicit_joins(const Scope& sc) {
    for (std::size_t j = sc.from + 1; j < sc.from_section_end; ++j) {
      if (type(sc.list[j]) != TokenType::Join) continue;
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
            continue;
          default:
            break;
        }
      }
      for (std::size_t m = j + 1; m < sc.from_section_end; ++m) {
        TokenType x = type(sc.list[m]);
        if (x == TokenType::Join) break;
        if (x == TokenType::On || x == TokenType::Using) {
          record(25, sc.list[j]);
          break;
        }
      }
    }
  }

  const AdditionalRuleInput& in_;
  Tokens t_;
  LintFacts& facts_;
};

}  // namespace

void collect_additional_rule_findings(const AdditionalRuleInput& input, LintFacts& facts) { Walker(input, facts).run(); }

}  // namespace vantrel::lint
