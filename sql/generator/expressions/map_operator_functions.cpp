// Writers of the kinds described in sql/ast/nodes/map_operator_functions.toml:
// NULLIF, XOR, slices, map constructors and map functions, and the small
// functions of that family, and MATCH ... AGAINST.
#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"

namespace varilex {

GenStatus generate_nullif(Generator& g, const ast::Nullif& f) {
  return generate_named_function_call(g, "NULLIF", f.this_, f.expression);
}

GenStatus generate_xor(Generator& g, const ast::Xor& x) {
  // One flag serves all three sources of operands, so the separator goes only between operands
  // that are really written. With this_ absent, expression a and expressions [b, c], the result is
  // a XOR b XOR c; with everything absent, nothing is written.
  bool first = true;
  const auto operand = [&](const Expression& e) -> GenStatus {
    if (!first) write_keyword(g, " XOR ");
    first = false;
    return generate_xor_operand(g, e);
  };
  if (x.this_.has_value()) VANTREL_TRY(operand(*x.this_));
  if (x.expression.has_value()) VANTREL_TRY(operand(*x.expression));
  for (const auto& e : x.expressions) VANTREL_TRY(operand(e));
  return gen_ok();
}

// Each bound may be absent, but the first colon is always written, so a missing bound stays
// visible by position: a lone this_ of 1 gives 1:, a lone step of 2 gives ::2, and no parts at all
// give a single colon.
GenStatus generate_slice(Generator& g, const ast::Slice& s) {
  if (s.this_.has_value()) VANTREL_TRY(generate_subexpression(g, *s.this_));
  g.write(':');
  if (s.expression.has_value()) VANTREL_TRY(generate_subexpression(g, *s.expression));
  if (s.step.has_value()) {
    g.write(':');
    VANTREL_TRY(generate_subexpression(g, *s.step));
  }
  return gen_ok();
}

namespace {

// R needs only keys and values that can be sized and indexed, which lets Map and VarMap share one
// spelling, with keys and values alternating as arguments.
template <class R>
GenStatus write_map_pairs(Generator& g, const R& m) {
  write_keyword(g, "MAP");
  g.write('(');
  // The shorter list sets the number of pairs, so neither index can run past its end: keys [a, b,
  // c] with values [1, 2] give MAP(a, 1, b, 2).
  const std::size_t pairs = std::min(m.keys.size(), m.values.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_subexpression(g, m.keys[i]));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, m.values[i]));
  }
  g.write(')');
  // Checked after the closing parenthesis, so the text is already balanced if generation goes on
  // past the report.
  if (m.keys.size() != m.values.size())
    return report_unsupported(g, "MAP with unequal numbers of keys and values: the unpaired ones are not written");
  return gen_ok();
}

}  // namespace

GenStatus generate_map(Generator& g, const ast::Map& m) { return write_map_pairs(g, m); }
GenStatus generate_var_map(Generator& g, const ast::VarMap& m) { return write_map_pairs(g, m); }

GenStatus generate_to_map(Generator& g, const ast::ToMap& m) {
  // A query has no entries to list here, so it becomes the single argument of a MAP call and skips
  // the bracket forms below.
  if (m.this_.is(ExpressionKind::Select)) return generate_single_argument_call(g, "MAP", m.this_);
  // DuckDB gets MAP {k: v}, every other target MAP[k => v]; the opening, separator and closing
  // must all follow this same flag.
  const bool duckdb = g.targets(DialectType::DuckDB);
  write_keyword(g, "MAP");
  g.write(duckdb ? " {" : "[");
  const std::string_view separator = duckdb ? ": " : " => ";
  if (m.this_.is(ExpressionKind::Struct)) {
    const auto& fields = m.this_.as<ast::Struct>().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) g.write(", ");
      const Expression& value = fields[i].second;
      // A PropertyEQ carries both key and value as its left and right sides, so the first member
      // of the field is not read. A field of another kind is written as its value alone, with no
      // separator.
      if (value.is(ExpressionKind::PropertyEQ)) {
        const auto& pair = value.as<ast::BinaryOp>();
        VANTREL_TRY(generate_subexpression(g, pair.left));
        g.write(separator);
        VANTREL_TRY(generate_subexpression(g, pair.right));
      } else {
        VANTREL_TRY(generate_subexpression(g, value));
      }
    }
  }
  g.write(duckdb ? '}' : ']');
  // By now an operand of another kind has left an empty literal, which is reported; a struct with
  // no fields gives the same text without a report.
  if (!m.this_.is(ExpressionKind::Struct))
    return report_unsupported(g, "MAP literal over an operand that is neither a query nor a struct");
  return gen_ok();
}

GenStatus generate_map_cat(Generator& g, const ast::MapCat& m) {
  return generate_named_function_call(g, "MAP_CAT", m.this_, m.expression);
}

namespace {


}  // namespace

GenStatus generate_map_pick(Generator& g, const ast::MapPick& m) { return write_head_and_list(g, "MAP_PICK", m); }
GenStatus generate_map_delete(Generator& g, const ast::MapDelete& m) { return write_head_and_list(g, "MAP_DELETE", m); }
GenStatus generate_format(Generator& g, const ast::Format& f) { return write_head_and_list(g, "FORMAT", f); }

GenStatus generate_map_insert(Generator& g, const ast::MapInsert& m) {
  CallWriter call(g, "MAP_INSERT");
  VANTREL_TRY(call.arg(m.this_));
  VANTREL_TRY(call.optional_args({&m.key, &m.value, &m.update_flag}));
  return call.close();
}

GenStatus generate_parse_ip(Generator& g, const ast::ParseIp& p) {
  CallWriter call(g, "PARSE_IP");
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.optional_args({&p.type_, &p.permissive}));
  return call.close();
}

GenStatus generate_parse_url(Generator& g, const ast::ParseUrl& p) {
  CallWriter call(g, "PARSE_URL");
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.optional_args({&p.part_to_extract, &p.key, &p.permissive}));
  return call.close();
}

GenStatus generate_getbit(Generator& g, const ast::Getbit& f) {
  return generate_named_function_call(g, "GETBIT", f.this_, f.expression);
}

GenStatus generate_decode_case(Generator& g, const ast::DecodeCase& d) {
  CallWriter call(g, "DECODE");
  // The arguments go out in stored order, because DECODE tells search values from results by
  // position alone.
  VANTREL_TRY(call.args(d.expressions));
  return call.close();
}

GenStatus generate_get_extract(Generator& g, const ast::GetExtract& e) {
  VANTREL_TRY(generate_subexpression(g, e.this_));
  g.write('[');
  VANTREL_TRY(generate_subexpression(g, e.expression));
  g.write(']');
  return gen_ok();
}

}  // namespace varilex

// ---- full-text match ---------------------------------------------------------

namespace varilex {

GenStatus generate_match_against(Generator& g, const ast::MatchAgainst& m) {
  if (targets_any(g, {DialectType::PostgreSQL, DialectType::Redshift})) {
    // The columns become text-search matches joined by OR; a search mode
    // has no place there.
    const std::size_t n = m.expressions.size();
    // Tested before the first write, so this case leaves no partial text behind.
    if (n == 0) return report_unsupported(g, "MATCH without columns is not supported for this dialect");
    // OR binds more loosely than AND, so several columns need the group to stay one condition
    // beside a neighbouring AND. Columns a and b with search q give (a @@ q OR b @@ q), the search
    // being written again for each column.
    if (n > 1) g.write('(');
    for (std::size_t i = 0; i < n; ++i) {
      if (i) write_keyword(g, " OR ");
      VANTREL_TRY(generate_subexpression(g, m.expressions[i]));
      g.write(" @@ ");
      VANTREL_TRY(generate_subexpression(g, m.this_));
    }
    if (n > 1) g.write(')');
    if (m.modifier.has_value()) return report_unsupported(g, "MATCH ... AGAINST search modes are not supported for this dialect");
    return gen_ok();
  }
  write_keyword(g, "MATCH");
  g.write('(');
  VANTREL_TRY(generate_list(g, m.expressions));
  g.write(')');
  write_keyword(g, " AGAINST");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, m.this_));
  // The modifier belongs inside the AGAINST parentheses, separated from the search text by a
  // space, not a comma.
  if (m.modifier.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *m.modifier));
  }
  g.write(')');
  return gen_ok();
}

}  // namespace varilex
