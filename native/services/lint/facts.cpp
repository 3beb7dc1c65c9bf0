/*
 * Turns one SQL text into lint findings, grouped by rule. collect_lint_facts builds a Pass over
 * the text and calls run, which starts a group of checks only when one of its rules is wanted. The
 * token checks read the tokens with the parenthesis depth of each, and append to one shared result
 * that run hands over at the end. Set operators are matched with their SELECTs once, and two
 * checks use that table. The search for unreachable CTEs walks the parsed statements instead, and
 * can also be called for a single query node.
 */
#include "native/services/lint/facts.h"

#include "native/services/lint/additional_rules.h"
#include "native/services/lint/catalogue.h"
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

// Being the largest size_t, a missing position fails every `pos < end` test. The BooleanCase check
// in token_rules relies on this for a CASE that has no THEN or no ELSE.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// NULL is left out, so NULL = NULL is no constant comparison here; null_comparisons reports it.
bool is_constant_literal(TokenType t) {
  return t == TokenType::String || t == TokenType::Number || t == TokenType::True || t == TokenType::False;
}

// Two literal tokens of one kind with the same text: a scaffold comparison.
bool same_constant(const OwnedToken& a, const OwnedToken& b) {
  // The texts are compared as written: 1 and 1 match, but 1 and 1.0 do not, nor do 1 and '1',
  // whose token types differ.
  return is_constant_literal(a.token_type) && a.token_type == b.token_type && a.text == b.text;
}

bool is_set_operator(TokenType t) { return t == TokenType::Union || t == TokenType::Intersect || t == TokenType::Except; }

// Gives 0 for an empty list, so tables sized max_depth_ + 1 have at least one slot.
std::uint32_t max_depth(const std::vector<std::uint32_t>& depths) {
  std::uint32_t m = 0;
  for (std::uint32_t d : depths) m = std::max(m, d);
  return m;
}

// The SELECT tokens on either side of each set operator of one statement:
// the nearest one of the operator's depth, and, when there is none, the one
// of the smallest depth (before the operator the nearest, after it the first
// of those).
struct SetOperands {
  std::size_t op = kNone;
  // The _min fields are filled even when a SELECT of the operator's depth exists, so a reader must
  // try _same first. In (SELECT a) UNION (SELECT b) the operator is at depth 0 and both SELECTs at
  // depth 1: the _same fields stay kNone and the _min fields name the two SELECTs.
  std::size_t left_same = kNone, left_min = kNone, right_same = kNone, right_min = kNone;
  std::size_t next_select = kNone;  // the first Select after the operator, any depth
};

// Works with two kinds of index that must not be mixed: a token index into tokens_ and depths_,
// and a position in code_ or in a scope's list, whose elements are token indexes. The text and the
// context are held by reference and must outlive the Pass.
class Pass {
 public:
  Pass(const LintText& text, const LintSyntaxContext& context)
      : text_(text), tokens_(text.tokens()), sql_(text.sql()), context_(context), depths_(text.depths()),
        code_(text.code()), max_depth_(max_depth(text.depths())) {}

  LintFacts run(const varilex::Statements& statements, const RuleSet* needed);

 private:
  // Does no range check, so callers test the index first.
  TokenType type(std::size_t i) const { return tokens_[i].token_type; }
  // Appends, so the findings of a rule stand in the order its check met them. Rules whose finding
  // covers more than one token push their own span instead.
  void record(SqlRule rule, std::size_t token) { facts_.rule(rule).push_back(site_of(tokens_[token])); }

  // A From token that is neither the FROM of IS DISTINCT FROM nor a key of
  // a path (v:a:from:b).
  bool is_from_clause(std::size_t i) const {
    if (type(i) != TokenType::From) return false;
    auto p = previous_non_blank(tokens_, i);
    if (!p) return true;
    switch (type(*p)) {
      case TokenType::Distinct:
      case TokenType::Colon:
      case TokenType::Dot:
      case TokenType::DColon:
      case TokenType::DotColon:
        return false;
      default:
        return true;
    }
  }

  // A clause after the FROM list whose items are separated by commas too:
  // CLUSTER BY, DISTRIBUTE BY, SORT BY, WINDOW, FOR UPDATE OF, SETTINGS,
  // LATERAL VIEW ... AS c1, c2.
  bool ends_from_list(const std::vector<std::size_t>& list, std::size_t k) const {
    switch (type(list[k])) {
      case TokenType::Cluster:
      case TokenType::ClusterBy:
      case TokenType::Distribute:
      case TokenType::Sort:
      case TokenType::Window:
      case TokenType::For:
      case TokenType::Settings:
        return true;
      // LATERAL alone can begin an item of the FROM list, so only LATERAL VIEW ends it.
      case TokenType::Lateral:
        return k + 1 < list.size() && type(list[k + 1]) == TokenType::View;
      default:
        return is_clause_keyword(type(list[k]));
    }
  }

  void leading_with_tokens(std::vector<bool>& leading) const;
  void nesting_and_recursion();
  void comments();
  void select_scopes();
  void scope_rules(const std::vector<std::size_t>& list, std::size_t scope_end);
  void join_conditions(const std::vector<std::size_t>& list);
  bool join_condition_is_empty(const std::vector<std::size_t>& list, std::size_t on_pos, std::size_t seg_end) const;
  std::vector<SetOperands> set_operands() const;
  void set_operations(const std::vector<SetOperands>& operands);
  void null_comparisons();
  void token_rules();
  void set_operation_arity(const std::vector<SetOperands>& operands);
  std::optional<std::size_t> output_arity(std::size_t select, std::size_t range_end) const;
  bool star_before_from(std::size_t select, std::size_t end) const;
  void unreachable_ctes_of(const varilex::Statements& statements);

  const LintText& text_;
  Tokens tokens_;
  std::string_view sql_;
  const LintSyntaxContext& context_;
  // Indexed by token, like tokens_. The content of a parenthesis is one deeper than its opening
  // token.
  const std::vector<std::uint32_t>& depths_;
  const std::vector<std::size_t>& code_;
  std::uint32_t max_depth_;
  LintFacts facts_;
};

// A statement's WITH is "leading" when, with its wrapping parentheses and
// trailing semicolons removed, the statement starts with it.
void Pass::leading_with_tokens(std::vector<bool>& leading) const {
  std::vector<std::size_t> part;
  // Handles the tokens gathered since the last semicolon as one statement. For (WITH a AS (...)
  // SELECT 1); the stripped list begins with WITH, and the flag is set at that token's index, so
  // the caller must size `leading` by the token count.
  auto finish = [&]() {
    auto stripped = strip_wrapping_parens(tokens_, depths_, part);
    if (!stripped.empty() && type(stripped[0]) == TokenType::With) leading[stripped[0]] = true;
    part.clear();
  };
  for (std::size_t i : code_) {
    part.push_back(i);
    if (type(i) == TokenType::Semicolon) finish();
  }
  // The last statement may have no semicolon. After a final semicolon the part is empty and
  // nothing is marked.
  finish();
}

// A WITH is nested unless leading_with_tokens marked it, so the marks must be complete before the
// sweep starts.
void Pass::nesting_and_recursion() {
  std::vector<bool> leading(tokens_.size(), false);
  leading_with_tokens(leading);
  for (std::size_t k = 0; k < code_.size(); ++k) {
    std::size_t i = code_[k];
    bool has_next = k + 1 < code_.size();
    if (iequals(tokens_[i].text, "cross") && has_next && type(code_[k + 1]) == TokenType::Join)
      record(SqlRule::CrossJoin, i);
    if (type(i) != TokenType::With) continue;
    // Leaves before both WITH checks, as this WITH introduces a condition and no CTE list.
    if (k > 0 && type(code_[k - 1]) == TokenType::Start) continue;  // START WITH of CONNECT BY
    if (!leading[i]) record(SqlRule::NestedCte, i);
    // Independent of the nesting check: a nested WITH RECURSIVE gives one finding for each of the
    // two rules.
    if (has_next && iequals(tokens_[code_[k + 1]].text, "recursive")) record(SqlRule::RecursiveCte, i);
  }
}

void Pass::comments() {
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    const OwnedToken& t = tokens_[i];
    // A comment after the token, and a detached one before it, are two
    // findings.
    if (!t.trailing_comments.empty()) record(SqlRule::DetachedComment, i);
    if (t.comments.empty()) continue;
    std::string_view gap;
    // The gap is the source text between the previous token and this one, where the comments
    // stand. It stays empty when the spans are out of order, so slice never gets a start beyond
    // its end.
    std::uint64_t from = i == 0 ? 0 : tokens_[i - 1].span.end();
    if (from <= t.span.start()) gap = text_.slice(from, t.span.start()).value_or(std::string_view());
    std::string flat;
    for (std::size_t k = 0; k < gap.size(); ++k) {
      // Drops the CR of each CRLF so that the blank-line test below needs one form only: "--
      // x\r\n\r\n" becomes "-- x\n\n".
      if (gap[k] == '\r' && k + 1 < gap.size() && gap[k + 1] == '\n') continue;
      flat.push_back(gap[k]);
    }
    // Detached means that the gap holds a block comment or ends in a blank line. "-- note\n\n"
    // before SELECT is reported, "-- note\n" is not.
    bool detached = gap.find("/*") != std::string_view::npos ||
                    (flat.size() >= 2 && flat.compare(flat.size() - 2, 2, "\n\n") == 0);
    switch (t.token_type) {
      // A comment in front of one of these tokens is reported whatever the gap looks like.
      case TokenType::RParen:
      case TokenType::Comma:
      case TokenType::Semicolon:
      case TokenType::Else:
      case TokenType::From:
      case TokenType::Then:
        record(SqlRule::DetachedComment, i);
        break;
      default:
        if (detached) record(SqlRule::DetachedComment, i);
    }
  }
}

// The items of a comma list at one depth, each as its lower-cased token
// texts joined by one space; with `cut_alias` an item ends at its AS.
std::vector<std::string> normalized_list_items(Tokens tokens, const std::vector<std::uint32_t>& depths,
                                               std::size_t start, std::size_t end, std::uint32_t depth,
                                               bool cut_alias) {
  std::vector<std::string> items;
  std::string cur;
  bool cut = false;
  // Ends the current item and lifts the alias cut for the next one. Empty items are dropped, so a
  // trailing comma adds nothing.
  auto flush = [&]() {
    if (!cur.empty()) items.push_back(cur);
    cur.clear();
    cut = false;
  };
  for (std::size_t i = start; i < end; ++i) {
    // Only commas at the list's own depth separate items: a, f(b, c) gives two items, the second
    // keeping its inner comma.
    if (depths[i] == depth && tokens[i].token_type == TokenType::Comma) {
      flush();
      continue;
    }
    // The depth test keeps the AS inside CAST(x AS int) from cutting the item. An alias written
    // without AS stays in the text, so such an item matches no plain group key.
    if (cut_alias && depths[i] == depth && tokens[i].token_type == TokenType::As) cut = true;
    if (cut) continue;
    if (!cur.empty()) cur.push_back(' ');
    cur += ascii_lower(tokens[i].text);
  }
  flush();
  return items;
}

// Order and repeats do not matter, and an empty `some` is covered. Calling it both ways round
// compares the two lists as sets.
bool covers(const std::vector<std::string>& all, const std::vector<std::string>& some) {
  for (const std::string& item : some)
    if (std::find(all.begin(), all.end(), item) == all.end()) return false;
  return true;
}

// Visits the SELECT tokens of all depths, so a subquery is judged in its own scope and not as part
// of the outer one.
void Pass::select_scopes() {
  for (std::size_t s = 0; s < tokens_.size(); ++s) {
    if (type(s) != TokenType::Select) continue;
    SelectScope scope = select_scope(text_, s, false);
    scope_rules(scope.list, scope.end);
  }
}

// from_pos, group_pos, distinct_pos and select_end are positions in `list`. group_start,
// group_end, d_token and sel_end_token are token indexes, because normalized_list_items walks the
// tokens one by one, nested ones included.
void Pass::scope_rules(const std::vector<std::size_t>& list, std::size_t scope_end) {
  std::optional<std::size_t> from_pos;  // position in `list`
  bool has_order = false;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!from_pos && is_from_clause(list[k])) from_pos = k;
    if (type(list[k]) == TokenType::Order) has_order = true;
  }
  // Nondeterministic row selection: LIMIT or OFFSET without ORDER BY.
  if (!has_order) {
    // Starting behind FROM keeps a column called limit in the select list from being taken for the
    // clause. Without a FROM the whole scope is searched.
    for (std::size_t k = from_pos ? *from_pos + 1 : 0; k < list.size(); ++k) {
      TokenType t = type(list[k]);
      if (t != TokenType::Limit && t != TokenType::Offset) continue;
      // After a dot or colon the word is a key of a path, as in t.offset or v:limit, and the
      // search goes on.
      auto prev = previous_non_blank(tokens_, list[k]);
      if (prev) {
        TokenType pt = type(*prev);
        if (pt == TokenType::Dot || pt == TokenType::Colon || pt == TokenType::DotColon || pt == TokenType::DColon)
          continue;
      }
      record(SqlRule::UnorderedRowSelection, list[k]);
      // One finding for each scope: LIMIT 10 OFFSET 5 is reported at LIMIT only.
      break;
    }
  }
  // DISTINCT over exactly the grouped columns. Every group key must be an
  // output as well, or DISTINCT still merges groups that differ only in a
  // key left out of the output.
  if (list.size() > 1) {
    std::optional<std::size_t> group_pos;
    for (std::size_t k = 0; k + 1 < list.size(); ++k)
      if (type(list[k]) == TokenType::Group && iequals(tokens_[list[k + 1]].text, "by")) {
        group_pos = k;
        break;
      }
    if (group_pos) {
      // The select list ends at FROM, or at GROUP when no FROM stands before it.
      std::size_t select_end = (from_pos && *from_pos < *group_pos) ? *from_pos : *group_pos;
      std::optional<std::size_t> distinct_pos;
      for (std::size_t k = 0; k < select_end; ++k)
        if (type(list[k]) == TokenType::Distinct) {
          distinct_pos = k;
          break;
        }
      // DISTINCT ON, or GROUP BY with nothing after it: not this rule.
      bool applies = distinct_pos && *group_pos + 2 < list.size();
      // The index is in range: distinct_pos is less than select_end, which is at most group_pos,
      // and that lies inside the list.
      if (applies && type(list[*distinct_pos + 1]) == TokenType::On) applies = false;
      if (applies) {
        std::size_t group_start = list[*group_pos + 2];
        // Without a later clause the keys run to the end of the scope.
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
        std::uint32_t d = depths_[d_token];
        // SELECT DISTINCT a AS x, b FROM t GROUP BY b, a gives the items a, b and the keys b, a,
        // which cover each other, so it is reported. With GROUP BY a, b and only a selected, the
        // second covers call fails. GROUP BY 1 gives the text 1, which does not match a column
        // name, so nothing is reported.
        auto select_items = normalized_list_items(tokens_, depths_, d_token + 1, sel_end_token, d, true);
        auto group_items = normalized_list_items(tokens_, depths_, group_start, group_end, d, false);
        if (!select_items.empty() && covers(group_items, select_items) && covers(select_items, group_items))
          record(SqlRule::DistinctOverGroupBy, d_token);
      }
    }
  }
  // Comma joins in the FROM list.
  if (from_pos) {
    std::size_t k = *from_pos + 1;
    // range_end is where the comma-separated part of FROM stops. It may come before
    // comma_list.section_end, which passes over JOIN.
    std::size_t range_end = list.size();
    for (std::size_t j = k; j < list.size(); ++j)
      if (ends_from_list(list, j)) {
        range_end = j;
        break;
      }
    // In FROM VALUES (1), (2) the commas separate rows and not relations.
    if (k < range_end && type(list[k]) != TokenType::Values) {
      // The whole FROM section, joins included, for the rewrite of each comma.
      CommaList comma_list{list[*from_pos], scope_end, false};
      for (std::size_t j = k; j < list.size(); ++j)
        if (ends_from_list(list, j) && type(list[j]) != TokenType::Join) {
          comma_list.section_end = list[j];
          break;
        }
      // Looks at every token of the section and not just those in `list`, so a JOIN inside a
      // derived table sets the flag too.
      for (std::size_t i = comma_list.from + 1; i < comma_list.section_end && !comma_list.has_join; ++i)
        comma_list.has_join = type(i) == TokenType::Join;
      bool recorded = false;
      for (std::size_t j = k; j < range_end; ++j) {
        if (type(list[j]) != TokenType::Comma) continue;
        // A comma before LATERAL is not reported, while the other commas of the same list still
        // are.
        if (j + 1 < range_end && type(list[j + 1]) == TokenType::Lateral) continue;
        // The list is stored at its first reported comma, so a FROM without a finding leaves no
        // entry. FROM a, b, c stores one CommaList and two findings that both point to it.
        if (!recorded) facts_.comma_lists.push_back(comma_list);
        recorded = true;
        record(SqlRule::CommaJoin, list[j]);
        // Pushed in step with the CommaJoin finding above: entry n belongs to the nth comma
        // recorded here. Code that adds a CommaJoin finding without this line would shift the
        // pairing.
        facts_.comma_list_of.push_back(static_cast<std::uint32_t>(facts_.comma_lists.size() - 1));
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
    // Walks back from JOIN over the words before it, to the previous comma, FROM or JOIN. This
    // finds NATURAL in a NATURAL LEFT JOIN b, where it does not touch JOIN. Joins with one of
    // these words need no ON and are skipped.
    for (std::size_t j = k; j-- > 0;) {
      TokenType t = type(list[j]);
      if (t == TokenType::Comma || t == TokenType::From || t == TokenType::Join) break;
      std::string up = ascii_upper(tokens_[list[j]].text);
      if (up == "POSITIONAL" || up == "NATURAL" || up == "CROSS" || up == "APPLY" || up == "PASTE") qualified = true;
    }
    if (qualified) continue;
    // The join's own part ends at the next clause keyword, so an ON that belongs to something
    // later is not credited to this join.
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
    if (!on_pos || join_condition_is_empty(list, *on_pos, seg_end)) record(SqlRule::JoinWithoutCondition, list[k]);
  }
}

bool Pass::join_condition_is_empty(const std::vector<std::size_t>& list, std::size_t on_pos,
                                   std::size_t seg_end) const {
  std::vector<std::size_t> condition;
  std::vector<std::size_t> brackets;
  for (std::size_t j = on_pos + 1; j < seg_end; ++j) {
    TokenType t = type(list[j]);
    // Parentheses are kept apart from the condition, so that a lone opening one can be told from a
    // condition with real tokens. ON (a = 1) OR (b = 2) leaves OR in the condition, and the loop
    // below is not entered.
    if (t == TokenType::LParen || t == TokenType::RParen)
      brackets.push_back(list[j]);
    else
      condition.push_back(list[j]);
  }
  // ON (a = b): only the opening parenthesis stands at the join's depth; look
  // inside it, through any further wrapping pairs.
  while (condition.empty() && brackets.size() == 1 && type(brackets[0]) == TokenType::LParen) {
    // For ON ((1 = 1)) the first round finds only the inner parenthesis, and the second finds 1, =
    // and 1. The two equal constants then make the condition empty.
    std::size_t open = brackets[0];
    auto close = text_.matching_rparen(open);
    if (!close) break;
    brackets.clear();
    for (std::size_t i = open + 1; i < *close; i = text_.step_over(i)) {
      if (depths_[i] != depths_[open] + 1) continue;
      TokenType t = type(i);
      if (t == TokenType::LParen || t == TokenType::RParen)
        brackets.push_back(i);
      else
        condition.push_back(i);
    }
  }
  if (condition.empty()) return true;
  // A single token counts as no condition only when it is TRUE; ON FALSE or ON flag is accepted.
  if (condition.size() == 1) return type(condition[0]) == TokenType::True;
  if (condition.size() == 3)
    return type(condition[1]) == TokenType::Eq && same_constant(tokens_[condition[0]], tokens_[condition[2]]);
  // Longer conditions are not evaluated: even ON 1 = 1 AND 2 = 2 counts as a condition.
  return false;
}

// One forward and one backward sweep per statement: the searches for the
// SELECTs around an operator never leave its statement and cost nothing per
// operator.
std::vector<SetOperands> Pass::set_operands() const {
  std::vector<SetOperands> out;
  std::vector<std::size_t> at_depth(max_depth_ + 1, kNone);
  std::vector<std::uint32_t> touched;
  // Clears only the slots that were written, so a statement pays for the depths it uses and not
  // for the deepest one in the text.
  auto reset = [&]() {
    for (std::uint32_t d : touched) at_depth[d] = kNone;
    touched.clear();
  };
  for (const TokenRange& statement : text_.statements()) {
    // Statements without a set operator skip both sweeps.
    bool any = false;
    for (std::size_t i = statement.begin; i < statement.end && !any; ++i) any = is_set_operator(type(i));
    if (!any) continue;
    std::size_t min_select = kNone;
    for (std::size_t i = statement.begin; i < statement.end; ++i) {
      if (type(i) == TokenType::Select) {
        // An empty slot means the depth is not in `touched` yet, so each depth is listed once.
        if (at_depth[depths_[i]] == kNone) touched.push_back(depths_[i]);
        at_depth[depths_[i]] = i;
        // With <= the SELECT met last wins a tie. Going forward that is the nearest one before the
        // operator, and in the backward sweep below the first one after it.
        if (min_select == kNone || depths_[i] <= depths_[min_select]) min_select = i;
      } else if (is_set_operator(type(i))) {
        SetOperands& o = out.emplace_back();
        o.op = i;
        o.left_same = at_depth[depths_[i]];
        o.left_min = min_select;
      }
    }
    // The backward sweep must start with empty slots, or an operator would get a SELECT from its
    // left as its right operand.
    reset();
    min_select = kNone;
    std::size_t next_select = kNone;
    // One past the statement's last operator. The backward sweep meets the same operators in
    // reverse, so each --at lands on the entry the forward sweep made. Both sweeps must therefore
    // test for operators in the same way.
    std::size_t at = out.size();
    for (std::size_t i = statement.end; i-- > statement.begin;) {
      if (type(i) == TokenType::Select) {
        if (at_depth[depths_[i]] == kNone) touched.push_back(depths_[i]);
        at_depth[depths_[i]] = i;
        if (min_select == kNone || depths_[i] <= depths_[min_select]) min_select = i;
        next_select = i;
      } else if (is_set_operator(type(i))) {
        SetOperands& o = out[--at];
        o.right_same = at_depth[depths_[i]];
        o.right_min = min_select;
        o.next_select = next_select;
      }
    }
    reset();
  }
  return out;
}

// Only a star at the SELECT's own depth counts, so COUNT(*) does not. `end` bounds the scan for a
// SELECT that has no FROM.
bool Pass::star_before_from(std::size_t select, std::size_t end) const {
  for (std::size_t i = select + 1; i < end; i = depths_[i] == depths_[select] ? text_.step_over(i) : i + 1) {
    if (depths_[i] != depths_[select]) continue;
    if (is_from_clause(i)) return false;
    if (type(i) == TokenType::Star) return true;
  }
  return false;
}

void Pass::set_operations(const std::vector<SetOperands>& operands) {
  for (const SetOperands& o : operands) {
    std::size_t op = o.op;
    // BY NAME stands between the operator and the SELECT that follows, so the search ends there,
    // or at the end of the statement when none follows.
    std::size_t by_end = o.next_select != kNone ? o.next_select : text_.statement_of(op).end;
    bool by = false, name = false;
    for (std::size_t i = op + 1; i < by_end; ++i) {
      if (iequals(tokens_[i].text, "by")) by = true;
      if (iequals(tokens_[i].text, "name")) name = true;
    }
    if (by && name) continue;
    // Falls back to the shallowest SELECT for operands in parentheses, whose SELECT is deeper than
    // the operator.
    std::size_t left = o.left_same != kNone ? o.left_same : o.left_min;
    if (left != kNone && star_before_from(left, op)) {
      record(SqlRule::PositionalSetOperation, op);
      // One finding for each operator, even when both sides select a star.
      continue;
    }
    std::size_t right = o.right_same != kNone ? o.right_same : o.right_min;
    if (right != kNone && star_before_from(right, select_scope_end(text_, right)))
      record(SqlRule::PositionalSetOperation, op);
  }
}

void Pass::null_comparisons() {
  // Per depth, the last token that decides whether a comparison of that
  // depth is an assignment (SET) or a predicate.
  std::vector<std::size_t> last_clause(max_depth_ + 1, kNone);
  for (std::size_t op = 0; op < tokens_.size(); ++op) {
    TokenType t = type(op);
    switch (t) {
      case TokenType::Set:
      case TokenType::Semicolon:
      case TokenType::Having:
      case TokenType::On:
      case TokenType::Qualify:
      case TokenType::Select:
      case TokenType::Where:
        // UPDATE t SET a = NULL WHERE b = NULL: SET fills the slot and the first = is skipped as
        // an assignment; WHERE then replaces it and the second = is reported. A subquery in
        // parentheses uses the slot of its own depth.
        last_clause[depths_[op]] = op;
        continue;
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
    std::size_t clause = last_clause[depths_[op]];
    if (clause != kNone && type(clause) == TokenType::Set) continue;
    // NULL on the left, inside any number of balanced parentheses.
    std::size_t k = 0;
    while (k < op && type(op - 1 - k) == TokenType::RParen) ++k;
    if (k < op && type(op - 1 - k) == TokenType::Null) {
      std::size_t null_at = op - 1 - k;
      // Keeps null_at - j from wrapping below zero when fewer than k tokens stand before NULL.
      bool ok = null_at >= k;
      // For ((NULL)) = x, k is 2 and both tokens before NULL must open a parenthesis. In (a, NULL)
      // = x a comma stands there, so the left side is not a bare NULL.
      for (std::size_t j = 1; ok && j <= k; ++j) ok = type(null_at - j) == TokenType::LParen;
      if (ok) {
        record(SqlRule::NullComparison, op);
        // Skips the right side, so NULL = NULL gives one finding.
        continue;
      }
    }
    k = 0;
    while (op + 1 + k < tokens_.size() && type(op + 1 + k) == TokenType::LParen) ++k;
    std::size_t null_at = op + 1 + k;
    if (null_at < tokens_.size() && type(null_at) == TokenType::Null) {
      // The closing parentheses must fit into the token list before they are read.
      bool ok = null_at + k < tokens_.size();
      for (std::size_t j = 1; ok && j <= k; ++j) ok = type(null_at + j) == TokenType::RParen;
      if (ok) record(SqlRule::NullComparison, op);
    }
  }
}

// One forward pass tests each code token against all the rules here. The backward sweeps before it
// collect what lies ahead of each CASE and ROW_NUMBER, so the pass itself need not search forward
// for those.
void Pass::token_rules() {
  const std::size_t n = code_.size();
  auto ct = [&](std::size_t k) { return type(code_[k]); };
  // For each CASE directly followed by WHEN, the code positions of the next
  // CASE, END, THEN and ELSE after it, from one backward sweep.
  struct CaseShape {
    std::size_t next_case = kNone, end = kNone, then = kNone, else_ = kNone;
  };
  std::unordered_map<std::size_t, CaseShape> cases;
  {
    CaseShape next;
    for (std::size_t k = n; k-- > 0;) {
      // Stored before the switch takes in this token, so next_case names a later CASE and never
      // the CASE itself. The form CASE x WHEN gets no entry.
      if (ct(k) == TokenType::Case && k + 1 < n && ct(k + 1) == TokenType::When) cases[k] = next;
      switch (ct(k)) {
        case TokenType::Case:
          next.next_case = k;
          break;
        case TokenType::End:
          next.end = k;
          break;
        case TokenType::Then:
          next.then = k;
          break;
        case TokenType::Else:
          next.else_ = k;
          break;
        default:
          break;
      }
    }
  }
  std::unordered_map<std::size_t, std::size_t> next_over;  // ROW_NUMBER token to the next OVER of its depth
  {
    std::vector<std::size_t> over_at(max_depth_ + 1, kNone);
    // Going backward, over_at holds the nearest OVER to the right for each depth. The result is
    // keyed by token index, while `cases` is keyed by code position.
    for (std::size_t i = tokens_.size(); i-- > 0;) {
      if (type(i) == TokenType::Over) over_at[depths_[i]] = i;
      else if (iequals(tokens_[i].text, "row_number")) next_over[i] = over_at[depths_[i]];
    }
  }
  // Per depth, the last SELECT, JOIN or FROM (not IS DISTINCT FROM) and the
  // last comma, as far as the sweep has gone.
  std::vector<std::size_t> last_clause(max_depth_ + 1, kNone), last_comma(max_depth_ + 1, kNone);
  // Only moves forward. The token indexes in code_ rise, so all calls of sweep_to together read
  // each token at most once.
  std::size_t swept = 0;
  auto sweep_to = [&](std::size_t end) {
    for (; swept < end; ++swept) {
      TokenType u = type(swept);
      std::uint32_t d = depths_[swept];
      if (u == TokenType::Select || u == TokenType::Join || is_from_clause(swept)) last_clause[d] = swept;
      if (u == TokenType::Comma) last_comma[d] = swept;
    }
  };
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = code_[k];
    TokenType t = ct(k);
    bool has_next = k + 1 < n;
    // Eof stands for "no next token" and matches none of the types tested below.
    TokenType next = has_next ? ct(k + 1) : TokenType::Eof;
    // Bare UNION.
    if (t == TokenType::Union && !(has_next && (next == TokenType::All || next == TokenType::Distinct ||
                                                next == TokenType::By)))
      record(SqlRule::BareUnion, i);
    // ELSE NULL.
    if (t == TokenType::Else && has_next && next == TokenType::Null) {
      const OwnedToken& e = tokens_[i];
      // The span runs from ELSE to the end of NULL, while line and column point to ELSE.
      facts_.rule(SqlRule::ElseNull)
          .push_back({e.span.start(), tokens_[code_[k + 1]].span.end(), e.span.line(), e.span.column()});
    }
    // DISTINCT(...).
    if (t == TokenType::Distinct && has_next && next == TokenType::LParen) {
      if (auto close = text_.matching_rparen(code_[k + 1])) {
        auto before = previous_non_blank(tokens_, code_[k + 1]);
        const OwnedToken& d = tokens_[before ? *before : i];
        facts_.rule(SqlRule::DistinctParentheses)
            .push_back({d.span.start(), tokens_[*close].span.end(), d.span.line(), d.span.column()});
      }
    }
    // Constant compared with itself.
    if (k + 2 < n && (next == TokenType::Eq || next == TokenType::Neq) &&
        same_constant(tokens_[i], tokens_[code_[k + 2]]))
      record(SqlRule::ConstantComparison, code_[k + 1]);
    // ;;
    if (t == TokenType::Semicolon && k > 0 && ct(k - 1) == TokenType::Semicolon) record(SqlRule::EmptyStatement, i);
    // x AS x in a select list.
    if (is_name_token(t) && k > 0 && k + 2 < n && next == TokenType::As && ct(k + 2) == t &&
        tokens_[code_[k + 2]].text == tokens_[i].text) {
      // Brings the slots up to, but not including, this name. They must be current before they are
      // read.
      sweep_to(i);
      std::uint32_t d = depths_[i];
      std::size_t clause = last_clause[d];
      // Only a select list counts: in FROM t AS t the last clause of this depth is FROM.
      if (clause != kNone && type(clause) == TokenType::Select) {
        // The item starts after the last comma, if that comma comes after the SELECT, and
        // otherwise after SELECT itself. An older comma belongs to something before this SELECT.
        std::size_t item_start = last_comma[d] != kNone && last_comma[d] > clause ? last_comma[d] : clause;
        std::vector<std::size_t> prefix;
        for (std::size_t j = item_start + 1; j < i; j = text_.step_over(j))
          if (depths_[j] == d && !is_non_code_token(type(j))) prefix.push_back(j);
        bool accepted = is_select_modifier_prefix(tokens_, prefix);
        if (!accepted && prefix.size() > 1) {
          // Takes qualifiers off in pairs of name and dot: for s.t.id AS id the prefix s . t . is
          // cut to nothing. The prefix is tested again only if something was cut.
          std::vector<std::size_t> cut = prefix;
          while (cut.size() >= 2 && type(cut.back()) == TokenType::Dot && is_name_token(type(cut[cut.size() - 2])))
            cut.resize(cut.size() - 2);
          accepted = cut.size() != prefix.size() && is_select_modifier_prefix(tokens_, cut);
        }
        if (accepted) {
          const OwnedToken& as = tokens_[code_[k + 1]];
          // The span starts at the end of the name, so it covers the space, AS and the alias:
          // removing it from id AS id leaves id.
          facts_.rule(SqlRule::SelfAlias).push_back(
              {tokens_[i].span.end(), tokens_[code_[k + 2]].span.end(), as.span.line(), as.span.column()});
        }
      }
    }
    // COUNT(1).
    if (k + 3 < n && iequals(tokens_[i].text, "count") && next == TokenType::LParen &&
        ct(k + 2) == TokenType::Number && tokens_[code_[k + 2]].text == "1" && ct(k + 3) == TokenType::RParen)
      record(SqlRule::ConstantRowCount, code_[k + 2]);
    // ROW_NUMBER without ORDER BY in its window.
    if (auto over = next_over.find(i); over != next_over.end() && over->second != kNone) {
      auto open = next_non_blank(tokens_, over->second);
      // OVER followed by a window name instead of a parenthesis is not judged.
      if (open && type(*open) == TokenType::LParen)
        if (auto close = text_.matching_rparen(*open)) {
          bool ordered = false;
          for (std::size_t m = *open + 1; m < *close && !ordered; ++m)
            ordered = type(m) == TokenType::Order || type(m) == TokenType::OrderBy;
          if (!ordered) record(SqlRule::UnorderedRowNumber, i);
        }
    }
    // NOT IN (..., NULL, ...).
    if (t == TokenType::Not && k + 2 < n && next == TokenType::In && ct(k + 2) == TokenType::LParen) {
      std::size_t open = code_[k + 2];
      auto close = text_.matching_rparen(open);
      if (close && *close > open + 1) {
        bool subquery = false, null_element = false;
        // With a NULL element NOT IN can never be true, which is why the rule exists. The NULL
        // must stand directly in the list: (1, NULL) counts, (1, f(NULL)) does not. A SELECT at
        // any depth turns the check off.
        for (std::size_t m = open + 1; m < *close; ++m) {
          if (type(m) == TokenType::Select) subquery = true;
          if (type(m) == TokenType::Null && depths_[m] == depths_[open] + 1) null_element = true;
        }
        if (!subquery && null_element) record(SqlRule::NullInNotIn, i);
      }
    }
    // CASE WHEN c THEN TRUE ELSE FALSE END.
    if (auto shape = cases.find(k); shape != cases.end()) {
      std::size_t end_pos = shape->second.end;
      std::size_t then_pos = shape->second.then, else_pos = shape->second.else_;
      bool nested = shape->second.next_case != kNone && shape->second.next_case < end_pos;
      // CASE WHEN a THEN TRUE ELSE FALSE END has THEN at 3, ELSE at 5 and END at 7 when CASE is at
      // 0; 5 + 2 = 7 shows that the ELSE branch is FALSE alone. The order of the tests matters: a
      // position is shown to be below end_pos before ct reads the token after it.
      if (end_pos != kNone && !nested && then_pos < end_pos && else_pos < end_pos &&
          ct(then_pos + 1) == TokenType::True && ct(else_pos + 1) == TokenType::False && else_pos + 2 == end_pos) {
        const OwnedToken& c = tokens_[i];
        facts_.rule(SqlRule::BooleanCase)
            .push_back({c.span.start(), tokens_[code_[end_pos]].span.end(), c.span.line(), c.span.column()});
      }
    }
    // ELSE CASE.
    if (t == TokenType::Else && has_next && next == TokenType::Case) record(SqlRule::NestedElseCase, code_[k + 1]);
  }
}

// Counts the commas at the SELECT's own depth up to FROM: SELECT a, f(b, c) FROM t gives 2. A star
// gives no value, because the number of columns is then not known from the text.
std::optional<std::size_t> Pass::output_arity(std::size_t select, std::size_t range_end) const {
  std::size_t commas = 0;
  for (std::size_t i = select + 1; i < range_end; i = depths_[i] == depths_[select] ? text_.step_over(i) : i + 1) {
    if (depths_[i] != depths_[select]) continue;
    if (is_from_clause(i)) break;
    if (type(i) == TokenType::Star) return std::nullopt;
    if (type(i) == TokenType::Comma) ++commas;
  }
  return commas + 1;
}

void Pass::set_operation_arity(const std::vector<SetOperands>& operands) {
  for (const SetOperands& o : operands) {
    std::size_t op = o.op;
    // Uses only operands at the operator's own depth, without the fallback to the shallowest
    // SELECT that set_operations has.
    if (o.left_same == kNone || o.right_same == kNone) continue;
    auto a = output_arity(o.left_same, op);
    auto b = output_arity(o.right_same, select_scope_end(text_, o.right_same));
    // SELECT a, b UNION ALL SELECT c compares 2 with 1 and is reported. An unknown count on either
    // side gives no finding.
    if (a && b && *a != *b) record(SqlRule::SetOperationColumnCount, op);
  }
}

// ---- Unreachable CTEs -------------------------------------------------------

bool has_test_marker_prefix(std::string_view name) {
  // The match is case-sensitive, so the caller must pass the name in lower case, as
  // unreachable_ctes does.
  static constexpr std::string_view kPrefixes[] = {
      "__expected__",    "__assert__",        "__ref__",       "__source__",         "__seed__",    "__dbt_ref__",
      "__udf_actual__",  "__udf_expected__",  "__macro_actual__", "__macro_expected__", "__table_fn_"};
  for (std::string_view p : kPrefixes)
    if (name.starts_with(p)) return true;
  return false;
}

// Walks the whole subtree, nested queries included, and adds to `out` without clearing it. The
// names are lower-cased because unreachable_ctes compares them with lower-cased CTE names.
void table_names(const Expression& root, NameSet& out) {
  varilex::DfsIter it(root);
  while (const Expression* node = it.next())
    if (const auto* table = node->get_if<varilex::ast::TableRef>(); table && node->is(ExpressionKind::Table))
      out.insert(ascii_lower(table->name.name));
}

// Returns a pointer into the node, valid only as long as the tree, or null when the node has no
// WITH or is of another kind.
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

// The table names the query reads outside its own WITH list.
void final_query_table_names(const Expression& query, const varilex::ast::With& with, NameSet& out) {
  // The CTE bodies are children of the query too. They are left out by address, or a CTE read only
  // by another CTE would look as if the final query read it.
  std::unordered_set<const Expression*> own;
  for (const auto& cte : with.ctes) own.insert(&cte.this_);
  if (with.search) own.insert(&*with.search);
  for (const Expression* child : varilex::direct_children(query))
    if (!own.contains(child)) table_names(*child, out);
}

void Pass::unreachable_ctes_of(const varilex::Statements& statements) {
  for (const Expression& statement : statements) {
    varilex::DfsIter it(statement);
    // Tries every node, so the WITH of a nested query is judged as well; nodes without one give an
    // empty list.
    while (const Expression* node = it.next())
      for (UnreachableCte& u : unreachable_ctes(*node, context_)) facts_.unreachable_ctes.push_back(std::move(u));
  }
}

// A null `needed` means all rules. A check group records whatever it finds, so the result can hold
// findings of a rule that was not asked for: wanting only CrossJoin also fills NestedCte.
LintFacts Pass::run(const varilex::Statements& statements, const RuleSet* needed) {
  // Each pass runs when one of the rules it finds is needed.
  auto wants = [&](std::initializer_list<SqlRule> rules) {
    if (needed == nullptr) return true;
    for (SqlRule r : rules)
      if (needed->contains(sql_rule(r).code)) return true;
    return false;
  };
  using enum SqlRule;
  if (wants({NestedCte, RecursiveCte, CrossJoin})) nesting_and_recursion();
  if (wants({LogicOutsideCtes, IndirectTerminalSelect})) {
    TerminalShapeFindings shapes = terminal_shape_findings(tokens_, depths_, code_, context_.allows_ceremonial_select);
    // Assigned and not appended: whatever stood under this rule before is replaced.
    facts_.rule(LogicOutsideCtes) = std::move(shapes.outside_ctes);
    facts_.rule(IndirectTerminalSelect) = std::move(shapes.terminal_select);
  }
  if (wants({InlineQueryRelation})) facts_.rule(InlineQueryRelation) = inline_query_relation_spans(text_);
  if (wants({DetachedComment})) comments();
  if (wants({CommaJoin, JoinWithoutCondition, UnorderedRowSelection, DistinctOverGroupBy})) select_scopes();
  if (wants({PositionalSetOperation, SetOperationColumnCount})) {
    auto operands = set_operands();
    set_operations(operands);
    set_operation_arity(operands);
  }
  if (wants({NullComparison})) null_comparisons();
  if (wants({BareUnion, ElseNull, DistinctParentheses, ConstantComparison, EmptyStatement, SelfAlias, ConstantRowCount,
             UnorderedRowNumber, NullInNotIn, BooleanCase, NestedElseCase}))
    token_rules();
  if (wants({DuplicateTableAlias, DuplicateOutputAlias, MixedPositionalReferences, UncontrolledColumnShape,
             UnnamedCalculation, UnusedTableAlias, LeftJoinNullRejection, ImplicitJoinType, MixedOrderDirections,
             UnqualifiedColumn, MixedQualification, UnknownQualifier, UnusedJoin})) {
    AdditionalRuleInput additional{text_,
                                   context_.external_identifiers,
                                   context_.dependency_identifiers,
                                   context_.allows_ceremonial_select,
                                   context_.allows_dynamic_output_star,
                                   context_.allows_empty_fixture_star};
    collect_additional_rule_findings(additional, facts_);
  }
  if (wants({UnreachableCte})) unreachable_ctes_of(statements);
  // A member is not moved on return by itself, so the move is explicit. It empties facts_, so a
  // Pass serves one run.
  return std::move(facts_);
}

}  // namespace

// Marks the CTEs that the final query reaches, directly or through other CTEs, and returns the
// rest in list order. With a, b reading a, and c, and a final query that reads b, the marks go to
// b and then a, and only c is returned.
std::vector<UnreachableCte> unreachable_ctes(const Expression& query, const LintSyntaxContext& context) {
  const varilex::ast::With* with = with_of(query);
  if (with == nullptr) return {};
  NameSet names;
  for (const auto& cte : with->ctes) names.insert(ascii_lower(cte.alias.name));
  std::unordered_map<std::string, NameSet> reads;
  for (const auto& cte : with->ctes) {
    NameSet read;
    table_names(cte.this_, read);
    // Creates an entry even for a CTE that reads nothing, so each name in the list has one. Names
    // that differ only in case share an entry and join their reads.
    NameSet& own = reads[ascii_lower(cte.alias.name)];
    for (const std::string& r : read)
      if (names.contains(r)) own.insert(r);
  }
  NameSet final_reads;
  final_query_table_names(query, *with, final_reads);
  NameSet reachable;
  // The starting points are names the final query reads, names the context says are referenced
  // elsewhere, and, where ceremonial selects are allowed, names with a test marker.
  for (const std::string& n : names)
    if (final_reads.contains(n) || context.externally_referenced_ctes.contains(n) ||
        (context.allows_ceremonial_select && has_test_marker_prefix(n)))
      reachable.insert(n);
  std::deque<std::string> queue(reachable.begin(), reachable.end());
  while (!queue.empty()) {
    std::string n = std::move(queue.front());
    queue.pop_front();
    // A name is queued only when it is newly marked, so CTEs that read each other, or themselves,
    // do not loop forever.
    for (const std::string& r : reads[n])
      if (reachable.insert(r).second) queue.push_back(r);
  }
  // The names some other CTE of the list reads.
  NameSet read_by_other;
  // A recursive CTE that reads only itself does not count as read by another.
  for (const auto& [reader, read] : reads)
    for (const std::string& r : read)
      if (r != reader) read_by_other.insert(r);
  std::vector<UnreachableCte> out;
  for (const auto& cte : with->ctes) {
    std::string lower = ascii_lower(cte.alias.name);
    if (reachable.contains(lower)) continue;
    // The flag tells a CTE that another one still reads from one that nothing else reads. If d
    // reads c and the final query reaches neither, c gets true and d gets false. The name keeps
    // its spelling from the query.
    out.push_back({cte.alias.name, read_by_other.contains(lower)});
  }
  return out;
}

LintFacts collect_lint_facts(const varilex::Statements& statements, const LintText& text,
                             const LintSyntaxContext& context, const RuleSet* needed) {
  return Pass(text, context).run(statements, needed);
}

}  // namespace vantrel::lint
