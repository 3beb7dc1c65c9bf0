// Table, view and routine properties and a few DDL clauses that the query
// writers share: option lists, ROLLUP indexes, COLLATE, FALLBACK, partition
// ranges, SERDEPROPERTIES, routine SET options and MergeTree TTL.
#include "sql/ast/records.h"
#include "sql/generator/date_parts.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"

namespace varilex {

namespace {

// Writes the options without parentheses around them, for both the ANALYZE and the procedure
// writer.
GenStatus write_with_list(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, "WITH ");
  return generate_list(g, items);
}

// A string of digits, "-" and "." stands for a number in a partition step.
bool numeric_text(const Expression& e) {
  const auto* lit = e.get_if<ast::Literal>();
  const auto* s = lit ? lit->get_if<ast::Literal::String>() : nullptr;
  if (s == nullptr) return false;
  // This tests characters, not number syntax: '-1.5' passes and so would '1-2', while '1 day'
  // fails on its blank.
  for (char c : s->value)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
  return true;
}

// Writes a partition step. A numeric string loses its quotes, so INTERVAL '1' DAY becomes INTERVAL
// 1 DAY. Any other amount keeps its normal spelling, and a step that is no interval goes to the
// general writer.
GenStatus generate_partition_interval(Generator& g, const Expression& every) {
  if (!every.is(ExpressionKind::Interval)) return generate_subexpression(g, every);
  const auto& i = every.as<ast::Interval>();
  write_keyword(g, "INTERVAL");
  if (i.this_.has_value()) {
    g.write(' ');
    if (numeric_text(*i.this_)) {
      // Dereferencing without a null check holds here because numeric_text is true only for a
      // string literal.
      g.write(i.this_->as<ast::Literal>().get_if<ast::Literal::String>()->value);
    } else {
      VANTREL_TRY(generate_subexpression(g, *i.this_));
    }
  }
  if (i.unit.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_interval_unit_spec(g, *i.unit));
  }
  return gen_ok();
}

// Items one a line, one level deeper, ",\n" between them; the first line
// break is the caller's.
GenStatus write_ttl_lines(Generator& g, std::span<const Expression> items) {
  // No line break follows the last item, so whoever writes the next section starts it with its
  // own. The raw line breaks suit the pretty layout, the only one that calls this.
  ++g.indent_level;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(",\n");
    write_indent(g);
    VANTREL_TRY(generate_subexpression(g, items[i]));
  }
  --g.indent_level;
  return gen_ok();
}

}  // namespace

GenStatus generate_analyze_with(Generator& g, const ast::AnalyzeWith& w) { return write_with_list(g, w.expressions); }
GenStatus generate_with_procedure_options(Generator& g, const ast::WithProcedureOptions& w) {
  return write_with_list(g, w.expressions);
}

// Each index is a name with its own column list: ROLLUP (r1(a, b), r2(c)).
GenStatus generate_rollup_property(Generator& g, const ast::RollupProperty& r) {
  write_keyword(g, "ROLLUP (");
  for (std::size_t i = 0; i < r.expressions.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, r.expressions[i].name));
    // The inner parentheses are written even when the index has no columns.
    g.write('(');
    for (std::size_t k = 0; k < r.expressions[i].expressions.size(); ++k) {
      if (k) g.write(", ");
      VANTREL_TRY(generate_identifier(g, r.expressions[i].expressions[k]));
    }
    g.write(')');
  }
  g.write(')');
  return gen_ok();
}

// BigQuery reads the collation after a blank, the other targets get an equals sign: COLLATE 'x'
// against COLLATE='x'. DEFAULT depends only on default_ being set; its content is not looked at.
GenStatus generate_collate_property(Generator& g, const ast::CollateProperty& c) {
  if (c.default_.has_value()) write_keyword(g, "DEFAULT ");
  write_keyword(g, "COLLATE");
  g.write(g.targets(DialectType::BigQuery) ? ' ' : '=');
  return generate_subexpression(g, c.this_);
}

// Both fields act as flags: being set is what counts. With both set the result is NO FALLBACK
// PROTECTION.
GenStatus generate_fallback_property(Generator& g, const ast::FallbackProperty& f) {
  if (f.no.has_value()) write_keyword(g, "NO ");
  write_keyword(g, "FALLBACK");
  if (f.protection.has_value()) write_keyword(g, " PROTECTION");
  return gen_ok();
}

GenStatus generate_replace_partition(Generator& g, const ast::ReplacePartition& r) {
  write_keyword(g, "REPLACE PARTITION ");
  VANTREL_TRY(generate_subexpression(g, r.expression));
  if (r.source.has_value()) {
    write_keyword(g, " FROM ");
    VANTREL_TRY(generate_subexpression(g, *r.source));
  }
  return gen_ok();
}

// The two NO words are independent, so WITH NO DATA AND NO STATISTICS is possible, as is either
// one alone.
GenStatus generate_with_data_property(Generator& g, const ast::WithDataProperty& w) {
  write_keyword(g, "WITH ");
  if (w.no.has_value()) write_keyword(g, "NO ");
  write_keyword(g, "DATA");
  if (w.statistics.has_value()) {
    write_keyword(g, " AND ");
    const Expression& s = *w.statistics;
    // Unlike the no field, statistics carries a value: unset drops the whole AND part, a false
    // literal adds NO, and anything else means plain STATISTICS.
    if (s.is(ExpressionKind::Boolean) && !s.as<ast::BooleanLiteral>().value) write_keyword(g, "NO ");
    write_keyword(g, "STATISTICS");
  }
  return gen_ok();
}

// Every optional word brings its own leading blank, so any combination is spaced correctly, from
// WITH ISOLATED LOADING to WITH NO CONCURRENT ISOLATED LOADING.
GenStatus generate_isolated_loading_property(Generator& g, const ast::IsolatedLoadingProperty& p) {
  write_keyword(g, "WITH");
  if (p.no.has_value()) write_keyword(g, " NO");
  if (p.concurrent.has_value()) write_keyword(g, " CONCURRENT");
  write_keyword(g, " ISOLATED LOADING");
  if (p.target.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *p.target));
  }
  return gen_ok();
}

// Only WITH is fixed here; the words after it come from the node.
GenStatus generate_with_schema_binding_property(Generator& g, const ast::WithSchemaBindingProperty& p) {
  write_keyword(g, "WITH ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_period_for_system_time_constraint(Generator& g, const ast::PeriodForSystemTimeConstraint& p) {
  write_keyword(g, "PERIOD FOR SYSTEM_TIME");
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  g.write(", ");
  VANTREL_TRY(generate_subexpression(g, p.expression));
  g.write(')');
  return gen_ok();
}

GenStatus generate_remote_with_connection_model_property(Generator& g,
                                                         const ast::RemoteWithConnectionModelProperty& p) {
  write_keyword(g, "REMOTE WITH CONNECTION ");
  return generate_subexpression(g, p.this_);
}

// One node covers two spellings, chosen by use_start_end: START (a) END (b) EVERY (INTERVAL 1
// DAY), or FROM (a) TO (b) INTERVAL 1 DAY. The bounds are parenthesised in both.
GenStatus generate_partition_by_range_property_dynamic(Generator& g, const ast::PartitionByRangePropertyDynamic& p) {
  const bool start_end = p.use_start_end;
  if (p.start.has_value()) {
    write_keyword(g, start_end ? "START" : "FROM");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *p.start));
    g.write(')');
  }
  if (p.end.has_value()) {
    write_keyword(g, start_end ? " END" : " TO");
    g.write(" (");
    VANTREL_TRY(generate_subexpression(g, *p.end));
    g.write(')');
  }
  if (p.every.has_value()) {
    // The step takes a keyword and parentheses only in the START and END spelling; after FROM and
    // TO it follows bare.
    if (start_end) {
      write_keyword(g, " EVERY");
      g.write(" (");
      VANTREL_TRY(generate_partition_interval(g, *p.every));
      g.write(')');
    } else {
      g.write(' ');
      VANTREL_TRY(generate_partition_interval(g, *p.every));
    }
  }
  return gen_ok();
}

GenStatus generate_serde_properties(Generator& g, const ast::SerdeProperties& p) {
  if (p.with_.has_value()) write_keyword(g, "WITH ");
  write_keyword(g, "SERDEPROPERTIES");
  g.write(" (");
  for (std::size_t i = 0; i < p.expressions.size(); ++i) {
    if (i) g.write(", ");
    const Expression& item = p.expressions[i];
    // A key and value pair is written operand by operand so that the equals sign stands without
    // blanks, as in 'k'='v'. Items of other kinds go through the general writer.
    if (item.is(ExpressionKind::Eq)) {
      const auto& op = item.as<ast::BinaryOp>();
      VANTREL_TRY(generate_subexpression(g, op.left));
      g.write('=');
      VANTREL_TRY(generate_subexpression(g, op.right));
    } else {
      VANTREL_TRY(generate_subexpression(g, item));
    }
  }
  g.write(')');
  return gen_ok();
}

// Every option repeats SET and starts with a blank, so the text can be appended directly to a
// routine's header, and an empty span writes nothing.
GenStatus generate_function_set_options(Generator& g, std::span<const ast::FunctionSetOption> options) {
  for (const auto& o : options) {
    write_keyword(g, " SET ");
    g.write(o.name);
    // Names and values go out as stored, with no quoting added here. An option holding any other
    // alternative than Value is written as FROM CURRENT.
    if (const auto* v = o.value.get_if<ast::FunctionSetValue::Value>()) {
      g.write(v->use_to ? " TO " : " = ");
      g.write(v->value);
    } else {
      write_keyword(g, " FROM CURRENT");
    }
  }
  return gen_ok();
}

// Writes the expressions, then WHERE, GROUP BY and SET, in that order in both layouts. The
// one-line layout serves every case but pretty ClickHouse output, which puts each keyword on its
// own line with its items one level deeper.
GenStatus generate_merge_tree_ttl(Generator& g, const ast::MergeTreeTTL& t) {
  write_keyword(g, "TTL");
  if (!(g.config().pretty && g.targets(DialectType::ClickHouse))) {
    g.write(' ');
    VANTREL_TRY(generate_list(g, t.expressions));
    // Pointers avoid copying the optionals. Each of these nodes writes its own keyword, so only a
    // blank is added.
    for (const auto* part : {&t.where_, &t.group}) {
      if (!part->has_value()) continue;
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, **part));
    }
    if (t.aggregates.has_value()) {
      write_keyword(g, " SET ");
      // A tuple is opened up so that its parentheses do not appear: SET a = 1, b = 2.
      if (t.aggregates->is(ExpressionKind::Tuple)) {
        VANTREL_TRY(generate_list(g, t.aggregates->as<ast::Tuple>().expressions));
      } else {
        VANTREL_TRY(generate_subexpression(g, *t.aggregates));
      }
    }
    return gen_ok();
  }
  g.write('\n');
  VANTREL_TRY(write_ttl_lines(g, t.expressions));
  if (t.where_.has_value()) {
    g.write('\n');
    write_indent(g);
    // The general writer would handle the keyword and the condition as one piece, so a Where node
    // is taken apart here to put the condition on its own deeper line. Another kind of node is
    // written whole at the current level.
    if (t.where_->is(ExpressionKind::Where)) {
      write_keyword(g, "WHERE");
      g.write('\n');
      // A span of length one over the node's own field lets a single condition use the list writer
      // without a copy.
      VANTREL_TRY(write_ttl_lines(g, std::span<const Expression>(&t.where_->as<ast::Where>().this_, 1)));
    } else {
      VANTREL_TRY(generate_subexpression(g, *t.where_));
    }
  }
  if (t.group.has_value()) {
    g.write('\n');
    write_indent(g);
    // Taken apart like WHERE, so that every grouping expression gets a line.
    if (t.group->is(ExpressionKind::Group)) {
      write_keyword(g, "GROUP BY");
      g.write('\n');
      VANTREL_TRY(write_ttl_lines(g, t.group->as<ast::Group>().expressions));
    } else {
      VANTREL_TRY(generate_subexpression(g, *t.group));
    }
  }
  if (t.aggregates.has_value()) {
    g.write('\n');
    write_indent(g);
    write_keyword(g, "SET");
    g.write('\n');
    if (t.aggregates->is(ExpressionKind::Tuple)) {
      VANTREL_TRY(write_ttl_lines(g, t.aggregates->as<ast::Tuple>().expressions));
    } else {
      // A lone assignment is treated as a list of one, pointing into the optional, and so is laid
      // out like a tuple's items.
      VANTREL_TRY(write_ttl_lines(g, std::span<const Expression>(&*t.aggregates, 1)));
    }
  }
  return gen_ok();
}

}  // namespace varilex
