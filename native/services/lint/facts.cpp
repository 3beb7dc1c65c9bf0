#include "native/services/lint/facts.h"

#include "native/services/lint/additional_rules.h"
#include "native/services/lint/inline_relations.h"
#include "native/services/lint/terminal_shapes.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;

bool is_constant_literal(TokenType t) {
  return t == TokenType::String || t == TokenType::Number || t == TokenType::True || t == TokenType::False;
}

// Two literal tokens of one kind with the same text: a scaffold comparison.
bool same_constant(const OwnedToken& a, const OwnedToken& b) {
  return is_constant_literal(a.token_type) && a.token_type == b.token_type && a.text == b.text;
}

struct Pass {
  Tokens tokens;
  std::string_view sql;
  const LintSyntaxContext& context;
  std::vector<std::uint32_t> depths;
  std::vector<std::size_t> code;
  LintFacts facts;

  TokenType type(std::size_t i) const { return tokens[i].token_type; }
  void record(std::size_t rule, std::size_t token) { facts.rule(rule).push_back(site_of(tokens[token])); }

  // A From token that is not the FROM of IS DISTINCT FROM.
  bool is_from_clause(std::size_t i) const {
    if (type(i) != TokenType::From) return false;
    auto p = previous_non_blank(tokens, i);
    return !(p && type(*p) == TokenType::Distinct);
  }

  void leading_with_tokens(std::vector<bool>& leading) const;
  void nesting_and_recursion();
  void comments();
  void select_scopes();
  void scope_rules(const std::vector<std::size_t>& list, std::size_t scope_end);
  void join_conditions(const std::vector<std::size_t>& list);
  bool join_condition_is_empty(const std::vector<std::size_t>& list, std::size_t on_pos, std::size_t seg_end) const;
  void set_operations();
  void null_comparisons();
  void token_rules();
  void set_operation_arity();
  std::size_t scope_end_of(std::size_t select) const;
  std::optional<std::size_t> output_arity(std::size_t select, std::size_t range_end) const;
};

// A statement's WITH is "leading" when, with its wrapping parentheses and
// trailing semicolons removed, the statement starts with it.
void Pass::leading_with_tokens(std::vector<bool>& leading) const {
  std::vector<std::size_t> part;
  auto finish = [&]() {
    auto stripped = strip_wrapping_parens(tokens, depths, part);
    if (!stripped.empty() && type(stripped[0]) == TokenType::With) leading[stripped[0]] = true;
    part.clear();
  };
  for (std::size_t i : code) {
    part.push_back(i);
    if (type(i) == TokenType::Semicolon) finish();
  }
  finish();
}

void Pass::nesting_and_recursion() {
  std::vector<bool> leading(tokens.size(), false);
  leading_with_tokens(leading);
  for (std::size_t k = 0; k < code.size(); ++k) {
    std::size_t i = code[k];
    bool has_next = k + 1 < code.size();
    if (iequals(tokens[i].text, "cross") && has_next && type(code[k + 1]) == TokenType::Join) record(38, i);
    if (type(i) != TokenType::With) continue;
    if (k > 0 && type(code[k - 1]) == TokenType::Start) continue;  // START WITH of CONNECT BY
    if (!leading[i]) record(36, i);
    if (has_next && iequals(tokens[code[k + 1]].text, "recursive")) record(37, i);
  }
}

void Pass::comments() {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const OwnedToken& t = tokens[i];
    if (!t.trailing_comments.empty()) {
      record(33, i);
      continue;
    }
    if (t.comments.empty()) continue;
    std::string gap;
    std::uint64_t from = i == 0 ? 0 : tokens[i - 1].span.end();
    if (from <= t.span.start()) {
      auto a = char_to_byte_offset(sql, from);
      auto b = char_to_byte_offset(sql, t.span.start());
      if (a && b && *a <= *b) gap.assign(sql.substr(*a, *b - *a));
    }
    std::string flat;
    for (std::size_t k = 0; k < gap.size(); ++k) {
      if (gap[k] == '\r' && k + 1 < gap.size() && gap[k + 1] == '\n') continue;
      flat.push_back(gap[k]);
    }
    bool detached = gap.find("/*") != std::string::npos ||
                    (flat.size() >= 2 && flat.compare(flat.size() - 2, 2, "\n\n") == 0);
    switch (t.token_type) {
      case TokenType::RParen:
      case TokenType::Comma:
      case TokenType::Semicolon:
      case TokenType::Else:
      case TokenType::From:
      case TokenType::Then:
        record(33, i);
        break;
      default:
        if (detached) record(33, i);
    }
  }
}

std::size_t Pass::scope_end_of(std::size_t select) const {
  std::uint32_t d = depths[select];
  for (std::size_t i = select + 1; i < tokens.size(); ++i) {
    if (depths[i] < d) return i;
    if (depths[i] == d) {
      switch (type(i)) {
        case TokenType::RParen:
        case TokenType::Semicolon:
        case TokenType::Except:
        case TokenType::Intersect:
        case TokenType::Union:
          return i;
        default:
          break;
      }
    }
  }
  return tokens.size();
}

// The items of a comma list at one depth, each as its lower-cased token
// texts joined by one space; with `cut_alias` an item ends at its AS.
std::vector<std::string> normalized_list_items(const Pass& p, std::size_t start, std::size_t end, std::uint32_t depth,
                                               bool cut_alias) {
  std::vector<std::string> items;
  std::string cur;
  bool cut = false;
  auto flush = [&]() {
    if (!cur.empty()) items.push_back(cur);
    cur.clear();
    cut = false;
  };
  for (std::size_t i = start; i < end; ++i) {
    if (p.depths[i] == depth && p.type(i) == TokenType::Comma) {
      flush();
      continue;
    }
    if (cut_alias && p.depths[i] == depth && p.type(i) == TokenType::As) cut = true;
    if (cut) continue;
    if (!cur.empty()) cur.push_back(' ');
    cur += ascii_lower(p.tokens[i].text);
  }
  flush();
  return items;
}

void Pass::select_scopes() {
  for (std::size_t s = 0; s < tokens.size(); ++s) {
    if (type(s) != TokenType::Select) continue;
    std::size_t end = scope_end_of(s);
    std::vector<std::size_t> list = same_depth_tokens(depths, s, end, depths[s]);
    scope_rules(list, end);
  }
}

void Pass::scope_rules(const std::vector<std::size_t>& list, std::size_t scope_end) {
  std::optional<std::size_t> from_pos;  // position in `list`
  bool has_order = false;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!from_pos && is_from_clause(list[k])) from_pos = k;
    if (type(list[k]) == TokenType::Order) has_order = true;
  }
  // Nondeterministic row selection: LIMIT or OFFSET without ORDER BY.
  if (!has_order) {
    for (std::size_t k = from_pos ? *from_pos + 1 : 0; k < list.size(); ++k) {
      TokenType t = type(list[k]);
      if (t != TokenType::Limit && t != TokenType::Offset) continue;
      auto prev = previous_non_blank(tokens, list[k]);
      if (prev) {
        TokenType pt = type(*prev);
        if (pt == TokenType::Dot || pt == TokenType::Colon || pt == TokenType::DotColon || pt == TokenType::DColon)
          continue;
      }
      record(4, list[k]);
      break;
    }
  }
  // DISTINCT over exactly the grouped columns.
  if (list.size() > 1) {
    std::optional<std::size_t> group_pos;
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
      if (type(list[k]) == TokenType::Group && iequals(tokens[list[k + 1]].text, "by")) {
        group_pos = k;
        break;
      }
    if (group_pos) {
      std::size_t select_end = (from_pos && *from_pos < *group_pos) ? *from_pos : *group_pos;
      std::optional<std::size_t> distinct_pos;
      for (std::size_t k = 0; k < select_end; ++k)
        if (type(list[k]) == TokenType::Distinct) {
          distinct_pos = k;
          break;
        }
      // DISTINCT ON, or GROUP BY with nothing after it: not this rule.
      bool applies = distinct_pos && *group_pos + 2 < list.size();
      if (applies && type(list[*distinct_pos + 1]) == TokenType::On) applies = false;
      if (applies) {
        std::size_t group_start = list[*group_pos + 2];
        std::size_t group_end = scope_end;
        for (std::size_t k = *group_pos + 2; k < list.size(); ++k) {
          TokenType t = type(list[k]);
          if (t == TokenType::Limit || t == TokenType::Offset || t == TokenType::Qualify || t == TokenType::Order ||
              t == TokenType::Having) {
            group_end = list[k];
            break;
          }
        }
        std::size_t d_token = list[*distinct_pos];
        std::size_t sel_end_token = list[select_end];
        std::uint32_t d = depths[d_token];
        auto select_items = normalized_list_items(*this, d_token + 1, sel_end_token, d, true);
        auto group_items = normalized_list_items(*this, group_start, group_end, d, false);
        bool all_grouped = !select_items.empty();
        for (const std::string& item : select_items)
          if (std::find(group_items.begin(), group_items.end(), item) == group_items.end()) all_grouped = false;
        if (all_grouped) record(6, d_token);
      }
    }
  }
  // Comma joins in the FROM list.
  if (from_pos) {
    std::size_t k = *from_pos + 1;
    std::size_t range_end = list.size();
    for (std::size_t j = k; j < list.size(); ++j)
      if (is_clause_keyword(type(list[j]))) {
        range_end = j;
        break;
      }
    if (k < range_end && type(list[k]) != TokenType::Values) {
      for (std::size_t j = k; j < range_end; ++j) {
        if (type(list[j]) != TokenType::Comma) continue;
        if (j + 1 < range_end && type(list[j + 1]) == TokenType::Lateral) continue;
        record(2, list[j]);
      }
    }
  }
  join_conditions(list);
}

// Joins whose condition says nothing: no ON or USING, an empty condition,
// ON TRUE, or ON with two equal constants. A condition written wholly inside
// parentheses is judged by the tokens inside them.
void Pass::join_conditions(const std::vector<std::size_t>& list) {
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (type(list[k]) != TokenType::Join) continue;
    bool qualified = false;
    for (std::size_t j = k; j-- > 0;) {
      TokenType t = type(list[j]);
      if (t == TokenType::Comma || t == TokenType::From || t == TokenType::Join) break;
      std::string up = ascii_upper(tokens[list[j]].text);
      if (up == "POSITIONAL" || up == "NATURAL" || up == "CROSS" || up == "APPLY" || up == "PASTE") qualified = true;
    }
    if (qualified) continue;
    std::size_t seg_end = list.size();
    for (std::size_t j = k + 1; j < list.size(); ++j)
      if (is_clause_keyword(type(list[j]))) {
        seg_end = j;
        break;
      }
    bool using_clause = false;
    std::optional<std::size_t> on_pos;
    for (std::size_t j = k + 1; j < seg_end; ++j) {
      if (type(list[j]) == TokenType::Using) using_clause = true;
      if (!on_pos && type(list[j]) == TokenType::On) on_pos = j;
    }
    if (using_clause) continue;
    if (!on_pos || join_condition_is_empty(list, *on_pos, seg_end)) record(3, list[k]);
  }
}

bool Pass::join_condition_is_empty(const std::vector<std::size_t>& list, std::size_t on_pos, std::size_t seg_end) const {
  std::vector<std::size_t> condition;
  std::vector<std::size_t> brackets;
  for (std::size_t j = on_pos + 1; j < seg_end; ++j) {
    TokenType t = type(list[j]);
    if (t == TokenType::LParen || t == TokenType::RParen)
      brackets.push_back(list[j]);
    else
      condition.push_back(list[j]);
  }
  // ON (a = b): only the opening parenthesis stands at the join's depth; look
  // inside it, through any further wrapping pairs.
  while (condition.empty() && brackets.size() == 1 && type(brackets[0]) == TokenType::LParen) {
    std::size_t open = brackets[0];
    auto close = matching_rparen(tokens, depths, open);
    if (!close) break;
    brackets.clear();
    for (std::size_t i : same_depth_tokens(depths, open, *close, depths[open] + 1)) {
      TokenType t = type(i);
      if (t == TokenType::LParen || t == TokenType::RParen)
        brackets.push_back(i);
      else
        condition.push_back(i);
    }
  }
  if (condition.empty()) return true;
  if (condition.size() == 1) return type(condition[0]) == TokenType::True;
  if (condition.size() == 3)
    return type(condition[1]) == TokenType::Eq && same_constant(tokens[condition[0]], tokens[condition[2]]);
  return false;
}

void Pass::set_operations() {
  for (std::size_t op = 0; op < tokens.size(); ++op) {
    TokenType t = type(op);
    if (t != TokenType::Union && t != TokenType::Intersect && t != TokenType::Except) continue;
    std::uint32_t d = depths[op];
    std::optional<std::size_t> next_select;
    for (std::size_t i = op + 1; i < tokens.size(); ++i)
      if (type(i) == TokenType::Select) {
        next_select = i;
        break;
      }
    bool by = false, name = false;
    for (std::size_t i = op + 1; i < (next_select ? *next_select : tokens.size()); ++i) {
      if (iequals(tokens[i].text, "by")) by = true;
      if (iequals(tokens[i].text, "name")) name = true;
    }
    if (by && name) continue;
    std::optional<std::size_t> left;
    for (std::size_t i = op; i-- > 0;)
      if (type(i) == TokenType::Select && depths[i] == d) {
        left = i;
        break;
      }
    if (!left) {
      for (std::size_t i = op; i-- > 0;)
        if (type(i) == TokenType::Select && (!left || depths[i] < depths[*left])) left = i;
    }
    auto star_before_from = [&](std::size_t sel, std::size_t end) {
      for (std::size_t i = sel + 1; i < end; ++i) {
        if (depths[i] != depths[sel]) continue;
        if (is_from_clause(i)) return false;
        if (type(i) == TokenType::Star) return true;
      }
      return false;
    };
    if (left && star_before_from(*left, op)) {
      record(7, op);
      continue;
    }
    std::optional<std::size_t> right;
    for (std::size_t i = op + 1; i < tokens.size(); ++i)
      if (type(i) == TokenType::Select && depths[i] == d) {
        right = i;
        break;
      }
    if (!right) {
      for (std::size_t i = op + 1; i < tokens.size(); ++i)
        if (type(i) == TokenType::Select && (!right || depths[i] < depths[*right])) right = i;
    }
    if (right && star_before_from(*right, scope_end_of(*right))) record(7, op);
  }
}

void Pass::null_comparisons() {
  for (std::size_t op = 0; op < tokens.size(); ++op) {
    switch (type(op)) {
      case TokenType::Eq:
      case TokenType::Neq:
      case TokenType::Lt:
      case TokenType::Lte:
      case TokenType::Gt:
      case TokenType::Gte:
        break;
      default:
        continue;
    }
    bool assignment = false;
    for (std::size_t i = op; i-- > 0;) {
      if (depths[i] != depths[op]) continue;
      TokenType t = type(i);
      if (t == TokenType::Set) {
        assignment = true;
        break;
      }
      if (t == TokenType::Semicolon || t == TokenType::Having || t == TokenType::On || t == TokenType::Qualify ||
          t == TokenType::Select || t == TokenType::Where)
        break;
    }
    if (assignment) continue;
    // NULL on the left, inside any number of balanced parentheses.
    std::size_t k = 0;
    while (k < op && type(op - 1 - k) == TokenType::RParen) ++k;
    if (k < op && type(op - 1 - k) == TokenType::Null) {
      std::size_t null_at = op - 1 - k;
      bool ok = null_at >= k;
      for (std::size_t j = 1; ok && j <= k; ++j) ok = type(null_at - j) == TokenType::LParen;
      if (ok) {
        record(1, op);
        continue;
      }
    }
    k = 0;
    while (op + 1 + k < tokens.size() && type(op + 1 + k) == TokenType::LParen) ++k;
    std::size_t null_at = op + 1 + k;
    if (null_at < tokens.size() && type(null_at) == TokenType::Null) {
      bool ok = null_at + k < tokens.size();
      for (std::size_t j = 1; ok && j <= k; ++j) ok = type(null_at + j) == TokenType::RParen;
      if (ok) record(1, op);
    }
  }
}

void Pass::token_rules() {
  const std::size_t n = code.size();
  auto ct = [&](std::size_t k) { return type(code[k]); };
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = code[k];
    TokenType t = ct(k);
    bool has_next = k + 1 < n;
    TokenType next = has_next ? ct(k + 1) : TokenType::Eof;
    // Bare UNION.
    if (t == TokenType::Union && !(has_next && (next == TokenType::All || next == TokenType::Distinct ||
                                                next == TokenType::By)))
      record(8, i);
    // ELSE NULL.
    if (t == TokenType::Else && has_next && next == TokenType::Null) {
      const OwnedToken& e = tokens[i];
      facts.rule(12).push_back({e.span.start(), tokens[code[k + 1]].span.end(), e.span.line(), e.span.column()});
    }
    // DISTINCT(...).
    if (t == TokenType::Distinct && has_next && next == TokenType::LParen) {
      if (auto close = matching_rparen(tokens, depths, code[k + 1])) {
        auto before = previous_non_blank(tokens, code[k + 1]);
        const OwnedToken& d = tokens[before ? *before : i];
        facts.rule(13).push_back({d.span.start(), tokens[*close].span.end(), d.span.line(), d.span.column()});
      }
    }
    // Constant compared with itself.
    if (k + 2 < n && (next == TokenType::Eq || next == TokenType::Neq) &&
        same_constant(tokens[i], tokens[code[k + 2]]))
      record(14, code[k + 1]);
    // ;;
    if (t == TokenType::Semicolon && k > 0 && ct(k - 1) == TokenType::Semicolon) record(15, i);
    // x AS x in a select list.
    if (is_identifier_like(t) && k > 0 && k + 2 < n && next == TokenType::As && ct(k + 2) == t &&
        tokens[code[k + 2]].text == tokens[i].text) {
      std::uint32_t d = depths[i];
      std::optional<std::size_t> select;
      for (std::size_t j = i; j-- > 0;) {
        if (depths[j] != d) continue;
        TokenType u = type(j);
        if (u == TokenType::From && !is_from_clause(j)) continue;
        if (u == TokenType::From || u == TokenType::Join) break;
        if (u == TokenType::Select) {
          select = j;
          break;
        }
      }
      if (select) {
        std::size_t item_start = *select;
        for (std::size_t j = *select + 1; j < i; ++j)
          if (depths[j] == d && type(j) == TokenType::Comma) item_start = j;
        std::vector<std::size_t> prefix;
        for (std::size_t j = item_start + 1; j < i; ++j)
          if (depths[j] == d && !is_non_code(type(j))) prefix.push_back(j);
        bool accepted = is_select_modifier_prefix(tokens, prefix);
        if (!accepted && prefix.size() > 1) {
          std::vector<std::size_t> cut = prefix;
          while (cut.size() >= 2 && type(cut.back()) == TokenType::Dot && is_identifier_like(type(cut[cut.size() - 2])))
            cut.resize(cut.size() - 2);
          accepted = cut.size() != prefix.size() && is_select_modifier_prefix(tokens, cut);
        }
        if (accepted) {
          const OwnedToken& as = tokens[code[k + 1]];
          facts.rule(16).push_back(
              {tokens[i].span.end(), tokens[code[k + 2]].span.end(), as.span.line(), as.span.column()});
        }
      }
    }
    // COUNT(1).
    if (k + 3 < n && iequals(tokens[i].text, "count") && next == TokenType::LParen && ct(k + 2) == TokenType::Number &&
        tokens[code[k + 2]].text == "1" && ct(k + 3) == TokenType::RParen)
      record(17, code[k + 2]);
    // ROW_NUMBER without ORDER BY in its window.
    if (iequals(tokens[i].text, "row_number")) {
      for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (depths[j] != depths[i] || type(j) != TokenType::Over) continue;
        auto open = next_non_blank(tokens, j);
        if (!open || type(*open) != TokenType::LParen) break;
        auto close = matching_rparen(tokens, depths, *open);
        if (!close) break;
        bool ordered = false;
        for (std::size_t m = *open + 1; m < *close; ++m)
          if (type(m) == TokenType::Order || type(m) == TokenType::OrderBy) ordered = true;
        if (!ordered) record(18, i);
        break;
      }
    }
    // NOT IN (..., NULL, ...).
    if (t == TokenType::Not && k + 2 < n && next == TokenType::In && ct(k + 2) == TokenType::LParen) {
      std::size_t open = code[k + 2];
      auto close = matching_rparen(tokens, depths, open);
      if (close && *close > open + 1) {
        bool subquery = false, null_element = false;
        for (std::size_t m = open + 1; m < *close; ++m) {
          if (type(m) == TokenType::Select) subquery = true;
          if (type(m) == TokenType::Null && depths[m] == depths[open] + 1) null_element = true;
        }
        if (!subquery && null_element) record(19, i);
      }
    }
    // CASE WHEN c THEN TRUE ELSE FALSE END.
    if (t == TokenType::Case && has_next) {
      std::optional<std::size_t> end_pos;
      for (std::size_t m = k + 1; m < n; ++m)
        if (ct(m) == TokenType::End) {
          end_pos = m;
          break;
        }
      if (end_pos && next == TokenType::When) {
        std::optional<std::size_t> then_pos, else_pos;
        bool nested = false;
        for (std::size_t m = k + 1; m < *end_pos; ++m) {
          if (ct(m) == TokenType::Case) nested = true;
          if (!then_pos && ct(m) == TokenType::Then) then_pos = m;
          if (!else_pos && ct(m) == TokenType::Else) else_pos = m;
        }
        if (!nested && then_pos && else_pos && ct(*then_pos + 1) == TokenType::True &&
            ct(*else_pos + 1) == TokenType::False && *else_pos + 2 == *end_pos) {
          const OwnedToken& c = tokens[i];
          facts.rule(30).push_back({c.span.start(), tokens[code[*end_pos]].span.end(), c.span.line(), c.span.column()});
        }
      }
    }
    // ELSE CASE.
    if (t == TokenType::Else && has_next && next == TokenType::Case) record(31, code[k + 1]);
  }
}

std::optional<std::size_t> Pass::output_arity(std::size_t select, std::size_t range_end) const {
  std::size_t commas = 0;
  for (std::size_t i = select + 1; i < range_end; ++i) {
    if (depths[i] != depths[select]) continue;
    if (is_from_clause(i)) break;
    if (type(i) == TokenType::Star) return std::nullopt;
    if (type(i) == TokenType::Comma) ++commas;
  }
  return commas + 1;
}

void Pass::set_operation_arity() {
  for (std::size_t op = 0; op < tokens.size(); ++op) {
    TokenType t = type(op);
    if (t != TokenType::Union && t != TokenType::Intersect && t != TokenType::Except) continue;
    std::optional<std::size_t> left, right;
    for (std::size_t i = op; i-- > 0;)
      if (type(i) == TokenType::Select && depths[i] == depths[op]) {
        left = i;
        break;
      }
    for (std::size_t i = op + 1; i < tokens.size(); ++i)
      if (type(i) == TokenType::Select && depths[i] == depths[op]) {
        right = i;
        break;
      }
    if (!left || !right) continue;
    auto a = output_arity(*left, op);
    auto b = output_arity(*right, scope_end_of(*right));
    if (a && b && *a != *b) record(20, op);
  }
}

// ---- Unreachable CTEs -------------------------------------------------------

bool has_test_marker_prefix(std::string_view name) {
  static constexpr std::string_view kPrefixes[] = {
      "__expected__",    "__assert__",        "__ref__",       "__source__",         "__seed__",    "__dbt_ref__",
      "__udf_actual__",  "__udf_expected__",  "__macro_actual__", "__macro_expected__", "__table_fn_"};
  for (std::string_view p : kPrefixes)
    if (name.starts_with(p)) return true;
  return false;
}

void table_names(const Expression& root, NameSet& out) {
  varilex::DfsIter it(root);
  while (const Expression* node = it.next())
    if (const auto* table = node->get_if<varilex::ast::TableRef>(); table && node->is(ExpressionKind::Table))
      out.insert(ascii_lower(table->name.name));
}

const varilex::ast::With* with_of(const Expression& node) {
  if (const auto* s = node.get_if<varilex::ast::Select>(); s && node.is(ExpressionKind::Select))
    return s->with ? &*s->with : nullptr;
  if (node.is(ExpressionKind::Union)) {
    const auto& u = node.as<varilex::ast::Union>();
    return u.with ? &*u.with : nullptr;
  }
  if (node.is(ExpressionKind::Intersect)) {
    const auto& u = node.as<varilex::ast::Intersect>();
    return u.with ? &*u.with : nullptr;
  }
  if (node.is(ExpressionKind::Except)) {
    const auto& u = node.as<varilex::ast::Except>();
    return u.with ? &*u.with : nullptr;
  }
  return nullptr;
}

Expression without_with(const Expression& node) {
  Expression copy = node;
  if (copy.is(ExpressionKind::Select)) copy.as<varilex::ast::Select>().with.reset();
  if (copy.is(ExpressionKind::Union)) copy.as<varilex::ast::Union>().with.reset();
  if (copy.is(ExpressionKind::Intersect)) copy.as<varilex::ast::Intersect>().with.reset();
  if (copy.is(ExpressionKind::Except)) copy.as<varilex::ast::Except>().with.reset();
  return copy;
}

}  // namespace

std::vector<UnreachableCte> unreachable_ctes(const Expression& query, const LintSyntaxContext& context) {
  const varilex::ast::With* with = with_of(query);
  if (with == nullptr) return {};
  NameSet names;
  for (const auto& cte : with->ctes) names.insert(ascii_lower(cte.alias.name));
  std::unordered_map<std::string, NameSet> reads;
  for (const auto& cte : with->ctes) {
    NameSet read;
    table_names(cte.this_, read);
    NameSet& own = reads[ascii_lower(cte.alias.name)];
    for (const std::string& r : read)
      if (names.contains(r)) own.insert(r);
  }
  NameSet final_reads;
  table_names(without_with(query), final_reads);
  NameSet reachable;
  for (const std::string& n : names)
    if (final_reads.contains(n) || context.externally_referenced_ctes.contains(n) ||
        (context.allows_ceremonial_select && has_test_marker_prefix(n)))
      reachable.insert(n);
  std::deque<std::string> queue(reachable.begin(), reachable.end());
  while (!queue.empty()) {
    std::string n = std::move(queue.front());
    queue.pop_front();
    for (const std::string& r : reads[n])
      if (reachable.insert(r).second) queue.push_back(r);
  }
  std::vector<UnreachableCte> out;
  for (const auto& cte : with->ctes) {
    std::string lower = ascii_lower(cte.alias.name);
    if (reachable.contains(lower)) continue;
    bool read_by_other = false;
    for (const auto& other : with->ctes) {
      std::string other_name = ascii_lower(other.alias.name);
      if (other_name != lower && reads[other_name].contains(lower)) read_by_other = true;
    }
    out.push_back({cte.alias.name, read_by_other});
  }
  return out;
}

LintFacts collect_lint_facts(const varilex::Statements& statements, Tokens tokens, std::string_view sql,
                             const LintSyntaxContext& context) {
  Pass p{tokens, sql, context, token_bracket_depths(tokens), code_token_indexes(tokens), {}};
  p.nesting_and_recursion();
  TerminalShapeFindings shapes = terminal_shape_findings(tokens, p.depths, p.code, context.allows_ceremonial_select);
  p.facts.rule(34) = std::move(shapes.outside_ctes);
  p.facts.rule(35) = std::move(shapes.terminal_select);
  p.facts.rule(39) = inline_query_relation_spans(tokens, p.depths, p.code);
  p.comments();
  p.select_scopes();
  p.set_operations();
  p.null_comparisons();
  p.token_rules();
  p.set_operation_arity();
  AdditionalRuleInput additional{tokens,
                                 p.depths,
                                 context.external_identifiers,
                                 context.dependency_identifiers,
                                 context.allows_ceremonial_select,
                                 context.allows_dynamic_output_star,
                                 context.allows_empty_fixture_star};
  collect_additional_rule_findings(additional, p.facts);
  for (const Expression& statement : statements) {
    varilex::DfsIter it(statement);
    while (const Expression* node = it.next())
      for (UnreachableCte& u : unreachable_ctes(*node, context)) p.facts.unreachable_ctes.push_back(std::move(u));
  }
  return std::move(p.facts);
}

}  // namespace vantrel::lint
