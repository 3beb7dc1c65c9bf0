// Storage properties of table definitions: row formats and storage
// handlers, partitioning clauses and bounds, distribution and keys, the
// Teradata journal and block options, ENGINE, LOG and LOCATION.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/expressions_internal.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"

namespace varilex {

namespace {

using D = DialectType;
using K = ExpressionKind;

}  // namespace

// --- row formats and storage handlers -------------------------------------------

GenStatus generate_row_format_property(Generator& g, const ast::RowFormatProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "ROW FORMAT", p.this_);
}

GenStatus generate_row_format_delimited_property(Generator& g, const ast::RowFormatDelimitedProperty& p) {
  write_keyword(g, "ROW FORMAT DELIMITED");
  // The order of this table is the order of the clauses in the output, and Hive's grammar fixes
  // that order. The entries point at the fields of p, so no expression is copied.
  const std::pair<const std::optional<Expression>*, std::string_view> parts[] = {
      {&p.fields, " FIELDS TERMINATED BY "},
      {&p.escaped, " ESCAPED BY "},
      {&p.collection_items, " COLLECTION ITEMS TERMINATED BY "},
      {&p.map_keys, " MAP KEYS TERMINATED BY "},
      {&p.lines, " LINES TERMINATED BY "},
      {&p.null, " NULL DEFINED AS "},
      {&p.serde, " "},
  };
  for (const auto& [value, words] : parts) {
    // An absent field drops its words too. Each words string brings its own leading space, so
    // fields and lines alone give ROW FORMAT DELIMITED FIELDS TERMINATED BY ',' LINES TERMINATED
    // BY ';'. The serde entry adds only a space, since its expression supplies all of its text.
    if (!value->has_value()) continue;
    write_keyword(g, words);
    // The double dereference goes from the pointer to the optional and then to the expression; the
    // has_value test above makes the second step valid.
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return gen_ok();
}

GenStatus generate_row_format_serde_property(Generator& g, const ast::RowFormatSerdeProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "ROW FORMAT SERDE", p.this_));
  // The separating space is written only when properties follow, so a plain SERDE clause ends
  // without a trailing blank.
  if (!p.serde_properties.has_value()) return gen_ok();
  g.write(' ');
  return generate_subexpression(g, *p.serde_properties);
}

GenStatus generate_storage_handler_property(Generator& g, const ast::StorageHandlerProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "STORED BY", p.this_);
}

// --- partitioning -----------------------------------------------------------------

GenStatus generate_partitioned_by_property(Generator& g, const ast::PartitionedByProperty& p) {
  // ClickHouse and Teradata spell the clause PARTITION BY; the other targets get PARTITIONED BY.
  // The rest of the output does not depend on this choice.
  write_keyword(g, g.targets(D::ClickHouse) || g.targets(D::Teradata) ? "PARTITION BY " : "PARTITIONED BY ");
  // The layout with one column per line needs both pretty mode and a Tuple. The kind test also
  // guards the as<ast::Tuple>() below; a bucket call or a single name takes the ordinary path.
  if (!g.config().pretty || !p.this_.is(K::Tuple)) return generate_subexpression(g, p.this_);
  const auto& items = p.this_.as<ast::Tuple>().expressions;
  g.write("(\n");
  {
    // The deeper indent lasts only for this block, so it covers the items and has ended before the
    // closing parenthesis. The columns a and b give an opening parenthesis, then a and b on
    // indented lines of their own, then the closing parenthesis at the start of a line.
    IndentScope deeper(g, 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(",\n");
      write_indent(g);
      VANTREL_TRY(generate_subexpression(g, items[i]));
    }
  }
  g.write("\n)");
  return gen_ok();
}

GenStatus generate_partition_by_property(Generator& g, const ast::PartitionByProperty& p) {
  write_keyword(g, "PARTITION BY ");
  // No parentheses are added around the list: two expressions give PARTITION BY a, b.
  return generate_list(g, p.expressions);
}

GenStatus generate_partitioned_by_bucket(Generator& g, const ast::PartitionedByBucket& p) {
  // The operands keep their stored order, this_ first, which is the opposite of
  // generate_partition_by_truncate.
  return expr_detail::generate_call(g, "BUCKET", {&p.this_, &p.expression});
}

// TRUNCATE(width, column): the operands in the order of the transform.
GenStatus generate_partition_by_truncate(Generator& g, const ast::PartitionByTruncate& p) {
  return expr_detail::generate_call(g, "TRUNCATE", {&p.expression, &p.this_});
}

GenStatus generate_cluster_by_columns_property(Generator& g, const ast::ClusterByColumnsProperty& p) {
  write_keyword(g, "CLUSTER BY ");
  for (std::size_t i = 0; i < p.columns.size(); ++i) {
    if (i) g.write(", ");
    // columns holds identifiers and not expressions, so the entries go through the identifier
    // writer and the commas are handled by this loop.
    VANTREL_TRY(generate_identifier(g, p.columns[i]));
  }
  return gen_ok();
}

namespace {

// PARTITION BY LIST / RANGE with the key list and the partitions.
template <class R>
GenStatus write_partition_by(Generator& g, std::string_view keywords, const R& p) {
  write_keyword(g, keywords);
  // The two groups are independent, and each is left out together with its parentheses when its
  // field is absent. With both present the result has the shape PARTITION BY RANGE (a) (...).
  if (p.partition_expressions.has_value()) {
    g.write(" (");
    // The parentheses are written here, so the helper is asked for the items of the tuple and not
    // for the tuple as a whole.
    VANTREL_TRY(generate_tuple_items(g, *p.partition_expressions));
    g.write(')');
  }
  if (p.create_expressions.has_value()) {
    g.write(" (");
    VANTREL_TRY(generate_partition_values(g, *p.create_expressions));
    g.write(')');
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_partition_by_list_property(Generator& g, const ast::PartitionByListProperty& p) {
  return write_partition_by(g, "PARTITION BY LIST", p);
}

GenStatus generate_partition_by_range_property(Generator& g, const ast::PartitionByRangeProperty& p) {
  return write_partition_by(g, "PARTITION BY RANGE", p);
}

GenStatus generate_partition(Generator& g, const ast::Partition& p) {
  // The flag changes only the keyword: PARTITION(a, b) or SUBPARTITION(a, b).
  write_keyword(g, p.subpartition ? "SUBPARTITION" : "PARTITION");
  g.write('(');
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_partition_list(Generator& g, const ast::PartitionList& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "PARTITION", p.this_));
  // The partition's name is already out at this point, so the text reads PARTITION p VALUES IN (1,
  // 2).
  write_keyword(g, " VALUES IN");
  g.write(" (");
  VANTREL_TRY(generate_list(g, p.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_partitioned_of_property(Generator& g, const ast::PartitionedOfProperty& p) {
  VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "PARTITION OF", p.this_));
  g.write(' ');
  // Any expression other than a bound specification stands for the default partition, and its own
  // content is not written.
  if (!p.expression.is(K::PartitionBoundSpec)) {
    write_keyword(g, "DEFAULT");
    return gen_ok();
  }
  // Only the lead-in words are added here; generate_partition_bound_spec supplies the rest, as in
  // PARTITION OF t FOR VALUES IN (1, 2).
  return expr_detail::generate_keyword_and_value(g, "FOR VALUES", p.expression);
}

GenStatus generate_partition_bound_spec(Generator& g, const ast::PartitionBoundSpec& b) {
  // this_ serves two forms, so the test for both fields has to come before the test for this_
  // alone. Modulus 4 with remainder 1 gives WITH (MODULUS 4, REMAINDER 1); with the tests swapped
  // the same node would come out as IN (4).
  if (b.this_.has_value() && b.expression.has_value()) {
    write_keyword(g, "WITH");
    g.write(" (");
    VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "MODULUS", *b.this_));
    g.write(", ");
    VANTREL_TRY(expr_detail::generate_keyword_and_value(g, "REMAINDER", *b.expression));
    g.write(')');
    return gen_ok();
  }
  // expression is known to be absent here, so this_ holds the values of a list bound, as in IN (1,
  // 2).
  if (b.this_.has_value()) {
    write_keyword(g, "IN");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.this_));
    g.write(')');
    return gen_ok();
  }
  // A range needs both ends, as in FROM (1) TO (10). With only one of them set, control falls
  // through to the report at the end.
  if (b.from_expressions.has_value() && b.to_expressions.has_value()) {
    write_keyword(g, "FROM");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.from_expressions));
    g.write(") ");
    write_keyword(g, "TO");
    g.write(" (");
    VANTREL_TRY(generate_tuple_items(g, *b.to_expressions));
    g.write(')');
    return gen_ok();
  }
  // A range with one end only, or no bound at all, has no written form.
  return report_unsupported(g, "a partition bound without values cannot be written");
}

// --- distribution and keys ------------------------------------------------------------

GenStatus generate_distributed_by_property(Generator& g, const ast::DistributedByProperty& p) {
  write_keyword(g, "DISTRIBUTED BY ");
  // The kind (HASH, RANDOM) keeps the case it was written in.
  if (p.kind.empty() || is_plain_identifier(p.kind)) {
    g.write(p.kind);
  } else {
    expr_detail::write_stored_word(g, p.kind);
  }
  // An empty list drops the parentheses as well, which is what a kind without columns needs:
  // DISTRIBUTED BY RANDOM.
  if (!p.expressions.empty()) {
    g.write(" (");
    VANTREL_TRY(generate_list(g, p.expressions));
    g.write(')');
  }
  // The bucket clause follows the columns and precedes the ordering: DISTRIBUTED BY HASH (a)
  // BUCKETS 8 ORDER BY b.
  if (p.buckets.has_value()) {
    write_keyword(g, " BUCKETS ");
    VANTREL_TRY(generate_subexpression(g, *p.buckets));
  }
  // Just a space is added here, so the order expression has to bring its own keywords.
  if (p.order.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *p.order));
  }
  return gen_ok();
}

GenStatus generate_dist_style_property(Generator& g, const ast::DistStyleProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "DISTSTYLE", p.this_);
}

GenStatus generate_duplicate_key_property(Generator& g, const ast::DuplicateKeyProperty& p) {
  return expr_detail::generate_keyword_and_list(g, "DUPLICATE KEY", p.expressions);
}

GenStatus generate_unique_key_property(Generator& g, const ast::UniqueKeyProperty& p) {
  return expr_detail::generate_keyword_and_list(g, "UNIQUE KEY", p.expressions);
}

// --- Teradata journal and block options ----------------------------------------------

GenStatus generate_journal_property(Generator& g, const ast::JournalProperty& p) {
  // no, dual, before and after count by presence alone, while local is an expression and is
  // rendered. Every modifier brings a trailing space, so the parts combine freely in this fixed
  // order: no with before gives NO BEFORE JOURNAL.
  if (p.no.has_value()) write_keyword(g, "NO ");
  if (p.local.has_value()) {
    VANTREL_TRY(generate_subexpression(g, *p.local));
    g.write(' ');
  }
  if (p.dual.has_value()) write_keyword(g, "DUAL ");
  if (p.before.has_value()) write_keyword(g, "BEFORE ");
  if (p.after.has_value()) write_keyword(g, "AFTER ");
  write_keyword(g, "JOURNAL");
  return gen_ok();
}

GenStatus generate_freespace_property(Generator& g, const ast::FreespaceProperty& p) {
  write_keyword(g, "FREESPACE=");
  VANTREL_TRY(generate_subexpression(g, p.this_));
  // Presence of percent selects the unit, as in FREESPACE=10 PERCENT; nothing stored in the field
  // is written.
  if (p.percent.has_value()) write_keyword(g, " PERCENT");
  return gen_ok();
}

GenStatus generate_data_blocksize_property(Generator& g, const ast::DataBlocksizeProperty& p) {
  write_keyword(g, "DATABLOCKSIZE=");
  // The first field that is set wins. A size therefore hides minimum, maximum and default_, and
  // units are looked at only together with a size, as in DATABLOCKSIZE=16 KBYTES.
  if (p.size.has_value()) {
    g.write(std::to_string(*p.size));
    if (p.units.has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, *p.units));
    }
  } else if (p.minimum.has_value()) {
    write_keyword(g, "MINIMUM");
  } else if (p.maximum.has_value()) {
    write_keyword(g, "MAXIMUM");
  } else if (p.default_.has_value()) {
    write_keyword(g, "DEFAULT");
  }
  return gen_ok();
}

GenStatus generate_block_compression_property(Generator& g, const ast::BlockCompressionProperty& p) {
  write_keyword(g, "BLOCKCOMPRESSION=");
  // AUTOTEMP takes an argument in parentheses, so it is handled apart from the plain words below.
  if (p.autotemp.has_value()) {
    write_keyword(g, "AUTOTEMP");
    g.write('(');
    VANTREL_TRY(generate_subexpression(g, *p.autotemp));
    g.write(')');
  }
  // The loop runs over addresses to avoid copying the optionals. The fields hold expressions that
  // supply the word themselves, and nothing is written between them, which fits a node that sets a
  // single choice.
  for (const auto* word : {&p.always, &p.default_, &p.manual, &p.never})
    if (word->has_value()) VANTREL_TRY(generate_subexpression(g, **word));
  return gen_ok();
}

// --- ENGINE, LOG, LOCATION ---------------------------------------------------------------

GenStatus generate_engine_property(Generator& g, const ast::EngineProperty& p) {
  // Only the spacing differs between targets: ENGINE=MergeTree for ClickHouse, ENGINE = InnoDB in
  // the other form.
  write_keyword(g, g.targets(D::ClickHouse) ? "ENGINE=" : "ENGINE = ");
  return generate_subexpression(g, p.this_);
}

GenStatus generate_log_property(Generator& g, const ast::LogProperty& p) {
  // The presence of no selects the negative form; its content is not read.
  write_keyword(g, p.no.has_value() ? "NO LOG" : "LOG");
  return gen_ok();
}

GenStatus generate_location_property(Generator& g, const ast::LocationProperty& p) {
  return expr_detail::generate_keyword_and_value(g, "LOCATION", p.this_);
}

}  // namespace varilex
