// varilex: the developer tool of the SQL library.
//
//   varilex tokens --dialect NAME     SQL on stdin; one JSON object per token
//   varilex parse --dialect NAME      SQL on stdin; the JSON form of each statement
//                                     (--stats: one line of counts instead)
//   varilex transpile --read R --write W   SQL on stdin; a JSON array of the
//                                     statements written back for W
//
// Errors go to stderr as the library error's display text, exit status 1.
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

namespace varilex_tool {
int cmd_parse(const std::vector<std::string_view>& args);
int cmd_transpile(const std::vector<std::string_view>& args);
}

namespace {

using Args = std::vector<std::string_view>;

int usage(const char* message) {
  std::fprintf(stderr, "%s\nusage: varilex <command> [options]\ncommands:\n  tokens --dialect NAME   tokenize SQL read from standard input\n  parse --dialect NAME [--guard JSON] [--data-type | --stats]   parse SQL read from standard input\n  transpile --read NAME --write NAME [--mode-flags] [--guard JSON]   write SQL read from standard input back for a dialect\n", message);
  return 2;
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

int fail_with(const varilex::SqlError& error) {
  std::string text = varilex::to_string(error);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 1;
}

int cmd_tokens(const Args& args) {
  bool bad = false;
  auto name = option(args, "--dialect", "generic", bad);
  if (bad) return usage("--dialect needs a value");
  auto type = varilex::parse_dialect_type(*name);
  if (!type.ok()) return fail_with(type.error());
  varilex::Dialect dialect = varilex::dialect_from_type(*type);

  std::string sql = read_stdin();
  auto tokens = varilex::tokenize_sql(dialect, sql);
  if (!tokens.ok()) return fail_with(tokens.error());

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
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("missing command");
  std::string_view name = argv[1];
  Args args(argv + 2, argv + argc);
  for (const auto& c : kCommands)
    if (c.name == name) return c.run(args);
  return usage("unknown command");
}
