// Joins: the spelling of every join kind, ClickHouse join modifiers, the
// T-SQL apply forms, and deferred conditions of nested joins.
#include <optional>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/calls.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"

namespace varilex {

namespace {

using D = DialectType;
using JK = ast::JoinKind;

// The kind word of a ClickHouse prefix, or empty.
std::string_view clickhouse_kind_word(const ast::Join& j) {
  switch (j.kind) {
    case JK::Inner: return j.use_inner_keyword ? "INNER" : "";
    case JK::Left: return j.use_outer_keyword ? "LEFT OUTER" : j.use_inner_keyword ? "LEFT INNER" : "LEFT";
    case JK::Right: return j.use_outer_keyword ? "RIGHT OUTER" : j.use_inner_keyword ? "RIGHT INNER" : "RIGHT";
    case JK::Full: return j.use_outer_keyword ? "FULL OUTER" : "FULL";
    default: return "";
  }
}

// The strictness word (ANY, ALL, SEMI, ANTI, ASOF) of a ClickHouse join
// hint, empty when there is none; `global` tells whether GLOBAL stands there.
std::string_view clickhouse_strictness(const ast::Join& j, bool* global = nullptr) {
  std::string_view strictness;
  if (!j.join_hint.has_value()) return strictness;
  std::string_view hint = *j.join_hint;
  std::size_t pos = 0;
  while (pos < hint.size()) {
    while (pos < hint.size() && (hint[pos] == ' ' || hint[pos] == '\t' || hint[pos] == '\n' || hint[pos] == '\r'))
      ++pos;
    std::size_t end = pos;
    while (end < hint.size() && !(hint[end] == ' ' || hint[end] == '\t' || hint[end] == '\n' || hint[end] == '\r'))
      ++end;
    const std::string_view word = hint.substr(pos, end - pos);
    for (std::string_view s : {"ANY", "ALL", "SEMI", "ANTI", "ASOF"})
      if (vantrel::ascii::iequals(word, s)) strictness = s;
    if (global != nullptr && vantrel::ascii::iequals(word, "global")) *global = true;
    pos = end;
  }
  return strictness;
}

// A ClickHouse ASOF join DuckDB reads with the same meaning: an equality
// condition and the last (or only inequality) one matched to the closest row.
const char* duckdb_asof_text(const Generator& g, const ast::Join& j) {
  if (!g.targets(D::DuckDB) || clickhouse_strictness(j) != "ASOF") return nullptr;
  if (j.kind == JK::Inner) return "ASOF JOIN";
  if (j.kind == JK::Left) return "ASOF LEFT JOIN";
  return nullptr;
}

bool is_anti_join(JK kind) { return kind == JK::Anti || kind == JK::LeftAnti || kind == JK::RightAnti; }
bool is_right_semi_join(JK kind) { return kind == JK::RightSemi || kind == JK::RightAnti; }

// How the target reads SEMI and ANTI joins; none: the generic writer's.
std::optional<SemiJoins> semi_join_form(const Generator& g) {
  if (g.targets(kNoDialect)) return std::nullopt;
  return query_rules(g.dialect()).semi_joins;
}

// A SEMI or ANTI join the target has no words for: a target without them
// (where its SELECT could not become EXISTS tests), or a RIGHT one where
// only the bare words stand.
GenStatus report_semi_join(Generator& g, JK kind) {
  const std::optional<SemiJoins> form = semi_join_form(g);
  if (!form.has_value() || *form == SemiJoins::Left) return gen_ok();
  if (*form == SemiJoins::Bare && !is_right_semi_join(kind)) return gen_ok();
  return report_unsupported(g, is_anti_join(kind) ? "ANTI JOIN is not supported by this dialect"
                                                  : "SEMI JOIN is not supported by this dialect");
}

// Join forms other targets do not read, or read with another meaning: the
// ClickHouse ARRAY JOIN and strictness words, and ASOF joins outside the
// engines that have them.
GenStatus report_foreign_join(Generator& g, const ast::Join& j) {
  if (g.targets(D::ClickHouse) || g.targets(kNoDialect)) return gen_ok();
  if (const std::optional<JK> semi = semi_join_kind(j)) return report_semi_join(g, *semi);
  if (j.kind == JK::Array || j.kind == JK::LeftArray)
    return report_unsupported(g, "ARRAY JOIN is not supported by this dialect");
  const bool asof = j.kind == JK::AsOf || j.kind == JK::AsOfLeft || j.kind == JK::AsOfRight;
  if (asof && !g.targets(D::DuckDB) && !g.targets(D::Snowflake))
    return report_unsupported(g, "ASOF JOIN is not supported by this dialect");
  const std::string_view strictness = clickhouse_strictness(j);
  if (!strictness.empty() && strictness != "ALL" && duckdb_asof_text(g, j) == nullptr)
    return report_unsupported(g, std::string(strictness) + " JOIN is not supported by this dialect");
  return gen_ok();
}

// GLOBAL and the strictness words ClickHouse keeps in the join hint.
bool clickhouse_prefix(const ast::Join& j, std::string& prefix) {
  bool global = false;
  const std::string_view strictness = clickhouse_strictness(j, &global);
  if (strictness.empty() && !global) return false;
  const auto add = [&prefix](std::string_view part) {
    if (part.empty()) return;
    if (!prefix.empty()) prefix += ' ';
    prefix += part;
  };
  if (global) add("GLOBAL");
  add(clickhouse_kind_word(j));
  add(strictness);
  add("JOIN");
  return true;
}

// The fixed text of the kinds that take neither hint nor DIRECTED, or null.
// A ClickHouse SEMI or ANTI hint names one of those kinds elsewhere.
const char* fixed_join_text(const Generator& g, const ast::Join& j) {
  const bool apply = tsql_family(g) || g.dialect() == kNoDialect;
  // The left side's rows with or without a match, in the target's words.
  const std::optional<SemiJoins> semi = semi_join_form(g);
  const bool bare = semi == SemiJoins::Bare;
  const bool left = semi == SemiJoins::Left;
  switch (g.targets(D::ClickHouse) ? j.kind : semi_join_kind(j).value_or(j.kind)) {
    case JK::Semi: return left ? "LEFT SEMI JOIN" : "SEMI JOIN";
    case JK::Anti: return left ? "LEFT ANTI JOIN" : "ANTI JOIN";
    case JK::LeftSemi: return bare ? "SEMI JOIN" : "LEFT SEMI JOIN";
    case JK::LeftAnti: return bare ? "ANTI JOIN" : "LEFT ANTI JOIN";
    case JK::RightSemi: return "RIGHT SEMI JOIN";
    case JK::RightAnti: return "RIGHT ANTI JOIN";
    case JK::CrossApply: return apply ? "CROSS APPLY" : "INNER JOIN LATERAL";
    case JK::OuterApply: return apply ? "OUTER APPLY" : "LEFT JOIN LATERAL";
    case JK::AsOf: return "ASOF JOIN";
    case JK::AsOfLeft: return j.use_outer_keyword ? "ASOF LEFT OUTER JOIN" : "ASOF LEFT JOIN";
    case JK::AsOfRight: return j.use_outer_keyword ? "ASOF RIGHT OUTER JOIN" : "ASOF RIGHT JOIN";
    case JK::Lateral: return "LATERAL JOIN";
    case JK::LeftLateral: return j.use_outer_keyword ? "LEFT OUTER LATERAL JOIN" : "LEFT LATERAL JOIN";
    case JK::Straight: return "STRAIGHT_JOIN";
    case JK::Array: return "ARRAY JOIN";
    case JK::LeftArray: return "LEFT ARRAY JOIN";
    case JK::Paste: return "PASTE JOIN";
    case JK::Positional: return "POSITIONAL JOIN";
    default: return nullptr;
  }
}

// The stem of the kinds that take DIRECTED (and, for some, the hint).
std::string_view join_stem(const ast::Join& j, bool& takes_hint) {
  takes_hint = false;
  switch (j.kind) {
    case JK::Inner: takes_hint = true; return "INNER";
    case JK::Left:
      takes_hint = true;
      return j.use_outer_keyword ? "LEFT OUTER" : j.use_inner_keyword ? "LEFT INNER" : "LEFT";
    case JK::Right:
      takes_hint = true;
      return j.use_outer_keyword ? "RIGHT OUTER" : j.use_inner_keyword ? "RIGHT INNER" : "RIGHT";
    case JK::Full: takes_hint = true; return j.use_outer_keyword ? "FULL OUTER" : "FULL";
    case JK::Outer: return "OUTER";
    case JK::Cross: return "CROSS";
    case JK::Natural: return j.use_inner_keyword ? "NATURAL INNER" : "NATURAL";
    case JK::NaturalLeft: return j.use_outer_keyword ? "NATURAL LEFT OUTER" : "NATURAL LEFT";
    case JK::NaturalRight: return j.use_outer_keyword ? "NATURAL RIGHT OUTER" : "NATURAL RIGHT";
    case JK::NaturalFull: return j.use_outer_keyword ? "NATURAL FULL OUTER" : "NATURAL FULL";
    default: return "";
  }
}

void write_join_keywords(Generator& g, const ast::Join& j) {
  if (g.targets(D::ClickHouse) && j.join_hint.has_value()) {
    std::string prefix;
    if (clickhouse_prefix(j, prefix)) {
      write_keyword(g, prefix);
      return;
    }
  }
  if (const char* text = fixed_join_text(g, j)) {
    write_keyword(g, text);
    return;
  }
  if (const char* text = duckdb_asof_text(g, j)) {
    write_keyword(g, text);
    return;
  }
  const bool hint = g.config().join_hints && j.join_hint.has_value();
  if (j.kind == JK::Inner && !j.use_inner_keyword) {
    if (hint) {
      write_keyword(g, *j.join_hint);
      g.write(' ');
    }
    if (j.directed) write_keyword(g, "DIRECTED ");
    write_keyword(g, "JOIN");
    return;
  }
  bool takes_hint = false;
  write_keyword(g, join_stem(j, takes_hint));
  if (hint && takes_hint) {
    g.write(' ');
    write_keyword(g, *j.join_hint);
  }
  if (j.directed) write_keyword(g, " DIRECTED");
  write_keyword(g, " JOIN");
}

GenStatus write_using(Generator& g, const std::vector<ast::Identifier>& using_) {
  write_keyword(g, "USING");
  g.write(' ');
  return generate_identifier_list(g, using_);
}

// ON and USING on their own lines one level deeper (pretty), or inline.
GenStatus write_condition_parts(Generator& g, const ast::Join& j) {
  const bool pretty = g.config().pretty;
  if (j.on.has_value()) {
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
      write_keyword(g, "ON ");
      VANTREL_TRY(generate_join_condition(g, *j.on));
      --g.indent_level;
    } else {
      write_keyword(g, " ON ");
      VANTREL_TRY(generate_subexpression(g, *j.on));
    }
  }
  if (!j.using_.empty()) {
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
      VANTREL_TRY(write_using(g, j.using_));
      --g.indent_level;
    } else {
      g.write(' ');
      VANTREL_TRY(write_using(g, j.using_));
    }
  }
  return gen_ok();
}

GenStatus write_match_condition(Generator& g, const ast::Join& j) {
  if (!j.match_condition.has_value()) return gen_ok();
  write_keyword(g, " MATCH_CONDITION");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, *j.match_condition));
  g.write(')');
  return gen_ok();
}

GenStatus write_pivots(Generator& g, const ast::Join& j) {
  for (const auto& p : j.pivots) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, p));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_join(Generator& g, const ast::Join& j) {
  if (j.kind == JK::Implicit) {
    g.write(',');
    write_separator(g);
    return generate_from_item(g, j.this_, from_items_wrap_values(g));
  }
  write_separator(g);
  if (!j.comments.empty()) {
    if (g.config().pretty) {
      while (!g.output.empty() && (g.output.back() == ' ' || g.output.back() == '\n' || g.output.back() == '\t'))
        g.output.pop_back();
      for (const auto& c : j.comments) {
        write_newline(g);
        write_comment(g, c);
      }
      write_newline(g);
    } else {
      write_leading_comments(g, j.comments);
    }
  }
  VANTREL_TRY(report_foreign_join(g, j));
  write_join_keywords(g, j);
  if ((j.kind == JK::Array || j.kind == JK::LeftArray) && j.this_.is(ExpressionKind::Tuple)) {
    const auto& items = j.this_.as<ast::Tuple>().expressions;
    if (!items.empty()) {
      g.write(' ');
      VANTREL_TRY(generate_list(g, items));
    }
  } else {
    g.write(' ');
    // A joined VALUES list as a FROM item is, in parentheses where the
    // target asks for them.
    VANTREL_TRY(generate_from_item(g, j.this_, from_items_wrap_values(g)));
  }
  if (!j.deferred_condition) {
    VANTREL_TRY(write_match_condition(g, j));
    VANTREL_TRY(write_condition_parts(g, j));
  }
  return write_pivots(g, j);
}

GenStatus generate_join_condition(Generator& g, const Expression& condition) {
  if (condition.is(ExpressionKind::And)) {
    if (auto operands = flatten_logical_chain(condition.as<ast::BinaryOp>(), false)) {
      for (std::size_t i = 0; i < operands->size(); ++i) {
        if (i) {
          write_newline(g);
          write_keyword(g, "AND ");
        }
        VANTREL_TRY(generate_subexpression(g, *(*operands)[i]));
      }
      return gen_ok();
    }
  }
  return generate_subexpression(g, condition);
}

// The join itself already wrote its pivots: only the condition is left.
GenStatus generate_deferred_join_condition(Generator& g, const ast::Join& j) {
  VANTREL_TRY(write_match_condition(g, j));
  return write_condition_parts(g, j);
}

GenStatus generate_join_list(Generator& g, std::span<const ast::Join> joins) {
  std::size_t i = 0;
  while (i < joins.size()) {
    const ast::Join& j = joins[i];
    ++i;
    if (!j.deferred_condition) {
      VANTREL_TRY(generate_join(g, j));
      continue;
    }
    ast::Join head = j;
    head.on.reset();
    head.using_.clear();
    head.deferred_condition = false;
    head.match_condition.reset();
    VANTREL_TRY(generate_join(g, head));
    const std::size_t first = i;
    while (i < joins.size() && !joins[i].deferred_condition && joins[i].nesting_group == j.nesting_group) ++i;
    if (i > first) {
      ++g.indent_level;
      for (std::size_t k = first; k < i; ++k) VANTREL_TRY(generate_join(g, joins[k]));
      --g.indent_level;
    }
    VANTREL_TRY(generate_deferred_join_condition(g, j));
  }
  return gen_ok();
}

}  // namespace varilex
