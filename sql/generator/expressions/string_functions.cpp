// Writers of the kinds described in sql/ast/nodes/string_functions.toml that
// the generator core leaves to the node writers: IF and DECODE, TRIM,
// SPLIT, REPEAT, OVERLAY, REPLACE, POSITION, SUBSTRING, CHAR, CONCAT_WS,
// REGEXP_LIKE and the position of a substring in each target's function.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;


}  // namespace

GenStatus generate_if_func(Generator& g, const ast::IfFunc& f) {
  const D d = g.dialect();
  // These targets get a conditional expression and not a function call. One body serves both
  // spellings because only the first and last words differ: CASE WHEN c THEN a ELSE b END, or IF c
  // THEN a ELSE b ENDIF for Exasol.
  if (d == D::Generic || d == kNoDialect || d == D::Exasol) {
    const bool exasol = d == D::Exasol;
    write_keyword(g, exasol ? "IF " : "CASE WHEN ");
    VANTREL_TRY(generate_subexpression(g, f.condition));
    write_keyword(g, " THEN ");
    VANTREL_TRY(generate_subexpression(g, f.true_value));
    // Without a false value the ELSE part is left out, and in CASE an unmatched condition then
    // yields NULL.
    if (f.false_value.has_value()) {
      write_keyword(g, " ELSE ");
      VANTREL_TRY(generate_subexpression(g, *f.false_value));
    }
    write_keyword(g, exasol ? " ENDIF" : " END");
    return gen_ok();
  }
  std::string_view name = "IF";
  if (d == D::Snowflake) name = "IFF";
  if (d == D::SQLite || d == D::TSQL) name = "IIF";
  // The backticks are part of the name, so it goes out as a quoted identifier.
  if (d == D::Drill) name = "`IF`";
  // For ClickHouse the spelling stored in the node is kept, but only while it is one plain word;
  // otherwise the name stays IF. The view refers to text owned by the node, which outlives this
  // call.
  if (d == D::ClickHouse && f.original_name.has_value() && is_plain_identifier(*f.original_name))
    name = *f.original_name;
  // These names keep their spelling in every keyword case.
  g.write(name);
  // The name is already out, in its exact spelling, so the call writer must go on from there and
  // not write it again.
  CallWriter call(g, name, CallWriter::NameWritten{});
  VANTREL_TRY(call.arg(f.condition));
  VANTREL_TRY(call.arg(f.true_value));
  VANTREL_TRY(call.arg(f.false_value));
  return call.close();
}

GenStatus generate_decode(Generator& g, const ast::DecodeFunc& f) {
  CallWriter call(g, "DECODE");
  VANTREL_TRY(call.arg(f.this_));
  // Search values and results alternate in stored order, so the pairs (1, 'a') and (2, 'b') give
  // DECODE(x, 1, 'a', 2, 'b').
  for (const auto& [search, result] : f.search_results) {
    VANTREL_TRY(call.arg(search));
    VANTREL_TRY(call.arg(result));
  }
  // The default comes after all pairs: DECODE recognises it only as the last argument without a
  // partner, so placed earlier it would be read as a search value.
  VANTREL_TRY(call.arg(f.default_));
  return call.close();
}

GenStatus generate_trim(Generator& g, const ast::TrimFunc& t) {
  using P = ast::TrimPosition;
  // One side without characters has a function of its own: LEADING gives LTRIM(x) and TRAILING
  // gives RTRIM(x). BOTH and any call with characters go on to TRIM.
  if (!t.characters.has_value() && t.position_explicit && t.position != P::Both)
    return generate_single_argument_call(g, t.position == P::Leading ? "LTRIM" : "RTRIM", t.this_);
  write_keyword(g, "TRIM");
  g.write('(');
  // Chooses between TRIM(c FROM x) and TRIM(x, c). The node can ask for the first form, and the
  // four targets listed here get it whenever characters are given.
  bool standard = t.sql_standard_syntax ||
                  (t.characters.has_value() && targets_any(g, {D::Hive, D::Spark, D::ClickHouse, D::Databricks}));
  // BOTH is what TRIM does by default, so without characters it is dropped and the result is
  // TRIM(x), even if the node asked for the standard syntax. This line must follow the one above,
  // because it overrides it.
  if (!t.characters.has_value() && t.position_explicit && t.position == P::Both) standard = false;
  if (standard) {
    if (t.position_explicit) {
      // The array is indexed by the numeric value of TrimPosition, so its order has to match that
      // enumeration: Both, Leading, Trailing.
      static constexpr const char* kSides[] = {"BOTH ", "LEADING ", "TRAILING "};
      write_keyword(g, kSides[static_cast<std::size_t>(t.position)]);
    }
    if (t.characters.has_value()) {
      VANTREL_TRY(generate_subexpression(g, *t.characters));
      g.write(' ');
    }
    write_keyword(g, "FROM ");
    VANTREL_TRY(generate_subexpression(g, t.this_));
  } else {
    VANTREL_TRY(generate_subexpression(g, t.this_));
    if (t.characters.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *t.characters));
    }
    // A side that gets here always comes with characters, since the case without them returned at
    // the top. TRIM(x, c) has no word for the side, so its loss is reported; BOTH needs no report
    // because it is the default.
    if (t.position_explicit && t.position != P::Both)
      VANTREL_TRY(report_unsupported(g, "TRIM(string, characters) cannot name the side that is trimmed"));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_split(Generator& g, const ast::SplitFunc& f) {
  return generate_named_function_call(g, "SPLIT", f.this_, f.delimiter);
}

GenStatus generate_repeat(Generator& g, const ast::RepeatFunc& f) {
  return generate_named_function_call(g, "REPEAT", f.this_, f.times);
}

GenStatus generate_replace(Generator& g, const ast::ReplaceFunc& f) {
  CallWriter call(g, "REPLACE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.old));
  VANTREL_TRY(call.arg(f.new_));
  return call.close();
}

GenStatus generate_overlay(Generator& g, const ast::OverlayFunc& f) {
  write_keyword(g, "OVERLAY");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " PLACING ");
  VANTREL_TRY(generate_subexpression(g, f.replacement));
  write_keyword(g, " FROM ");
  VANTREL_TRY(generate_subexpression(g, f.from));
  // FOR gives the number of characters replaced: OVERLAY('abcdef' PLACING 'ZZ' FROM 2 FOR 3)
  // yields aZZef. Without it, standard SQL uses the length of the replacement.
  if (f.length.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(generate_subexpression(g, *f.length));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_position(Generator& g, const ast::PositionFunc& f) {
  write_keyword(g, "POSITION");
  g.write('(');
  // ClickHouse takes the searched string first and separates with a comma, so the operands change
  // places: POSITION(s, sub) here, POSITION(sub IN s) elsewhere.
  if (g.targets(D::ClickHouse)) {
    VANTREL_TRY(generate_subexpression(g, f.string));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.substring));
  } else {
    VANTREL_TRY(generate_subexpression(g, f.substring));
    write_keyword(g, " IN ");
    VANTREL_TRY(generate_subexpression(g, f.string));
  }
  // A start position follows either form after a comma, inside the same parentheses.
  if (f.start.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.start));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_substring(Generator& g, const ast::SubstringFunc& f) {
  write_keyword(g, targets_any(g, {D::Trino, D::Presto, D::Oracle, D::Athena}) ? "SUBSTR" : "SUBSTRING");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The node's own syntax is the starting point and the target can override it in either
  // direction, so the two tests below must come after this line. The results are SUBSTRING(s FROM
  // 2 FOR 3) or SUBSTRING(s, 2, 3).
  bool from_for = f.from_for_syntax;
  if (targets_any(g, {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric})) from_for = false;
  if (g.targets(D::PostgreSQL)) from_for = true;
  // The separator is split so that FROM passes through write_keyword, while the comma form needs
  // no keyword.
  g.write(from_for ? " " : ", ");
  if (from_for) write_keyword(g, "FROM ");
  VANTREL_TRY(generate_subexpression(g, f.start));
  if (f.length.has_value()) {
    // The length must use the same style as the start, since FROM cannot be combined with a comma
    // before the length.
    if (from_for) {
      write_keyword(g, " FOR ");
    } else {
      g.write(", ");
    }
    VANTREL_TRY(generate_subexpression(g, *f.length));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_char_func(Generator& g, const ast::CharFunc& f) {
  // A stored name stands only while it is one word.
  std::string_view name = "CHAR";
  if (f.name.has_value() && is_plain_identifier(*f.name)) name = *f.name;
  CallWriter call(g, name);
  VANTREL_TRY(call.args(f.args));
  // USING belongs inside the parentheses but is not an argument. It is therefore written past the
  // call writer, after the arguments and before close, and gets no comma: CHAR(77, 121 USING
  // utf8mb4).
  if (f.charset.has_value()) {
    write_keyword(g, " USING ");
    write_stored_name(g, *f.charset);
  }
  return call.close();
}

GenStatus generate_concat_ws(Generator& g, const ast::ConcatWs& f) {
  CallWriter call(g, "CONCAT_WS");
  // The separator leads the list, as in CONCAT_WS(',', a, b); in any other place it would be
  // joined as a value.
  VANTREL_TRY(call.arg(f.separator));
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_regexp_like(Generator& g, const ast::RegexpFunc& f) {
  // Neither the infix operators nor the ClickHouse call below has a place for flags. A node with
  // flags therefore skips this block on every target and takes the function form, as in
  // REGEXP_LIKE(s, p, 'i').
  if (!f.flags.has_value()) {
    std::string_view infix;
    if (g.targets(D::PostgreSQL)) infix = " ~ ";
    if (g.targets(D::Exasol)) infix = " REGEXP_LIKE ";
    if (targets_any(g, {D::Hive, D::Spark, D::Databricks, D::SingleStore})) infix = " RLIKE ";
    // An empty infix means that no operator was chosen for the target. The chosen string carries
    // its own spaces, so PostgreSQL gets s ~ p and Spark gets s RLIKE p.
    if (!infix.empty()) {
      VANTREL_TRY(generate_subexpression(g, f.this_));
      write_keyword(g, infix);
      return generate_subexpression(g, f.pattern);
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
  // Reached when flags are present, or when the target has neither an infix operator nor the match
  // call.
  CallWriter call(g, g.targets(D::StarRocks) ? "REGEXP" : "REGEXP_LIKE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.pattern));
  VANTREL_TRY(call.arg(f.flags));
  return call.close();
}

}  // namespace varilex

// ---- position of a substring -------------------------------------------------

namespace varilex {

namespace {

// An argument the target's function has no place for: the call is still
// written without it, and the loss is reported.
GenStatus report_dropped_argument(Generator& g, std::string_view function, std::string_view argument,
                                  const std::optional<Expression>& value) {
  // An absent argument loses nothing, so callers can pass the optional field without testing it
  // first.
  if (!value.has_value()) return gen_ok();
  // The pieces join into one sentence: for LOCATE and occurrence it reads LOCATE: the occurrence
  // argument is not supported for this dialect.
  std::string message(function);
  message += ": the ";
  message += argument;
  message += " argument is not supported for this dialect";
  return report_unsupported(g, message);
}

}  // namespace

GenStatus generate_str_position(Generator& g, const ast::StrPosition& p) {
  // These targets use POSITION(sub IN s), which has no slot for a start or an occurrence. Both are
  // reported after the closing parenthesis, so the call itself is complete by then.
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave})) {
    write_keyword(g, "POSITION(");
    // IN is written only together with a substring, as it would otherwise stand without a left
    // operand.
    if (p.substr.has_value()) {
      VANTREL_TRY(generate_subexpression(g, *p.substr));
      g.write(" IN ");
    }
    VANTREL_TRY(generate_subexpression(g, p.this_));
    g.write(')');
    VANTREL_TRY(report_dropped_argument(g, "POSITION", "start position", p.position));
    return report_dropped_argument(g, "POSITION", "occurrence", p.occurrence);
  }
  const bool locate = targets_any(g, {D::MySQL, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks, D::SingleStore});
  const bool charindex = targets_any(g, {D::Snowflake, D::TSQL, D::Fabric});
  if (locate || charindex) {
    const std::string_view name = locate ? "LOCATE" : "CHARINDEX";
    CallWriter call(g, name);
    // LOCATE and CHARINDEX take the substring first, the functions further down take the string
    // first: LOCATE('b', s) against STRPOS(s, 'b'). A start position is third in both groups.
    VANTREL_TRY(call.arg(p.substr));
    VANTREL_TRY(call.arg(p.this_));
    VANTREL_TRY(call.arg(p.position));
    VANTREL_TRY(call.close());
    // The occurrence is reported under the name that was actually written, LOCATE or CHARINDEX.
    return report_dropped_argument(g, name, "occurrence", p.occurrence);
  }
  const bool instr = targets_any(g, {D::BigQuery, D::SQLite, D::Oracle, D::Teradata});
  CallWriter call(g, instr ? "INSTR" : (g.targets(D::ClickHouse) ? "POSITION" : "STRPOS"));
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.arg(p.substr));
  // INSTR reads the occurrence as its fourth argument, so the third must be filled even when no
  // start is given. The filler 1 means the first character: the second 'a' in s gives INSTR(s,
  // 'a', 1, 2). Without it the 2 would be taken as the start position.
  if (instr && p.occurrence.has_value() && !p.position.has_value()) {
    call.raw_arg("1");
  } else {
    VANTREL_TRY(call.arg(p.position));
  }
  VANTREL_TRY(call.arg(p.occurrence));
  return call.close();
}

}  // namespace varilex
