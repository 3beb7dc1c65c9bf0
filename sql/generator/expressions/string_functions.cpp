// Writers of the kinds described in sql/ast/nodes/string_functions.toml that
// the generator core leaves to the node writers: IF and DECODE, TRIM,
// SPLIT, REPEAT, OVERLAY, REPLACE, POSITION, SUBSTRING, CHAR, CONCAT_WS and
// REGEXP_LIKE.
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
  if (d == D::Generic || d == kNoDialect || d == D::Exasol) {
    const bool exasol = d == D::Exasol;
    write_keyword(g, exasol ? "IF " : "CASE WHEN ");
    VANTREL_TRY(generate_subexpression(g, f.condition));
    write_keyword(g, " THEN ");
    VANTREL_TRY(generate_subexpression(g, f.true_value));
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
  if (d == D::Drill) name = "`IF`";
  if (d == D::ClickHouse && f.original_name.has_value() && is_plain_identifier(*f.original_name))
    name = *f.original_name;
  // These names keep their spelling in every keyword case.
  g.write(name);
  CallWriter call(g, name, CallWriter::NameWritten{});
  VANTREL_TRY(call.arg(f.condition));
  VANTREL_TRY(call.arg(f.true_value));
  VANTREL_TRY(call.arg(f.false_value));
  return call.close();
}

GenStatus generate_decode(Generator& g, const ast::DecodeFunc& f) {
  CallWriter call(g, "DECODE");
  VANTREL_TRY(call.arg(f.this_));
  for (const auto& [search, result] : f.search_results) {
    VANTREL_TRY(call.arg(search));
    VANTREL_TRY(call.arg(result));
  }
  VANTREL_TRY(call.arg(f.default_));
  return call.close();
}

GenStatus generate_trim(Generator& g, const ast::TrimFunc& t) {
  using P = ast::TrimPosition;
  if (!t.characters.has_value() && t.position_explicit && t.position != P::Both)
    return generate_single_argument_call(g, t.position == P::Leading ? "LTRIM" : "RTRIM", t.this_);
  write_keyword(g, "TRIM");
  g.write('(');
  bool standard = t.sql_standard_syntax ||
                  (t.characters.has_value() && targets_any(g, {D::Hive, D::Spark, D::ClickHouse, D::Databricks}));
  if (!t.characters.has_value() && t.position_explicit && t.position == P::Both) standard = false;
  if (standard) {
    if (t.position_explicit) {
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
  if (g.targets(D::ClickHouse)) {
    VANTREL_TRY(generate_subexpression(g, f.string));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.substring));
  } else {
    VANTREL_TRY(generate_subexpression(g, f.substring));
    write_keyword(g, " IN ");
    VANTREL_TRY(generate_subexpression(g, f.string));
  }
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
  bool from_for = f.from_for_syntax;
  if (targets_any(g, {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric})) from_for = false;
  if (g.targets(D::PostgreSQL)) from_for = true;
  g.write(from_for ? " " : ", ");
  if (from_for) write_keyword(g, "FROM ");
  VANTREL_TRY(generate_subexpression(g, f.start));
  if (f.length.has_value()) {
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
  if (f.charset.has_value()) {
    write_keyword(g, " USING ");
    write_stored_name(g, *f.charset);
  }
  return call.close();
}

GenStatus generate_concat_ws(Generator& g, const ast::ConcatWs& f) {
  CallWriter call(g, "CONCAT_WS");
  VANTREL_TRY(call.arg(f.separator));
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_regexp_like(Generator& g, const ast::RegexpFunc& f) {
  if (!f.flags.has_value()) {
    std::string_view infix;
    if (g.targets(D::PostgreSQL)) infix = " ~ ";
    if (g.targets(D::Exasol)) infix = " REGEXP_LIKE ";
    if (targets_any(g, {D::Hive, D::Spark, D::Databricks, D::SingleStore})) infix = " RLIKE ";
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
  CallWriter call(g, g.targets(D::StarRocks) ? "REGEXP" : "REGEXP_LIKE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.pattern));
  VANTREL_TRY(call.arg(f.flags));
  return call.close();
}

}  // namespace varilex
