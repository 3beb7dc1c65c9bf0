// Statement readers that the CREATE, DROP and ALTER routes hand over to but
// whose grammar is written in its own file elsewhere and has not landed yet:
// each refuses its statement by name ("Unsupported syntax: CREATE TABLE"), so
// that nothing is parsed into a partial tree. An entry goes away when its
// reader lands.
#include "sql/parser/core/statements.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

namespace varilex {

namespace {

template <class T = Expression>
ParseResult<T> not_yet(const Parser& p, std::string_view what) {
  return vantrel::make_err(unsupported_syntax_error(p, what));
}

}  // namespace

ParseResult<Expression> parse_create_file_format(Parser& p, bool, bool) { return not_yet(p, "CREATE FILE FORMAT"); }
ParseResult<Expression> parse_create_index(Parser& p, bool, std::optional<std::string>) {
  return not_yet(p, "CREATE INDEX");
}

}  // namespace varilex
