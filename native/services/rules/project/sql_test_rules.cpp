/*
 * Checks SQL unit tests and scenarios against the selected rules and collects one list of
 * findings. The evaluator sorts pointers to the request's facts, reports fixtures that cannot be
 * parsed, then runs one block per rule code, skipping codes that are not selected. The helpers
 * work out, from the scope index, which directory a test should mirror and which subjects its name
 * may carry, and the naming rules share one splitter for "subject__behavior". The empty-input rule
 * reads marks that prepare_sql_test_facts sets, so that must have run on the request first.
 */
#include "native/services/rules/project/sql_test_rules.h"

#include <algorithm>
#include <unordered_map>

#include "native/services/rules/model_rules.h"
#include "native/services/rules/project/rule_options.h"
#include "native/services/rules/project/sql_test_fixtures.h"
#include "native/services/rules/project/texts.h"
#include "native/services/sqltest/test_scan.h"
#include "sql/support/json/value.h"
#include "sql/support/utf8.h"
#include "sql/tokens/unicode.h"

namespace vantrel::rules {

namespace {

// Kept without a trailing slash because ownership roots are compared with them whole. The path
// checks add the "/", so that "tests/unit_old/a.sql" does not count as lying under "tests/unit".
constexpr std::string_view kUnitRoot = "tests/unit";
constexpr std::string_view kScenarioRoot = "tests/scenarios";

// Only "/" separates folders here, and a name without ".sql" is kept whole:
// "tests/unit/test_orders__empty.sql" gives "test_orders__empty".
std::string file_stem(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (file.ends_with(".sql")) file.remove_suffix(4);
  return std::string(file);
}

// The folders between the ownership root and the file, root left out:
// "models/sales/daily/orders.sql" owned by "models" gives {sales, daily}. A file directly in its
// root gives an empty list, which differs from nullopt, the answer for a path outside the root.
std::optional<std::vector<std::string>> resource_directory(const ScopeResource& resource) {
  std::vector<std::string> path = split_owned(resource.path, "/"), root = split_owned(resource.ownership_root, "/");
  // The size test has to come first: std::equal reads as many pieces from path as root has. It
  // also leaves at least the file name after the root, so the range built below never runs
  // backwards.
  if (root.size() >= path.size() || !std::equal(root.begin(), root.end(), path.begin())) return std::nullopt;
  return std::vector<std::string>(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end() - 1);
}

std::vector<std::string> common_directory_prefix(const std::vector<std::vector<std::string>>& lists) {
  if (lists.empty()) return {};
  std::vector<std::string> prefix = lists.front();
  // The prefix can only shrink from list to list: {sales, daily} and {sales, weekly} leave
  // {sales}. The first list is compared with itself, which changes nothing.
  for (const auto& list : lists) {
    std::size_t n = 0;
    while (n < prefix.size() && n < list.size() && prefix[n] == list[n]) ++n;
    prefix.resize(n);
  }
  return prefix;
}

// The first match wins. The pointer leads into the request's own resource list, so it holds only
// while that list is unchanged.
const ScopeResource* find_resource(const EvaluateRequest& request, ScopeResourceKind kind, std::string_view name) {
  for (const ScopeResource& r : request.scope_index.resources)
    if (r.kind == kind && r.name == name) return &r;
  return nullptr;
}

// Applies the same containment test as resource_directory but keeps the root in the result:
// "functions/math/add.sql" owned by "functions" gives {functions, math}. Tests of macros and
// functions therefore mirror the root folder too, while tests of models do not.
std::optional<std::vector<std::string>> path_directory(std::string_view path_text, std::string_view root_text) {
  std::vector<std::string> path = split_owned(path_text, "/"), root = split_owned(root_text, "/");
  if (root.size() >= path.size() || !std::equal(root.begin(), root.end(), path.begin())) return std::nullopt;
  path.pop_back();
  return path;
}

// Folders {macros, dates} and {macros, text} give "tests/unit/macros". With no shared first folder
// there is no single place to ask for, so the caller gets nothing.
std::optional<std::string> mirrored_test_directory(const std::vector<std::vector<std::string>>& lists) {
  std::vector<std::string> c = common_directory_prefix(lists);
  if (c.empty()) return std::nullopt;
  std::string out(kUnitRoot);
  for (const std::string& piece : c) out += "/" + piece;
  return out;
}

// Where a test should live, or nothing when its resources cannot tell.
std::optional<std::string> expected_test_directory(const EvaluateRequest& request, const SqlTestFact& test) {
  std::vector<std::vector<std::string>> dirs;
  if (test.mode == SqlTestMode::Model) {
    if (test.target_model_names.empty() || request.scope_index.resources.empty()) return std::nullopt;
    for (const std::string& name : test.target_model_names) {
      const ScopeResource* r = find_resource(request, ScopeResourceKind::Model, name);
      std::optional<std::vector<std::string>> dir = r ? resource_directory(*r) : std::nullopt;
      // One unresolved target ends the whole attempt. A prefix taken over only the models that
      // were found could be deeper than the real one and would demand a wrong folder.
      if (!dir) return std::nullopt;
      dirs.push_back(std::move(*dir));
    }
    std::vector<std::string> c = common_directory_prefix(dirs);
    std::string out = std::string(kUnitRoot) + "/";
    // Targets without a shared folder go to the configured pipeline directory. A single model
    // lying directly in its root also has an empty list and ends up here.
    if (c.empty()) return out + request.config.sql_tests.pipeline_directory;
    for (std::size_t i = 0; i < c.size(); ++i) out += (i ? "/" : "") + c[i];
    return out;
  }
  if (test.tested_resources.empty()) return std::nullopt;
  for (const TestedResource& tested : test.tested_resources) {
    std::optional<std::vector<std::string>> dir;
    if (test.mode == SqlTestMode::Macro) {
      const ScopeDeclaration* found = nullptr;
      for (const ScopeDeclaration& d : request.scope_index.declarations)
        if (d.kind == ScopeDeclarationKind::Macro && d.name == tested.name) {
          found = &d;
          break;
        }
      if (!found) return std::nullopt;
      // With an owning path, each of its pieces, the last included, becomes a folder below
      // "macros": "dates/format" gives {macros, dates, format}. Otherwise the folder of the
      // declaring file is used.
      if (found->owning_path) {
        dir = std::vector<std::string>{"macros"};
        for (std::string& piece : split_owned(*found->owning_path, "/")) dir->push_back(std::move(piece));
      } else {
        dir = path_directory(found->path, found->ownership_root);
      }
    } else {
      // Each mode other than Model and Macro is looked up as a function.
      const ScopeResource* r = find_resource(request, ScopeResourceKind::Function, tested.name);
      if (!r) return std::nullopt;
      dir = path_directory(r->path, r->ownership_root);
    }
    if (!dir) return std::nullopt;
    dirs.push_back(std::move(*dir));
  }
  return mirrored_test_directory(dirs);
}

// The names a test may use as its subject. A model test with several targets is named after the
// innermost folder they share: models in sales/daily and sales/weekly give "sales", and models
// with no common folder give "pipeline".
std::vector<std::string> resolve_test_subjects(const EvaluateRequest& request, const SqlTestFact& test) {
  std::vector<std::string> out;
  if (test.mode != SqlTestMode::Model) {
    for (const TestedResource& r : test.tested_resources) out.push_back(r.name);
    return out;
  }
  if (test.target_model_names.size() <= 1) return test.target_model_names;
  std::vector<std::vector<std::string>> dirs;
  for (const std::string& name : test.target_model_names) {
    const ScopeResource* r = find_resource(request, ScopeResourceKind::Model, name);
    std::optional<std::vector<std::string>> dir = r ? resource_directory(*r) : std::nullopt;
    // An empty list means the subject is unknown. Names are then split at their first "__", and
    // VNTRTEST104 leaves out its subject comparison.
    if (!dir) return {};
    dirs.push_back(std::move(*dir));
  }
  std::vector<std::string> c = common_directory_prefix(dirs);
  return {c.empty() ? std::string("pipeline") : c.back()};
}

}  // namespace

std::string normalize_name_token(std::string_view text) {
  std::string out;
  // A separator is held back until the next kept character arrives, so leading and trailing runs
  // vanish: "--Daily  Total!" gives "daily_total". An underscore is itself a separator, so "a__b"
  // becomes "a_b".
  bool pending = false;
  for (std::size_t pos = 0; pos < text.size();) {
    // Decoding moves pos forward, which is why the loop header has no step of its own.
    char32_t c = utf8::decode_at(text, pos);
    // Only ASCII letters are lowered; letters above ASCII are kept in the case they have.
    if (c >= 'A' && c <= 'Z') c += 32;
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                (c >= 0x80 && varilex::unicode::is_alphanumeric_above_ascii(c));
    if (!keep) {
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back('_');
    pending = false;
    utf8::append(out, c);
  }
  return out;
}

// Double underscores inside the word are accepted, which the callers need because they pass whole
// stems such as "orders__no_rows". The empty check comes first since front and back need at least
// one character.
bool is_lower_snake_word(std::string_view text) {
  if (text.empty() || text.front() < 'a' || text.front() > 'z') return false;
  char last = text.back();
  if (!((last >= 'a' && last <= 'z') || (last >= '0' && last <= '9'))) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool is_generic_label(std::string_view text) {
  std::string n = normalize_name_token(text);
  if (n == "test" || n == "case" || n == "works" || n == "basic" || n == "scenario") return true;
  if (!n.starts_with("case_")) return false;
  // A normalized token never ends in "_", so something always follows "case_" here. "Case 12"
  // becomes "case_12" and is generic, while "case_12a" is not.
  return std::all_of(n.begin() + 5, n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::pair<std::string, std::string>> split_subject_behavior(std::string_view name,
                                                                          const std::vector<std::string>& candidates) {
  std::size_t cut = std::string_view::npos;
  // Longest match matters when a subject contains "__" itself. With candidates "orders" and
  // "orders__daily", the name "orders__daily__no_rows" is cut at 13, giving behavior "no_rows"
  // instead of "daily__no_rows".
  for (const std::string& c : candidates)
    if (name.starts_with(c) && name.substr(c.size()).starts_with("__") && name.size() > c.size() + 2 &&
        (cut == std::string_view::npos || c.size() > cut))
      cut = c.size();
  // A name with an unlisted subject still splits, which lets VNTRTEST104 report a wrong subject
  // separately from a missing one.
  if (cut == std::string_view::npos) cut = name.find("__");
  if (cut == std::string_view::npos) return std::nullopt;
  std::string_view subject = utf8::trim_white_space(name.substr(0, cut)), behavior = utf8::trim_white_space(name.substr(cut + 2));
  if (subject.empty() || behavior.empty()) return std::nullopt;
  return std::pair(std::string(subject), std::string(behavior));
}

std::vector<Fault> evaluate_sql_test_rules(const SelectedRules& selected, const EvaluateRequest& request) {
  std::vector<Fault> findings;
  auto rule = [&](std::string_view code) -> const RuleCatalogueEntry* {
    auto it = selected.find(code);
    return it == selected.end() ? nullptr : &it->second;
  };
  std::vector<const SqlTestFact*> tests;
  for (const SqlTestFact& t : request.sql_tests) tests.push_back(&t);
  // Findings follow file path and then block number, whatever order the facts came in. Pointers
  // are sorted because the request is const.
  std::stable_sort(tests.begin(), tests.end(), [](const SqlTestFact* a, const SqlTestFact* b) {
    return std::tie(a->source_path, a->block_index) < std::tie(b->source_path, b->block_index);
  });
  std::vector<const SqlScenarioFact*> scenarios;
  for (const SqlScenarioFact& s : request.sql_scenarios) scenarios.push_back(&s);
  std::stable_sort(scenarios.begin(), scenarios.end(),
                   [](const SqlScenarioFact* a, const SqlScenarioFact* b) { return a->source_path < b->source_path; });
  auto block = [](const SqlTestFact* t) { return std::to_string(t->block_index); };

  // Fixtures the count and empty-input rules cannot read: one unevaluated
  // finding per test and rule, each text parsed once for all three.
  std::unordered_map<std::string_view, std::optional<std::string>> fixture_errors;
  auto fixture_error = [&](const std::string& sql) -> const std::optional<std::string>& {
    // The key is a view of SQL text owned by the request, which outlives this map. An entry
    // holding nullopt records a text that parsed, so it is not parsed again, and references to
    // entries survive later insertions.
    auto [it, fresh] = fixture_errors.try_emplace(sql);
    if (fresh) {
      auto parsed = parse_test_fixture(sql, request.dialect);
      if (!parsed.ok()) it->second = std::move(parsed.error());
    }
    return it->second;
  };
  for (std::string_view code : {"VNTRTEST201", "VNTRTEST202", "VNTRTEST203"}) {
    const RuleCatalogueEntry* entry = rule(code);
    if (!entry) continue;
    for (const SqlTestFact* t : tests) {
      if (t->mode != SqlTestMode::Model || t->has_macro_mocks || t->has_model_query_overrides) continue;
      std::vector<const SqlTestCteFact*> fixtures;
      // Among the authored CTEs only those whose name is classed as a mock reference are fixtures;
      // the expected and assertion CTEs below are added without that test.
      for (const SqlTestCteFact& c : t->authored_ctes)
        if (sqltest::classify_reference_name(c.name, c.sql).mock_reference) fixtures.push_back(&c);
      for (const SqlTestCteFact& c : t->expected_ctes) fixtures.push_back(&c);
      for (const SqlTestCteFact& c : t->assertion_ctes) fixtures.push_back(&c);
      for (const SqlTestCteFact* c : fixtures) {
        // A declared empty fixture is accepted before any parsing. When this check itself fails,
        // the text goes on to the parser like other SQL.
        auto declared = sqltest::is_empty_fixture_query(c->sql);
        if (declared.ok() && declared.value()) continue;
        const std::optional<std::string>& error = fixture_error(c->sql);
        if (!error) continue;
        Fault f = make_path_finding(*entry, t->source_path,
                                    "Rule " + entry->code + " could not be evaluated for test block " + block(t) +
                                        ": " + *error,
                                    "Use supported fixture SQL or explicitly ignore the affected Rule.");
        f.unevaluated = true;
        findings.push_back(std::move(f));
        // The first unreadable fixture is enough, in the order mocks, expected, assertions, which
        // keeps it to one finding per test and rule.
        break;
      }
    }
  }

  if (const RuleCatalogueEntry* roots = rule("VNTRTEST101")) {
    std::string unit(kUnitRoot), scenario(kScenarioRoot);
    for (const SqlTestFact* t : tests)
      if (t->ownership_root != kUnitRoot || !t->source_path.starts_with(unit + "/") ||
          t->source_path.size() <= unit.size() + 1)
        findings.push_back(make_path_finding(*roots, t->source_path,
                                             "unit test block " + block(t) + " is outside the canonical " + unit +
                                                 "/ root",
                                             "Move this unit test beneath " + unit + "/."));
    for (const SqlScenarioFact* s : scenarios)
      if (s->ownership_root != kScenarioRoot || !s->source_path.starts_with(scenario + "/") ||
          s->source_path.size() <= scenario.size() + 1)
        findings.push_back(make_path_finding(*roots, s->source_path,
                                             "scenario is outside the canonical " + scenario + "/ root",
                                             "Move this scenario beneath " + scenario + "/."));
  }
  if (const RuleCatalogueEntry* names = rule("VNTRTEST102")) {
    for (const SqlTestFact* t : tests) {
      std::string stem = file_stem(t->source_path);
      bool prefixed = stem.starts_with("test_");
      std::string rest = prefixed ? stem.substr(5) : stem;
      bool passes = false;
      std::optional<std::pair<std::string, std::string>> named;
      if (prefixed && is_lower_snake_word(rest)) {
        std::vector<std::string> subjects = resolve_test_subjects(request, *t);
        auto file = split_subject_behavior(rest, subjects);
        if (t->explicit_name) named = split_subject_behavior(*t->explicit_name, subjects);
        if (!t->explicit_name || !file || !named) {
          passes = true;
        } else {
          // A TEST name may say more than the file name, but only by whole words, hence the added
          // "_". For a file behavior "no_rows", "No rows on holidays" passes as
          // "no_rows_on_holidays", while "no_rowset" fails.
          std::string nb = normalize_name_token(named->second);
          passes = nb == file->second || nb.starts_with(file->second + "_");
        }
      } else if (t->explicit_name) {
        // The file name has already failed here; the TEST name is split only so that the
        // remediation can propose a concrete file name.
        named = split_subject_behavior(*t->explicit_name, resolve_test_subjects(request, *t));
      }
      if (passes) continue;
      std::string remediation =
          named ? "Rename this file to test_" + normalize_name_token(named->first) + "__" +
                      normalize_name_token(named->second) + ".sql."
                : std::string("Rename this file to test_<subject>__<behavior>.sql.");
      findings.push_back(make_path_finding(
          *names, t->source_path,
          "unit test block " + block(t) + " filename does not follow test_<subject>__<behavior>.sql", remediation));
    }
    for (const SqlScenarioFact* s : scenarios) {
      std::string stem = file_stem(s->source_path);
      // Scenario files carry no "test_" prefix, so the whole stem is checked.
      if (stem.find("__") != std::string::npos && is_lower_snake_word(stem)) continue;
      findings.push_back(make_path_finding(*names, s->source_path,
                                           "scenario filename does not follow <subject>__<behavior>.sql",
                                           "Rename this file to <business subject>__<behavior>.sql."));
    }
  }
  if (const RuleCatalogueEntry* mirrored = rule("VNTRTEST103")) {
    for (const SqlTestFact* t : tests) {
      std::optional<std::string> expected = expected_test_directory(request, *t);
      if (!expected) continue;
      std::size_t slash = t->source_path.find_last_of("/\\");
      std::string actual = slash == std::string::npos ? std::string() : t->source_path.substr(0, slash);
      // The expected directory is built with "/", so backslashes are turned before comparing. The
      // match is exact: a file one folder deeper than expected is reported too.
      std::replace(actual.begin(), actual.end(), '\\', '/');
      if (actual == *expected) continue;
      findings.push_back(make_path_finding(*mirrored, t->source_path,
                                           "unit test block " + block(t) + " resolves to resources mirrored by " +
                                               *expected + "/",
                                           "Move this test file beneath " + *expected + "/."));
    }
  }
  if (const RuleCatalogueEntry* test_names = rule("VNTRTEST104")) {
    for (const SqlTestFact* t : tests) {
      // The checks below form one chain and the first that fails fills this in, so a block gets at
      // most one finding from this rule.
      std::optional<std::pair<std::string, std::string>> detail;  // detail, subject text
      std::vector<std::string> subjects = resolve_test_subjects(request, *t);
      if (!t->explicit_name) {
        detail = std::pair("the TEST block has no explicit name", "<resolved_subject>");
      } else if (auto split = split_subject_behavior(*t->explicit_name, subjects); !split) {
        detail = std::pair("the TEST name must contain a nonempty subject and behavior separated by '__'",
                           "<resolved_subject>");
      } else if (is_generic_label(split->first) || is_generic_label(split->second)) {
        detail = std::pair("the TEST name uses a generic subject or behavior", "<resolved_subject>");
      } else if (!subjects.empty()) {
        std::string ns = normalize_name_token(split->first);
        bool mentions_pipeline = false;
        std::size_t start = 0;
        // Looks for "pipeline" as a whole word between underscores: "daily_pipeline" has it,
        // "pipelines" does not.
        for (;;) {
          std::size_t at = ns.find('_', start);
          if (ns.substr(start, at == std::string::npos ? std::string::npos : at - start) == "pipeline")
            mentions_pipeline = true;
          if (at == std::string::npos) break;
          start = at + 1;
        }
        bool identifies = std::any_of(subjects.begin(), subjects.end(), [&](const std::string& c) {
          std::string nc = normalize_name_token(c);
          // Subjects must match in full once normalized, except that the subject "pipeline"
          // accepts a name merely containing that word, such as "daily_pipeline".
          return nc == ns || (nc == "pipeline" && mentions_pipeline);
        });
        if (!identifies) {
          std::string expected;
          for (std::size_t i = 0; i < subjects.size(); ++i) expected += (i ? " or " : "") + subjects[i];
          detail = std::pair("the TEST subject '" + split->first + "' does not identify its resolved target; expected " +
                                 expected,
                             subjects.front());
        }
      }
      if (!detail) continue;
      findings.push_back(make_path_finding(*test_names, t->source_path, "unit test block " + block(t) + " " + detail->first,
                                           "Add name \"" + detail->second + "__<expected_behavior>\" to this TEST header."));
    }
  }
  if (const RuleCatalogueEntry* labels = rule("VNTRTEST105")) {
    for (const SqlScenarioFact* s : scenarios) {
      std::string_view d = s->description ? utf8::trim_white_space(*s->description) : std::string_view();
      std::string stem = file_stem(s->source_path);
      std::size_t sep = stem.find("__");
      std::string b = sep == std::string::npos ? std::string() : stem.substr(sep + 2);
      // A missing or blank description is reported. A stem without "__" leaves b empty, which is
      // not generic, so that shape is left to VNTRTEST102.
      if (!d.empty() && !is_generic_label(d) && !is_generic_label(b)) continue;
      findings.push_back(make_path_finding(*labels, s->source_path,
                                           "scenario description or filename uses a generic case label",
                                           "Write a concrete business description and a <subject>__<behavior>.sql "
                                           "filename."));
    }
  }
  if (const RuleCatalogueEntry* empty = rule("VNTRTEST203")) {
    std::vector<std::string> allowed = rule_option_strings(request.config, "VNTRTEST203", "allowed_tests");
    for (const SqlTestFact* t : tests)
      if (t->empty_input_only && !is_allowed_empty_input_test(*t, allowed))
        findings.push_back(make_path_finding(*empty, t->source_path,
                                             "unit test block " + block(t) + " (" + json::quoted_text(t->name) +
                                                 ") mocks only empty inputs and asserts only that no rows are produced",
                                             empty->remediation));
    // An entry is stale only if no test bears the name, either as its own or as the parent of a
    // case. Naming a test that is not empty-input-only does not make it stale.
    for (const std::string& e : allowed) {
      bool used = std::any_of(tests.begin(), tests.end(), [&](const SqlTestFact* t) {
        return t->name == e || (t->parent_name && t->case_name && *t->parent_name == e);
      });
      if (used) continue;
      findings.push_back(make_path_finding(*empty, kProjectConfigFile,
                                           "stale allowed_tests entry " + json::quoted_text(e) +
                                               " names no existing SQL test",
                                           "Remove " + json::quoted_text(e) +
                                               " from [rules.rule_options.VNTRTEST203] allowed_tests, or correct it "
                                               "to the name of an existing test."));
    }
  }
  return findings;
}

}  // namespace vantrel::rules
