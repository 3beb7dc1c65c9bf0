/*
 * Walks a record's written fields in declaration order, either appending compact JSON or building
 * the equivalent Value.
 */
#include "sql/support/json/record.h"

#include "sql/support/stack_growth.h"

namespace vantrel::json {

void write_record(Writer& w, const RecordDesc& desc, const void* record) {
  // Nested records come back here through `f.write`, so every nesting level passes through this
  // wrapper.
  with_stack_growth([&] {
    w.begin_object();
    for (const FieldDesc& f : desc.written_fields()) {
      if (f.written != nullptr && !f.written(record)) continue;
      w.key(f.name);
      f.write(w, record);
    }
    w.end_object();
  });
}

Value record_to_value(const RecordDesc& desc, const void* record) {
  return with_stack_growth([&] {
    Object o;
    // An upper bound, since fields whose `written` answers false are left out.
    o.reserve(desc.written_fields().size());
    for (const FieldDesc& f : desc.written_fields()) {
      if (f.written != nullptr && !f.written(record)) continue;
      o.insert(std::string(f.name), f.to_value(record));
    }
    return Value(std::move(o));
  });
}

}  // namespace vantrel::json
