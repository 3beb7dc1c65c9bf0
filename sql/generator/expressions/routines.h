// The routines of the node writers that other writers call directly
// (beside the dispatch): hints, time travel, SET values, JSON path keys,
// generated names, column lookups and text-to-time parsing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/generator.h"

namespace varilex {

namespace ast {
struct Changes;
struct Version;
struct ColumnDef;
struct StrToTime;
class HintExpression;
}  // namespace ast

// " /*+ item item */" for the targets that read hints; nothing elsewhere.
GenStatus generate_hint(Generator& g, std::span<const ast::HintExpression> items);
// CHANGES (INFORMATION => ...) [at_before] [end].
GenStatus generate_changes(Generator& g, const ast::Changes& c);
// A time-travel clause: FOR ... AS OF, the same without FOR, or AT ....
GenStatus generate_version(Generator& g, const ast::Version& v);
// The value of a SET item: DEFAULT, ON and OFF as keywords.
GenStatus generate_set_value(Generator& g, const Expression& value);
// "prefix_number", with "_n" added until no name of `taken` equals it
// (ASCII case-insensitively); the result is added to `taken`.
std::string make_unique_name(std::string_view prefix, std::uint64_t number, std::vector<std::string>& taken);
// Whether a column definition is named `lower_name` (compared lower-cased).
bool has_column_named(std::span<const ast::ColumnDef> columns, std::string_view lower_name);
GenStatus generate_str_to_time(Generator& g, const ast::StrToTime& s);

}  // namespace varilex
