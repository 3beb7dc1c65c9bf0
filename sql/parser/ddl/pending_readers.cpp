// Stand-ins for shared readers that other parts of the parser provide and
// that are not in the library yet. Each reads nothing, so that the clause it
// would read is left at the cursor and the statement fails there instead of
// being read into a tree without it; each goes when its reader arrives.
#include "sql/parser/ddl/pending_readers.h"

namespace varilex {

ParseStatus read_clickhouse_engine_clauses(Parser&, std::vector<Expression>&) { return vantrel::ok_unit(); }

ParseResult<std::vector<Expression>> read_hive_table_properties(Parser&) { return std::vector<Expression>{}; }

}  // namespace varilex
