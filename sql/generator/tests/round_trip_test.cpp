// The generator's oracle: every corpus statement whose node kinds all have
// writers is parsed in its dialect, written for the same dialect, parsed
// again and written again; the two texts must be equal, and so must the two
// trees once positions and the spellings the writers settle on purpose are
// set aside (canonical_tree below lists them). Statements that reach a
// writer still to come are counted apart, so the coverage shows as the
// writers arrive. A source that no longer parses, and a statement written
// for another target that does not read back there, fails the test unless
// tests/known_faults.txt lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/reserved_words.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/generator/tests/case_file.h"
#include "sql/parser/core/entries.h"
#include "sql/support/ascii.h"
#include "sql/support/json/reader.h"
#include "sql/support/json/writer.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"
#include "tools/dev/corpus_location.h"

namespace varilex {
namespace {

namespace fs = std::filesystem;

// Where a source comes from; the figures are reported per group.
enum class Group : std::uint8_t { Benchmark, Analytics, Statements };
constexpr const char* kGroupNames[] = {"benchmark corpus", "analytics queries", "statement corpus"};

struct Source {
  std::string name;
  DialectType dialect;
  std::string text;
  Group group;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<Source> sources() {
  std::vector<Source> out;
  const fs::path corpus = vantrel_corpus::corpus_dir();
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(corpus); it != fs::recursive_directory_iterator(); ++it)
    if (it->path().extension() == ".sql") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    // ClickBench files are named after their system; the TPC files are Spark.
    DialectType d = DialectType::Spark;
    if (f.parent_path().filename() == "clickbench") {
      if (auto r = parse_dialect_type(f.stem().string()); r.ok()) d = *r;
    }
    for (auto& s : vantrel_corpus::split_statements(read_file(f))) out.push_back({f.filename().string(), d, std::move(s), Group::Benchmark});
  }
  std::vector<fs::path> analytics;
  for (const auto& e : fs::directory_iterator(VARILEX_ANALYTICS_QUERY_DIR))
    if (e.path().extension() == ".sql") analytics.push_back(e.path());
  std::sort(analytics.begin(), analytics.end());
  for (const auto& f : analytics) {
    const std::string stem = f.stem().string();
    auto d = parse_dialect_type(stem.substr(0, stem.find("__")));
    if (d.ok()) out.push_back({f.filename().string(), *d, read_file(f), Group::Analytics});
  }
  // The statement corpus: one folder per dialect, each script read whole
  // (the parser splits it), named folder/file.
  std::vector<fs::path> scripts;
  for (auto it = fs::recursive_directory_iterator(VARILEX_STATEMENTS_CORPUS_DIR);
       it != fs::recursive_directory_iterator(); ++it)
    if (it->path().extension() == ".sql") scripts.push_back(it->path());
  std::sort(scripts.begin(), scripts.end());
  for (const auto& f : scripts) {
    const std::string folder = f.parent_path().filename().string();
    auto d = parse_dialect_type(folder);
    if (d.ok()) out.push_back({folder + "/" + f.filename().string(), *d, read_file(f), Group::Statements});
  }
  return out;
}

bool every_kind_has_writer(const Expression& root) {
  std::vector<const Expression*> stack{&root};
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (!kind_has_writer(e->kind())) return false;
    append_direct_children(*e, stack);
  }
  return true;
}

namespace json = vantrel::json;

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A comment as its text alone: a line comment comes back as a block comment.
std::string comment_text(std::string_view c) {
  if (c.size() >= 4 && c.substr(0, 2) == "/*" && ends_with(c, "*/")) c = c.substr(2, c.size() - 4);
  if (c.substr(0, 2) == "--") c.remove_prefix(2);
  while (!c.empty() && (c.front() == ' ' || c.front() == '\n')) c.remove_prefix(1);
  while (!c.empty() && (c.back() == ' ' || c.back() == '\n')) c.remove_suffix(1);
  return std::string(c);
}

json::Value single(std::string key, json::Value value) {
  json::Object o;
  o.insert(std::move(key), std::move(value));
  return json::Value(std::move(o));
}

// The JSON form of a node kind held in `v` ({"kind": payload}), if any.
std::pair<std::string_view, json::Value*> kind_of(json::Value& v) {
  if (!v.is_object() || v.as_object().size() != 1) return {{}, nullptr};
  auto& m = *v.as_object().begin();
  return {m.key, &m.value};
}

// A declared type's text with each word INTEGER spelled INT: the spelling
// T-SQL writes for INT, set aside as `integer_spelling` is for data types.
std::string int_spelled(std::string text) {
  const auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  constexpr std::string_view kLong = "INTEGER";
  for (std::size_t at = text.find(kLong); at != std::string::npos; at = text.find(kLong, at + 1)) {
    const std::size_t end = at + kLong.size();
    if ((at > 0 && is_word_char(text[at - 1])) || (end < text.size() && is_word_char(text[end]))) continue;
    text.replace(at, kLong.size(), "INT");
  }
  return text;
}

// Rewrites one node (its children already canonical) into the form the
// writers produce for every spelling of it:
// - spellings: function and aggregate names in any case, the alias keyword
//   and whether AS was written, `::` against CAST, x IS NOT NULL against
//   NOT x IS NULL (and the same for other predicates that hold their own
//   negation), the original name of a call, comment delimiters, INTEGER
//   against INT in a declared type's text, a number
//   written .5 against 0.5, OFFSET n ROWS against OFFSET n, TOP n against
//   LIMIT n;
// - a comma between FROM relations against CROSS JOIN;
// - forms one target writes for another: MOD(a, b) as a % b, IF(c, a, b)
//   as CASE, DATE 'x' and TIMESTAMP 'x' as casts of a string, and a colon
//   path extraction x:p as the GET_PATH(x, 'p') call that is written where
//   the target has no colon path (the call reads back as a plain call);
// - in Snowflake: STRING and TEXT as VARCHAR, and a sample of the default
//   method as TABLESAMPLE BERNOULLI;
// - NOT x LIKE y against x NOT LIKE y;
// - the date part that names the unit of DATEADD, DATEDIFF, DATE_TRUNC and
//   DATE_PART in any case; in ClickHouse DATE_TRUNC as dateTrunc; in Oracle
//   a DATE literal as TO_DATE('...', 'YYYY-MM-DD'); in MySQL an index
//   definition's KEY as INDEX.
// What the canonical form depends on: the words the target quotes and the
// target itself.
struct Target {
  ReservedWordSet reserved;
  DialectType dialect;
};

void canonical_node(json::Value& v, const Target& target) {
  if (!v.is_object()) return;
  auto& o = v.as_object();
  // A reserved word as a name is written quoted on purpose, and reads back
  // marked quoted.
  if (json::Value* name = o.find("name"); name != nullptr && name->is_string()) {
    json::Value* quoted = o.find("quoted");
    if (quoted != nullptr && quoted->is_bool() && is_reserved_word_in(target.reserved, name->as_string()))
      *quoted = false;
    // A word the target reads as the start of a clause or an operator is
    // quoted too, in the lower case the bare name folds to.
    if (quoted != nullptr && quoted->is_bool() && opens_clause_in(target.reserved, name->as_string())) {
      *quoted = false;
      name->set_string(vantrel::ascii::lower(name->as_string()));
    }
  }
  for (auto key : {"span", "alias_explicit_as", "alias_keyword", "double_colon_syntax", "postfix_form", "original_name",
                   "inferred_type", "integer_spelling"})
    o.erase(key);
  // MySQL reads KEY and INDEX alike in an index definition; INDEX is written.
  if (target.dialect == DialectType::MySQL) o.erase("use_key_keyword");
  // DuckDB reads its lambdas only in the LAMBDA keyword form, so one with
  // parameters written as an arrow comes back in that form.
  if (json::Value* colon = o.find("colon"); target.dialect == DialectType::DuckDB && colon != nullptr &&
                                            colon->is_bool()) {
    const json::Value* parameters = o.find("parameters");
    if (parameters != nullptr && parameters->is_array() && !parameters->as_array().empty()) *colon = true;
  }
  if (json::Value* name = o.find("name"); name != nullptr && name->is_string() && !o.contains("quoted"))
    name->set_string(vantrel::ascii::upper(name->as_string()));
  for (auto& m : o) {
    if (!ends_with(m.key, "comments") || !m.value.is_array()) continue;
    for (auto& c : m.value.as_array())
      if (c.is_string()) c.set_string(comment_text(c.as_string()));
  }
  // A sample is written with TABLESAMPLE whichever keyword began it, and
  // Snowflake names its default method BERNOULLI.
  if (o.contains("use_sample_keyword")) {
    o.erase("use_sample_keyword");
    const json::Value* method = o.find("method");
    if (target.dialect == DialectType::Snowflake && method != nullptr && method->is_string() &&
        method->as_string() == "Bernoulli") {
      o["explicit_method"] = true;
      o["method_before_size"] = true;
    }
  }
  // Snowflake's STRING and TEXT are its VARCHAR, written so.
  if (json::Value* type = o.find("data_type"); type != nullptr && type->is_string() &&
                                               target.dialect == DialectType::Snowflake &&
                                               (type->as_string() == "string" || type->as_string() == "text")) {
    const json::Value* length = o.find("length");
    if (length == nullptr || length->is_null()) {
      type->set_string("var_char");
      o["length"] = nullptr;
    }
  }
  if (const json::Value* type = o.find("literal_type"); type != nullptr && type->as_string() == "number") {
    json::Value& value = o["value"];
    std::string text = value.as_string();
    if (!text.empty() && text[0] == '.') text.insert(0, "0");
    if (text.size() > 1 && text[0] == '-' && text[1] == '.') text.insert(1, "0");
    value.set_string(text);
  }
  // TOP n without PERCENT or WITH TIES is LIMIT n.
  if (json::Value* top = o.find("top"); top != nullptr && top->is_object() && o.contains("limit") &&
                                        o.find("limit")->is_null() && !top->find("percent")->as_bool() &&
                                        !top->find("with_ties")->as_bool()) {
    json::Object limit;
    limit.insert("this", std::move((*top)["this"]));
    o["limit"] = json::Value(std::move(limit));
    o["top"] = nullptr;
  }
  // The DuckDB reader keeps GROUP BY ALL of a FROM-first query as a column
  // named ALL (a reader fault); written back it reads as GROUP BY ALL.
  if (json::Value* all = o.find("all"); all != nullptr && all->is_null() && o.contains("expressions")) {
    json::Array& items = o["expressions"].as_array();
    const json::Value* column = items.size() == 1 ? items[0].find("column") : nullptr;
    const json::Value* name = column != nullptr ? column->find("name") : nullptr;
    if (name != nullptr && column->find("table")->is_null() && !name->find("quoted")->as_bool() &&
        vantrel::ascii::iequals(name->find("name")->as_string(), "ALL")) {
      items.clear();
      *all = true;
    }
  }
  // A comma between FROM relations is written CROSS JOIN for the targets
  // that read both alike: the relations after the first are cross joins
  // ahead of the written joins.
  if (json::Value* from = o.find("from"); from != nullptr && from->is_object() && o.contains("joins")) {
    json::Value* relations = from->find("expressions");
    if (relations != nullptr && relations->is_array() && relations->as_array().size() > 1) {
      json::Array& items = relations->as_array();
      json::Array joins;
      const json::Value cross_join =
          json::parse(R"({"this":null,"on":null,"using":[],"kind":"Cross","use_inner_keyword":false,)"
                      R"("use_outer_keyword":false,"deferred_condition":false,"nesting_group":0,"directed":false})")
              .value();
      for (std::size_t i = 1; i < items.size(); ++i) {
        json::Value join = cross_join;
        join["this"] = std::move(items[i]);
        joins.push_back(std::move(join));
      }
      items.resize(1);
      for (auto& j : o["joins"].as_array()) joins.push_back(std::move(j));
      o["joins"] = json::Value(std::move(joins));
    }
  }
  auto [kind, payload] = kind_of(v);
  if (payload == nullptr || !payload->is_object()) return;
  auto& p = payload->as_object();
  if (kind == "declare_item") {
    if (json::Value* declared = p.find("kind"); declared != nullptr && declared->is_string())
      declared->set_string(int_spelled(declared->as_string()));
  } else if (kind == "function") {
    json::Value& name = p["name"];
    std::string upper = vantrel::ascii::upper(name.as_string());
    // ClickHouse's dateTrunc is its DATE_TRUNC, written so.
    if (target.dialect == DialectType::ClickHouse && upper == "DATETRUNC") upper = "DATE_TRUNC";
    name.set_string(upper);
    json::Value* args = p.find("args");
    if (args == nullptr || !args->is_array() || args->as_array().empty()) return;
    // A date part naming the unit of a date function is read in any case.
    if (upper == "DATEADD" || upper == "DATEDIFF" || upper == "DATE_TRUNC" || upper == "DATE_PART" ||
        upper == "DATEPART") {
      auto [unit_kind, unit] = kind_of(args->as_array()[0]);
      json::Value* text = unit == nullptr                     ? nullptr
                          : unit_kind == "var"                ? unit->find("this")
                          : unit_kind == "literal"            ? unit->find("value")
                                                              : nullptr;
      if (text != nullptr && text->is_string()) text->set_string(vantrel::ascii::upper(text->as_string()));
    }
    // Oracle: a DATE literal is written TO_DATE('...', 'YYYY-MM-DD').
    if (target.dialect == DialectType::Oracle && upper == "TO_DATE" && args->as_array().size() == 2) {
      auto [value_kind, value] = kind_of(args->as_array()[0]);
      auto [format_kind, format] = kind_of(args->as_array()[1]);
      if (value_kind == "literal" && format_kind == "literal" && format->find("value")->as_string() == "YYYY-MM-DD" &&
          value->find("literal_type")->as_string() == "string") {
        json::Value typed = std::move(*value);
        typed["literal_type"] = "date";
        v = single("literal", std::move(typed));
      }
    }
  } else if (kind == "not") {
    // NOT x IS NULL, NOT x IN (...), NOT x LIKE y: the predicate's own
    // negation.
    auto [inner, predicate] = kind_of(p["this"]);
    if (predicate == nullptr || !predicate->is_object()) return;
    const json::Value* negated = predicate->find("not");
    if (negated != nullptr && negated->is_bool() && !negated->as_bool()) {
      json::Value moved = std::move(*predicate);
      moved["not"] = true;
      v = single(std::string(inner), std::move(moved));
    } else if ((inner == "like" || inner == "i_like") && predicate->find("negated") == nullptr) {
      // A LIKE holds its negation as a leading "negated" member, absent when
      // false.
      json::Object moved;
      moved.insert("negated", true);
      for (auto& m : predicate->as_object()) moved.insert(m.key, std::move(m.value));
      v = single(std::string(inner), json::Value(std::move(moved)));
    }
  } else if (kind == "offset" && p.contains("this")) {
    // OFFSET n ROWS: ROWS is a spelling of the same offset.
    json::Value value = std::move(p["this"]);
    v = std::move(value);
  } else if (kind == "mod_func") {
    json::Object mod;
    mod.insert("left", std::move(p["this"]));
    mod.insert("right", std::move(p["expression"]));
    for (auto key : {"left_comments", "operator_comments", "trailing_comments"}) mod.insert(key, json::Value::array());
    v = single("mod", json::Value(std::move(mod)));
  } else if (kind == "if_func") {
    json::Object c;
    c.insert("operand", nullptr);
    json::Array pair;
    pair.push_back(std::move(p["condition"]));
    pair.push_back(std::move(p["true_value"]));
    json::Array whens;
    whens.push_back(json::Value(std::move(pair)));
    c.insert("whens", json::Value(std::move(whens)));
    json::Value* otherwise = p.find("false_value");
    c.insert("else_", otherwise != nullptr ? std::move(*otherwise) : json::Value());
    v = single("case", json::Value(std::move(c)));
  } else if (kind == "j_s_o_n_extract") {
    const json::Value* marker = p.find("variant_extract");
    const json::Value* further = p.find("expressions");
    if (marker == nullptr || marker->is_null() || further == nullptr || !further->as_array().empty()) return;
    json::Array args;
    args.push_back(std::move(p["this"]));
    args.push_back(std::move(p["expression"]));
    json::Object call;
    call.insert("name", "GET_PATH");
    call.insert("args", json::Value(std::move(args)));
    call.insert("distinct", false);
    call.insert("trailing_comments", json::Value::array());
    for (auto key : {"use_bracket_syntax", "no_parens", "quoted"}) call.insert(key, false);
    v = single("function", json::Value(std::move(call)));
  } else if (kind == "cast") {
    auto [lit, literal] = kind_of(p["this"]);
    const json::Value* to = p.find("to");
    const json::Value* type = to != nullptr ? to->find("data_type") : nullptr;
    if (lit != "literal" || type == nullptr || literal->find("literal_type")->as_string() != "string") return;
    const std::string& t = type->as_string();
    const bool plain_timestamp = t == "timestamp" && to->find("precision")->is_null() && !to->find("timezone")->as_bool();
    if (!(t == "date" && to->as_object().size() == 1) && !plain_timestamp) return;
    json::Value typed = std::move(*literal);
    typed["literal_type"] = t;
    v = single("literal", std::move(typed));
  }
}

void canonicalise(json::Value& v, const Target& target) {
  if (v.is_array()) {
    for (auto& e : v.as_array()) vantrel::with_stack_growth([&] { canonicalise(e, target); });
  } else if (v.is_object()) {
    for (auto& m : v.as_object()) vantrel::with_stack_growth([&] { canonicalise(m.value, target); });
  }
  canonical_node(v, target);
}

std::string canonical_tree(const Expression& tree, const Target& target) {
  auto parsed = json::parse(expression_json(tree));
  if (!parsed.ok()) return "unreadable: " + parsed.error();
  json::Value v = std::move(parsed).value();
  canonicalise(v, target);
  return json::write(v);
}

// Statements whose round trip does not hold, each with its cause. They are
// counted and listed apart; one that holds again must leave the table. In a
// script of several statements, `written` picks the statement by a piece of
// its written text (empty: every statement of the file).
struct KnownFault {
  std::string_view file;
  std::string_view cause;
  std::string_view written = {};
};
constexpr std::string_view kRoutineBody =
    "a dollar-quoted or raw-string routine body is written as a plain string, which reads back as the string body";
constexpr std::string_view kDuckDbVarchar = "DuckDB VARCHAR is written as TEXT, which reads back as the TEXT type";
constexpr std::string_view kSerial =
    "the SERIAL types are written as an integer identity on purpose, which reads back as that identity column";
constexpr KnownFault kKnownFaults[] = {
    // Both sides hold: the column writer spells the SERIAL types for
    // PostgreSQL as an integer identity on purpose, and the reader reads that
    // spelling as the identity it is.
    {"postgres/orders_migration.sql",
     "BIGSERIAL is written as BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL, which reads back as that identity "
     "column, not as the BIGSERIAL type",
     "contact_id BIGINT PRIMARY KEY GENERATED BY DEFAULT AS IDENTITY"},
    {"tsql/computed_columns.sql",
     "the T-SQL writer casts the argument of a computed column's YEAR to DATE, which reads back as that cast",
     "YEAR(CAST("},
    // The DDL statement scripts: faults of the writers and type readers, each
    // picked by a piece of the written statement.
    {"bigquery/objects_and_routines.sql", kRoutineBody, "LANGUAGE js AS 'return x;'"},
    {"duckdb/table_alterations.sql", kDuckDbVarchar, "SET DATA TYPE TEXT"},
    {"duckdb/table_definitions.sql", kDuckDbVarchar, "s TEXT"},
    {"duckdb/warehouse_migration.sql", kDuckDbVarchar, "status TEXT"},
    {"postgres/objects_and_routines.sql", "a return type spelt INTEGER is kept as written and comes back as INT",
     "CREATE FUNCTION add_one"},
    {"postgres/table_definitions.sql", kSerial, "sale_id BIGINT GENERATED BY DEFAULT AS IDENTITY"},
    {"postgres/warehouse_migration.sql", kSerial, "id INT PRIMARY KEY GENERATED BY DEFAULT AS IDENTITY"},
    {"snowflake/objects_and_routines.sql", kRoutineBody, "PROCEDURE load_orders()"},
    {"mysql/table_definitions.sql",
     "UNIQUE KEY name (columns) is written UNIQUE name (columns), the same unique index in MySQL, which the reader "
     "reads as a UNIQUE constraint",
     "UNIQUE uk_email"},
};

const KnownFault* known_fault(std::string_view file, std::string_view written) {
  for (const auto& k : kKnownFaults)
    if (k.file == file && (k.written.empty() || written.find(k.written) != std::string_view::npos)) return &k;
  return nullptr;
}

// The statement as the target writes it, for picking known faults.
std::string written_text(const Dialect& dialect, const Expression& stmt) {
  auto text = generate_sql(dialect, stmt);
  return text.ok() ? *text : std::string();
}

bool is_pending(const SqlError& e) { return e.message.rfind("no writer yet for ", 0) == 0; }

using generator_tests::KnownCase;

// The known cases of one kind; a malformed line of the list fails the test.
std::vector<KnownCase> known_cases(std::string_view kind) {
  std::vector<std::string> problems;
  auto known = generator_tests::read_known_cases(kind, problems);
  for (const auto& p : problems) ADD_FAILURE() << p;
  return known;
}

void expect_no_stale_cases(const std::vector<KnownCase>& known) {
  for (const auto& stale : generator_tests::stale_known_cases(known)) ADD_FAILURE() << stale;
}

// Broken trips are Unreadable (the written SQL does not read back as one
// statement) or Changed (writing failed, or the text or the tree changed).
enum class Trip { Holds, Lossy, Pending, Unreadable, Changed };

bool is_broken(Trip t) { return t == Trip::Unreadable || t == Trip::Changed; }

// One statement written, read back and written again: what went wrong, if
// anything, in `fault`.
Trip round_trip(const Dialect& dialect, const Expression& stmt, std::string& fault) {
  Generator g(dialect.generator_settings);
  auto first = generate(g, stmt);
  if (!first.ok() && is_pending(first.error())) return Trip::Pending;
  if (!first.ok()) {
    fault = "writing failed: " + to_string(first.error());
    return Trip::Changed;
  }
  // What the target cannot express was reported: the tree may lose it.
  const bool reported = !g.unsupported_messages.empty();
  auto reparsed = parse_sql(dialect, *first);
  if (!reparsed.ok() || reparsed->size() != 1) {
    fault = "the written SQL does not read back as one statement: " + *first;
    if (!reparsed.ok()) fault += "\n  " + to_string(reparsed.error());
    return Trip::Unreadable;
  }
  auto second = generate_sql(dialect, (*reparsed)[0]);
  if (!second.ok()) {
    fault = "writing the re-read tree failed: " + to_string(second.error());
    return Trip::Changed;
  }
  if (*first != *second) {
    fault = "the second writing differs:\n  " + *first + "\n  " + *second;
    return Trip::Changed;
  }
  if (reported) return Trip::Lossy;
  const Target target{reserved_word_set_for(g.dialect()), dialect.dialect_type};
  const std::string before = canonical_tree(stmt, target), after = canonical_tree((*reparsed)[0], target);
  if (before != after) {
    fault = "the tree changed through " + *first + "\n  before: " + before + "\n  after:  " + after;
    return Trip::Changed;
  }
  return Trip::Holds;
}

// The figures of one group of sources.
struct Tally {
  std::size_t sources = 0, unparsed_sources = 0, statements = 0, holds = 0, lossy = 0, unreadable = 0, changed = 0,
              known = 0;
};

TEST(GeneratorRoundTrip, CorpusStatementsWriteBackToTheSameTree) {
  const std::string missing = vantrel_corpus::corpus_missing(vantrel_corpus::corpus_dir());
  ASSERT_TRUE(missing.empty()) << missing;
  std::vector<KnownCase> known_unparsed = known_cases("unparsed");
  std::size_t statements = 0, covered = 0, pending = 0, lossy = 0, known = 0, unwritable = 0, unparsed = 0;
  Tally tallies[std::size(kGroupNames)];
  for (const auto& src : sources()) {
    Tally& tally = tallies[static_cast<std::size_t>(src.group)];
    ++tally.sources;
    const Dialect dialect = dialect_from_type(src.dialect);
    auto parsed = parse_sql(dialect, src.text);
    if (!parsed.ok()) {
      ++unparsed;
      ++tally.unparsed_sources;
      if (KnownCase* k = generator_tests::known_case(known_unparsed, {src.name}); k != nullptr) {
        ++k->seen;
        std::printf("  known unparsed: %s (%s)\n", src.name.c_str(), k->reason.c_str());
      } else {
        ADD_FAILURE() << src.name << " no longer parses in " << dialect_type_name(src.dialect) << ": "
                      << to_string(parsed.error());
      }
      continue;
    }
    for (const auto& stmt : *parsed) {
      const KnownFault* listed = known_fault(src.name, written_text(dialect, stmt));
      ++statements;
      ++tally.statements;
      if (!every_kind_has_writer(stmt)) {
        ++unwritable;
        continue;
      }
      std::string fault;
      const Trip trip = round_trip(dialect, stmt, fault);
      pending += trip == Trip::Pending;
      lossy += trip == Trip::Lossy;
      covered += trip == Trip::Holds;
      tally.holds += trip == Trip::Holds;
      tally.lossy += trip == Trip::Lossy;
      tally.unreadable += trip == Trip::Unreadable;
      tally.changed += trip == Trip::Changed;
      if (listed == nullptr) {
        EXPECT_TRUE(!is_broken(trip)) << src.name << ": " << fault;
      } else if (is_broken(trip)) {
        ++known;
        ++tally.known;
        std::printf("  known: %s (%s)\n", src.name.c_str(), std::string(listed->cause).c_str());
      } else {
        ADD_FAILURE() << src.name << " now holds: take it off the known faults";
      }
    }
  }
  std::printf(
      "round trip: %zu of %zu statements covered, %zu hold a kind without a writer, %zu reach a writer still to "
      "come, %zu written with reported losses, %zu known faults; %zu sources do not parse\n",
      covered, statements, unwritable, pending, lossy, known, unparsed);
  for (std::size_t i = 0; i < std::size(kGroupNames); ++i) {
    const Tally& t = tallies[i];
    std::printf(
        "  %s: %zu sources (%zu do not parse), %zu statements: %zu hold, %zu with a reported loss, %zu do not read "
        "back, %zu change (%zu of the broken ones known)\n",
        kGroupNames[i], t.sources, t.unparsed_sources, t.statements, t.holds, t.lossy, t.unreadable, t.changed,
        t.known);
  }
  expect_no_stale_cases(known_unparsed);
  RecordProperty("unparsed", static_cast<int>(unparsed));
  RecordProperty("covered", static_cast<int>(covered));
  RecordProperty("statements", static_cast<int>(statements));
  EXPECT_GT(statements, 0u);
}

// Every corpus statement written for every dialect, then read back in that
// dialect. Writing must succeed; a statement whose writing reported a loss
// is counted apart. What a target's reader rejects without a report (a
// construct of the source that no writer rewrites for the target) is
// counted per target and fails the test unless the known list names it.
TEST(GeneratorRoundTrip, CorpusStatementsTranspileToEveryTarget) {
  const std::string missing = vantrel_corpus::corpus_missing(vantrel_corpus::corpus_dir());
  ASSERT_TRUE(missing.empty()) << missing;
  struct PerTarget {
    std::size_t written = 0, read_back = 0, reported = 0, unreadable = 0;
  };
  PerTarget per_target[kDialectTypeCount];
  std::vector<KnownCase> known_unreadable = known_cases("unreadable");
  std::size_t written = 0, pending = 0, reported = 0, read_back = 0, unreadable = 0, reported_unreadable = 0;
  std::size_t known = 0;
  for (const auto& src : sources()) {
    auto parsed = parse_sql(dialect_from_type(src.dialect), src.text);
    if (!parsed.ok()) continue;  // counted and checked against the known list by the round trip above
    std::size_t ordinal = 0;
    for (const auto& stmt : *parsed) {
      // A statement is named by its file and its place in it.
      const std::string statement = src.name + ":" + std::to_string(++ordinal);
      for (std::size_t ti = 0; ti < kDialectTypeCount; ++ti) {
        const auto t = static_cast<DialectType>(ti);
        PerTarget& counts = per_target[ti];
        const Dialect target = dialect_from_type(t);
        Generator g(target.generator_settings);
        auto text = generate(g, stmt);
        if (!text.ok() && is_pending(text.error())) {
          ++pending;
          continue;
        }
        ASSERT_TRUE(text.ok()) << src.name << " for " << dialect_type_name(t) << ": " << to_string(text.error());
        ++written;
        ++counts.written;
        const bool lossy = !g.unsupported_messages.empty();
        reported += lossy;
        counts.reported += lossy;
        auto back = parse_sql(target, *text);
        if (back.ok() && back->size() == 1) {
          ++read_back;
          ++counts.read_back;
          continue;
        }
        if (lossy) {
          ++reported_unreadable;
          continue;
        }
        ++unreadable;
        ++counts.unreadable;
        const std::string target_name(dialect_type_name(t));
        if (KnownCase* k = generator_tests::known_case(known_unreadable, {statement, target_name}); k != nullptr) {
          ++known;
          ++k->seen;
          continue;
        }
        ADD_FAILURE() << statement << " for " << target_name << " does not read back: "
                      << (back.ok() ? "not one statement" : to_string(back.error())) << "\n  written: " << *text;
      }
    }
  }
  std::printf(
      "transpile: %zu statements written for %zu targets, %zu read back, %zu reach a writer still to come, %zu "
      "with reported losses (%zu of them unreadable), %zu unreadable without a report (%zu of them known)\n",
      written, kDialectTypeCount, read_back, pending, reported, reported_unreadable, unreadable, known);
  for (std::size_t ti = 0; ti < kDialectTypeCount; ++ti) {
    const PerTarget& c = per_target[ti];
    std::printf("  %-12s %5zu written, %5zu read back, %4zu with reported losses, %4zu unreadable without a report\n",
                std::string(dialect_type_name(static_cast<DialectType>(ti))).c_str(), c.written, c.read_back,
                c.reported, c.unreadable);
  }
  expect_no_stale_cases(known_unreadable);
  RecordProperty("unreadable", static_cast<int>(unreadable));
  RecordProperty("written", static_cast<int>(written));
  RecordProperty("read_back", static_cast<int>(read_back));
}

// Inputs the reader accepts though their dialect refuses them (or reads
// them otherwise), listed with what the reader makes of them: one the reader
// now refuses must leave the list.
TEST(GeneratorKnownFaults, ListedMisreadingsAreStillAccepted) {
  std::vector<KnownCase> known = known_cases("misread");
  for (auto& k : known) {
    auto d = parse_dialect_type(k.fields[0]);
    if (!d.ok()) {
      ADD_FAILURE() << "known_faults.txt:" << k.line << ": unknown dialect " << k.fields[0];
      continue;
    }
    if (parse_sql(dialect_from_type(*d), k.fields[1]).ok()) ++k.seen;
  }
  expect_no_stale_cases(known);
}

}  // namespace
}  // namespace varilex
