/*
 * Holds the table of built module functions and hands it out together with its length. A row joins
 * a placement and a row number of the attribute table to the method record that Python calls.
 */
#include "native/bindings/module_functions.h"

#include "native/bindings/header_functions.h"
#include "native/bindings/rules_functions.h"
#include "native/bindings/skill_functions.h"

namespace vantrel::py {

// Functions land here with their implementations (the attribute table gives
// each one its row: 1-4 before the classes, 8-37 after them).
#define VANTREL_FASTCALL(entry) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry))
// METH_FASTCALL with METH_KEYWORDS must match the four-parameter signature of the entries, since
// the cast hides a mismatch from the compiler. In the doc strings, the text before the "--" line
// is what Python shows as the signature, so its parameter names should follow those the entry
// accepts. The table is static because callers keep pointers into it.
static const RegisteredFunction kFunctions[] = {
    {Placement::AfterClasses, 29,
     {"parse_model_headers", VANTREL_FASTCALL(parse_model_headers_entry), METH_FASTCALL | METH_KEYWORDS,
      "parse_model_headers(headers)\n--\n\n"}},
    {Placement::AfterClasses, 30,
     {"tokenize_model_header", VANTREL_FASTCALL(tokenize_model_header_entry), METH_FASTCALL | METH_KEYWORDS,
      "tokenize_model_header(header)\n--\n\n"}},
    {Placement::AfterClasses, 31,
     {"substitute_static_project_vars", VANTREL_FASTCALL(substitute_static_project_vars_entry),
      METH_FASTCALL | METH_KEYWORDS, "substitute_static_project_vars(sqls, variables)\n--\n\n"}},
    {Placement::AfterClasses, 32,
     {"extract_static_sql_references", VANTREL_FASTCALL(extract_static_sql_references_entry),
      METH_FASTCALL | METH_KEYWORDS, "extract_static_sql_references(sql)\n--\n\n"}},
    {Placement::AfterClasses, 33,
     {"load_config_json", VANTREL_FASTCALL(load_config_json_entry), METH_FASTCALL | METH_KEYWORDS,
      "load_config_json(project_dir)\n--\n\n"}},
    {Placement::AfterClasses, 36,
     {"render_owned_skill", VANTREL_FASTCALL(render_owned_skill_entry), METH_FASTCALL | METH_KEYWORDS,
      "render_owned_skill(content, input_fingerprint)\n--\n\n"}},
    {Placement::AfterClasses, 37,
     {"skill_freshness", VANTREL_FASTCALL(skill_freshness_entry), METH_FASTCALL | METH_KEYWORDS,
      "skill_freshness(content, input_fingerprint)\n--\n\n"}},
    {Placement::AfterClasses, 0, {nullptr, nullptr, 0, nullptr}},
};

// Counts the named rows, here 7 of 8, and returns the start of the table. The nameless row must
// stay last: placed earlier, it would fall inside the count and push the last function out.
const RegisteredFunction* registered_functions(std::size_t* count) {
  *count = 0;
  for (const auto& f : kFunctions)
    if (f.def.name != nullptr) ++*count;
  return kFunctions;
}

}  // namespace vantrel::py
