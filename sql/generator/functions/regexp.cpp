// Regular-expression functions: the REGEXP family (LIKE, ILIKE, COUNT, INSTR,
// SPLIT, EXTRACT, REPLACE, full match) with the case-insensitive match per
// target.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"
#include "sql/traversal/comment_walks.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

}  // namespace

}  // namespace varilex

// ----------------------------------------------------------------------------
// Regular-expression functions (the REGEXP family and the case-insensitive
// match per target), STANDARD_HASH, FORMAT of numbers, SUBSTRING_INDEX and
// XML options.

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::opt;
using expr_detail::report_dropped;

// The pattern of a ClickHouse match() with the case folding inside it.
GenStatus write_case_insensitive_pattern(Generator& g, const Expression& pattern) {
  // A literal under comments is still folded; its comments follow it.
  if (const std::string* text = expr_detail::string_literal_text(ast::unwrap_annotated(pattern))) {
    VANTREL_TRY(generate_subexpression(g, expr_detail::make_string_literal("(?i)" + *text)));
    write_trailing_comments(g, comments_in(pattern));
    return gen_ok();
  }
  g.write("concat('(?i)', ");
  VANTREL_TRY(generate_subexpression(g, pattern));
  g.write(')');
  return gen_ok();
}

GenStatus generate_regexp_ilike_as_written(Generator& g, const ast::RegexpILike& r);
GenStatus generate_regexp_like_as_written(Generator& g, const ast::RegexpFunc& f);
// A match of the whole text, in the target's spelling.
GenStatus write_whole_text_match(Generator& g, const ast::RegexpFunc& f);

// "." outside brackets and escapes in a literal pattern: as [^\n] (a
// pattern whose "." matches no newline, for a target where it matches
// one); `found` says whether there was one.
std::string dot_without_newline(std::string_view pattern, bool& found) {
  std::string out;
  found = false;
  // (?s) at the start already lets "." take a newline, PostgreSQL's too.
  if (pattern.starts_with("(?s)")) return std::string(pattern);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out += c;
      out += pattern[++i];
    } else if (c == '[') {
      // A bracket expression up to its closing ], which may come first
      // (after a ^) as a member.
      std::size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') j += pattern[j] == '\\' ? 2 : 1;
      const std::size_t end = j < pattern.size() ? j : pattern.size() - 1;
      out.append(pattern.substr(i, end - i + 1));
      i = end;
    } else if (c == '.') {
      out += "[^\\n]";
      found = true;
    } else {
      out += c;
    }
  }
  return out;
}

// What "." matches, read and written: PostgreSQL's takes a newline, the
// others' not. From one that takes none to PostgreSQL, a literal's "." is
// [^\n]; the other way the target's flag for it is given (DuckDB's and
// Snowflake's 's', Oracle's 'n'), or (?s) before a literal. A pattern that
// is not a literal is reported. `flag_text` is the flag letters to add.
GenStatus keep_dot(Generator& g, Expression& pattern, bool has_flags, std::string& flag_text) {
  flag_text.clear();
  if (has_flags) return gen_ok();
  const RegexpDot read = query_rules(g.config().source_dialect).regexp_dot;
  const RegexpDot own = query_rules(g.dialect()).regexp_dot;
  if (read == own || read == RegexpDot::Unknown || own == RegexpDot::Unknown) return gen_ok();
  Expression& inner = ast::unwrap_annotated(pattern);
  const std::string* text = expr_detail::string_literal_text(inner);
  // A flag serves any pattern.
  const std::string_view own_flag = g.targets(D::DuckDB) || g.targets(D::Snowflake) ? "s"
                                    : g.targets(D::Oracle)                          ? "n"
                                                                                    : "";
  if (text == nullptr && own == RegexpDot::NotNewline && !own_flag.empty()) {
    flag_text = own_flag;
    return gen_ok();
  }
  if (text == nullptr) {
    return report_unsupported(g, "a regular expression whose \".\" matches differently here, with a pattern that "
                                 "is not a literal, is not supported by this dialect");
  }
  bool found = false;
  std::string rewritten = dot_without_newline(*text, found);
  if (!found) return gen_ok();
  if (own == RegexpDot::AnyCharacter) {
    inner = expr_detail::make_string_literal(std::move(rewritten));
    return gen_ok();
  }
  if (!own_flag.empty()) {
    flag_text = own_flag;
  } else {
    inner = expr_detail::make_string_literal("(?s)" + *text);
  }
  return gen_ok();
}

// Whether a match read from the source must match the whole text where the
// target's matches any part (the pattern is anchored), or the other way
// (the match is written as a count of matches, as the target has no
// partial match).
bool read_whole_written_anywhere(const Generator& g) {
  return query_rules(g.config().source_dialect).regexp_match_span == RegexpMatchSpan::Whole &&
         query_rules(g.dialect()).regexp_match_span == RegexpMatchSpan::Anywhere;
}

bool read_anywhere_written_whole(const Generator& g) {
  return query_rules(g.config().source_dialect).regexp_match_span == RegexpMatchSpan::Anywhere &&
         query_rules(g.dialect()).regexp_match_span == RegexpMatchSpan::Whole;
}

// Flags under which "^" and "$" still mean the ends of the text: a literal
// of case and dot flags ('m' makes them match at every line).
bool flags_keep_anchors(const Expression* flags) {
  if (flags == nullptr) return true;
  const std::string* text = expr_detail::string_literal_text(ast::unwrap_annotated(*flags));
  return text != nullptr && text->find_first_not_of("cis") == std::string::npos;
}

bool has_back_reference(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] >= '1' && text[i + 1] <= '9') return true;
    ++i;
  }
  return false;
}

// `pattern` matching only the whole text: a literal as the anchored literal
// (keeping its comments), anything else as ('^(?:' || pattern || ')$').
// Oracle has no group that does not capture: a plain group there, which
// would renumber the pattern's back references, so one that may hold them
// is reported.
GenStatus anchored_pattern(Generator& g, const Expression& pattern, Expression& out) {
  const bool capturing = g.targets(D::Oracle);
  const std::string open_text = capturing ? "^(" : "^(?:";
  // MySQL's (ICU), MariaDB's (PCRE) and Java's "$" also match before a
  // final newline, so '^(?:ab)$' would take 'ab' and a newline as the whole
  // text: their \z is the end of the text only.
  const bool dollar_before_newline =
      g.targets(D::MySQL) || g.targets(D::Spark) || g.targets(D::Databricks) || g.targets(D::Hive);
  const std::string close_text = dollar_before_newline ? ")\\z" : ")$";
  out = pattern;
  Expression& inner = ast::unwrap_annotated(out);
  if (const std::string* text = expr_detail::string_literal_text(inner)) {
    if (capturing && has_back_reference(*text))
      VANTREL_TRY(report_unsupported(g, "REGEXP_LIKE of the whole text with back references is not supported by "
                                        "this dialect"));
    inner = expr_detail::make_string_literal(open_text + *text + close_text);
    return gen_ok();
  }
  if (capturing)
    VANTREL_TRY(report_unsupported(g, "REGEXP_LIKE of the whole text with a pattern that is not a literal is not "
                                      "supported by this dialect"));
  ast::BinaryOp open;
  open.left = expr_detail::make_string_literal(open_text);
  open.right = std::move(out);
  ast::BinaryOp close;
  close.left = Expression::make(K::Concat, std::move(open));
  close.right = expr_detail::make_string_literal(close_text);
  ast::Paren paren;
  paren.this_ = Expression::make(K::Concat, std::move(close));
  out = Expression::make(K::Paren, std::move(paren));
  return gen_ok();
}

// A match of any part for a target whose matches take the whole text:
// (REGEXP_COUNT(value, pattern [, 1, flags]) > 0), Exasol's REGEXP_INSTR
// (no flags there: reported).
GenStatus write_any_part_match(Generator& g, const Expression& value, const Expression& pattern,
                               const Expression* flags, std::string_view flag_text) {
  const bool exasol = g.targets(D::Exasol);
  if (exasol && (flags != nullptr || !flag_text.empty()))
    VANTREL_TRY(report_unsupported(g, "REGEXP_LIKE with flags is not supported by this dialect"));
  g.write('(');
  CallWriter call(g, exasol ? "REGEXP_INSTR" : "REGEXP_COUNT");
  VANTREL_TRY(call.arg(value));
  VANTREL_TRY(call.arg(pattern));
  if (!exasol && (flags != nullptr || !flag_text.empty())) {
    call.raw_arg("1");
    if (flags != nullptr) {
      VANTREL_TRY(call.arg(*flags));
    } else {
      call.string_arg(flag_text);
    }
  }
  VANTREL_TRY(call.close());
  g.write(" > 0)");
  return gen_ok();
}

}  // namespace

GenStatus generate_regexp_ilike(Generator& g, const ast::RegexpILike& given) {
  ast::RegexpILike r = given;
  std::string dot_flag;
  VANTREL_TRY(keep_dot(g, r.expression, r.flag.has_value(), dot_flag));
  // The case-insensitive match takes the flag where it is written as a
  // call with flags (DuckDB, Snowflake); elsewhere the flag has no place.
  if (!dot_flag.empty() && !g.targets(D::DuckDB) && !g.targets(D::Snowflake)) {
    VANTREL_TRY(report_unsupported(g, "a regular expression whose \".\" matches differently here is not supported "
                                      "by this dialect"));
    dot_flag.clear();
  }
  if (!dot_flag.empty()) r.flag = expr_detail::make_string_literal("i" + dot_flag);
  if (!dot_flag.empty() && g.targets(D::DuckDB)) {
    CallWriter call(g, "REGEXP_MATCHES");
    VANTREL_TRY(call.arg(r.this_));
    VANTREL_TRY(call.arg(r.expression));
    VANTREL_TRY(call.arg(r.flag));
    return call.close();
  }
  const Expression* flags = r.flag ? &*r.flag : nullptr;
  if (read_anywhere_written_whole(g)) return write_any_part_match(g, r.this_, r.expression, flags, flags ? "" : "i");
  if (read_whole_written_anywhere(g)) {
    if (!flags_keep_anchors(flags))
      VANTREL_TRY(report_unsupported(g, "REGEXP_LIKE of the whole text with these flags is not supported by this "
                                        "dialect"));
    ast::RegexpILike anchored = r;
    VANTREL_TRY(anchored_pattern(g, r.expression, anchored.expression));
    return generate_regexp_ilike_as_written(g, anchored);
  }
  return generate_regexp_ilike_as_written(g, r);
}

namespace {

// The match as the target spells it, the pattern as it stands.
GenStatus generate_regexp_ilike_as_written(Generator& g, const ast::RegexpILike& r) {
  const bool flag = r.flag.has_value();
  if (!flag && (g.targets(D::PostgreSQL) || g.targets(D::Redshift))) {
    VANTREL_TRY(write_ranked_operand(g, r.this_, K::RegexpILike, false));
    g.write(" ~* ");
    return write_ranked_operand(g, r.expression, K::RegexpILike, true);
  }
  if (!flag && g.targets(D::ClickHouse)) {
    // ClickHouse function names are case-sensitive.
    g.write("match(");
    VANTREL_TRY(generate_subexpression(g, r.this_));
    g.write(", ");
    VANTREL_TRY(write_case_insensitive_pattern(g, r.expression));
    g.write(')');
    return gen_ok();
  }
  if (!flag && g.targets(D::DuckDB)) {
    // DuckDB has no REGEXP_LIKE; its partial match takes the 'i' option.
    CallWriter call(g, "REGEXP_MATCHES");
    VANTREL_TRY(call.arg(r.this_));
    VANTREL_TRY(call.arg(r.expression));
    g.write(", 'i'");
    return call.close();
  }
  if (g.targets(D::Snowflake)) {
    write_keyword(g, "REGEXP_LIKE");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, r.this_));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, r.expression));
    g.write(", ");
    if (flag) {
      VANTREL_TRY(generate_subexpression(g, *r.flag));
    } else {
      g.write("'i'");
    }
    g.write(')');
    return gen_ok();
  }
  VANTREL_TRY(write_ranked_operand(g, r.this_, K::RegexpILike, false));
  write_keyword(g, " REGEXP_ILIKE ");
  VANTREL_TRY(write_ranked_operand(g, r.expression, K::RegexpILike, true));
  if (flag) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *r.flag));
  }
  return gen_ok();
}

}  // namespace

std::string_view duckdb_regexp_like_name(const Generator& g) {
  return query_rules(g.config().source_dialect).regexp_match_span == RegexpMatchSpan::Whole ? "REGEXP_FULL_MATCH"
                                                                                           : "REGEXP_MATCHES";
}

GenStatus write_duckdb_match_count(Generator& g, const Expression& value, const Expression& pattern,
                                   const Expression* options) {
  write_keyword(g, "LEN");
  g.write('(');
  CallWriter call(g, "REGEXP_EXTRACT_ALL");
  VANTREL_TRY(call.arg(value));
  VANTREL_TRY(call.arg(pattern));
  if (options != nullptr) {
    call.raw_arg("0");
    VANTREL_TRY(call.arg(*options));
  }
  VANTREL_TRY(call.close());
  g.write(')');
  return gen_ok();
}

GenStatus generate_regexp_count(Generator& g, const ast::RegexpCount& r) {
  if (g.targets(D::DuckDB) && !r.position.has_value() && !r.parameters.has_value())
    return write_duckdb_match_count(g, r.this_, r.expression, nullptr);
  // From the first character, with flags: the flags are DuckDB's options.
  if (g.targets(D::DuckDB) && r.position.has_value() && r.parameters.has_value()) {
    const std::string* start = expr_detail::number_literal_text(ast::unwrap_annotated(*r.position));
    if (start != nullptr && *start == "1") return write_duckdb_match_count(g, r.this_, r.expression, &*r.parameters);
  }
  return generate_call(g, "REGEXP_COUNT", {&r.this_, &r.expression, opt(r.position), opt(r.parameters)});
}

GenStatus generate_regexp_instr(Generator& g, const ast::RegexpInstr& r) {
  return generate_call(g, "REGEXP_INSTR", {&r.this_, &r.expression, opt(r.position), opt(r.occurrence),
                                           opt(r.option), opt(r.parameters), opt(r.group)});
}

GenStatus generate_regexp_split(Generator& g, const ast::RegexpSplit& r) {
  return generate_call(g, "REGEXP_SPLIT", {&r.this_, &r.expression, opt(r.limit)});
}

GenStatus generate_regexp_full_match(Generator& g, const ast::RegexpFullMatch& r) {
  VANTREL_TRY(report_dropped(g, "the options of REGEXP_FULL_MATCH after the first", r.options.size() > 1));
  ast::RegexpFunc f;
  f.this_ = r.this_;
  f.pattern = r.expression;
  if (!r.options.empty()) f.flags = r.options.front();
  std::string dot_flag;
  VANTREL_TRY(keep_dot(g, f.pattern, f.flags.has_value(), dot_flag));
  if (!dot_flag.empty()) f.flags = expr_detail::make_string_literal(dot_flag);
  return write_whole_text_match(g, f);
}

GenStatus generate_regexp_extract_all(Generator& g, const ast::RegexpExtractAll& r) {
  VANTREL_TRY(report_dropped(g, "the parameters, position and occurrence of REGEXP_EXTRACT_ALL",
                             r.parameters.has_value() || r.position.has_value() || r.occurrence.has_value()));
  return generate_call(g, "REGEXP_EXTRACT_ALL", {&r.this_, &r.expression, opt(r.group)});
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// REGEXP_EXTRACT and REGEXP_REPLACE with their arguments in field order.

namespace varilex {

GenStatus generate_regexp_extract(Generator& g, const ast::RegexpExtractFunc& r) {
  return expr_detail::generate_call(g, "REGEXP_EXTRACT", {&r.this_, &r.pattern, expr_detail::opt(r.group)});
}

GenStatus generate_regexp_replace(Generator& g, const ast::RegexpReplaceFunc& r) {
  if (!r.flags.has_value()) {
    const RegexpReplaceMatches read = query_rules(g.config().source_dialect).regexp_replace_matches;
    const RegexpReplaceMatches own = query_rules(g.dialect()).regexp_replace_matches;
    if (read == RegexpReplaceMatches::All && own == RegexpReplaceMatches::First) {
      // Every match, as the source replaces them.
      CallWriter call(g, "REGEXP_REPLACE");
      VANTREL_TRY(call.arg(r.this_));
      VANTREL_TRY(call.arg(r.pattern));
      VANTREL_TRY(call.arg(r.replacement));
      call.string_arg("g");
      return call.close();
    }
    if (read == RegexpReplaceMatches::First && own == RegexpReplaceMatches::All)
      VANTREL_TRY(report_unsupported(g, "REGEXP_REPLACE of the first match only is not supported by this dialect"));
  }
  return expr_detail::generate_call(g, "REGEXP_REPLACE",
                                    {&r.this_, &r.pattern, &r.replacement, expr_detail::opt(r.flags)});
}

GenStatus generate_regexp_like(Generator& g, const ast::RegexpFunc& given) {
  ast::RegexpFunc f = given;
  std::string dot_flag;
  VANTREL_TRY(keep_dot(g, f.pattern, f.flags.has_value(), dot_flag));
  if (!dot_flag.empty()) f.flags = expr_detail::make_string_literal(dot_flag);
  const Expression* flags = f.flags ? &*f.flags : nullptr;
  if (read_anywhere_written_whole(g)) return write_any_part_match(g, f.this_, f.pattern, flags, "");
  if (query_rules(g.config().source_dialect).regexp_match_span == RegexpMatchSpan::Whole)
    return write_whole_text_match(g, f);
  return generate_regexp_like_as_written(g, f);
}

namespace {

GenStatus write_whole_text_match(Generator& g, const ast::RegexpFunc& f) {
  // DuckDB has a match of each kind (and so has the tree, which no target
  // spells).
  if (g.targets(D::DuckDB) || g.targets(kNoDialect)) {
    CallWriter call(g, "REGEXP_FULL_MATCH");
    VANTREL_TRY(call.arg(f.this_));
    VANTREL_TRY(call.arg(f.pattern));
    VANTREL_TRY(call.arg(f.flags));
    return call.close();
  }
  // An anchored pattern means the same under either reading: a target
  // whose reading is not known gets one too.
  if (query_rules(g.dialect()).regexp_match_span == RegexpMatchSpan::Whole)
    return generate_regexp_like_as_written(g, f);
  if (!flags_keep_anchors(f.flags ? &*f.flags : nullptr))
    VANTREL_TRY(report_unsupported(g, "REGEXP_LIKE of the whole text with these flags is not supported by this "
                                      "dialect"));
  ast::RegexpFunc anchored = f;
  VANTREL_TRY(anchored_pattern(g, f.pattern, anchored.pattern));
  return generate_regexp_like_as_written(g, anchored);
}

}  // namespace

namespace {

GenStatus generate_regexp_like_as_written(Generator& g, const ast::RegexpFunc& f) {
  if (!f.flags.has_value()) {
    std::string_view infix;
    if (g.targets(D::PostgreSQL)) infix = " ~ ";
    if (g.targets(D::Exasol)) infix = " REGEXP_LIKE ";
    if (targets_any(g, {D::Hive, D::Spark, D::Databricks, D::SingleStore})) infix = " RLIKE ";
    // SQLite has no REGEXP_LIKE (only the operator, given a function), nor
    // have MySQL before 8 and MariaDB: the operator reads in all of them.
    if (targets_any(g, {D::SQLite, D::MySQL})) infix = " REGEXP ";
    if (!infix.empty()) {
      VANTREL_TRY(write_ranked_operand(g, f.this_, K::RegexpLike, false));
      write_keyword(g, infix);
      return write_ranked_operand(g, f.pattern, K::RegexpLike, true);
    }
    // BigQuery has no REGEXP_LIKE.
    if (g.targets(D::BigQuery)) {
      CallWriter call(g, "REGEXP_CONTAINS");
      VANTREL_TRY(call.arg(f.this_));
      VANTREL_TRY(call.arg(f.pattern));
      return call.close();
    }
    if (g.targets(D::ClickHouse)) {
      // ClickHouse names are case-sensitive.
      g.write("match");
      CallWriter call(g, "match", CallWriter::NameWritten{});
      VANTREL_TRY(call.arg(f.this_));
      VANTREL_TRY(call.arg(f.pattern));
      return call.close();
    }
  }
  std::string_view name = g.targets(D::StarRocks) ? "REGEXP" : "REGEXP_LIKE";
  if (g.targets(D::DuckDB)) name = duckdb_regexp_like_name(g);
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.pattern));
  VANTREL_TRY(call.arg(f.flags));
  return call.close();
}

}  // namespace

}  // namespace varilex
