// JSON reader and writer throughput on a request-shaped document: many model
// records with SQL texts, configuration maps, column lists and counts.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "sql/support/json/reader.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"

namespace json = vantrel::json;

namespace {

// One entry of a model's column list. json_record() ties the JSON keys to the members, and only
// name is marked required. The other two are optional because a column may come without them:
// make_document leaves description out for five of its eight columns.
struct Column {
  std::string name;
  std::optional<std::string> data_type;
  std::optional<std::string> description;
  static const json::RecordDesc& json_record() {
    // A function-local static, so the descriptor is built on the first call and every later call
    // returns the same object. The string keys must match what make_document writes, since nothing
    // else links the two.
    static const json::RecordDesc d("Column", {
                                                  json::field<&Column::name>("name", json::required),
                                                  json::field<&Column::data_type>("data_type"),
                                                  json::field<&Column::description>("description"),
                                              });
    return d;
  }
};

// One dependency of a model. Both keys are required here, and make_document writes both for each
// of its three references.
struct Reference {
  std::string kind;
  std::string name;
  static const json::RecordDesc& json_record() {
    static const json::RecordDesc d("Reference", {
                                                     json::field<&Reference::kind>("kind", json::required),
                                                     json::field<&Reference::name>("name", json::required),
                                                 });
    return d;
  }
};

// The main record of the document. The fields are listed in the order in which make_document
// writes the keys. None is marked required, and the flags and counts have initial values, so a
// default-built Model holds defined values throughout.
struct Model {
  bool sql_analysis_disabled = false;
  std::string name;
  std::string relative_path;
  std::string query_sql;
  std::string authored_sql;
  // A generic map rather than a record, since its values differ in kind: make_document puts a
  // string, an array, a boolean, an integer and a fraction in it.
  json::ValueMap config;
  std::vector<std::string> authored_config_keys;
  // Optional because the document holds an explicit null here for every even-numbered model.
  std::optional<std::string> logical_schema;
  std::vector<Reference> references;
  std::vector<Column> columns;
  bool dynamic_columns_proven = false;
  std::vector<std::string> enum_columns;
  std::uint32_t declared_audit_count = 0;
  std::uint32_t targeting_test_count = 0;
  static const json::RecordDesc& json_record() {
    static const json::RecordDesc d(
        "Model", {
                     json::field<&Model::sql_analysis_disabled>("sql_analysis_disabled"),
                     json::field<&Model::name>("name"),
                     json::field<&Model::relative_path>("relative_path"),
                     json::field<&Model::query_sql>("query_sql"),
                     json::field<&Model::authored_sql>("authored_sql"),
                     json::field<&Model::config>("config"),
                     json::field<&Model::authored_config_keys>("authored_config_keys"),
                     json::field<&Model::logical_schema>("logical_schema"),
                     json::field<&Model::references>("references"),
                     json::field<&Model::columns>("columns"),
                     json::field<&Model::dynamic_columns_proven>("dynamic_columns_proven"),
                     json::field<&Model::enum_columns>("enum_columns"),
                     json::field<&Model::declared_audit_count>("declared_audit_count"),
                     json::field<&Model::targeting_test_count>("targeting_test_count"),
                 });
    return d;
  }
};

// The root of the document and the type that BM_ReadRecords asks for. Nested records are reached
// through the member types: Request holds Models, which hold References and Columns.
struct Request {
  std::uint32_t version = 0;
  std::vector<Model> models;
  static const json::RecordDesc& json_record() {
    static const json::RecordDesc d("Request", {
                                                   json::field<&Request::version>("version", json::required),
                                                   json::field<&Request::models>("models"),
                                               });
    return d;
  }
};

// Built with the streaming writer, laid out over lines like a pretty
// printer would not: compact, as services send it.
std::string make_document(int models) {
  std::string out;
  json::Writer w(out);
  // The root object and the models array stay open across the loop; the two end calls after it
  // must close them in the reverse order.
  w.begin_object().key("version").u64(1).key("models").begin_array();
  for (int m = 0; m < models; ++m) {
    std::string name = "stg_orders_" + std::to_string(m);
    // The text holds line breaks and double quotes, which JSON strings must escape, so both
    // reading and writing have to handle escapes. The source table repeats every 97 models: models
    // 0 and 97 both read raw_orders_0.
    std::string sql = "select o.order_id,\n       o.customer_id,\n       sum(l.amount) as \"total amount\"\n"
                      "from {{ ref('raw_orders_" + std::to_string(m % 97) +
                      "') }} as o\njoin lines l on l.order_id = o.order_id\n"
                      "where o.status <> 'cancelled' and l.amount > 0.5\ngroup by 1, 2\n";
    w.begin_object();
    w.key("sql_analysis_disabled").boolean(m % 17 == 0);
    w.key("name").string(name);
    w.key("relative_path").string("models/staging/orders/" + name + ".sql");
    w.key("query_sql").string(sql);
    // The same SQL goes in a second time, so the long strings weigh double in the size of the
    // document.
    w.key("authored_sql").string(sql);
    w.key("config").begin_object();
    // Every third model is a table: m = 3 gives 0 and so "table", m = 4 gives 1 and so "view".
    w.key("materialized").string(m % 3 ? "view" : "table");
    w.key("tags").begin_array().string("staging").string("orders").end_array();
    w.key("enabled").boolean(true);
    w.key("threads").u64(static_cast<std::uint64_t>(m % 8));
    // Cycles through 0, 0.25, 0.5, 0.75 and 1, all of which a binary double holds exactly.
    w.key("ratio").number(0.25 * (m % 5));
    w.end_object();
    w.key("authored_config_keys").begin_array().string("materialized").string("tags").end_array();
    // Odd models carry a string and even ones a null. The key is present either way, unlike the
    // description below, which is left out altogether.
    if (m % 2)
      w.key("logical_schema").string("analytics");
    else
      w.key("logical_schema").null();
    w.key("references").begin_array();
    for (int r = 0; r < 3; ++r)
      w.begin_object().key("kind").string("model").key("name").string("raw_orders_" + std::to_string(r)).end_object();
    w.end_array();
    w.key("columns").begin_array();
    for (int c = 0; c < 8; ++c) {
      w.begin_object().key("name").string("column_" + std::to_string(c));
      w.key("data_type").string(c % 2 ? "varchar" : "bigint");
      // Only columns 0, 3 and 6 get a description, so the reader meets both present and absent
      // optional keys. The quotes and the tab in the text need escaping too.
      if (c % 3 == 0) w.key("description").string("The \"key\" of the row\tused for joins");
      w.end_object();
    }
    w.end_array();
    w.key("dynamic_columns_proven").boolean(false);
    w.key("enum_columns").begin_array().string("status").end_array();
    w.key("declared_audit_count").u64(static_cast<std::uint64_t>(m % 4));
    w.key("targeting_test_count").u64(static_cast<std::uint64_t>(m % 11));
    w.end_object();
  }
  w.end_array().end_object();
  return out;
}

// Builds the 8000-model text on the first call and keeps it. The benchmarks that use it call it
// ahead of their loops, so building it is not part of their time.
const std::string& document() {
  static const std::string doc = make_document(8000);
  return doc;
}

// Reads the text straight into the typed records through their descriptors. Set beside
// BM_ReadValue, which reads the same text, it shows what the typed route costs or saves.
void BM_ReadRecords(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto r = json::read_record<Request>(doc);
    if (!r.ok()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  // Throughput counts input: the length of the text times the number of passes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

// Parses into the generic value tree, with no descriptors involved.
void BM_ReadValue(benchmark::State& state) {
  const std::string& doc = document();
  for (auto _ : state) {
    auto r = json::parse(doc);
    if (!r.ok()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadValue)->Unit(benchmark::kMillisecond);

// The value is parsed once ahead of the loop, so the rounds time writing alone. The rate is based
// on the length of the source text, not on that of the output.
void BM_WriteValue(benchmark::State& state) {
  const std::string& doc = document();
  json::Value v = *json::parse(doc);
  for (auto _ : state) {
    std::string out = json::write(v);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

// Times make_document itself, so building the names and SQL strings counts along with the writer's
// work. The model count is the same as in document(), which keeps the sizes comparable.
void BM_WriteStreaming(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = make_document(8000);
    // Each round produces the same text, so the size from the last one stands for all of them.
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteStreaming)->Unit(benchmark::kMillisecond);

}  // namespace
