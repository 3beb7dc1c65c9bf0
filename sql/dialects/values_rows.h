// How each dialect reads a VALUES list of rows, in one place: the parser
// decides by it whether VALUES starts rows or a call, and the writers
// whether rows may stand bare where the target reads them.
#pragma once

#include "sql/dialects/dialect_type.h"

namespace varilex {

// What opens the rows after VALUES where an expression holds a query
// (IN's, EXISTS's, a scalar subquery's).
enum class ValuesRowsStart : unsigned char {
  Parenthesis,  // VALUES (1), (2)
  RowKeyword,   // VALUES ROW(1), ROW(2); VALUES(col) is a call
  None,         // VALUES(col) is always a call: no rows there
};

// How FROM reads rows, and so how rows in FROM are written.
enum class ValuesRowsFrom : unsigned char {
  AsWritten,  // as the source wrote them
  // A derived table under an alias naming every column (T-SQL, Fabric).
  NameAll,
  // A derived table under an alias, which the engine requires; its list
  // names the columns where the names the query reads are not the engine's
  // own (MySQL).
  NameOthers,
  // The alias takes no list of names: where the query reads other names
  // than the engine's own, a SELECT over the rows gives them (SQLite).
  RenameBySelect,
  // No rows in FROM: a derived table of SELECTs joined by UNION ALL.
  Selects,
};

struct ValuesRows {
  ValuesRowsStart in_expression = ValuesRowsStart::Parenthesis;
  // FROM reads the rows only in parentheses, as a derived table.
  bool from_in_parentheses = false;
  // A set operation takes the bare rows as an operand, and FROM takes them
  // only in parentheses: an operand of rows is written as rows.
  bool bare_set_operand = false;
  ValuesRowsFrom in_from = ValuesRowsFrom::AsWritten;
};

// The record of `type`; kNoDialect reads rows as Generic does.
ValuesRows values_rows(DialectType type);

}  // namespace varilex
