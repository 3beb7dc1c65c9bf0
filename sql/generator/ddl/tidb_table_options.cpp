// TiDB table options of CREATE TABLE and ALTER TABLE: row-id sharding,
// region pre-splitting, the random-id base, placement policy and the row
// time-to-live settings, bare or inside a TiDB executable comment.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using D = DialectType;
using Kind = ast::TiDBTableOptionKind;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as TiDB reads it bare: an optional sign, digits with an
// optional point and fraction, an optional exponent. Words such as inf or
// nan are not numbers here: bare they would read as names.
bool is_bare_interval_number(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

GenStatus write_ttl_interval(Generator& g, const ast::Interval& interval) {
  if (interval.this_.has_value()) {
    g.write(' ');
    if (const std::string* text = expr_detail::string_literal_text(*interval.this_)) {
      if (is_bare_interval_number(*text)) {
        g.write(*text);
      } else {
        write_string_literal(g, *text);
      }
    } else {
      VANTREL_TRY(generate_subexpression(g, *interval.this_));
    }
  }
  if (!interval.unit.has_value()) return gen_ok();
  g.write(' ');
  return generate_interval_unit_spec(g, *interval.unit);
}

// ='ON' or ='OFF': fixed text in either keyword case.
void write_switch(Generator& g, bool on) { g.write(on ? "='ON'" : "='OFF'"); }

void write_number_option(Generator& g, std::string_view keyword, std::uint64_t value) {
  write_keyword(g, keyword);
  g.write('=');
  g.write(std::to_string(value));
}

std::string_view comment_prefix(Kind::Tag tag) {
  switch (tag) {
    case Kind::Tag::Ttl:
    case Kind::Tag::TtlEnable:
    case Kind::Tag::TtlJobInterval: return "/*T![ttl] ";
    case Kind::Tag::PlacementPolicy: return "/*T![placement] ";
    default: return "/*T! ";
  }
}

GenStatus write_option(Generator& g, const Kind& kind) {
  switch (kind.tag()) {
    case Kind::Tag::ShardRowIdBits:
      write_number_option(g, "SHARD_ROW_ID_BITS", kind.get_if<Kind::ShardRowIdBits>()->bits);
      return gen_ok();
    case Kind::Tag::PreSplitRegions:
      write_number_option(g, "PRE_SPLIT_REGIONS", kind.get_if<Kind::PreSplitRegions>()->regions);
      return gen_ok();
    case Kind::Tag::AutoRandomBase:
      write_number_option(g, "AUTO_RANDOM_BASE", kind.get_if<Kind::AutoRandomBase>()->value);
      return gen_ok();
    case Kind::Tag::PlacementPolicy: {
      const auto& policy = kind.get_if<Kind::PlacementPolicy>()->policy;
      write_keyword(g, "PLACEMENT POLICY");
      g.write('=');
      if (!policy.has_value()) {
        write_keyword(g, "DEFAULT");
        return gen_ok();
      }
      return generate_identifier(g, *policy);
    }
    case Kind::Tag::Ttl: {
      const auto& ttl = *kind.get_if<Kind::Ttl>();
      write_keyword(g, "TTL");
      g.write('=');
      VANTREL_TRY(generate_identifier(g, ttl.column));
      g.write(" + ");
      write_keyword(g, "INTERVAL");
      VANTREL_TRY(write_ttl_interval(g, ttl.interval));
      if (ttl.enabled.has_value()) {
        g.write(' ');
        write_keyword(g, "TTL_ENABLE");
        write_switch(g, *ttl.enabled);
      }
      return gen_ok();
    }
    case Kind::Tag::TtlEnable:
      write_keyword(g, "TTL_ENABLE");
      write_switch(g, kind.get_if<Kind::TtlEnable>()->enabled);
      return gen_ok();
    case Kind::Tag::TtlJobInterval:
      write_keyword(g, "TTL_JOB_INTERVAL");
      g.write('=');
      write_string_literal(g, kind.get_if<Kind::TtlJobInterval>()->interval);
      return gen_ok();
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_tidb_table_options(Generator& g, const ast::TiDBTableOption& option, bool force) {
  bool in_comment = option.executable_comment;
  if (g.targets(D::MySQL)) {
    // MySQL reads the executable comment as a comment: the option is kept
    // for TiDB and the loss on MySQL is reported (no comment in the SQL).
    VANTREL_TRY(report_unsupported(g, "MySQL ignores TiDB table-option executable comments"));
    in_comment = true;
  } else if (!g.targets(D::TiDB)) {
    return report_unsupported_inline(g, "TiDB table options are not supported by the target dialect");
  }
  if (in_comment) g.write(comment_prefix(option.kind.tag()));
  if (force) write_keyword(g, "FORCE ");
  VANTREL_TRY(write_option(g, option.kind));
  if (in_comment) g.write(" */");
  return gen_ok();
}

}  // namespace varilex
