/*
 * Turns a JSON array of lint requests into a JSON array of answers, running the engine on each
 * request in parallel and wrapping its outcome as an "Ok" or "Err" object.
 */
#include "native/services/lint/batch.h"

#include <vector>

#include "native/services/lint/engine.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::lint {

Result<std::string, std::string> lint_sql_batch_json_impl(std::string_view request_json) {
  auto requests = json::read_record<std::vector<LintRequest>>(request_json);
  if (!requests.ok()) return make_err(std::move(requests.error()));
  std::vector<LintRequest>& items = requests.value();
  // Nothing to lint, so the pool is not used at all.
  if (items.empty()) return std::string("[]");
  // A refused request is that element's answer, never the batch's failure.
  auto answers = parallel_map<std::string, std::string>(items.size(), [&](std::size_t i) -> Result<std::string, std::string> {
    // The request is moved out of the shared vector, so each index may be run only once.
    auto response = lint_engine(std::move(items[i]));
    std::string out;
    json::Writer w(out);
    w.begin_object();
    if (response.ok()) {
      w.key("Ok");
      write_lint_response(out, response.value());
    } else {
      w.key("Err").string(response.error());
    }
    w.end_object();
    return out;
  });
  if (!answers.ok()) return make_err(std::move(answers.error()));
  return json::join_json_array(answers.value());
}

}  // namespace vantrel::lint
