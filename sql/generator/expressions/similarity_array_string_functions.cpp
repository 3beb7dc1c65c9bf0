// Writers of the kinds described in
// sql/ast/nodes/similarity_array_string_functions.toml that need more than
// the shared call forms of writers/*.toml: OPERATOR(...), ||, the argument
// and sketch aggregates, BOOLAND/BOOLOR, GROUPING, lists, APPLY, COLUMNS,
// encryption and the optional-argument functions of that family.
#include <string>

#include "sql/ast/records.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;


// Shared body of ARG_MAX and ARG_MIN, which differ only in the name they pass. R has to offer
// this_, expression and count, and that is also the argument order for both functions.
template <class R>
GenStatus write_arg_extreme(Generator& g, std::string_view name, const R& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.count));
  return call.close();
}

// ((a) AND (b)): each operand keeps its own grouping.
template <class R>
GenStatus write_boolean_pair(Generator& g, std::string_view connective, const R& f) {
  // The outer pair holds the result together as one operand of whatever surrounds it, and the
  // inner pairs stop a looser operator inside an operand from regrouping. With AND, the operands a
  // OR b and c come out as ((a OR b) AND (c)).
  g.write("((");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(") ");
  write_keyword(g, connective);
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  g.write("))");
  return gen_ok();
}

}  // namespace

GenStatus generate_operator(Generator& g, const ast::Operator& o) {
  VANTREL_TRY(generate_subexpression(g, o.this_));
  g.write(' ');
  if (o.operator_.has_value()) {
    write_keyword(g, "OPERATOR");
    g.write('(');
    // Only the operator's name or path is rendered here; the keyword and its parentheses come from
    // this function, as in a OPERATOR(s.+) b.
    VANTREL_TRY(generate_subexpression(g, *o.operator_));
    g.write(')');
  }
  // Comments attached to the node go between the operator and the right operand, ahead of the
  // space that separates the two.
  write_trailing_comments(g, o.comments);
  g.write(' ');
  return generate_subexpression(g, o.expression);
}

GenStatus generate_dpipe(Generator& g, const ast::DPipe& p) {
  if (g.targets(D::MySQL) || g.targets(D::Solr)) {
    // MySQL and Solr read || as OR: the whole chain becomes one CONCAT.
    std::vector<const Expression*> operands;
    // Both sides are flattened into one list, left before right, so a || b || c gives CONCAT(a, b,
    // c) and not nested calls. The list holds pointers into the tree, which keeps ownership of the
    // operands.
    flatten_concat_chain(p.this_, operands);
    flatten_concat_chain(p.expression, operands);
    CallWriter call(g, "CONCAT");
    for (const Expression* e : operands) VANTREL_TRY(call.arg(*e));
    return call.close();
  }
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(" || ");
  return generate_subexpression(g, p.expression);
}

GenStatus generate_arg_max(Generator& g, const ast::ArgMax& f) { return write_arg_extreme(g, "ARG_MAX", f); }
GenStatus generate_arg_min(Generator& g, const ast::ArgMin& f) { return write_arg_extreme(g, "ARG_MIN", f); }
GenStatus generate_hash_agg(Generator& g, const ast::HashAgg& f) { return write_head_and_list(g, "HASH_AGG", f); }
GenStatus generate_minhash(Generator& g, const ast::Minhash& f) { return write_head_and_list(g, "MINHASH", f); }
GenStatus generate_hll(Generator& g, const ast::Hll& f) { return write_head_and_list(g, "HLL", f); }
GenStatus generate_elt(Generator& g, const ast::Elt& f) { return write_head_and_list(g, "ELT", f); }
// The node becomes the plain connective and not a BOOLAND call, so the grouping that a call would
// give has to come from the parentheses of write_boolean_pair.
GenStatus generate_booland(Generator& g, const ast::Booland& f) { return write_boolean_pair(g, "AND", f); }
GenStatus generate_boolor(Generator& g, const ast::Boolor& f) { return write_boolean_pair(g, "OR", f); }

GenStatus generate_grouping(Generator& g, const ast::Grouping& f) {
  // GROUPING takes a single expression in T-SQL and Fabric, so two or more switch to GROUPING_ID:
  // GROUPING(a, b) becomes GROUPING_ID(a, b), while GROUPING(a) keeps its name on all targets.
  const bool id = f.expressions.size() >= 2 && (g.targets(D::TSQL) || g.targets(D::Fabric));
  CallWriter call(g, id ? "GROUPING_ID" : "GROUPING");
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_grouping_id(Generator& g, const ast::GroupingId& f) {
  // The name is fixed here; unlike generate_grouping, neither the target nor the number of
  // expressions changes it.
  CallWriter call(g, "GROUPING_ID");
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

GenStatus generate_list(Generator& g, const ast::List& l) {
  const auto& items = l.expressions;
  // A lone SELECT takes the call form on every target, so this test has to come before the bracket
  // choice. The size is checked first because items[0] does not exist in an empty list.
  if (items.size() == 1 && items[0].is(K::Select)) return generate_single_argument_call(g, "LIST", items[0]);
  // Materialize builds lists as LIST[1, 2], the other targets get LIST(1, 2). One flag drives both
  // the opening and the closing character, so they cannot disagree.
  const bool brackets = g.targets(D::Materialize);
  write_keyword(g, "LIST");
  g.write(brackets ? '[' : '(');
  VANTREL_TRY(generate_list(g, items));
  g.write(brackets ? ']' : ')');
  return gen_ok();
}

GenStatus generate_at_index(Generator& g, const ast::AtIndex& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  write_keyword(g, " AT ");
  return generate_subexpression(g, a.expression);
}

GenStatus generate_apply(Generator& g, const ast::Apply& a) {
  VANTREL_TRY(generate_subexpression(g, a.this_));
  g.write(' ');
  write_keyword(g, "APPLY");
  // The argument is enclosed here, giving t APPLY(f) with no space after the keyword.
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, a.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_columns(Generator& g, const ast::Columns& c) {
  // unpack may be absent or hold some other expression than a literal; in both cases flag is null.
  const auto* flag = c.unpack.has_value() ? c.unpack->get_if<ast::BooleanLiteral>() : nullptr;
  // A non-null flag also proves that unpack has a value, which makes the dereference after it
  // valid. Only a literal true adds the star, as in *COLUMNS(x); a literal false is written like
  // an absent one.
  if (flag != nullptr && c.unpack->is(K::Boolean) && flag->value) g.write('*');
  return generate_single_argument_call(g, "COLUMNS", c.this_);
}

GenStatus generate_encode(Generator& g, const ast::Encode& e) {
  CallWriter call(g, "ENCODE");
  VANTREL_TRY(call.arg(e.this_));
  VANTREL_TRY(call.arg(e.charset));
  return call.close();
}

GenStatus generate_encrypt(Generator& g, const ast::Encrypt& e) {
  CallWriter call(g, "ENCRYPT");
  VANTREL_TRY(call.arg(e.this_));
  // These arguments are positional, so the order of this list is the order in the SQL text:
  // passphrase, then aad, then encryption_method.
  VANTREL_TRY(call.optional_args({&e.passphrase, &e.aad, &e.encryption_method}));
  return call.close();
}

GenStatus generate_encrypt_raw(Generator& g, const ast::EncryptRaw& e) {
  CallWriter call(g, "ENCRYPT_RAW");
  VANTREL_TRY(call.arg(e.this_));
  // Here key and iv both stand ahead of aad, so the list cannot be shared with generate_encrypt,
  // where aad directly follows the passphrase.
  VANTREL_TRY(call.optional_args({&e.key, &e.iv, &e.aad, &e.encryption_method}));
  return call.close();
}

GenStatus generate_approx_top_k(Generator& g, const ast::ApproxTopK& f) {
  CallWriter call(g, "APPROX_TOP_K");
  VANTREL_TRY(call.arg(f.this_));
  // The list passes addresses of the optional fields, and counters has to stay behind expression
  // because the call tells them apart by position only.
  VANTREL_TRY(call.optional_args({&f.expression, &f.counters}));
  return call.close();
}

GenStatus generate_ai_classify(Generator& g, const ast::AIClassify& f) {
  CallWriter call(g, "AI_CLASSIFY");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.optional_args({&f.categories, &f.config}));
  return call.close();
}

GenStatus generate_translate(Generator& g, const ast::Translate& f) {
  CallWriter call(g, "TRANSLATE");
  VANTREL_TRY(call.arg(f.this_));
  // from_ comes before to, as in TRANSLATE(s, 'ab', 'xy'), which maps a to x and b to y. Swapping
  // them would reverse the mapping.
  VANTREL_TRY(call.optional_args({&f.from_, &f.to}));
  return call.close();
}

GenStatus generate_having_max(Generator& g, const ast::HavingMax& h) {
  VANTREL_TRY(generate_subexpression(g, h.this_));
  // The presence of max decides the direction, not a value inside it: set gives x HAVING MAX y,
  // absent gives x HAVING MIN y.
  write_keyword(g, h.max.has_value() ? " HAVING MAX " : " HAVING MIN ");
  return generate_subexpression(g, h.expression);
}

GenStatus generate_array_sum(Generator& g, const ast::ArraySum& f) {
  // ClickHouse names are case-sensitive.
  if (g.targets(D::ClickHouse)) {
    g.write("arraySum");
  } else {
    write_keyword(g, "ARRAY_SUM");
  }
  // NameWritten tells the call writer that the name is already out. The name must therefore be
  // written before this constructor runs, and the string passed here does not replace arraySum.
  CallWriter call(g, "ARRAY_SUM", CallWriter::NameWritten{});
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  return call.close();
}

GenStatus generate_check_xml(Generator& g, const ast::CheckXml& c) {
  return generate_single_argument_call(g, "CHECK_XML", c.this_);
}

GenStatus generate_st_distance(Generator& g, const ast::StDistance& f) {
  CallWriter call(g, "ST_DISTANCE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.use_spheroid));
  return call.close();
}

}  // namespace varilex
