/*
 * Reads validation requests, binding switches and option records from JSON, and writes the options
 * back. Option keys are laid out in static record descriptions, which the reader fills into a
 * struct. During a batch read, a SchemaShareScope publishes its list of already read schemas
 * through a thread-local pointer. The shared schema reader consults that list before parsing and
 * appends to it afterwards. The scope has to stay open for the whole read, and the text being read
 * must outlive it.
 */
#include "native/services/validation/records.h"

#include "sql/core/guard_json.h"

namespace vantrel::validation {

namespace {

using varilex::ComplexityGuardOptions;
using Options = SchemaValidationOptions;

// The guard limits as a validation request gives them: every key is known
// (another is refused), an absent key takes the fixed generic value whatever
// the dialect, null leaves the limit unset; the array form is accepted.
const json::RecordDesc& guard_record() {
  using G = ComplexityGuardOptions;
  // Built on the first call and shared afterwards, so the reference handed out stays valid.
  static const json::RecordDesc d("ComplexityGuardOptions", {
                                                                json::field<&G::max_parser_depth>("maxParserDepth"),
                                                                json::field<&G::max_input_bytes>("maxInputBytes"),
                                                                json::field<&G::max_tokens>("maxTokens"),
                                                                json::field<&G::max_ast_nodes>("maxAstNodes"),
                                                                json::field<&G::max_ast_depth>("maxAstDepth"),
                                                                json::field<&G::max_parenthesis_depth>("maxParenthesisDepth"),
                                                                json::field<&G::max_function_call_depth>("maxFunctionCallDepth"),
                                                            });
  return d;
}

// null (or no key) means the dialect's own limits.
bool read_guard(json::Reader& r, std::optional<ComplexityGuardOptions>& out) {
  // Negative means the read failed, positive means a null was consumed, and zero means a value
  // still has to be read.
  const int n = r.read_null_if_present();
  if (n < 0) return false;
  if (n > 0) {
    out.reset();
    return true;
  }
  // The optional needs a value before the record reader can fill it through a pointer; keys that
  // are absent keep what this default holds.
  out.emplace();
  return r.read_record(guard_record(), &*out);
}

// Keys of the option switches, each camelCase spelling being an alias of the primary name. The
// guard has its own reader because null there clears the limits instead of giving a record.
const json::RecordDesc& options_record() {
  static const json::RecordDesc d(
      "SchemaValidationOptions",
      {
          json::field<&Options::known_functions>("known_functions"),
          json::alias("knownFunctions", "known_functions"),
          json::field<&Options::known_types>("known_types"),
          json::alias("knownTypes", "known_types"),
          json::FieldDesc("complexity_guard",
                          [](json::Reader& r, void* rec) { return read_guard(r, static_cast<Options*>(rec)->complexity_guard); }),
          json::alias("complexityGuard", "complexity_guard"),
          json::field<&Options::check_types>("check_types"),
          json::alias("checkTypes", "check_types"),
          json::field<&Options::check_references>("check_references"),
          json::alias("checkReferences", "check_references"),
          json::field<&Options::strict>("strict"),
          json::field<&Options::semantic>("semantic"),
          json::field<&Options::strict_syntax>("strict_syntax"),
          json::alias("strictSyntax", "strict_syntax"),
      });
  return d;
}

void write_strings(json::Writer& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& t : texts) w.string(t);
  w.end_array();
}

}  // namespace

// One schema already read in the current scope, with what is needed to recognise it again.
struct SchemaShareScope::Entry {
  // A view into the request text, not a copy, so it is valid only while that text lives.
  std::string_view text;
  int depth = 0;
  // Owned jointly with the requests that received it, so it survives the end of the scope.
  std::shared_ptr<const ValidationSchema> schema;
};

namespace {

// The list of the innermost open scope on this thread, or null when none is open, in which case
// schemas are read without sharing. It does not own the list, and other threads do not see it.
thread_local std::vector<SchemaShareScope::Entry>* current_shares = nullptr;

// Distinct schema texts remembered by a scope: past this many a batch is not
// one of a few schemas, and a new text is read without being remembered.
constexpr std::size_t kSharedSchemas = 16;

}  // namespace

// The outer scope's list is saved before the pointer is replaced. A nested scope therefore starts
// empty and hides the outer one until it ends.
SchemaShareScope::SchemaShareScope()
    : saved_(current_shares), entries_(std::make_unique<std::vector<Entry>>()) {
  current_shares = entries_.get();
}

// Runs before entries_ is destroyed, so the pointer never refers to a freed list. Scopes must end
// in reverse order on the thread that opened them.
SchemaShareScope::~SchemaShareScope() { current_shares = saved_; }

// Returns false when reading fails, and then remembers nothing. A remembered schema is never null,
// because null is not a delimited value; an entry stored by a nullable read can thus serve one
// that refuses null.
bool read_shared_schema(json::Reader& r, std::shared_ptr<const ValidationSchema>& out, bool nullable) {
  std::vector<SchemaShareScope::Entry>* shares = current_shares;
  const int next = r.peek();
  // Only an object or an array ends where its own text says, whatever
  // follows it, so only those are matched by their bytes.
  const bool delimited = next == '{' || next == '[';
  // Taken before anything is consumed: it is compared with the remembered texts and later gives
  // the extent of a newly read one.
  const std::string_view rest = r.rest();
  if (shares && delimited) {
    for (const auto& e : *shares) {
      if (e.depth == r.depth() && rest.starts_with(e.text)) {
        // Steps over the repeated text without parsing it, leaving the reader where a full read
        // would have ended.
        r.skip_read(e.text.size());
        out = e.schema;
        return true;
      }
    }
  }
  if (nullable) {
    std::optional<ValidationSchema> read;
    if (!json::Kind<std::optional<ValidationSchema>>::read(r, read)) return false;
    if (!read) {
      out.reset();
      return true;
    }
    out = std::make_shared<const ValidationSchema>(std::move(*read));
  } else {
    ValidationSchema read;
    if (!json::Kind<ValidationSchema>::read(r, read)) return false;
    out = std::make_shared<const ValidationSchema>(std::move(read));
  }
  // The bytes consumed are the difference between the two remainders: with 500 left before the
  // read and 380 after it, the first 120 are the schema's text.
  if (shares && delimited && shares->size() < kSharedSchemas)
    shares->push_back({rest.substr(0, rest.size() - r.rest().size()), r.depth(), out});
  return true;
}

namespace {

// A request's schema, shared with equal ones of its batch; null is refused.
bool read_request_schema(json::Reader& r, std::shared_ptr<const ValidationSchema>& out) {
  return read_shared_schema(r, out, false);
}

}  // namespace

#include "native/services/validation/generated/records_json.inc"

Result<ValidationRequest, std::string> read_validation_request(std::string_view text) {
  return json::read_record<ValidationRequest>(text);
}

Result<std::vector<ValidationRequest>, std::string> read_validation_requests(std::string_view text) {
  // Must stay open until the whole array is read; the requests keep their schemas alive
  // afterwards.
  SchemaShareScope share;
  return json::read_record<std::vector<ValidationRequest>>(text);
}

Result<BindingOptions, std::string> read_binding_options(std::string_view text) {
  return json::read_record<BindingOptions>(text);
}

void write_validation_options(json::Writer& w, const SchemaValidationOptions& o) {
  w.begin_object();
  w.key("known_functions");
  write_strings(w, o.known_functions);
  w.key("known_types");
  write_strings(w, o.known_types);
  w.key("complexity_guard");
  // An unset guard is written as null, which read_guard turns back into an unset one.
  if (o.complexity_guard)
    varilex::write_complexity_guard_options(w, *o.complexity_guard);
  else
    w.null();
  w.key("check_types").boolean(o.check_types);
  w.key("check_references").boolean(o.check_references);
  w.key("strict");
  if (o.strict)
    w.boolean(*o.strict);
  else
    w.null();
  w.key("semantic").boolean(o.semantic);
  w.key("strict_syntax").boolean(o.strict_syntax);
  w.end_object();
}

}  // namespace vantrel::validation

namespace vantrel::json {

bool Kind<varilex::validation::SchemaValidationOptions>::read(Reader& r,
                                                             varilex::validation::SchemaValidationOptions& v) {
  // Starts from the defaults so that no earlier value of v shows through for a key the input
  // leaves out.
  v = varilex::validation::SchemaValidationOptions{};
  return r.read_record(validation::options_record(), &v);
}

void Kind<varilex::validation::SchemaValidationOptions>::write(Writer& w,
                                                              const varilex::validation::SchemaValidationOptions& v) {
  validation::write_validation_options(w, v);
}

// Goes through the written text and parses it again, so the value has the same keys and nulls as
// the writer's output. If that parse fails, a default Value is returned.
Value Kind<varilex::validation::SchemaValidationOptions>::to_value(
    const varilex::validation::SchemaValidationOptions& v) {
  std::string text;
  Writer w(text);
  validation::write_validation_options(w, v);
  auto value = parse(text);
  return value.ok() ? std::move(value.value()) : Value();
}

}  // namespace vantrel::json
