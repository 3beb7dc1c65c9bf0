// JSON form of ComplexityGuardOptions (the `complexity_guard` object of the
// validation options): camelCase keys, null switches a limit off, a missing
// key takes the generic default. Include only where records are described.
#pragma once

#include <string>
#include <string_view>

#include "sql/core/guard_options.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"
#include "sql/support/result.h"

namespace varilex {

// Reads one value into `out`. Keys that are not limits are skipped; a key
// given twice fails with "duplicate field `{}`"; a value that is not an
// object (an array included) fails with the reader's invalid-type text
// expecting "struct ComplexityGuardOptions".
bool read_complexity_guard_options(vantrel::json::Reader& reader, ComplexityGuardOptions& out);
// All seven keys in field order, absent limits as null.
void write_complexity_guard_options(vantrel::json::Writer& writer, const ComplexityGuardOptions& options);

vantrel::Result<ComplexityGuardOptions, std::string> complexity_guard_options_from_json(std::string_view text);
std::string complexity_guard_options_to_json(const ComplexityGuardOptions& options);

}  // namespace varilex

// Lets records of the JSON core hold the options as a field.
template <>
struct vantrel::json::Kind<varilex::ComplexityGuardOptions> {
  static bool read(Reader& r, varilex::ComplexityGuardOptions& v) {
    return varilex::read_complexity_guard_options(r, v);
  }
};
