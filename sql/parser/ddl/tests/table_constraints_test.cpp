// Table constraints by form and dialect, the key column list, and the
// REFERENCES clause they use.
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_table_constraints.h"

namespace varilex::testing {
namespace {

// Tests table constraints by calling the constraint reader directly, with and without a name that
// the caller has already read. Two small adapters give it the one-argument shape that
// expect_clauses runs over each table of cases. A case holds the dialect, the SQL and the expected
// text: the rendered constraint with `@` and the next token, or an error with its position. The
// same SQL appears under different dialects where the dialect decides what is accepted.
ParseResult<ast::TableConstraint> unnamed(Parser& p) { return parse_table_constraint(p, std::nullopt); }
// Stands for a constraint whose CONSTRAINT c has been consumed: the name arrives as an argument,
// and the result carries `has_constraint_keyword`. A name written after the key words, as in
// `PRIMARY KEY pk (a)`, does not set that flag.
ParseResult<ast::TableConstraint> named_c(Parser& p) { return parse_table_constraint(p, bare_identifier("c")); }

TEST(TableConstraints, PrimaryKey) {
  const ClauseCase cases[] = {
      {"", "PRIMARY KEY ()", R"({"PrimaryKey":{"modifiers":{}}} @END)"},
      {"", "PRIMARY KEY (a, \"B c\")",
       R"({"PrimaryKey":{"columns":[{"name":"a"},{"name":"B c","quoted":true}],"modifiers":{}}} @END)"},
      {"tsql", "PRIMARY KEY NONCLUSTERED (a)",
       R"({"PrimaryKey":{"columns":[{"name":"a"}],"modifiers":{"clustered":"NONCLUSTERED"}}} @END)"},
      {"mysql", "PRIMARY KEY 'pk' (a)",
       R"({"PrimaryKey":{"name":{"name":"pk","quoted":true},"columns":[{"name":"a"}],"modifiers":{}}} @END)"},
      {"", "PRIMARY KEY pk (a)", R"({"PrimaryKey":{"name":{"name":"pk"},"columns":[{"name":"a"}],"modifiers":{}}} @END)"},
      {"postgres", "PRIMARY KEY 'pk' (a)", "ERR 1:17 [12,16) Expected LParen, got String ('pk') near [PRIMARY KEY 'pk' (a)]"},
      {"databricks", "PRIMARY KEY (ts TIMESERIES, id)",
       R"({"PrimaryKey":{"columns":[{"name":"ts"},{"name":"id"}],"timeseries_columns":[{"name":"ts"}],"modifiers":{}}} @END)"},
      {"clickhouse", "PRIMARY KEY id", R"({"PrimaryKey":{"columns":[{"name":"id"}],"modifiers":{}}} @END)"},
      // ClickHouse keys are expressions, each named by its written text.
      {"clickhouse", "PRIMARY KEY (a, b + 1, toDate(ts))",
       R"j({"PrimaryKey":{"columns":[{"name":"a"},{"name":"b + 1"},{"name":"toDate(ts)"}],"modifiers":{}}} @END)j"},
      {"postgres", "PRIMARY KEY (a) INCLUDE (b, c) DEFERRABLE",
       R"({"PrimaryKey":{"columns":[{"name":"a"}],"include_columns":[{"name":"b"},{"name":"c"}],"modifiers":{"deferrable":true}}} @END)"},
      {"", "PRIMARY (a)", "ERR 1:8 [0,7) Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE"},
  };
  // The dialect decides several forms here. A string as key name is read for mysql, while postgres
  // expects the parenthesis at that place. A TIMESERIES column is listed twice, among the columns
  // and in `timeseries_columns`. ClickHouse takes a key without parentheses. In `PRIMARY (a)` the
  // error covers PRIMARY itself, bytes 0 to 7, since the two-word head did not match.
  expect_clauses(unnamed, cases);
  const ClauseCase named[] = {
      {"", "PRIMARY KEY (a)",
       R"({"PrimaryKey":{"name":{"name":"c"},"columns":[{"name":"a"}],"modifiers":{},"has_constraint_keyword":true}} @END)"},
      {"", "UNIQUE (a)",
       R"({"Unique":{"name":{"name":"c"},"columns":[{"name":"a"}],"columns_parenthesized":true,"modifiers":{},"has_constraint_keyword":true}} @END)"},
  };
  // With the name passed in, the tree must differ from the unnamed form just by `name` and
  // `has_constraint_keyword`.
  expect_clauses(named_c, named);
}

TEST(TableConstraints, UniqueAndMysqlUniqueIndex) {
  const ClauseCase cases[] = {
      {"", "UNIQUE (a DESC, b(10))",
       R"j({"Unique":{"columns":[{"name":"a DESC"},{"name":"b(10)"}],"columns_parenthesized":true,"modifiers":{}}} @END)j"},
      {"", "UNIQUE a", R"({"Unique":{"columns":[{"name":"a"}],"modifiers":{}}} @END)"},
      {"", "UNIQUE NULLS NOT DISTINCT (a)",
       R"({"Unique":{"columns":[{"name":"a"}],"columns_parenthesized":true,"modifiers":{},"nulls_not_distinct":true}} @END)"},
      {"", "UNIQUE u (a) COMMENT 'x'",
       R"({"Unique":{"name":{"name":"u"},"columns":[{"name":"a"}],"columns_parenthesized":true,"modifiers":{"comment":"x"}}} @END)"},
      {"mysql", "UNIQUE KEY uk (a, b)",
       R"({"Index":{"name":{"name":"uk"},"columns":[{"name":"a"},{"name":"b"}],"kind":"UNIQUE","modifiers":{},"use_key_keyword":true}} @END)"},
      {"mysql", "UNIQUE INDEX (a(10))",
       R"({"Index":{"key_parts":[{"expression":{"identifier":{"name":"a"}},"prefix_length":"10"}],"kind":"UNIQUE","modifiers":{},"use_key_keyword":true}} @END)"},
  };
  // In mysql, UNIQUE KEY and UNIQUE INDEX give an Index constraint of kind UNIQUE, not a Unique
  // one. Its plain names go into `columns`, but a prefix length moves the list to `key_parts`, as
  // with `a(10)`. The general form instead writes order and prefix into the name text, giving `a
  // DESC` and `b(10)`. `columns_parenthesized` records whether the list had parentheses, which the
  // single column in `UNIQUE a` lacks.
  expect_clauses(unnamed, cases);
}

// A quoted key name with a sort order or prefix keeps its quotes inside the
// name text, so that writing the name back gives the same column.
TEST(TableConstraints, KeyColumnNames) {
  // Reading starts after the opening parenthesis and leaves the closing one to the caller, so good
  // cases end in `@)`.
  auto read = [](Parser& p) { return parse_key_column_names(p); };
  const ClauseCase cases[] = {
      {"", "a, b)", R"([{"name":"a"},{"name":"b"}] @))"},
      {"", "a ASC, b (3) desc)", R"([{"name":"a ASC"},{"name":"b(3) DESC"}] @))"},
      {"", "\"x y\" DESC)", R"([{"name":"\"x y\" DESC"}] @))"},
      {"mysql", "`x` (4))", R"j([{"name":"`x`(4)"}] @))j"},
      {"", "a ())", R"([{"name":"a"}] @))"},
      {"", "a (b))", "ERR 1:5 [3,4) Expected RParen, got Var ('b') near [a (b))]"},
  };
  // The suffix is normalized as it is joined to the name: `b (3) desc` becomes `b(3) DESC`. Such a
  // name carries no `quoted` flag, because its quotes are already part of the text; quoting it
  // again would make the suffix part of the identifier. Empty parentheses add nothing, and a word
  // inside them, as in `a (b)`, is an error at that word.
  expect_clauses(read, cases);
}

TEST(TableConstraints, ForeignKey) {
  const ClauseCase cases[] = {
      {"", "FOREIGN KEY (a) ON DELETE CASCADE",
       R"({"ForeignKey":{"columns":[{"name":"a"}],"on_delete":"Cascade","modifiers":{}}} @END)"},
      {"", "FOREIGN KEY (a) ON DELETE CASCADE ON DELETE RESTRICT ON UPDATE SET NULL",
       R"({"ForeignKey":{"columns":[{"name":"a"}],"on_delete":"Restrict","on_update":"SetNull","modifiers":{}}} @END)"},
      {"", "FOREIGN KEY (a) ON COMMIT", R"({"ForeignKey":{"columns":[{"name":"a"}],"modifiers":{}}} @ON)"},
      {"", "FOREIGN KEY (a, b) REFERENCES s.t (x, y) MATCH FULL ON DELETE SET NULL ON UPDATE CASCADE NOT DEFERRABLE",
       R"({"ForeignKey":{"columns":[{"name":"a"},{"name":"b"}],"references":{"table":{"name":{"name":"t"},"schema":{"name":"s"}},)"
       R"("columns":[{"name":"x"},{"name":"y"}],"on_delete":"SetNull","on_update":"Cascade","match_type":"Full","deferrable":false},"modifiers":{}}} @END)"},
      {"", "FOREIGN KEY (a) REFERENCES t ON UPDATE RESTRICT MATCH simple",
       R"({"ForeignKey":{"columns":[{"name":"a"}],"references":{"table":{"name":{"name":"t"}},"on_update":"Restrict","on_update_first":true,)"
       R"("match_type":"Simple","match_after_actions":true},"modifiers":{}}} @END)"},
      {"", "FOREIGN KEY (a) REFERENCES t ON DELETE NO ACTION",
       R"({"ForeignKey":{"columns":[{"name":"a"}],"references":{"table":{"name":{"name":"t"}},"on_delete":"NoAction"},"modifiers":{}}} @END)"},
      {"", "FOREIGN KEY (a) REFERENCES t ON DELETE SET",
       "ERR 1:43 [39,42) Expected CASCADE, SET NULL, SET DEFAULT, RESTRICT, or NO ACTION"},
      {"", "FOREIGN (a)", "ERR 1:8 [0,7) Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE"},
  };
  // Where an action is stored depends on REFERENCES: without it ON DELETE and ON UPDATE sit on the
  // constraint, with it they go inside `references`, as does DEFERRABLE. A repeated action
  // overwrites the earlier one, so CASCADE followed by RESTRICT leaves Restrict. `on_update_first`
  // and `match_after_actions` keep the written order, which the separate fields would otherwise
  // lose. ON COMMIT is no action here, so ON must still be unread when the reader returns. A lone
  // SET is reported at SET, bytes 39 to 42.
  expect_clauses(unnamed, cases);
}

TEST(TableConstraints, CheckDefaultAssume) {
  const ClauseCase cases[] = {
      {"", "CHECK (x > 0) NOT ENFORCED",
       R"({"Check":{"expression":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"modifiers":{"enforced":false}}} @END)"},
      {"clickhouse", "CHECK x > 0",
       R"({"Check":{"expression":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},"modifiers":{}}} @END)"},
      {"postgres", "CHECK x > 0", "ERR 1:8 [6,7) Expected LParen, got Var ('x') near [CHECK x > 0]"},
      {"tsql", "DEFAULT 0 FOR col",
       R"({"Default":{"expression":{"literal":{"literal_type":"number","value":"0"}},"column":{"name":"col"}}} @END)"},
      {"tsql", "DEFAULT 0 col", "ERR 1:14 [10,13) Expected For, got Var ('col') near [DEFAULT 0 col]"},
      {"clickhouse", "ASSUME (x > 0)",
       R"({"Assume":{"expression":{"gt":{"left":{"column":{"name":{"name":"x"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}}}} @END)"},
      {"postgres", "ASSUME (x > 0)", "ERR 1:7 [0,6) Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE"},
      {"", "", "ERR 0:0 [0,0) Expected PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK, or EXCLUDE"},
  };
  // ClickHouse may leave out the parentheses of CHECK, and both spellings give the same bare
  // comparison, with no Paren node. postgres insists on them. ASSUME is a constraint just where
  // the dialect knows it; under postgres it falls through to the general error. DEFAULT needs FOR
  // between its value and the column. Empty input has no token to point at, hence position 0:0.
  expect_clauses(unnamed, cases);
}

// EXCLUDE elements keep their text as written, strings and quoted names
// included, so that writing them back gives the same constraint.
TEST(TableConstraints, Exclude) {
  // An element runs up to its WITH, and the operator follows. Commas inside a call do not split
  // it: `tsrange(a, b, '[]')` is one element, and `lower( name )` keeps its inner blanks.
  const ClauseCase cases[] = {
      {"postgres", "EXCLUDE USING gist (room WITH =)",
       R"({"Exclude":{"using":"gist","elements":[{"expression":"room","operator":"="}],"modifiers":{}}} @END)"},
      {"postgres", "EXCLUDE (lower( name ) WITH =, tsrange(a, b, '[]') WITH &&)",
       R"j({"Exclude":{"elements":[{"expression":"lower( name )","operator":"="},{"expression":"tsrange(a, b, '[]')","operator":"&&"}],"modifiers":{}}} @END)j"},
      {"postgres", "EXCLUDE (\"it's\" || 'a''b' WITH =)",
       R"({"Exclude":{"elements":[{"expression":"\"it's\" || 'a''b'","operator":"="}],"modifiers":{}}} @END)"},
      {"postgres", "EXCLUDE (c WITH =) INCLUDE (d) WITH (fillfactor = 70) USING INDEX TABLESPACE ts WHERE (c > 0)",
       R"({"Exclude":{"elements":[{"expression":"c","operator":"="}],"include_columns":[{"name":"d"}],)"
       R"("where_clause":{"gt":{"left":{"column":{"name":{"name":"c"}}},"right":{"literal":{"literal_type":"number","value":"0"}}}},)"
       R"("with_params":[["fillfactor","70"]],"using_index_tablespace":"ts","modifiers":{}}} @END)"},
      {"postgres", "EXCLUDE (c WITH =) USING INDEX x", R"({"Exclude":{"elements":[{"expression":"c","operator":"="}],"modifiers":{}}} @USING)"},
      {"postgres", "EXCLUDE (c WITH", "ERR 1:16 [15,15) Unexpected end of input"},
  };
  // The parts after the element list are optional, and the fullest case fixes an accepted order:
  // INCLUDE, WITH, USING INDEX TABLESPACE, WHERE. Storage parameters are kept as pairs of text,
  // but WHERE is parsed into a real expression. USING INDEX without TABLESPACE does not match, so
  // the cursor must remain on USING instead of stopping halfway. Input that ends after WITH is
  // reported with the empty range [15,15), just behind the last token.
  expect_clauses(unnamed, cases);
}

}  // namespace
}  // namespace varilex::testing
