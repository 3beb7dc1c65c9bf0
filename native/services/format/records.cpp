/*
 * Reads a format request through the shared JSON record reader, whose error text passes through
 * unchanged, and writes the response by hand with a JSON writer, so the order of the calls here
 * fixes the key order.
 */
#include "native/services/format/records.h"

#include "sql/support/json/record.h"

namespace vantrel::format {

#include "native/services/format/generated/records_json.inc"

Result<FormatRequest, std::string> read_format_request(std::string_view text) {
  return json::read_record<FormatRequest>(text);
}

std::string format_response_json(const FormatResponse& response) {
  std::string out;
  out.reserve(128);
  json::Writer w(out);
  w.begin_object();
  w.key("version").u64(response.version);
  w.key("sql").string(response.sql);
  w.key("changed").boolean(response.changed);
  w.key("formatted").boolean(response.formatted);
  if (response.reason) w.key("reason").string(*response.reason);
  w.end_object();
  return out;
}

}  // namespace vantrel::format
