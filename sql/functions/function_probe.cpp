// The function-support probe: how the dialect's parser reads a call of a
// name, and the nearest known spelling that it reads the same way.
#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_select.h"
#include "sql/functions/known_functions.h"
#include "sql/functions/unknown_functions.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {
namespace {

// The highest argument count that has a table of its own. FunctionSupportCache lowers greater
// counts to it, while probe_function_support answers nothing for them.
constexpr std::size_t kProbeCountCap = 8;

// Hashes just the held name or node kind, so equal outcomes hash alike. The different offsets help
// to spread generic and typed outcomes; an outcome that is neither hashes to 0.
struct OutcomeHash {
  std::size_t operator()(const ProbeOutcome& o) const noexcept {
    if (auto* g = std::get_if<ProbeOutcome::GenericCall>(&o.value)) return std::hash<std::string>{}(g->name) * 3 + 1;
    if (auto* t = std::get_if<ProbeOutcome::TypedCall>(&o.value)) return static_cast<std::size_t>(t->kind) * 3 + 2;
    return 0;
  }
};

using ProbeOutcomeTable = std::unordered_map<ProbeOutcome, std::vector<std::string>, OutcomeHash>;

// Turns the probe round: it parses a call of each known spelling with `count` arguments and groups
// the spellings by how the parser read them. That costs one parse per spelling, which is why
// outcome_table keeps the result. Within a group the order is that of the hash set, so readers
// must not rely on it.
ProbeOutcomeTable build_probe_outcome_table(const KnownFunctionSet& known, DialectType dialect, std::size_t count) {
  ProbeOutcomeTable table;
  for (const std::string& spelling : known) {
    ProbeOutcome o = probe_function_call_parses(dialect, spelling, count);
    // A NoCall key would never be looked up, since probe_function_support returns before it
    // reaches the table.
    if (std::holds_alternative<ProbeOutcome::NoCall>(o.value)) continue;
    table[std::move(o)].push_back(spelling);
  }
  return table;
}

// One lazily built table per argument count, per dialect.
struct OutcomeTables {
  // One slot more than the cap, because counts 0 to 8 index the arrays directly.
  std::array<std::once_flag, kProbeCountCap + 1> once;
  std::array<ProbeOutcomeTable, kProbeCountCap + 1> tables;
};

// Needs `count` at or below the cap, as nothing here checks the index. `known` is read only by the
// call that builds a table, so a dialect must come with the same set each time. Threads that ask
// for a table under construction wait in call_once; other counts build independently.
const ProbeOutcomeTable& outcome_table(DialectType dialect, const KnownFunctionSet& known, std::size_t count) {
  static OutcomeTables duckdb, snowflake;
  // Any dialect but DuckDB lands in the Snowflake tables. probe_function_support keeps this right
  // by returning early for dialects without a known set.
  OutcomeTables& t = dialect == DialectType::DuckDB ? duckdb : snowflake;
  std::call_once(t.once[count], [&] { t.tables[count] = build_probe_outcome_table(known, dialect, count); });
  return t.tables[count];
}

// Bytewise order; a prefix is smaller.
bool bytewise_less(std::string_view a, std::string_view b) {
  // Where char is signed, bytes from 0x80 up would compare as negative and sort before ASCII; the
  // casts prevent that.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

// Asks the real parser instead of a table: for the name FOO and two arguments it parses "SELECT
// FOO(a1, a2)" and classifies the one projected expression. A failed parse or any other statement
// shape gives the default outcome.
ProbeOutcome probe_function_call_parses(DialectType dialect, std::string_view name, std::size_t argument_count) {
  std::string text = "SELECT ";
  text += name;
  text += '(';
  for (std::size_t i = 1; i <= argument_count; ++i) {
    if (i > 1) text += ", ";
    text += 'a';
    text += std::to_string(i);
  }
  text += ')';
  auto parsed = parse_sql(dialect_from_type(dialect), text);
  // The name goes into the text unquoted, so an odd one can change the whole statement. Hence the
  // checks for exactly one statement, a SELECT, and a single projection.
  if (!parsed || parsed->size() != 1) return {};
  const Expression& statement = parsed->front();
  const auto* select = statement.get_if<ast::Select>();
  if (!statement.is(ExpressionKind::Select) || !select || select->expressions.size() != 1) return {};
  const Expression& projected = select->expressions.front();
  switch (projected.kind()) {
    case ExpressionKind::Function:
      // Upper case makes spellings that differ only in ASCII case share one outcome, and so one
      // table key.
      return {ProbeOutcome::GenericCall{vantrel::ascii::upper(projected.as<ast::Function>().name)}};
    case ExpressionKind::AggregateFunction:
      return {ProbeOutcome::GenericCall{vantrel::ascii::upper(projected.as<ast::AggregateFunction>().name)}};
    // These kinds mean that the parser read the text as something other than a function call.
    case ExpressionKind::Identifier:
    case ExpressionKind::Column:
    case ExpressionKind::Tuple:
    case ExpressionKind::Paren:
      return {};
    default:
      // A node type of its own: the kind alone is the outcome, so different spellings that parse
      // to the same kind fall into one group.
      return {ProbeOutcome::TypedCall{projected.kind()}};
  }
}

// Suggests the known spelling nearest to `name` among those the parser reads the same way with
// this many arguments. The result is empty when there is no call, no known set for the dialect,
// too many arguments or no spelling with the same outcome.
std::optional<std::string> probe_function_support(DialectType dialect, std::string_view name,
                                                  std::size_t argument_count) {
  ProbeOutcome outcome = probe_function_call_parses(dialect, name, argument_count);
  if (std::holds_alternative<ProbeOutcome::NoCall>(outcome.value)) return std::nullopt;
  // The parser kept the name as a plain call, so there is no other spelling to offer; this holds
  // for a known name too. The outcome's name is in upper case, so a name with lower-case ASCII
  // letters does not stop here.
  if (auto* g = std::get_if<ProbeOutcome::GenericCall>(&outcome.value); g && g->name == name) return std::nullopt;
  const KnownFunctionSet* known = nullptr;
  if (dialect == DialectType::DuckDB) known = &duckdb_known_functions();
  if (dialect == DialectType::Snowflake) known = &snowflake_function_spellings();
  if (!known || argument_count > kProbeCountCap) return std::nullopt;
  const ProbeOutcomeTable& table = outcome_table(dialect, *known, argument_count);
  auto it = table.find(outcome);
  if (it == table.end() || it->second.empty()) return std::nullopt;
  const std::vector<std::string>& list = it->second;
  // The first spelling seeds the search, so the answer is always a real member of the group, and
  // subspan(1) avoids measuring it twice.
  SpellingDistance first{levenshtein_distance(name, list.front()), list.front()};
  return nearest_spelling(name, std::span(list).subspan(1), std::move(first)).spelling;
}

// `best` is the starting point and is returned unchanged when no candidate beats it. Equal
// distances go to the bytewise smaller spelling, which makes the result independent of the
// candidates' order: for AB, both AC and AA are at distance 1, and AA wins.
SpellingDistance nearest_spelling(std::string_view name, std::span<const std::string> candidates,
                                  SpellingDistance best) {
  for (const std::string& candidate : candidates) {
    std::size_t d = levenshtein_distance(name, candidate);
    if (d < best.distance || (d == best.distance && bytewise_less(candidate, best.spelling)))
      best = {d, candidate};
  }
  return best;
}

// Counts insertions, deletions and replacements of code points, not bytes, and folds no case. LEN
// to LENGTH is 3. Two rows of the usual table suffice, since each row depends only on the one
// before.
std::size_t levenshtein_distance(std::string_view a, std::string_view b) {
  std::vector<char32_t> bs;
  // decode_at moves `p` past the code point it reads, so neither decoding loop has an increment.
  for (std::size_t p = 0; p < b.size();) bs.push_back(vantrel::utf8::decode_at(b, p));
  std::vector<std::size_t> prev(bs.size() + 1), cur(bs.size() + 1);
  for (std::size_t j = 0; j <= bs.size(); ++j) prev[j] = j;
  std::size_t i = 0;
  for (std::size_t p = 0; p < a.size();) {
    char32_t c = vantrel::utf8::decode_at(a, p);
    // Column 0 is the cost of deleting the first `i` code points of `a`.
    cur[0] = ++i;
    for (std::size_t j = 1; j <= bs.size(); ++j)
      cur[j] = std::min({prev[j] + 1, prev[j - 1] + (c == bs[j - 1] ? 0 : 1), cur[j - 1] + 1});
    std::swap(prev, cur);
  }
  // The swap leaves the last finished row in `prev`. With an empty `a` the loop never ran, and
  // this is the starting row's value, the length of `b`.
  return prev[bs.size()];
}

std::size_t FunctionSupportCache::KeyHash::operator()(const Key& k) const noexcept {
  return std::hash<std::string>{}(k.name) ^ (static_cast<std::size_t>(k.dialect) << 4) ^ (k.count << 12);
}

// Answers from the cache, or probes and remembers. Counts above the cap share the entry for 8 and
// are probed with 8 arguments, so 12 and 8 give the same answer. The name is keyed as spelled, so
// "sum" and "SUM" are separate entries.
std::optional<std::string> FunctionSupportCache::known_spelling(DialectType dialect, std::string_view name,
                                                                std::size_t argument_count) {
  Key key{std::string(name), dialect, std::min(argument_count, kProbeCountCap)};
  {
    std::lock_guard lock(mutex_);
    if (auto it = answers_.find(key); it != answers_.end()) return it->second;
  }
  // Probing parses: never under the lock. Two threads may probe one key; both
  // get the same answer.
  std::optional<std::string> answer = probe_function_support(dialect, name, key.count);
  // An empty answer is stored as well, which spares the parse the next time the same name fails.
  store(dialect, name, key.count, answer);
  return answer;
}

// Lowers the count just as known_spelling does, so that a stored answer is found again. A later
// answer for the same key replaces the earlier one.
void FunctionSupportCache::store(DialectType dialect, std::string_view name, std::size_t argument_count,
                                 std::optional<std::string> answer) {
  Key key{std::string(name), dialect, std::min(argument_count, kProbeCountCap)};
  std::lock_guard lock(mutex_);
  answers_.insert_or_assign(std::move(key), std::move(answer));
}

std::size_t FunctionSupportCache::size() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::optional<std::string> is_function_known_cached(FunctionSupportCache& cache, DialectType dialect,
                                                    std::string_view name, std::size_t argument_count) {
  return cache.known_spelling(dialect, name, argument_count);
}

FunctionSupportCache& process_function_support_cache() {
  static FunctionSupportCache* cache = new FunctionSupportCache();  // lives until exit, used from any thread
  return *cache;
}

}  // namespace varilex
