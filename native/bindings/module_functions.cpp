#include "native/bindings/module_functions.h"

#include <iterator>

#include "native/bindings/header_functions.h"

namespace vantrel::py {

// Functions land here with their implementations (the attribute table gives
// each one its row: 1-4 before the classes, 8-37 after them).
static const RegisteredFunction kFunctions[] = {
    {Placement::AfterClasses, 29,
     {"parse_model_headers", fastcall_method<parse_model_headers_wrapper>(), METH_FASTCALL | METH_KEYWORDS,
      "parse_model_headers(headers)\n--\n\n"}},
    {Placement::AfterClasses, 30,
     {"tokenize_model_header", fastcall_method<tokenize_model_header_wrapper>(), METH_FASTCALL | METH_KEYWORDS,
      "tokenize_model_header(header)\n--\n\n"}},
    {Placement::AfterClasses, 31,
     {"substitute_static_project_vars", fastcall_method<substitute_static_project_vars_wrapper>(),
      METH_FASTCALL | METH_KEYWORDS, "substitute_static_project_vars(sqls, variables)\n--\n\n"}},
    {Placement::AfterClasses, 32,
     {"extract_static_sql_references", fastcall_method<extract_static_sql_references_wrapper>(),
      METH_FASTCALL | METH_KEYWORDS, "extract_static_sql_references(sql)\n--\n\n"}},
};

const RegisteredFunction* registered_functions(std::size_t* count) {
  *count = std::size(kFunctions);
  return kFunctions;
}

}  // namespace vantrel::py
