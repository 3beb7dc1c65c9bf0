// Stand-ins for shared readers that other parts of the parser provide and
// that are not in the library yet. Each reads nothing, so that the clause it
// would read is left at the cursor and the statement fails there instead of
// being read into a tree without it; each goes when its reader arrives.
#include "sql/parser/ddl/pending_readers.h"

namespace varilex {

ParseResult<std::vector<std::pair<std::string, std::string>>> read_key_value_option_list(Parser& p) {
  return vantrel::make_err(unsupported_syntax_error(p, "WITH option list"));
}

ParseResult<std::vector<std::pair<std::string, std::string>>> read_snowflake_table_options(Parser&) {
  return std::vector<std::pair<std::string, std::string>>{};
}

}  // namespace varilex
