/*
 * Converts the guard limits to and from a JSON object, driven by one table that pairs each key
 * with a member pointer. Reading looks each key up in a record description built from that table
 * and lets the matching field parse its value straight into the options; writing walks the same
 * table. The two text-level functions wrap these with a reader or writer of their own, and the
 * reading one also requires that nothing follows the object.
 */
#include "sql/core/guard_json.h"

namespace varilex {

namespace {

using Limit = std::optional<std::uint64_t> ComplexityGuardOptions::*;

struct LimitField {
  std::string_view key;
  Limit member;
};

// The order here is the order of the written keys, and a row's index also picks its field in
// guard_record. A row added here needs its limit_field<N>() there, or its key would be written but
// ignored on reading.
constexpr LimitField kLimitFields[] = {
    {"maxParserDepth", &ComplexityGuardOptions::max_parser_depth},
    {"maxInputBytes", &ComplexityGuardOptions::max_input_bytes},
    {"maxTokens", &ComplexityGuardOptions::max_tokens},
    {"maxAstNodes", &ComplexityGuardOptions::max_ast_nodes},
    {"maxAstDepth", &ComplexityGuardOptions::max_ast_depth},
    {"maxParenthesisDepth", &ComplexityGuardOptions::max_parenthesis_depth},
    {"maxFunctionCallDepth", &ComplexityGuardOptions::max_function_call_depth},
};

template <std::size_t I>
vantrel::json::FieldDesc limit_field() {
  // A constexpr local can be used in the lambda below without a capture.
  constexpr Limit member = kLimitFields[I].member;
  return vantrel::json::FieldDesc{
      kLimitFields[I].key,
      [](vantrel::json::Reader& r, void* record) {
        return vantrel::json::read_into(r, static_cast<ComplexityGuardOptions*>(record)->*member);
      },
      false};
}

// The record description gives the key lookup and the standard texts
// ("struct ComplexityGuardOptions").
const vantrel::json::RecordDesc& guard_record() {
  static const vantrel::json::RecordDesc desc("ComplexityGuardOptions",
                                              {limit_field<0>(), limit_field<1>(), limit_field<2>(), limit_field<3>(),
                                               limit_field<4>(), limit_field<5>(), limit_field<6>()});
  return desc;
}

}  // namespace

bool read_complexity_guard_options(vantrel::json::Reader& reader, ComplexityGuardOptions& out) {
  const auto& desc = guard_record();
  // A missing key takes the generic default whatever the record held.
  out = ComplexityGuardOptions{};
  // Only the object form: any other value, an array included, is refused
  // with the invalid-type text.
  if (!reader.begin_object(desc.expecting())) return false;
  unsigned seen = 0;
  for (bool first = true;; first = false) {
    std::string_view key;
    // Negative means a failure the reader has recorded, zero the end of the object, positive a key
    // to handle.
    const int s = reader.next_key(first, key);
    if (s < 0) return false;
    if (s == 0) return true;
    const int i = desc.find(key);
    if (i < 0) {
      // Keys that are not limits are ignored, like any other unknown key of
      // this object.
      if (!reader.expect_colon() || !reader.skip_value()) return false;
      continue;
    }
    // Bit i stands for field i: maxTokens is field 2, so its bit is 4 and a second maxTokens finds
    // it set, even when the first value was null.
    const unsigned bit = 1u << i;
    if (seen & bit) {
      std::string message = "duplicate field `";
      message += key;
      message += '`';
      return reader.fail_in_object(std::move(message));
    }
    seen |= bit;
    if (!reader.expect_colon()) return false;
    if (!desc.fields()[static_cast<std::size_t>(i)].read(reader, &out)) return false;
  }
}

void write_complexity_guard_options(vantrel::json::Writer& writer, const ComplexityGuardOptions& options) {
  writer.begin_object();
  for (const auto& f : kLimitFields) {
    writer.key(f.key);
    const auto& v = options.*f.member;
    if (v) {
      writer.u64(*v);
    } else {
      writer.null();
    }
  }
  writer.end_object();
}

vantrel::Result<ComplexityGuardOptions, std::string> complexity_guard_options_from_json(std::string_view text) {
  vantrel::json::Reader reader(text);
  ComplexityGuardOptions out;
  // The end check runs only after a successful read, and both leave their failure text in the same
  // reader.
  if (!read_complexity_guard_options(reader, out) || !reader.expect_end()) {
    return vantrel::make_err(reader.error_text());
  }
  return out;
}

std::string complexity_guard_options_to_json(const ComplexityGuardOptions& options) {
  std::string out;
  vantrel::json::Writer writer(out);
  write_complexity_guard_options(writer, options);
  return out;
}

}  // namespace varilex
