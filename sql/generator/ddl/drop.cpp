// DROP statements (TABLE, VIEW, INDEX, SCHEMA, DATABASE, NAMESPACE,
// FUNCTION, PROCEDURE, SEQUENCE, TRIGGER, TYPE), the DROP PARTITION clause of
// ALTER TABLE and TRUNCATE.
#include <span>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/text_comments.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using D = DialectType;

// The head shared by the DROP forms: the keywords, IF EXISTS and a blank
// before the name.
void write_drop_head(Generator& g, std::string_view keywords, bool if_exists) {
  write_keyword(g, keywords);
  // The phrase carries its own leading blank, so an unset flag leaves no double blank. The final
  // blank is written in both cases, and callers go straight on with the name.
  if (if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
}

// Writes its own leading blank and nothing when unset, so callers can run it after the name
// without a test.
void write_cascade(Generator& g, bool cascade) {
  if (cascade) write_keyword(g, " CASCADE");
}

// A missing table counts as success with no output. DROP INDEX and DROP TRIGGER both put this
// clause between the name and CASCADE.
GenStatus write_on_table(Generator& g, const std::optional<ast::TableRef>& table) {
  if (!table.has_value()) return gen_ok();
  write_keyword(g, " ON ");
  return generate_table_with_leading_comments(g, *table);
}

// The two overloads let write_drop_named serve records that keep their name as a table reference
// and records that keep it as a plain identifier. The type of r.name picks one at compile time.
GenStatus write_name_of(Generator& g, const ast::TableRef& name) {
  return generate_table_with_leading_comments(g, name);
}
GenStatus write_name_of(Generator& g, const ast::Identifier& name) { return generate_identifier(g, name); }

// DROP ... [IF EXISTS] name [CASCADE].
template <class R>
GenStatus write_drop_named(Generator& g, std::string_view keywords, const R& r) {
  // R must have the fields if_exists, name and cascade. A form that needs a clause between the
  // name and CASCADE cannot use this helper and writes its parts itself.
  write_drop_head(g, keywords, r.if_exists);
  VANTREL_TRY(write_name_of(g, r.name));
  write_cascade(g, r.cascade);
  return gen_ok();
}

template <class R>
GenStatus write_drop_routine(Generator& g, std::string_view keywords, const R& r) {
  write_drop_head(g, keywords, r.if_exists);
  VANTREL_TRY(generate_table_with_leading_comments(g, r.name));
  // A list that is present but empty still writes " ()". The difference matters in PostgreSQL,
  // where f () names the overload without arguments and a bare f names whichever single function
  // has that name.
  if (r.parameters.has_value()) {
    g.write(" (");
    for (std::size_t i = 0; i < r.parameters->size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_data_type(g, (*r.parameters)[i]));
    }
    g.write(')');
  }
  write_cascade(g, r.cascade);
  return gen_ok();
}

// Names are joined by ", " without parentheses, and an empty list writes nothing. Both the plain
// and the guarded DROP TABLE use it.
GenStatus write_table_list(Generator& g, std::span<const ast::TableRef> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_table_with_leading_comments(g, names[i]));
  }
  return gen_ok();
}

// T-SQL has no DROP TABLE IF EXISTS before 2016; the source's OBJECT_ID
// guard is kept.
GenStatus write_tsql_guarded_drop(Generator& g, const ast::DropTable& d) {
  // The result reads IF NOT OBJECT_ID(args) IS NULL BEGIN DROP TABLE a, b; END. The caller must
  // have checked that object_id_args is set, because it is dereferenced here without a test.
  write_keyword(g, "IF NOT OBJECT_ID");
  g.write('(');
  // The arguments go back as stored text, with any comments inside them. That is why only the
  // unguarded path has to pull those comments out.
  g.write(*d.object_id_args);
  g.write(") ");
  write_keyword(g, "IS NULL BEGIN ");
  // The statement's comments land inside the block, directly before DROP TABLE, and not in front
  // of the IF.
  write_leading_comments(g, d.leading_comments);
  write_keyword(g, "DROP TABLE ");
  VANTREL_TRY(write_table_list(g, d.names));
  g.write("; ");
  write_keyword(g, "END");
  return gen_ok();
}

// Trailing comments take part in the comparison because TRUNCATE skips an entry that matches. A
// repeat with a different comment counts as another table and is written out, so its comment is
// kept.
bool same_identifier(const ast::Identifier& a, const ast::Identifier& b) {
  return a.name == b.name && a.quoted == b.quoted && a.trailing_comments == b.trailing_comments;
}

}  // namespace

GenStatus generate_drop_table(Generator& g, const ast::DropTable& d) {
  // This test comes before any output, since the guarded form writes the whole statement itself.
  if (d.object_id_args.has_value() && targets_any(g, {D::TSQL, D::Fabric})) return write_tsql_guarded_drop(g, d);
  // For Athena the flag is set to true, while any other target passes in the current value and so
  // changes nothing. The object is a local of the function, so the table names below are written
  // while it is alive.
  AthenaDdlScope athena(g, g.targets(D::Athena) ? true : g.athena_ddl);
  // The guard's OBJECT_ID arguments are left out; their comments go first.
  if (d.object_id_args.has_value()) write_leading_comments(g, comments_in_text(*d.object_id_args, D::TSQL));
  write_leading_comments(g, d.leading_comments);
  write_drop_head(g, d.iceberg ? "DROP ICEBERG TABLE" : "DROP TABLE", d.if_exists);
  VANTREL_TRY(write_table_list(g, d.names));
  // CASCADE CONSTRAINTS takes the place of a plain CASCADE: with both flags set, only the longer
  // phrase is written.
  if (d.cascade_constraints) {
    write_keyword(g, " CASCADE CONSTRAINTS");
  } else {
    write_cascade(g, d.cascade);
  }
  // The remaining flags are independent of each other and come out in this fixed order, for
  // example DROP TABLE t CASCADE PURGE.
  if (d.restrict) write_keyword(g, " RESTRICT");
  if (d.purge) write_keyword(g, " PURGE");
  if (d.sync) write_keyword(g, " SYNC");
  return gen_ok();
}

GenStatus generate_drop_type(Generator& g, const ast::DropType& d) { return write_drop_named(g, "DROP TYPE", d); }

GenStatus generate_drop_view(Generator& g, const ast::DropView& d) {
  write_drop_head(g, d.materialized ? "DROP MATERIALIZED VIEW" : "DROP VIEW", d.if_exists);
  VANTREL_TRY(generate_table_with_leading_comments(g, d.name));
  write_cascade(g, d.cascade);
  return gen_ok();
}

GenStatus generate_drop_index(Generator& g, const ast::DropIndex& d) {
  write_drop_head(g, d.concurrently ? "DROP INDEX CONCURRENTLY" : "DROP INDEX", d.if_exists);
  VANTREL_TRY(generate_table_with_leading_comments(g, d.name));
  // The ON clause has to come before CASCADE, which is why this form does not go through
  // write_drop_named.
  VANTREL_TRY(write_on_table(g, d.table));
  write_cascade(g, d.cascade);
  return gen_ok();
}

GenStatus generate_drop_schema(Generator& g, const ast::DropSchema& d) { return write_drop_named(g, "DROP SCHEMA", d); }

GenStatus generate_drop_database(Generator& g, const ast::DropDatabase& d) {
  write_drop_head(g, "DROP DATABASE", d.if_exists);
  VANTREL_TRY(generate_identifier(g, d.name));
  // SYNC precedes CASCADE here, whereas DROP TABLE writes CASCADE first.
  if (d.sync) write_keyword(g, " SYNC");
  write_cascade(g, d.cascade);
  return gen_ok();
}

GenStatus generate_drop_function(Generator& g, const ast::DropFunction& d) {
  return write_drop_routine(g, "DROP FUNCTION", d);
}

GenStatus generate_drop_procedure(Generator& g, const ast::DropProcedure& d) {
  return write_drop_routine(g, "DROP PROCEDURE", d);
}

GenStatus generate_drop_sequence(Generator& g, const ast::DropSequence& d) {
  return write_drop_named(g, "DROP SEQUENCE", d);
}

GenStatus generate_drop_namespace(Generator& g, const ast::DropNamespace& d) {
  return write_drop_named(g, "DROP NAMESPACE", d);
}

GenStatus generate_drop_trigger(Generator& g, const ast::DropTrigger& d) {
  write_drop_head(g, "DROP TRIGGER", d.if_exists);
  VANTREL_TRY(generate_identifier(g, d.name));
  VANTREL_TRY(write_on_table(g, d.table));
  write_cascade(g, d.cascade);
  return gen_ok();
}

GenStatus generate_drop_partition(Generator& g, const ast::DropPartition& d) {
  // The head is the bare word DROP, with `exists` in the role of if_exists. Whatever follows comes
  // from the expressions, so they must supply the PARTITION text themselves.
  write_drop_head(g, "DROP", d.exists);
  return generate_list(g, d.expressions);
}

GenStatus generate_truncate(Generator& g, const ast::Truncate& t) {
  write_drop_head(g, t.target == ast::TruncateTarget::Database ? "TRUNCATE DATABASE" : "TRUNCATE TABLE", t.if_exists);
  VANTREL_TRY(generate_table_with_leading_comments(g, t.table));
  // The cluster clause follows the first table directly, ahead of any further tables.
  if (t.on_cluster.has_value()) {
    write_keyword(g, " ON CLUSTER ");
    VANTREL_TRY(generate_subexpression(g, t.on_cluster->this_));
  }
  // PostgreSQL and Redshift take no descendant marker: a starred repeat of
  // the main table says nothing more there.
  const bool no_star = targets_any(g, {D::PostgreSQL, D::Redshift});
  // A starred main table can arrive as a first extra entry that repeats it. For table t with
  // extras t* and u, the star is attached to t and the loop starts at 1, giving "t*, u", or "t, u"
  // where no star is written. Without the skip, t would be listed twice.
  std::size_t first = 0;
  if (!t.extra_tables.empty() && t.extra_tables[0].star &&
      same_identifier(t.extra_tables[0].table.name, t.table.name)) {
    if (!no_star) g.write('*');
    first = 1;
  }
  for (std::size_t i = first; i < t.extra_tables.size(); ++i) {
    g.write(", ");
    VANTREL_TRY(generate_table_with_leading_comments(g, t.extra_tables[i].table));
    if (t.extra_tables[i].star && !no_star) g.write('*');
  }
  // An unset identity writes neither phrase, so the server's own default applies.
  if (t.identity.has_value())
    write_keyword(g, *t.identity == ast::TruncateIdentity::Restart ? " RESTART IDENTITY" : " CONTINUE IDENTITY");
  write_cascade(g, t.cascade);
  if (t.restrict) write_keyword(g, " RESTRICT");
  // The partition comes last, after CASCADE or RESTRICT, and its expression brings its own
  // keywords.
  if (t.partition.has_value()) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, *t.partition));
  }
  return gen_ok();
}

GenStatus generate_flashback_table(Generator& g, const ast::FlashbackTable& f) {
  // For other targets the report is the whole result, and no part of the statement is written
  // after it.
  if (!g.targets(DialectType::TiDB))
    return report_unsupported_inline(g, "FLASHBACK TABLE is only supported by the TiDB dialect");
  write_keyword(g, "FLASHBACK TABLE ");
  VANTREL_TRY(generate_table_with_leading_comments(g, f.table));
  if (!f.rename_to.has_value()) return gen_ok();
  write_keyword(g, " TO ");
  return generate_identifier(g, *f.rename_to);
}

GenStatus generate_truncate_table(Generator& g, const ast::TruncateTable& t) {
  // Only the tables are written: the modifiers of the statement form are
  // reported, not lost in silence.
  VANTREL_TRY(expr_detail::report_dropped(g, "a modifier of TRUNCATE TABLE",
                                          t.is_database.has_value() || t.exists || t.only.has_value() ||
                                              t.cluster.has_value() || t.identity.has_value() ||
                                              t.option.has_value() || t.partition.has_value()));
  // The report above comes first, so a failing status returned from it leaves no half-written
  // statement behind.
  write_keyword(g, "TRUNCATE TABLE ");
  return generate_list(g, t.expressions);
}

}  // namespace varilex
