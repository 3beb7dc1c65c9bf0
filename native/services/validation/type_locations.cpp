/*
 * Puts source positions on type diagnostics that arrive without one, by tokenizing the SQL again
 * and pairing each message with a place in the text. Casts, set operations and literals are
 * collected from the tokens first; a row's code and message then decide which collection supplies
 * its span. Sites are used up as they are given out, through flags and cursors, so rows with equal
 * messages get successive places and the order of the rows matters. Rows are changed in place, and
 * one that finds no site stays without a position.
 */
#include "native/services/validation/type_locations.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "native/services/text_scan/projection_items.h"
#include "native/services/validation/patterns.h"
#include "sql/core/tokenize.h"
#include "sql/support/ascii.h"
#include "sql/tokens/token_classes.h"
#include "sql/validation/name_positions.h"

namespace vantrel::validation {

using varilex::OwnedToken;
using varilex::TokenType;
using varilex::validation::ValidationDiagnostic;

namespace {

using SpanPair = std::pair<std::uint64_t, std::uint64_t>;

// A cast in the text: `match` holds its type text, its operands (ASCII
// lower case) and, as the flag, whether an operand is a literal.
struct CastSite {
  varilex::validation::MatchCandidate match{{}, {}, true};
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // Set once a diagnostic owns this cast, so that no later row is given the same place.
  bool covered = false;
};

// A UNION, INTERSECT or EXCEPT with the projection items of the SELECT on its right. The keyword
// serves column-count messages and the items serve messages about one column. Their flags are
// independent, so one site can answer both kinds; items_used runs parallel to items.
struct SetOperationSite {
  SpanPair keyword;
  std::vector<SpanPair> items;
  std::vector<bool> items_used;
  bool used = false;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::to_lower(c);
  return out;
}

bool is_comparison(TokenType t) {
  switch (t) {
    case TokenType::Lt: case TokenType::Lte: case TokenType::Gt: case TokenType::Gte: case TokenType::Eq:
    case TokenType::Neq: case TokenType::NullsafeEq:
      return true;
    default:
      return false;
  }
}

// The index of the RParen closing the LParen at `open`, if any.
std::optional<std::size_t> closing_paren(const std::vector<OwnedToken>& tokens, std::size_t open) {
  // The token at `open` has to be an LParen, as both callers check: depth is unsigned, and an
  // RParen met first would wrap it round.
  std::size_t depth = 0;
  for (std::size_t i = open; i < tokens.size(); ++i) {
    if (tokens[i].token_type == TokenType::LParen) ++depth;
    if (tokens[i].token_type == TokenType::RParen && --depth == 0) return i;
  }
  return std::nullopt;
}

bool operand_is_literal(const std::vector<OwnedToken>& tokens, std::size_t from, std::size_t to) {
  // Any token that is neither an identifier nor a variable counts as literal, so one column name
  // anywhere in the range makes the answer false.
  for (std::size_t k = from; k < to; ++k)
    if (tokens[k].token_type == TokenType::Identifier || tokens[k].token_type == TokenType::Var) return false;
  return true;
}

std::vector<CastSite> cast_sites(const std::vector<OwnedToken>& tokens) {
  std::vector<CastSite> sites;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenType t = tokens[i].token_type;
    if (t == TokenType::DColon) {
      if (i + 1 >= tokens.size()) continue;
      std::size_t last = i + 1;
      if (i + 2 < tokens.size() && tokens[i + 2].token_type == TokenType::LParen)
        last = closing_paren(tokens, i + 2).value_or(i + 1);
      CastSite site;
      // Only the type's first token is kept, so DECIMAL(10,2) gives DECIMAL, the bare form
      // type_family can classify.
      site.match.text = tokens[i + 1].text;
      if (i > 0) {
        site.match.names.push_back(lower(tokens[i - 1].text));
        site.match.flag = operand_is_literal(tokens, i - 1, i);
        site.start = tokens[i - 1].span.start();
      } else {
        site.start = tokens[i].span.start();
      }
      site.end = tokens[last].span.end();
      sites.push_back(std::move(site));
    } else if ((t == TokenType::Cast || t == TokenType::TryCast || t == TokenType::SafeCast) &&
               i + 1 < tokens.size() && tokens[i + 1].token_type == TokenType::LParen) {
      auto close = closing_paren(tokens, i + 1);
      if (!close) continue;
      std::optional<std::size_t> as;
      std::size_t depth = 0;
      // Only an AS outside nested parentheses separates operand from type. In CAST(CAST(a AS INT)
      // AS TEXT) the inner AS sits at depth 1 and is passed over; the inner cast gets a site of
      // its own when the outer loop reaches it.
      for (std::size_t k = i + 2; k < *close; ++k) {
        if (tokens[k].token_type == TokenType::LParen) ++depth;
        if (tokens[k].token_type == TokenType::RParen && depth > 0) --depth;
        if (depth == 0 && tokens[k].token_type == TokenType::As) as = k;
      }
      if (!as) continue;
      CastSite site;
      for (std::size_t k = i + 2; k < *as; ++k) site.match.names.push_back(lower(tokens[k].text));
      site.match.flag = operand_is_literal(tokens, i + 2, *as);
      site.match.text = *as + 1 < *close ? tokens[*as + 1].text : std::string();
      site.start = tokens[i].span.start();
      site.end = tokens[*close].span.end();
      sites.push_back(std::move(site));
    }
  }
  // The search for a best match keeps the first of equally ranked sites, so order by start is what
  // makes the leftmost cast win.
  std::stable_sort(sites.begin(), sites.end(), [](const CastSite& a, const CastSite& b) { return a.start < b.start; });
  return sites;
}

std::vector<SetOperationSite> set_operation_sites(const std::vector<OwnedToken>& tokens) {
  std::vector<SetOperationSite> sites;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenType t = tokens[i].token_type;
    if (t != TokenType::Union && t != TokenType::Intersect && t != TokenType::Except) continue;
    std::optional<std::size_t> select;
    // Looks for the SELECT that opens the right operand, past the words that may stand between.
    // Anything else ends the search, so the EXCEPT in SELECT * EXCEPT (a) FROM t is not taken for
    // a set operation: it stops at a.
    for (std::size_t k = i + 1; k < tokens.size(); ++k) {
      const OwnedToken& x = tokens[k];
      if (x.token_type == TokenType::Select) {
        select = k;
        break;
      }
      const bool allowed = x.token_type == TokenType::LParen || x.token_type == TokenType::All ||
                           x.token_type == TokenType::Distinct || varilex::is_non_code_token(x.token_type) ||
                           ascii::iequals(x.text, "by") || ascii::iequals(x.text, "name");
      if (!allowed) break;
    }
    if (!select) continue;
    SetOperationSite site;
    site.keyword = {tokens[i].span.start(), tokens[i].span.end()};
    site.items = text_scan::projection_item_spans(tokens, *select);
    site.items_used.assign(site.items.size(), false);
    sites.push_back(std::move(site));
  }
  return sites;
}

// The four literal lists: comparison literals, IN lists, temporal literals,
// interval literals.
std::array<std::vector<SpanPair>, 4> literal_sites(const std::vector<OwnedToken>& tokens) {
  std::array<std::vector<SpanPair>, 4> lists;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const OwnedToken& x = tokens[i];
    // Eof stands in for a missing neighbour at either end, since it satisfies none of the tests
    // below.
    const TokenType before = i > 0 ? tokens[i - 1].token_type : TokenType::Eof;
    const TokenType after = i + 1 < tokens.size() ? tokens[i + 1].token_type : TokenType::Eof;
    // Only a string directly beside the operator counts. In x > DATE '2024-13-01' the token before
    // the string is DATE, so the literal goes to the temporal list instead.
    if (x.token_type == TokenType::String && (is_comparison(before) || is_comparison(after)))
      lists[0].push_back({x.span.start(), x.span.end()});
    if ((x.token_type == TokenType::Date || x.token_type == TokenType::DateTime ||
         x.token_type == TokenType::Timestamp) &&
        after == TokenType::String)
      lists[2].push_back({x.span.start(), tokens[i + 1].span.end()});
    // An IN list is marked by its keyword alone, not by the values in it.
    if (x.token_type == TokenType::In && after == TokenType::LParen) lists[1].push_back({x.span.start(), x.span.end()});
    if (x.token_type == TokenType::Interval)
      lists[3].push_back({x.span.start(), i + 1 < tokens.size() ? tokens[i + 1].span.end() : x.span.end()});
  }
  return lists;
}

// The number is an index into the array from literal_sites, so the two must keep the same order.
// The text must match exactly; -1 leaves the message to the cast patterns.
int literal_list_of(std::string_view message) {
  if (message == "Comparison contains an invalid coercible literal") return 0;
  if (message == "IN list contains an invalid coercible literal") return 1;
  if (message == "Invalid temporal literal") return 2;
  if (message == "Invalid interval literal") return 3;
  return -1;
}

bool is_cast_code(std::string_view code) { return code == "E218" || code == "W213"; }
bool is_set_code(std::string_view code) { return code == "E215" || code == "E216" || code == "W214"; }

bool unplaced(const ValidationDiagnostic& d) { return !d.start && d.code.size() == 4; }

void place(ValidationDiagnostic& d, SpanPair span) {
  d.start = span.first;
  d.end = span.second;
}

}  // namespace

// Groups type names so that a cast can be matched by kind when the spelling differs. Names must
// come without parameters: decimal is numeric, but DECIMAL(10,2) equals no entry and becomes
// other. TIMESTAMP is tested as a prefix, so TIMESTAMPTZ is a timestamp too, while DATE is other.
std::string_view type_family(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = ascii::to_upper(c);
  static constexpr std::string_view kIntegers[] = {"INT",     "INT2",     "INT4",     "INT8",     "BIGINT",
                                                   "INTEGER", "TINYINT",  "HUGEINT",  "UBIGINT",  "BYTEINT",
                                                   "SMALLINT", "UINTEGER", "UTINYINT", "USMALLINT"};
  static constexpr std::string_view kNumerics[] = {"REAL",   "FLOAT",  "NUMBER",  "DOUBLE",
                                                   "FLOAT4", "FLOAT8", "NUMERIC", "DECIMAL"};
  for (std::string_view n : kIntegers)
    if (upper == n) return "integer";
  for (std::string_view n : kNumerics)
    if (upper == n) return "numeric";
  if (upper == "BOOL" || upper == "BOOLEAN") return "boolean";
  if (upper == "DATETIME" || (upper.size() >= 9 && upper.starts_with("TIMESTAMP"))) return "timestamp";
  return "other";
}

void locate_type_diagnostics(std::string_view sql, varilex::DialectType dialect,
                             std::vector<ValidationDiagnostic>& rows) {
  const bool any = std::any_of(rows.begin(), rows.end(), [](const ValidationDiagnostic& d) {
    return unplaced(d) && (is_cast_code(d.code) || is_set_code(d.code));
  });
  // Tokenizing is skipped when no row could gain a position from it.
  if (!any) return;
  auto tokenized = varilex::tokenize_sql(varilex::dialect_from_type(dialect), sql);
  // Positions are an extra, so SQL that cannot be tokenized leaves the rows as they came.
  if (!tokenized.ok()) return;
  const std::vector<OwnedToken>& tokens = tokenized.value();

  std::vector<std::uint64_t> known_casts;
  for (const ValidationDiagnostic& d : rows)
    if (is_cast_code(d.code) && d.start) known_casts.push_back(*d.start);
  std::vector<CastSite> casts = cast_sites(tokens);
  // A cast that already has a placed diagnostic is withheld from the others. The span is
  // half-open, and a position inside a nested cast also covers the casts around it.
  for (CastSite& site : casts)
    for (std::uint64_t p : known_casts)
      if (site.start <= p && p < site.end) site.covered = true;
  std::vector<SetOperationSite> sets = set_operation_sites(tokens);
  auto literals = literal_sites(tokens);
  // One cursor for each literal list: the second message of a kind takes the second literal of
  // that kind.
  std::array<std::size_t, 4> next_literal{};

  for (ValidationDiagnostic& d : rows) {
    if (!unplaced(d)) continue;
    if (is_cast_code(d.code)) {
      const int list = literal_list_of(d.message);
      // When its list has run out, the row goes on to the cast patterns like any other message.
      if (list >= 0 && next_literal[list] < literals[list].size()) {
        place(d, literals[list][next_literal[list]++]);
        continue;
      }
      std::optional<std::string> source;
      std::string target;
      if (auto m = find(cast_error_pattern(), d.message)) {
        source = lower(*m->group(d.message, 1));
        target = lower(*m->group(d.message, 2));
      } else if (auto u = find(unknown_cast_type_pattern(), d.message)) {
        target = lower(*u->group(d.message, 1));
      } else {
        continue;
      }
      // A message that names both types is matched on operand and target, one that names only the
      // target on the target alone. Both branches build a WantedIdentifier so that the conditional
      // has a single type.
      const varilex::validation::WantedIdentifier wanted =
          source ? varilex::validation::WantedIdentifier(varilex::validation::TypedName{*source, target})
                 : varilex::validation::WantedIdentifier(varilex::validation::ExactName{target});
      CastSite* best = nullptr;
      // Lower ranks are better and the comparison is strict, so a rank of 4 or more is never
      // accepted and a tie stays with the earlier cast.
      int best_rank = 4;
      for (CastSite& site : casts) {
        if (site.covered) continue;
        const int rank = varilex::validation::identifier_matches(wanted, site.match, &type_family);
        if (rank < best_rank) {
          best_rank = rank;
          best = &site;
        }
      }
      if (best != nullptr) {
        best->covered = true;
        place(d, {best->start, best->end});
      }
    } else if (is_set_code(d.code)) {
      if (d.message.starts_with("Set-operation operands return different column counts")) {
        for (SetOperationSite& site : sets)
          if (!site.used) {
            site.used = true;
            place(d, site.keyword);
            break;
          }
      } else if (auto m = find(set_operation_column_pattern(), d.message)) {
        const std::string digits(*m->group(d.message, 1));
        std::size_t n = 0;
        // Eighteen digits always fit in 64 bits, so std::stoull cannot throw for overflow; a
        // longer number matches no site.
        bool fits = digits.size() < 19;
        if (fits) n = std::stoull(digits);
        for (SetOperationSite& site : sets) {
          // The message counts columns from 1. For column 2, a set operation with one item is
          // skipped, and so is one whose second item is taken, so a repeated message moves on to
          // the next operation.
          if (!fits || site.items.size() < n || site.items_used[n - 1]) continue;
          site.items_used[n - 1] = true;
          place(d, site.items[n - 1]);
          break;
        }
      }
    }
  }
}

}  // namespace vantrel::validation
