// Small DDL pieces and utility statements: CLONE/COPY sources, COMMENT ON,
// LOAD DATA and TiDB's FLASHBACK TABLE.
#include "sql/ast/records.h"
#include "sql/generator/expressions/alter_table.h"
#include "sql/generator/expressions/writer_support.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"

namespace varilex {

// Each writer here emits its statement strictly left to right: fixed words through write_keyword,
// nested nodes through generate_subexpression, and stored texts through the string writer.
// Optional parts are tested just before their place in the text, so the order of the tests is the
// order of the clauses.
GenStatus generate_clone(Generator& g, const ast::Clone& c) {
  if (c.shallow.has_value()) write_keyword(g, "SHALLOW ");
  write_keyword(g, c.copy.has_value() ? "COPY " : "CLONE ");
  return generate_subexpression(g, c.this_);
}

GenStatus generate_comment(Generator& g, const ast::Comment& c) {
  write_keyword(g, "COMMENT");
  // Each optional word brings its own leading blank, so leaving one out never doubles a blank:
  // COMMENT ON, or COMMENT IF EXISTS ON.
  if (c.exists) write_keyword(g, " IF EXISTS");
  write_keyword(g, " ON");
  if (c.materialized) write_keyword(g, " MATERIALIZED");
  g.write(' ');
  write_stored_phrase(g, c.kind);
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, c.this_));
  write_keyword(g, " IS ");
  return generate_subexpression(g, c.expression);
}

// The path and the class names are texts: each through the string writer.
GenStatus generate_load_data(Generator& g, const ast::LoadData& l) {
  write_keyword(g, "LOAD DATA");
  if (l.local) write_keyword(g, " LOCAL");
  write_keyword(g, " INPATH ");
  write_string_literal(g, l.inpath);
  if (l.overwrite) write_keyword(g, " OVERWRITE");
  write_keyword(g, " INTO TABLE ");
  VANTREL_TRY(generate_subexpression(g, l.table));
  // An empty list means the whole table is loaded, so no partition clause is written.
  if (!l.partition.empty()) VANTREL_TRY(write_partition_pairs(g, l.partition));
  if (l.input_format.has_value()) {
    write_keyword(g, " INPUTFORMAT ");
    write_string_literal(g, *l.input_format);
  }
  if (l.serde.has_value()) {
    write_keyword(g, " SERDE ");
    write_string_literal(g, *l.serde);
  }
  return gen_ok();
}

GenStatus generate_flashback_table(Generator& g, const ast::FlashbackTable& f) {
  // The dialect is tested before any output, so no half statement stands before the report.
  if (!g.targets(DialectType::TiDB))
    return report_unsupported_inline(g, "FLASHBACK TABLE is only supported by the TiDB dialect");
  write_keyword(g, "FLASHBACK TABLE ");
  VANTREL_TRY(generate_table_reference(g, f.table));
  // Without a new name the statement ends after the table.
  if (!f.rename_to.has_value()) return gen_ok();
  write_keyword(g, " TO ");
  return generate_identifier(g, *f.rename_to);
}

}  // namespace varilex
