// TiDB table options (SHARD_ROW_ID_BITS, PRE_SPLIT_REGIONS,
// AUTO_RANDOM_BASE, PLACEMENT POLICY, TTL, TTL_ENABLE, TTL_JOB_INTERVAL) and
// the executable comments /*T! ... */ and /*T![feature] ... */ whose bodies
// hold them.
#include <string>
#include <string_view>

#include "sql/ast/builders.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_create_table.h"
#include "sql/ast/generated/records_intervals.h"

namespace varilex {

namespace {

using T = TokenType;
using Kind = ast::TiDBTableOptionKind;

// [=] n, n not negative.
ParseResult<std::uint64_t> read_count(Parser& p, std::string_view name) {
  // The number is read as signed so that a value below zero can be caught here; converted first,
  // -1 would become 18446744073709551615. `name` serves only the error text.
  VANTREL_ASSIGN_OR_RETURN(std::int64_t n, expect_number(p));
  if (n < 0) return vantrel::make_err(make_parse_error_owned(p, std::string(name) + " must be a non-negative integer"));
  return static_cast<std::uint64_t>(n);
}

// PLACEMENT POLICY [SET] [=] name-or-DEFAULT; nothing (cursor back on
// PLACEMENT) without POLICY.
ParseResult<std::optional<Kind>> read_placement(Parser& p) {
  using Out = std::optional<Kind>;
  // The position of PLACEMENT is kept because the word alone does not make an option: if POLICY
  // does not follow, the cursor returns to it and the caller sees an untouched token.
  const std::size_t at = p.cursor++;
  if (!match_plain_word(p, Word::Policy)) {
    p.cursor = at;
    return Out{};
  }
  const bool set = p.eat(T::Set);
  p.eat(T::Eq);
  Kind::PlacementPolicy placement;
  // SET admits only DEFAULT after it, while the form without SET takes DEFAULT or a policy name.
  // In both DEFAULT forms `policy` keeps its initial value, which is how the record tells DEFAULT
  // from a named policy.
  if (set) {
    VANTREL_TRY(expect_kind(p, T::Default));
  } else if (!p.eat(T::Default)) {
    VANTREL_ASSIGN_OR_RETURN(placement.policy, parse_identifier(p));
  }
  return Out{Kind(std::move(placement))};
}

// TTL [=] column + INTERVAL ... [TTL_ENABLE [=] ON | OFF].
ParseResult<Kind> read_ttl(Parser& p) {
  // The caller has already consumed TTL and the optional "=", so the cursor starts on the column
  // name.
  Kind::Ttl ttl;
  VANTREL_ASSIGN_OR_RETURN(ttl.column, parse_identifier(p));
  VANTREL_TRY(expect_kind(p, T::Plus));
  VANTREL_ASSIGN_OR_RETURN(Expression interval, guarded_primary(p));
  // guarded_primary can return other kinds of expression, so the kind is checked before
  // `as<ast::Interval>()` takes the record out.
  if (!interval.is(ExpressionKind::Interval))
    return vantrel::make_err(make_parse_error(p, "Expected INTERVAL in TiDB TTL option"));
  ttl.interval = std::move(interval.as<ast::Interval>());
  // A TTL_ENABLE directly after the interval is folded into this Ttl record. One that stands
  // elsewhere is read by read_option_kind as an option of its own.
  if (match_plain_word(p, Word::TtlEnable)) {
    p.eat(T::Eq);
    VANTREL_ASSIGN_OR_RETURN(ttl.enabled, parse_ttl_enable_value(p));
  }
  return Kind(std::move(ttl));
}

// An empty result means that no option starts here and the cursor has not moved. Once an option
// word is consumed, a bad value is an error instead, so callers can try other grammar only after
// an empty result.
ParseResult<std::optional<Kind>> read_option_kind(Parser& p) {
  using Out = std::optional<Kind>;
  const Token* t = p.current();
  if (!t || !is_word_type(t->token_type)) return Out{};
  const Word word = token_word(*t);
  // PLACEMENT leaves before the shared steps below: it needs a second word before any "=", and it
  // may still back out.
  if (word == Word::Placement) return read_placement(p);
  std::string_view name;
  switch (word) {
    case Word::ShardRowIdBits: name = "SHARD_ROW_ID_BITS"; break;
    case Word::PreSplitRegions: name = "PRE_SPLIT_REGIONS"; break;
    case Word::AutoRandomBase: name = "AUTO_RANDOM_BASE"; break;
    // These three take no count, so `name` stays empty; only the read_count calls use it.
    case Word::TtlEnable: case Word::TtlJobInterval: case Word::Ttl: break;
    default: return Out{};
  }
  // The first switch has returned for every foreign word, so from here the option is certain and
  // its word and optional "=" can be consumed once for all kinds.
  ++p.cursor;
  p.eat(T::Eq);
  switch (word) {
    case Word::ShardRowIdBits: {
      VANTREL_ASSIGN_OR_RETURN(std::uint64_t bits, read_count(p, name));
      return Out{Kind(Kind::ShardRowIdBits{bits})};
    }
    case Word::PreSplitRegions: {
      VANTREL_ASSIGN_OR_RETURN(std::uint64_t regions, read_count(p, name));
      return Out{Kind(Kind::PreSplitRegions{regions})};
    }
    case Word::AutoRandomBase: {
      VANTREL_ASSIGN_OR_RETURN(std::uint64_t value, read_count(p, name));
      return Out{Kind(Kind::AutoRandomBase{value})};
    }
    case Word::TtlEnable: {
      VANTREL_ASSIGN_OR_RETURN(bool enabled, parse_ttl_enable_value(p));
      return Out{Kind(Kind::TtlEnable{enabled})};
    }
    case Word::TtlJobInterval: {
      VANTREL_ASSIGN_OR_RETURN(std::string interval, expect_string(p));
      return Out{Kind(Kind::TtlJobInterval{std::move(interval)})};
    }
    // Only TTL arrives here: the first switch filtered out all words without a case, and the other
    // five cases are handled above.
    default: {
      VANTREL_ASSIGN_OR_RETURN(Kind ttl, read_ttl(p));
      return Out{std::move(ttl)};
    }
  }
}

std::string_view trim_leading_space(std::string_view text) {
  // Both ends are trimmed just to find where the text starts; the result is then cut from the
  // original view, so trailing space survives: "  TTL " gives "TTL ". The pointer difference needs
  // `trimmed` to point into `text`, hence the separate return for blank input.
  std::string_view trimmed = trim_unicode_whitespace(text);
  return trimmed.empty() ? std::string_view() : text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> keywords) {
  for (std::string_view k : keywords)
    if (text_starts_with_keyword(text, k)) return true;
  return false;
}

// Which feature tags and leading keywords each kind accepts.
bool feature_body_accepted(std::string_view feature, std::string_view body, ExecutableCommentKind kind) {
  // Tables and ALTER share this test. The tag and the leading keyword must both fit, so a [ttl]
  // tag before a PLACEMENT body is refused.
  const bool placement = ascii_iequals(feature, "placement") && text_starts_with_keyword(body, "PLACEMENT");
  switch (kind) {
    case ExecutableCommentKind::Column:
      return ascii_iequals(feature, "auto_rand") && text_starts_with_keyword(body, "AUTO_RANDOM");
    case ExecutableCommentKind::Table:
      return placement || (ascii_iequals(feature, "ttl") && text_starts_with_keyword(body, "TTL"));
    case ExecutableCommentKind::Alter:
      // REMOVE may lead a [ttl] body only in ALTER.
      return placement || (ascii_iequals(feature, "ttl") && starts_with_any(body, {"TTL", "REMOVE"}));
  }
  return false;
}

bool plain_body_accepted(std::string_view body, ExecutableCommentKind kind) {
  switch (kind) {
    case ExecutableCommentKind::Column:
      // A column body needs its [auto_rand] tag; the untagged form is never accepted.
      return false;
    case ExecutableCommentKind::Table:
      return starts_with_any(body, {"SHARD_ROW_ID_BITS", "PRE_SPLIT_REGIONS", "AUTO_RANDOM_BASE"});
    case ExecutableCommentKind::Alter:
      // Unlike the table list, this one has FORCE and lacks PRE_SPLIT_REGIONS.
      return starts_with_any(body, {"SHARD_ROW_ID_BITS", "AUTO_RANDOM_BASE", "FORCE"});
  }
  return false;
}

// Moves the bodies of the matching comments of `list` to `bodies`.
void take_matching(CommentList& list, ExecutableCommentKind kind, std::vector<std::string>& bodies) {
  if (list.empty()) return;
  // take() hands over the comments, so those that do not match are collected in their old order
  // and put back at the end; without that they would be lost.
  std::vector<std::string> kept;
  for (std::string& comment : list.take()) {
    if (auto body = match_tidb_executable_comment(comment, kind)) {
      bodies.push_back(std::move(*body));
    } else {
      kept.push_back(std::move(comment));
    }
  }
  list = std::move(kept);
}

}  // namespace

ParseResult<std::optional<ast::TiDBTableOption>> parse_tidb_table_options(Parser& p, bool executable_comment) {
  using Out = std::optional<ast::TiDBTableOption>;
  // Reads at most one option per call. `executable_comment` does not affect the parsing and is
  // only recorded in the result.
  VANTREL_ASSIGN_OR_RETURN(std::optional<Kind> kind, read_option_kind(p));
  if (!kind) return Out{};
  ast::TiDBTableOption option;
  option.kind = std::move(*kind);
  option.executable_comment = executable_comment;
  return Out{std::move(option)};
}

std::optional<std::string> match_tidb_executable_comment(std::string_view text, ExecutableCommentKind kind) {
  if (text.size() < 4 || text.substr(0, 2) != "/*" || text.substr(text.size() - 2) != "*/") return std::nullopt;
  std::string_view inner = trim_unicode_whitespace(text.substr(2, text.size() - 4));
  if (inner.substr(0, 2) != "T!") return std::nullopt;
  std::string_view rest = trim_leading_space(inner.substr(2));
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[ttl] TTL = d" the bracket closes at index 4, so the feature is the 3 characters "ttl"
    // and the body, after its leading space is dropped, is "TTL = d".
    std::string_view feature = rest.substr(1, close - 1);
    std::string_view body = trim_leading_space(rest.substr(close + 1));
    if (!feature_body_accepted(feature, body, kind)) return std::nullopt;
    return std::string(body);
  }
  if (!plain_body_accepted(rest, kind)) return std::nullopt;
  return std::string(rest);
}

std::vector<std::string> take_executable_comments(Parser& p, ExecutableCommentKind kind) {
  std::vector<std::string> bodies;
  // A comment between two tokens may hang on the token before the cursor or on the one at it, so
  // both are searched, the earlier first. The bound is <= because the cursor may stand just past
  // the last token. Matches are removed from the tokens, so a second call with the same kind does
  // not return them again.
  if (p.cursor > 0 && p.cursor <= p.tokens.size() && p.tokens[p.cursor - 1].comment_entry != 0)
    take_matching(p.tokens.comments_entry(p.tokens[p.cursor - 1]).trailing_comments, kind, bodies);
  if (p.cursor < p.tokens.size() && p.tokens[p.cursor].comment_entry != 0)
    take_matching(p.tokens.comments_entry(p.tokens[p.cursor]).comments, kind, bodies);
  return bodies;
}

}  // namespace varilex
