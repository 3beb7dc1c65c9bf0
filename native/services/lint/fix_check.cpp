#include "native/services/lint/fix_check.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

#include "native/services/lint/catalogue.h"
#include "native/services/lint/cte_columns.h"
#include "native/services/lint/engine.h"
#include "native/services/lint/tree_change.h"
#include "sql/core/tokenize.h"
#include "sql/parser/core/entries.h"

namespace vantrel::lint {
namespace {

// The rule of a finding's code "VNTRSQLnnn".
SqlRule rule_of_code(std::string_view code) {
  std::size_t n = 0;
  for (char c : code.substr(7)) n = n * 10 + static_cast<std::size_t>(c - '0');
  return sql_rule_of_number(n);
}

void withdraw(LintDiagnostic& d) {
  d.fix.reset();
  std::string_view own = sql_rule(rule_of_code(d.code)).fix_unavailable_reason;
  d.fix_unavailable_reason = own.empty() ? kUnprovenFixReason : own;
}

// One fix of a statement, in the statement's own character positions.
struct UnitFix {
  std::size_t diagnostic = 0;
  SqlRule rule{};
  std::uint64_t start = 0, end = 0;  // replaced range
  std::uint64_t site = 0;            // where its finding starts
  std::uint64_t replacement_chars = 0;
};

// One statement with fixes: its text, its parse and the findings of the
// fixed rules before any fix.
class Unit {
 public:
  Unit(const FixCheckInput& input, std::string_view text, std::vector<LintDiagnostic>& found,
       std::vector<UnitFix> fixes)
      : input_(input), text_(text), found_(found), fixes_(std::move(fixes)) {}

  // Leaves on each finding only the fixes proven safe. `parsed` is the
  // statement's tree when the whole text's parse gave it, else none.
  void check(const varilex::Expression* parsed_before) {
    if (parsed_before != nullptr) {
      before_.push_back(*parsed_before);
    } else {
      auto parsed = varilex::parse_sql_guarded(input_.dialect, text_, lint_guard_options());
      if (!parsed.ok() || holds_opaque_node(parsed.value())) return withdraw_all(fixes_);
      before_ = std::move(parsed.value());
    }
    std::vector<std::size_t> all(fixes_.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    std::vector<std::size_t> kept = solve(all);
    // The fixes of each rule without the others': a fix that is only safe
    // next to another rule's is not offered. Fixes of one rule are disjoint
    // rewrites of the same kind, so the group passing vouches for each of
    // them alone. Dropping one may break the rest's joint proof: check again.
    for (bool changed = true; changed;) {
      changed = false;
      std::map<SqlRule, std::vector<std::size_t>> by_rule;
      for (std::size_t k : kept) by_rule[fixes_[k].rule].push_back(k);
      if (by_rule.size() < 2) break;
      for (auto& [rule, group] : by_rule) {
        if (verify(group)) continue;
        std::vector<std::size_t> passing = solve(group);
        std::erase_if(kept, [&](std::size_t k) {
          return fixes_[k].rule == rule && std::find(passing.begin(), passing.end(), k) == passing.end();
        });
        changed = true;
      }
      if (changed && !kept.empty() && !verify(kept)) kept = solve(kept);
    }
    std::vector<bool> keep(fixes_.size(), false);
    for (std::size_t k : kept) keep[k] = true;
    for (std::size_t k = 0; k < fixes_.size(); ++k)
      if (!keep[k]) withdraw(found_[fixes_[k].diagnostic]);
  }

 private:
  void withdraw_all(const std::vector<UnitFix>& fixes) {
    for (const UnitFix& f : fixes) withdraw(found_[f.diagnostic]);
  }

  // The largest subset found of `set` whose fixes pass together: the whole
  // set when it passes, else what passes of each half, joined where the
  // join passes and one fix at a time where it does not.
  std::vector<std::size_t> solve(const std::vector<std::size_t>& set) {
    if (set.empty() || verify(set)) return set;
    if (set.size() == 1) return {};
    std::size_t half = set.size() / 2;
    std::vector<std::size_t> left = solve({set.begin(), set.begin() + static_cast<std::ptrdiff_t>(half)});
    std::vector<std::size_t> right = solve({set.begin() + static_cast<std::ptrdiff_t>(half), set.end()});
    std::vector<std::size_t> joined = left;
    joined.insert(joined.end(), right.begin(), right.end());
    if (left.empty() || right.empty() || verify(joined)) return joined;
    std::vector<std::size_t> kept = left;
    for (std::size_t k : right) {
      kept.push_back(k);
      if (!verify(kept)) kept.pop_back();
    }
    return kept;
  }

  // The statement with the fixes of `set` (positions in order) applied.
  std::string apply(const std::vector<std::size_t>& set) const {
    CharOffsets offsets(text_);
    std::string out;
    out.reserve(text_.size());
    std::size_t at = 0;
    for (std::size_t k : set) {
      const UnitFix& f = fixes_[k];
      std::size_t a = *offsets.byte_offset(f.start), b = *offsets.byte_offset(f.end);
      out.append(text_.substr(at, a - at));
      out += found_[f.diagnostic].fix->replacement;
      at = b;
    }
    out.append(text_.substr(at));
    return out;
  }

  bool verify(std::vector<std::size_t> set) {
    std::sort(set.begin(), set.end(), [&](std::size_t x, std::size_t y) { return fixes_[x].start < fixes_[y].start; });
    std::string fixed = apply(set);
    auto parsed = varilex::parse_sql_guarded(input_.dialect, fixed, lint_guard_options());
    if (!parsed.ok() || holds_opaque_node(parsed.value())) return false;
    auto tokens = varilex::tokenize_sql(input_.dialect, fixed);
    if (!tokens.ok()) return false;
    RuleSet rules;
    AllowedChanges allowed;
    for (std::size_t k : set) {
      rules.insert(sql_rule(fixes_[k].rule).code);
      allowed.allow(fixes_[k].rule);
    }
    // The rule no longer fires where its finding was.
    LintText after(fixed, Tokens(tokens.value()));
    std::vector<LintDiagnostic> again =
        fixable_rule_findings(after, parsed.value(), input_.dialect_type, input_.context, rules);
    std::vector<std::uint64_t> fixed_starts;  // where each fix's text begins after the fixes
    std::vector<std::int64_t> shift_after;     // the growth of the text up to and with each fix
    std::int64_t shift = 0;
    for (std::size_t k : set) {
      const UnitFix& f = fixes_[k];
      fixed_starts.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(f.start) + shift));
      shift += static_cast<std::int64_t>(f.replacement_chars) - static_cast<std::int64_t>(f.end - f.start);
      shift_after.push_back(shift);
    }
    auto original_position = [&](std::uint64_t p) -> std::uint64_t {
      auto it = std::upper_bound(fixed_starts.begin(), fixed_starts.end(), p);
      if (it == fixed_starts.begin()) return p;
      std::size_t k = static_cast<std::size_t>(it - fixed_starts.begin()) - 1;
      const UnitFix& f = fixes_[set[k]];
      if (p < fixed_starts[k] + f.replacement_chars) return f.start;
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(p) - shift_after[k]);
    };
    std::map<SqlRule, std::vector<std::uint64_t>> sites;  // rule to where its findings now stand, before the fixes
    for (const LintDiagnostic& d : again) sites[rule_of_code(d.code)].push_back(original_position(d.start));
    for (std::size_t k : set) {
      const std::vector<std::uint64_t>& now = sites[fixes_[k].rule];
      if (std::find(now.begin(), now.end(), fixes_[k].site) != now.end()) return false;
    }
    // The tree changed only as the rules say.
    return differs_only_as_allowed(before_, std::move(parsed.value()), allowed, input_.context);
  }

  const FixCheckInput& input_;
  std::string_view text_;
  std::vector<LintDiagnostic>& found_;
  std::vector<UnitFix> fixes_;
  varilex::Statements before_;
};

bool overlaps(const LintFix& a, const LintFix& b) {
  return a.start == b.start || (a.start < b.end && b.start < a.end);
}

}  // namespace

std::vector<LintDiagnostic> fixable_rule_findings(const LintText& text, const varilex::Statements& statements,
                                                  varilex::DialectType dialect, const LintSyntaxContext& context,
                                                  const RuleSet& rules) {
  LintFacts facts = collect_lint_facts(statements, text, context, &rules);
  std::vector<LintDiagnostic> out = build_rule_diagnostics(text, dialect, facts, rules);
  if (rules.contains(sql_rule(SqlRule::UnusedCteColumn).code))
    for (LintDiagnostic& d : check_cte_output_columns(statements, text.tokens(), context.externally_referenced_ctes,
                                                      context.allows_ceremonial_select, dialect))
      out.push_back(std::move(d));
  return out;
}

void keep_proven_fixes(const FixCheckInput& input, std::vector<LintDiagnostic>& found) {
  const LintText& text = input.text;
  const std::vector<TokenRange>& statements = text.statements();
  std::vector<std::uint64_t> starts;  // the character where each statement starts
  for (const TokenRange& r : statements) starts.push_back(text.tokens()[r.begin].span.start());
  // The text's parse gave one tree per statement when the counts agree and
  // every statement holds more than semicolons (each such statement gives
  // at least one tree, so none gives two).
  bool one_statement_each = input.statements.size() == statements.size();
  for (std::size_t s = 0; s < statements.size() && one_statement_each; ++s) {
    bool words = false;
    for (std::size_t i = statements[s].begin; i < statements[s].end && !words; ++i) {
      TokenType t = text.tokens()[i].token_type;
      words = t != TokenType::Semicolon && !is_non_code_token(t);
    }
    one_statement_each = words;
  }
  // Fixes by statement, in order of position.
  std::map<std::size_t, std::vector<std::size_t>> by_statement;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i].fix) continue;
    const LintFix& fix = *found[i].fix;
    auto it = std::upper_bound(starts.begin(), starts.end(), fix.start);
    if (it == starts.begin() || fix.end < fix.start) {
      withdraw(found[i]);
      continue;
    }
    std::size_t s = static_cast<std::size_t>(it - starts.begin()) - 1;
    const TokenRange& r = statements[s];
    if (fix.end > text.tokens()[r.end - 1].span.end() || found[i].start < starts[s]) {
      withdraw(found[i]);
      continue;
    }
    by_statement[s].push_back(i);
  }
  for (auto& [s, members] : by_statement) {
    std::sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      const LintFix &x = *found[a].fix, &y = *found[b].fix;
      return x.start != y.start ? x.start < y.start : x.end < y.end;
    });
    // Of two overlapping fixes the one changing less text stays.
    std::vector<std::size_t> kept;
    for (std::size_t i : members) {
      if (!kept.empty() && overlaps(*found[kept.back()].fix, *found[i].fix)) {
        const LintFix &last = *found[kept.back()].fix, &next = *found[i].fix;
        if (next.end - next.start < last.end - last.start) {
          withdraw(found[kept.back()]);
          kept.back() = i;
        } else {
          withdraw(found[i]);
        }
        continue;
      }
      kept.push_back(i);
    }
    const TokenRange& r = statements[s];
    std::uint64_t begin = starts[s], end = text.tokens()[r.end - 1].span.end();
    auto unit_text = text.slice(begin, end);
    if (!unit_text) {
      for (std::size_t i : kept) withdraw(found[i]);
      continue;
    }
    std::vector<UnitFix> fixes;
    for (std::size_t i : kept) {
      const LintFix& fix = *found[i].fix;
      fixes.push_back({i, rule_of_code(found[i].code), fix.start - begin, fix.end - begin, found[i].start - begin,
                       char_count(fix.replacement)});
    }
    const varilex::Expression* parsed = one_statement_each ? &input.statements[s] : nullptr;
    Unit(input, *unit_text, found, std::move(fixes)).check(parsed);
  }
}

}  // namespace vantrel::lint
