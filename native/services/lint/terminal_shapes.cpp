/*
 * Checks the shape of a query's last SELECT and the naming of its CTEs, working on tokens and
 * their parenthesis depths instead of a syntax tree. terminal_shape_findings takes the token
 * positions of one query and reports work done outside CTEs and a closing SELECT that is more than
 * a plain read of the last CTE. terminal_shape_spans scans the whole token list for WITH lists and
 * checks each CTE name against the FINAL rule. Both strip wrapping parentheses first, and both
 * depend on an opening parenthesis carrying the outer depth and its closing one the inner depth.
 */
#include "native/services/lint/terminal_shapes.h"

#include <optional>

namespace vantrel::lint {
namespace {

bool is_word(const OwnedToken& t, std::string_view w) { return iequals(t.text, w); }

bool is_shape_clause_keyword(TokenType t) {
  switch (t) {
    case TokenType::Where:
    case TokenType::Group:
    case TokenType::Having:
    case TokenType::Qualify:
    case TokenType::Order:
    case TokenType::Limit:
    case TokenType::Offset:
    case TokenType::Join:
    case TokenType::Union:
    case TokenType::Intersect:
    case TokenType::Except:
      return true;
    default:
      return false;
  }
}

bool is_plain_projection_token(const OwnedToken& t) {
  switch (t.token_type) {
    case TokenType::Comma:
    case TokenType::Dot:
    case TokenType::Star:
    case TokenType::Identifier:
    case TokenType::QuotedIdentifier:
    case TokenType::Var:
    case TokenType::As:
    case TokenType::Time:
    case TokenType::Date:
    case TokenType::Comment:
    case TokenType::Key:
    case TokenType::Sequence:
      return true;
    case TokenType::Percent:
      // Accepts the word used as a name, but not the `%` operator, which would make the projection
      // a computation.
      return is_word(t, "percent");
    default:
      return false;
  }
}

bool names_cte(const OwnedToken& t) { return is_name_token(t.token_type) || is_word(t, "final"); }

}  // namespace

std::vector<std::size_t> strip_wrapping_parens(Tokens tokens, const std::vector<std::uint32_t>& depths,
                                               std::vector<std::size_t> positions) {
  while (!positions.empty() && tokens[positions.back()].token_type == TokenType::Semicolon) positions.pop_back();
  // The kept range is [lo, hi), narrowed by one pair of parentheses per round.
  std::size_t lo = 0, hi = positions.size();
  while (hi - lo >= 2 && tokens[positions[lo]].token_type == TokenType::LParen &&
         tokens[positions[hi - 1]].token_type == TokenType::RParen) {
    // The first and last tokens being parentheses does not prove that they match. In `(a) UNION
    // (b)` the UNION sits at the depth of the opening parenthesis, so nothing is stripped.
    bool wraps = true;
    for (std::size_t k = lo + 1; k < hi && wraps; ++k) wraps = depths[positions[k]] > depths[positions[lo]];
    if (!wraps) break;
    ++lo;
    --hi;
  }
  return std::vector<std::size_t>(positions.begin() + static_cast<std::ptrdiff_t>(lo),
                                  positions.begin() + static_cast<std::ptrdiff_t>(hi));
}

TerminalShapeFindings terminal_shape_findings(Tokens tokens, const std::vector<std::uint32_t>& depths,
                                              const std::vector<std::size_t>& positions,
                                              bool allows_ceremonial_select) {
  TerminalShapeFindings out;
  std::vector<std::size_t> r = strip_wrapping_parens(tokens, depths, positions);
  if (r.empty()) return out;
  // Tokens at this depth form the query's own level; CTE bodies and subqueries lie deeper and are
  // left out of `top`.
  std::uint32_t base = depths[r[0]];
  std::vector<std::size_t> top;  // indexes into r
  for (std::size_t k = 0; k < r.size(); ++k)
    if (depths[r[k]] == base) top.push_back(k);
  auto tok = [&](std::size_t k) -> const OwnedToken& { return tokens[r[k]]; };
  bool has_with = false;
  for (std::size_t k : top)
    if (is_word(tok(k), "with")) has_with = true;
  for (std::size_t k : top) {
    TokenType t = tok(k).token_type;
    if (t == TokenType::Union || t == TokenType::Intersect || t == TokenType::Except) {
      out.outside_ctes.push_back(site_of(tok(k)));
      if (has_with) out.terminal_select.push_back(site_of(tok(k)));
      // With a set operation at the top there is no single closing SELECT to examine, so the first
      // operator is reported and the remaining checks are skipped.
      return out;
    }
  }
  std::optional<std::size_t> select;  // position in `top`
  // CTE bodies are inside parentheses, so the first SELECT at the top level is the one after the
  // WITH list.
  for (std::size_t j = 0; j < top.size(); ++j)
    if (tok(top[j]).token_type == TokenType::Select) {
      select = j;
      break;
    }
  if (!select) return out;
  std::vector<std::size_t> items;  // indexes into r
  for (std::size_t j = *select + 1; j < top.size(); ++j) {
    if (tok(top[j]).token_type == TokenType::Semicolon) break;
    items.push_back(top[j]);
  }
  std::size_t select_k = top[*select];
  bool has_clause = false;
  for (std::size_t k : items)
    if (is_shape_clause_keyword(tok(k).token_type)) has_clause = true;
  // Without a WITH the SELECT itself does its work outside any CTE; with one, only a clause
  // keyword such as WHERE or JOIN makes it so.
  if (has_clause || !has_with) out.outside_ctes.push_back(site_of(tok(select_k)));
  if (!has_with) return out;

  // The final CTE: the name before the last top-level "AS (" before the SELECT.
  std::optional<std::string> final_name;
  // Scans backwards so that the nearest CTE header wins. The bound keeps k at 1 or more, which
  // makes reading the token before AS valid.
  for (std::size_t k = select_k; k-- > 1 && !final_name;) {
    if (depths[r[k]] != base || tok(k).token_type != TokenType::As) continue;
    if (k + 1 >= r.size() || tok(k + 1).token_type != TokenType::LParen) continue;
    const OwnedToken& before = tok(k - 1);
    if (names_cte(before)) {
      final_name = ascii_lower(before.text);
    } else if (before.token_type == TokenType::RParen) {
      // Handles a column list, as in `final (a, b) AS (`: walks back from the closing parenthesis
      // to its partner, counting nested pairs, and takes the name in front of it.
      long depth = 0;
      for (std::size_t m = k - 1; m-- > 0;) {
        TokenType t = tok(m).token_type;
        if (t == TokenType::RParen) ++depth;
        if (t == TokenType::LParen) {
          if (depth == 0) {
            if (m > 0 && names_cte(tok(m - 1))) final_name = ascii_lower(tok(m - 1).text);
            break;
          }
          --depth;
        }
      }
    }
  }

  bool plain = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (tok(items[i]).token_type != TokenType::From) continue;
    // The FROM in `IS DISTINCT FROM` is part of a comparison and does not start the FROM clause.
    if (items[i] > 0 && tok(items[i] - 1).token_type == TokenType::Distinct) continue;
    bool projection_plain = i > 0;
    for (std::size_t j = 0; j < i && projection_plain; ++j) projection_plain = is_plain_projection_token(tok(items[j]));
    // Exactly one token may follow FROM, and it must be the last CTE's name. `SELECT * FROM final`
    // gives three items with FROM at index 1, and 1 + 2 = 3 passes; an alias makes four and fails.
    // The size test also guards the access to items[i + 1].
    plain = projection_plain && final_name && i + 2 == items.size() && ascii_lower(tok(items[i + 1]).text) == *final_name;
    break;
  }
  // Lets callers that permit it end a query with a bare `SELECT 1`.
  if (allows_ceremonial_select && items.size() == 1 && tok(items[0]).text == "1") plain = true;
  if (!plain) out.terminal_select.push_back(site_of(tok(select_k)));
  return out;
}

std::vector<Site> terminal_shape_spans(Tokens tokens, const std::vector<std::uint32_t>& depths) {
  // Marks each WITH that opens a statement, also behind wrapping parentheses. Only such a list can
  // have a last CTE that must be named FINAL; WITH lists inside subqueries cannot.
  std::vector<bool> leading(tokens.size(), false);
  {
    std::vector<std::size_t> part;
    auto finish = [&]() {
      auto stripped = strip_wrapping_parens(tokens, depths, part);
      if (!stripped.empty() && tokens[stripped[0]].token_type == TokenType::With) leading[stripped[0]] = true;
      part.clear();
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (is_non_code_token(tokens[i].token_type)) continue;
      if (tokens[i].token_type == TokenType::Semicolon) {
        finish();
        continue;
      }
      part.push_back(i);
    }
    // The last statement may end without a semicolon, so its tokens are still waiting here.
    finish();
  }
  struct Name {
    std::size_t index;
    bool last;
  };
  std::vector<Name> names;
  const std::size_t n = tokens.size();
  for (std::size_t w = 0; w < n; ++w) {
    if (tokens[w].token_type != TokenType::With) continue;
    std::size_t first_of_list = names.size();
    // `f` stands on a CTE name throughout the loop. A WITH that is not followed by the form `name
    // AS (` adds no name.
    std::size_t f = w + 1;
    if (f < n && is_word(tokens[f], "recursive")) ++f;
    while (f < n) {
      std::size_t k = f + 1;
      if (k < n && tokens[k].token_type == TokenType::LParen) {
        std::optional<std::size_t> close;
        // Skips an optional column list. Its closing parenthesis is one level deeper than the
        // name, which tells it apart from nested ones.
        for (std::size_t m = k + 1; m < n; ++m)
          if (tokens[m].token_type == TokenType::RParen && depths[m] == depths[f] + 1) {
            close = m;
            break;
          }
        if (!close) break;
        k = *close + 1;
      }
      if (k >= n || tokens[k].token_type != TokenType::As) break;
      ++k;
      // Accepts `AS MATERIALIZED (` and `AS NOT MATERIALIZED (` besides the plain form.
      if (k < n && tokens[k].token_type == TokenType::Not) ++k;
      if (k < n && is_word(tokens[k], "materialized")) ++k;
      if (k >= n || tokens[k].token_type != TokenType::LParen) break;
      std::optional<std::size_t> body_end;
      for (std::size_t m = k + 1; m < n; ++m)
        if (tokens[m].token_type == TokenType::RParen && depths[m] == depths[w] + 1) {
          body_end = m;
          break;
        }
      if (!body_end) break;
      names.push_back({f, false});
      std::size_t after = *body_end + 1;
      // A comma after the body means another CTE follows; anything else ends the list.
      if (after < n && tokens[after].token_type == TokenType::Comma) {
        f = after + 1;
        continue;
      }
      break;
    }
    // The size comparison makes sure this WITH added a name; otherwise the flag would land on a
    // name from an earlier list.
    if (leading[w] && names.size() > first_of_list) names.back().last = true;
  }
  std::vector<Site> out;
  // A last name must be FINAL, any other must not.
  for (const Name& name : names)
    if (const auto span = text_scan::final_keyword_token_span(tokens, name.index, name.last))
      out.push_back({span->start(), span->end(), span->line(), span->column()});
  return out;
}

}  // namespace vantrel::lint
