/*
 * Turns case-file lines into Case values, runs them and keeps the list of known failures.
 * read_case_file splits a line into head, SQL and expectation, seeds the settings from the write
 * dialect and lets apply_option change them. run_case parses the SQL and writes each statement
 * with those settings, and with readback set it passes the joined text on to readback_fault. The
 * known-list functions share the seen counter: the caller raises it, and stale_known_cases reports
 * the rows left at zero. Malformed lines go to problems and reading carries on.
 */
#include "sql/generator/tests/case_file.h"

#include <fstream>
#include <memory>
#include <string_view>

#include "sql/generator/entries.h"
#include "sql/generator/generator.h"
#include "sql/parser/core/entries.h"

namespace varilex::generator_tests {

namespace {

// Carriage returns are cut only at the end: the files are opened in binary mode, so a CRLF line
// reaches this function with its '\r' still on.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Two answers must be kept apart: kNoDialect is a valid result for "none", while nullopt means
// that the name is unknown.
std::optional<DialectType> dialect_named(std::string_view name) {
  if (name == "none") return kNoDialect;
  auto r = parse_dialect_type(name);
  if (!r.ok()) return std::nullopt;
  return r.value();
}

// Digits only, so a sign, a space or an empty string gives nullopt. "12" goes 0, then 0 * 10 + 1 =
// 1, then 1 * 10 + 2 = 12.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Applies one option word; false when it is not known.
bool apply_option(Case& c, std::string_view word) {
  GeneratorConfig& s = c.settings;
  const std::size_t eq = word.find('=');
  const std::string_view key = word.substr(0, eq);
  // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would give the whole
  // word as its own value.
  const std::string_view value = eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
  if (eq == std::string_view::npos) {
    // The table points into this very case and its settings, so a match writes straight through.
    // It can only switch flags on, which is why "lower", which clears one, is handled apart.
    const std::pair<std::string_view, bool*> flags[] = {
        {"pretty", &s.pretty},
        {"flags", &c.mode_flags},
        {"readback", &c.readback},
        {"transpile", &c.transpile},
        {"lines", &c.lines},
        {"lowercase_ids", &s.lowercase_identifiers},
        {"quote_all", &s.quote_all_identifiers},
        {"long_tz", &s.long_time_zone_types},
        {"digits", &s.digit_leading_identifiers},
    };
    if (key == "lower") {
      s.upper_keywords = false;
      return true;
    }
    for (const auto& [name, flag] : flags) {
      if (key == name) {
        *flag = true;
        return true;
      }
    }
    return false;
  }
  // Both keys change the settings alone; c.write stays the dialect of the head. "target=none" is
  // accepted and stores kNoDialect.
  if (key == "source" || key == "target") {
    auto d = dialect_named(value);
    if (!d.has_value()) return false;
    (key == "source" ? s.source_dialect : s.dialect) = *d;
    return true;
  }
  auto n = number(value);
  if (!n.has_value()) return false;
  // The range check is part of the match, so "level=4" falls through the other keys to the last
  // else and is refused as an unknown option.
  if (key == "level" && *n <= 3) {
    s.unsupported_level = static_cast<std::uint8_t>(*n);
  } else if (key == "max") {
    s.max_unsupported = *n;
  } else if (key == "nodes") {
    s.guard_limits.max_ast_nodes = *n;
  } else if (key == "depth") {
    s.guard_limits.max_ast_depth = *n;
  } else {
    return false;
  }
  return true;
}

// Only a backslash directly followed by 'n' becomes a break, and the extra ++i skips that 'n'. Any
// other backslash, one at the very end included, is copied as it is.
std::string decode_line_breaks(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The written text read in the target dialect and written again with the
// same settings: empty when that gives the same text.
std::string readback_fault(const Case& c, const std::shared_ptr<const GeneratorConfig>& settings,
                           const std::string& written) {
  // The target comes from the settings, not from c.write, so that target= decides where the text
  // is read back. Without a target dialect the generic one reads it.
  const Dialect target = dialect_from_type(settings->dialect == kNoDialect ? DialectType::Generic : settings->dialect);
  auto again = parse_sql(target, written);
  if (!again.ok()) return "does not read back: " + to_string(again.error());
  std::string text;
  for (std::size_t i = 0; i < again.value().size(); ++i) {
    Generator g(settings);
    // The same mode flags as in run_case, so that a difference in the text can't come from
    // different flags.
    g.keep_null_ordering = g.snowflake_colon_paths = c.mode_flags;
    auto second = generate(g, again.value()[i]);
    if (!second.ok()) return "the re-read tree is not written: " + to_string(second.error());
    // The joiner must match the one in run_case, since the joined texts are compared as a whole.
    if (i) text += "; ";
    text += second.value();
  }
  if (text != written) return "reads back as another statement, written: " + text;
  return {};
}

}  // namespace

std::vector<Case> read_case_file(const std::string& path, std::vector<std::string>& problems) {
  std::vector<Case> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problems.push_back(path + ": cannot be read");
    return out;
  }
  std::string line;
  std::size_t number_of_line = 0;
  while (std::getline(in, line)) {
    ++number_of_line;
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    const std::string where = path + ":" + std::to_string(number_of_line) + ": ";
    // The first ": " ends the head, so later ones belong to the SQL. " ==! " is looked for only
    // when the line has no " ==> " at all.
    const std::size_t colon = text.find(": ");
    std::size_t arrow = text.find(" ==> ");
    bool error = false;
    if (arrow == std::string_view::npos) {
      arrow = text.find(" ==! ");
      error = true;
    }
    if (colon == std::string_view::npos || arrow == std::string_view::npos || arrow < colon) {
      problems.push_back(where + "expected 'READ>WRITE: SQL ==> SQL' or '... ==! ERROR'");
      continue;
    }
    Case c;
    c.file = path;
    c.line = number_of_line;
    c.head = std::string(text.substr(0, colon));
    c.expects_error = error;
    // The 2 is the length of ": " and the 5 below that of either arrow with its spaces.
    c.sql = std::string(trim(text.substr(colon + 2, arrow - colon - 2)));
    c.expected = std::string(trim(text.substr(arrow + 5)));
    std::string_view head = text.substr(0, colon);
    const std::size_t space = head.find(' ');
    const std::string_view pair = head.substr(0, space);
    const std::size_t gt = pair.find('>');
    auto read = gt == std::string_view::npos ? std::nullopt : dialect_named(pair.substr(0, gt));
    auto write = gt == std::string_view::npos ? std::nullopt : dialect_named(pair.substr(gt + 1));
    // "none" is allowed for WRITE only: the SQL has to be parsed with some dialect.
    if (!read.has_value() || !write.has_value() || *read == kNoDialect) {
      problems.push_back(where + "unknown dialect pair '" + std::string(pair) + "'");
      continue;
    }
    c.read = dialect_from_type(*read);
    c.write = dialect_from_type(*write == kNoDialect ? DialectType::Generic : *write);
    // The copy must come before the options are applied, as they override single fields of it.
    c.settings = *c.write.generator_settings;
    bool ok = true;
    if (space != std::string_view::npos) {
      std::string_view rest = head.substr(space + 1);
      while (ok && !rest.empty()) {
        const std::size_t next = rest.find(' ');
        const std::string_view word = rest.substr(0, next);
        // Two spaces in a row give an empty word, which is skipped. The first unknown option ends
        // the loop and drops the case.
        if (!word.empty() && !apply_option(c, word)) {
          problems.push_back(where + "unknown option '" + std::string(word) + "'");
          ok = false;
        }
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
      }
    }
    if (ok && c.transpile) {
      // The entry takes the writer's settings as they are, but for the limits.
      GeneratorConfig own = *c.write.generator_settings;
      // With the limits made equal, any difference left is an option that transpile_tree would not
      // be given. The mode flags live in the Case, not in the settings, so they don't count here.
      own.guard_limits = c.settings.guard_limits;
      if (!(own == c.settings)) {
        problems.push_back(where + "transpile takes no settings but nodes= and depth=");
        ok = false;
      }
    }
    // Decoding waits until all options are known, since "pretty" or "lines" may stand anywhere in
    // the head. One condition for both keeps the expected text from being decoded twice.
    if (ok && (c.settings.pretty || c.lines)) c.expected = decode_line_breaks(c.expected);
    if (ok && c.lines) c.sql = decode_line_breaks(c.sql);
    if (ok) out.push_back(std::move(c));
  }
  return out;
}

// The first failure ends the run. An SQL text that doesn't parse leaves parsed false; a statement
// that can't be written sets failed, and its error replaces the text of the statements before it.
Outcome run_case(const Case& c) {
  Outcome o;
  auto parsed = parse_sql(c.read, c.sql);
  if (!parsed.ok()) {
    o.text = to_string(parsed.error());
    return o;
  }
  o.parsed = true;
  auto settings = std::make_shared<const GeneratorConfig>(c.settings);
  for (std::size_t i = 0; i < parsed.value().size(); ++i) {
    Generator g(settings);
    g.keep_null_ordering = g.snowflake_colon_paths = c.mode_flags;
    const TranspileOptions options{c.settings.guard_limits, c.mode_flags, std::nullopt};
    auto text = c.transpile ? transpile_tree(c.read, c.write, parsed.value()[i], options) : generate(g, parsed.value()[i]);
    if (!text.ok()) {
      o.failed = true;
      // rfind with position 0 tests for a prefix, so pending depends on the exact wording of that
      // error message.
      o.pending = text.error().message.rfind("no writer yet for ", 0) == 0;
      o.text = to_string(text.error());
      return o;
    }
    if (i) o.text += "; ";
    o.text += text.value();
  }
  if (c.readback) o.readback_fault = readback_fault(c, settings, o.text);
  return o;
}

std::vector<KnownCase> read_known_cases(std::string_view kind, std::vector<std::string>& problems) {
  std::vector<KnownCase> out;
  std::ifstream in(VANTREL_GENERATOR_KNOWN_FAULTS, std::ios::binary);
  if (!in) {
    problems.push_back(std::string(VANTREL_GENERATOR_KNOWN_FAULTS) + ": cannot be read");
    return out;
  }
  // The number of fields between the kind and the reason. A "case" line has 2 of them, so it must
  // split into 2 + 2 = 4 parts, the last one not empty.
  constexpr std::pair<std::string_view, std::size_t> kFieldCounts[] = {
      {"unparsed", 1}, {"unreadable", 2}, {"case", 2}, {"misread", 2}};
  std::string line;
  for (std::size_t number_of_line = 1; std::getline(in, line); ++number_of_line) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    std::vector<std::string> fields;
    // Each round takes the text up to the next " | ", and the last round takes the rest. Stepping
    // 3 past the bar's position skips the separator.
    for (std::size_t from = 0;;) {
      const std::size_t bar = text.find(" | ", from);
      fields.emplace_back(trim(text.substr(from, bar == std::string_view::npos ? bar : bar - from)));
      if (bar == std::string_view::npos) break;
      from = bar + 3;
    }
    bool well_formed = false;
    for (const auto& [name, count] : kFieldCounts)
      well_formed = well_formed || (fields[0] == name && fields.size() == count + 2 && !fields.back().empty());
    if (!well_formed) {
      problems.push_back("known_faults.txt:" + std::to_string(number_of_line) + ": malformed line: " + std::string(text));
      continue;
    }
    // The filter comes after the form check, so a malformed line is reported whichever kind was
    // asked for.
    if (fields[0] != kind) continue;
    KnownCase k;
    k.reason = fields.back();
    k.fields.assign(fields.begin() + 1, fields.end() - 1);
    k.line = number_of_line;
    out.push_back(std::move(k));
  }
  return out;
}

// The pointer leads into the caller's vector, so that seen can be raised in place; it holds only
// while the vector isn't resized.
KnownCase* known_case(std::vector<KnownCase>& known, const std::vector<std::string>& fields) {
  for (auto& k : known)
    if (k.fields == fields) return &k;
  return nullptr;
}

// Call this after the cases have run: every row whose seen is still 0 is taken as no longer
// failing.
std::vector<std::string> stale_known_cases(const std::vector<KnownCase>& known) {
  std::vector<std::string> out;
  for (const auto& k : known) {
    if (k.seen != 0) continue;
    std::string what;
    for (const auto& f : k.fields) what += (what.empty() ? "" : " | ") + f;
    out.push_back("known_faults.txt:" + std::to_string(k.line) + ": " + what + " no longer fails: take it off the list");
  }
  return out;
}

}  // namespace varilex::generator_tests
