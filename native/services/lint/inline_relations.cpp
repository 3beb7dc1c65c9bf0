#include "native/services/lint/inline_relations.h"

#include <optional>

namespace vantrel::lint {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::uint32_t kTop = 0;  // the group of the tokens in no bracket
constexpr std::uint32_t kNoPosition = static_cast<std::uint32_t>(-1);

bool is_opener(TokenType t) { return t == TokenType::LParen || t == TokenType::LBracket || t == TokenType::LBrace; }
bool is_closer(TokenType t) { return t == TokenType::RParen || t == TokenType::RBracket || t == TokenType::RBrace; }

bool is_query_start_token(const OwnedToken& t) {
  return t.token_type == TokenType::Select || t.token_type == TokenType::Values || iequals(t.text, "with");
}

// What the walk has seen so far in one bracket group (or at the top): the
// position of its last SELECT, and after that SELECT whether a statement end
// or set operator came, the position of the first FROM, and whether a clause
// keyword followed that FROM.
struct GroupState {
  std::size_t select = kNone;
  bool set_operation = false;
  std::size_t from = kNone;
  bool clause_after_from = false;
};

// Groups are numbered from 1 in the order their brackets open; per token the
// group it stands in, per group its opening bracket, in 32 bits each.
class Context {
 public:
  Context(Tokens tokens, const std::vector<std::uint32_t>& depths, const std::vector<std::size_t>& positions)
      : t_(tokens), depths_(depths), positions_(positions), innermost_(tokens.size(), kTop),
        position_of_(tokens.size(), kNoPosition), openers_(1, 0) {
    std::vector<std::uint32_t> stack;
    for (std::size_t i = 0; i < t_.size(); ++i) {
      innermost_[i] = stack.empty() ? kTop : stack.back();
      if (is_opener(t_[i].token_type)) {
        openers_.push_back(static_cast<std::uint32_t>(i));
        stack.push_back(static_cast<std::uint32_t>(openers_.size() - 1));
      }
      if (is_closer(t_[i].token_type) && !stack.empty()) stack.pop_back();
    }
    for (std::size_t p = 0; p < positions_.size(); ++p) position_of_[positions_[p]] = static_cast<std::uint32_t>(p);
    groups_.resize(openers_.size());
  }

  // Takes position p into the state of its group. The positions are taken
  // in order, so a group's state holds what came before in that group;
  // between a position asked about and the one being judged lie only
  // deeper groups and opening parentheses, which change no state.
  void take(std::size_t p) {
    std::size_t i = positions_[p];
    GroupState& g = group_of(i);
    switch (t_[i].token_type) {
      case TokenType::Select:
        g = GroupState{p, false, kNone, false};
        return;
      case TokenType::Semicolon:
      case TokenType::Except:
      case TokenType::Intersect:
      case TokenType::Union:
        g.set_operation = true;
        return;
      case TokenType::Fetch:
      case TokenType::Group:
      case TokenType::Having:
      case TokenType::Limit:
      case TokenType::Offset:
      case TokenType::Order:
      case TokenType::Qualify:
      case TokenType::Where:
        if (g.from != kNone) g.clause_after_from = true;
        return;
      default:
        if (g.select != kNone && g.from == kNone && is_from_clause(i)) g.from = p;
        return;
    }
  }

  std::optional<Site> inline_relation_at(std::size_t p) const {
    std::size_t open = positions_[p];
    if (t_[open].token_type != TokenType::LParen || p == 0) return std::nullopt;
    const OwnedToken& before = t_[positions_[p - 1]];
    if (before.token_type == TokenType::Lateral || iequals(before.text, "apply")) return std::nullopt;
    if (!is_relation_position(p - 1)) return std::nullopt;
    // An inline relation inside a subquery that stands in an expression is
    // that subquery's business, not a relation of the model.
    for (std::size_t cur = positions_[p - 1]; innermost_[cur] != kTop;) {
      std::size_t b = openers_[innermost_[cur]];
      cur = b;
      if (position_of_[b] == kNoPosition) continue;
      std::size_t bp = position_of_[b];
      if (!query_inside(bp)) continue;
      std::optional<std::size_t> q;
      for (std::size_t k = bp; k-- > 0;)
        if (t_[positions_[k]].token_type != TokenType::LParen) {
          q = k;
          break;
        }
      if (!q) continue;
      const OwnedToken& x = t_[positions_[*q]];
      if (x.token_type == TokenType::Comma) {
        if (!is_relation_position(*q)) return std::nullopt;
        continue;
      }
      switch (x.token_type) {
        case TokenType::Semicolon:
        case TokenType::All:
        case TokenType::Distinct:
        case TokenType::Except:
        case TokenType::From:
        case TokenType::Intersect:
        case TokenType::Join:
        case TokenType::Lateral:
        case TokenType::Exists:
        case TokenType::In:
        case TokenType::Union:
        case TokenType::As:
          continue;
        default:
          if (iequals(x.text, "apply") || iequals(x.text, "materialized")) continue;
          return std::nullopt;
      }
    }
    auto start = query_start_inside(p);
    if (!start) return std::nullopt;
    return site_of(t_[*start]);
  }

 private:
  // The query start token just inside the bracket at position bp, passing
  // further opening parentheses.
  std::optional<std::size_t> query_start_inside(std::size_t bp) const {
    std::uint32_t expected = depths_[positions_[bp]] + 1;
    for (std::size_t k = bp + 1; k < positions_.size(); ++k) {
      std::size_t i = positions_[k];
      if (depths_[i] != expected) return std::nullopt;
      if (t_[i].token_type == TokenType::LParen) {
        ++expected;
        continue;
      }
      return is_query_start_token(t_[i]) ? std::optional<std::size_t>(i) : std::nullopt;
    }
    return std::nullopt;
  }
  bool query_inside(std::size_t bp) const { return query_start_inside(bp).has_value(); }

  bool is_from_clause(std::size_t i) const {
    if (t_[i].token_type != TokenType::From) return false;
    auto prev = previous_non_blank(t_, i);
    return !(prev && t_[*prev].token_type == TokenType::Distinct);
  }

  // A FROM, or a comma or JOIN of a FROM list, in a SELECT of its group
  // with no statement end or set operator after that SELECT.
  bool is_relation_position(std::size_t p) const {
    std::size_t i = positions_[p];
    TokenType t = t_[i].token_type;
    if (t != TokenType::From && t != TokenType::Comma && t != TokenType::Join) return false;
    if (t == TokenType::From && !is_from_clause(i)) return false;
    if (p == 0) return false;
    const GroupState& g = group_of(i);
    if (g.select == kNone || g.select >= p || g.set_operation) return false;
    if (t == TokenType::From) return true;
    return g.from != kNone && g.from < p && !g.clause_after_from;
  }

  GroupState& group_of(std::size_t i) { return groups_[innermost_[i]]; }
  const GroupState& group_of(std::size_t i) const { return groups_[innermost_[i]]; }

  Tokens t_;
  const std::vector<std::uint32_t>& depths_;
  const std::vector<std::size_t>& positions_;
  std::vector<std::uint32_t> innermost_;    // per token, its group
  std::vector<std::uint32_t> position_of_;  // per token, its code position
  std::vector<std::uint32_t> openers_;      // per group, its opening bracket (none for the top)
  std::vector<GroupState> groups_;          // per group, what the walk has seen in it
};

}  // namespace

std::vector<Site> inline_query_relation_spans(const LintText& text) {
  const std::vector<std::size_t>& positions = text.code();
  Context context(text.tokens(), text.depths(), positions);
  std::vector<Site> out;
  out.reserve(4);
  for (std::size_t p = 0; p < positions.size(); ++p) {
    if (p > 0) context.take(p - 1);
    if (auto site = context.inline_relation_at(p)) out.push_back(*site);
  }
  return out;
}

}  // namespace vantrel::lint
