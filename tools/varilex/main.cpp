// varilex: the developer tool of the SQL library.
//
//   varilex tokens --dialect NAME     SQL on stdin; one JSON object per token
//   varilex parse --dialect NAME      SQL on stdin; the JSON form of each statement,
//                                     streamed, the token and tree-node budgets
//                                     per statement (--stats: one line of counts)
//   varilex transpile --read R --write W   SQL on stdin; a JSON array of the
//                                     statements written back for W
//   varilex --help                    commands, options and dialect names
//   varilex qualify --dialect D [--schema FILE]   SQL on stdin; a JSON array of
//                                     the statements qualified, written in D
//   varilex annotate --dialect D [--schema FILE]  SQL on stdin; per statement
//                                     its output columns with their types
//   varilex validate --dialect D [--schema FILE] [--strict]  SQL on stdin;
//                                     per statement its validation result
//   varilex analyze --dialect D [--schema FILE]  SQL on stdin; per statement
//                                     its query analysis
//
// Errors go to stderr as the library error's display text (with the line it
// points into), exit status 1; usage errors (an unknown command, option or
// dialect) exit with status 2. `validate` exits with 1 when a statement is
// invalid, its results still on stdout.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect.h"
#include "sql/dialects/dialect_type.h"
#include "sql/support/json/writer.h"
#include "sql/tokens/token_type.h"
#include "tools/varilex/tool_io.h"

namespace varilex_tool {
int cmd_parse(const std::vector<std::string_view>& args);
int cmd_transpile(const std::vector<std::string_view>& args);
int cmd_qualify(const std::vector<std::string_view>& args);
int cmd_annotate(const std::vector<std::string_view>& args);
int cmd_validate(const std::vector<std::string_view>& args);
int cmd_analyze(const std::vector<std::string_view>& args);
}

namespace {

using Args = std::vector<std::string_view>;

constexpr const char* kCommandsText =
    "usage: varilex <command> [options] < file.sql\n"
    "       varilex --help\n"
    "\n"
    "commands (SQL is read from standard input):\n"
    "  tokens --dialect NAME\n"
    "      tokenize the SQL; one JSON object per token (type, text, start, end,\n"
    "      line, column)\n"
    "  parse --dialect NAME [--guard JSON] [--data-type | --stats]\n"
    "      parse the SQL; one JSON array of the statements' syntax trees, each\n"
    "      written as it is read (after an error, those before it may be out)\n"
    "  transpile --read NAME --write NAME [--mode-flags] [--guard JSON] [--strict] [--lines]\n"
    "            [--schema FILE]\n"
    "      parse the SQL in one dialect and write it back for another; one JSON\n"
    "      array with the SQL text of each statement\n"
    "  qualify --dialect NAME [--schema FILE]\n"
    "      qualify the columns of each statement; one JSON array of the statements\n"
    "      written back in the same dialect\n"
    "  annotate --dialect NAME [--schema FILE]\n"
    "      per statement, its output columns with their names and types, as JSON\n"
    "  validate --dialect NAME [--schema FILE] [--strict]\n"
    "      check each statement against the schema; one JSON array of the\n"
    "      validation results (diagnostics with code, message, severity, position)\n"
    "  analyze --dialect NAME [--schema FILE]\n"
    "      per statement, its query analysis as JSON: CTEs, relations, base tables,\n"
    "      output columns with their sources, stars and set operations; each\n"
    "      written as it is read (after an error, those before it may be out)\n";

constexpr const char* kOptionsText =
    "\n"
    "options:\n"
    "  --dialect NAME  the dialect of the SQL (default: generic)\n"
    "  --read NAME     transpile: the dialect the SQL is written in (default: generic)\n"
    "  --write NAME    transpile: the dialect to write (default: generic)\n"
    "  --guard JSON    the complexity guard's limits, as the JSON form of the guard\n"
    "                  options, instead of the dialect's defaults. parse and analyze\n"
    "                  read one statement at a time: there the token budget\n"
    "                  (maxTokens) and the tree-node budget (maxAstNodes), given or\n"
    "                  default, apply to each statement, not to the whole input\n"
    "  --schema FILE   qualify, annotate, validate, analyze: the tables and their typed columns, as\n"
    "                  the JSON schema of a validation request; transpile: the types the\n"
    "                  writers read (a quotient of integer columns)\n"
    "  --data-type     parse: the input is one data type, not statements\n"
    "  --stats         parse: one line of counts (statements=N nodes=N bytes=N)\n"
    "                  instead of the trees\n"
    "  --mode-flags    transpile: write every explicit NULLS FIRST/LAST and keep\n"
    "                  Snowflake's colon path for JSON extraction (not with --guard)\n"
    "  --strict        validate: strict mode on whatever the schema says;\n"
    "                  transpile: fail where the target cannot express a construct\n"
    "  --lines         transpile: each input line is a SQL text of its own; per line\n"
    "                  {\"sql\": [...]} or {\"error\": ...}\n"
    "  --help          this text\n";

int usage(const char* message) {
  std::fprintf(stderr, "%s\n%s", message, kCommandsText);
  return 2;
}

// The whole help on standard output: commands, options and the dialect names.
int help() {
  std::string text = std::string("varilex: the developer tool of the SQL library (tokenizer, parser, generator).\n\n") +
                     kCommandsText + kOptionsText + "\ndialects (any case; aliases in parentheses):\n";
  std::string line = " ";
  const std::vector<std::string> items = varilex_tool::dialect_name_items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = " " + items[i] + (i + 1 < items.size() ? "," : "");
    if (line.size() + item.size() > 79) {
      text += line + "\n";
      line = " ";
    }
    line += item;
  }
  text += line +
          "\n\nErrors go to standard error: exit status 1 for an error in the SQL (validate: for a\n"
          "statement found invalid, the results still on standard output), 2 for a usage error.\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string read_stdin() {
  std::string text;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  return text;
}

// Value of `--name VALUE` or `--name=VALUE`; `fallback` when absent.
std::optional<std::string_view> option(const Args& args, std::string_view name, std::string_view fallback,
                                       bool& bad) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == name) {
      if (i + 1 >= args.size()) {
        bad = true;
        return std::nullopt;
      }
      return args[i + 1];
    }
    if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=')
      return a.substr(name.size() + 1);
  }
  return fallback;
}

int cmd_tokens(const Args& args) {
  bool bad = false;
  auto name = option(args, "--dialect", "generic", bad);
  if (bad) return usage("--dialect needs a value");
  const auto type = varilex_tool::dialect_named(*name);
  if (!type) return varilex_tool::kUsageError;
  varilex::Dialect dialect = varilex::dialect_from_type(*type);

  std::string sql = read_stdin();
  auto tokens = varilex::tokenize_sql(dialect, sql);
  if (!tokens.ok()) return varilex_tool::report(tokens.error(), sql);

  std::string out;
  for (const auto& t : *tokens) {
    out += "{\"type\":";
    vantrel::json::write_json_string(out, varilex::token_type_name(t.token_type));
    out += ",\"text\":";
    vantrel::json::write_json_string(out, t.text);
    out += ",\"start\":" + std::to_string(t.span.start());
    out += ",\"end\":" + std::to_string(t.span.end());
    out += ",\"line\":" + std::to_string(t.span.line());
    out += ",\"column\":" + std::to_string(t.span.column());
    out += "}\n";
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

struct Command {
  std::string_view name;
  int (*run)(const Args&);
};

// New commands (parse, transpile, ...) are added here.
constexpr Command kCommands[] = {
    {"tokens", cmd_tokens},
    {"parse", varilex_tool::cmd_parse},
    {"transpile", varilex_tool::cmd_transpile},
    {"qualify", varilex_tool::cmd_qualify},
    {"annotate", varilex_tool::cmd_annotate},
    {"validate", varilex_tool::cmd_validate},
    {"analyze", varilex_tool::cmd_analyze},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("missing command");
  std::string_view name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") return help();
  Args args(argv + 2, argv + argc);
  for (const auto& c : kCommands)
    if (c.name == name) return c.run(args);
  return usage("unknown command");
}
