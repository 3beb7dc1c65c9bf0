// Keyword case, indentation, comments and stack-growing child writes.
#include "sql/generator/output.h"

#include <cstddef>

#include "sql/ast/expression.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/dispatch.h"
#include "sql/support/stack_growth.h"
#include "sql/tokens/tokenizer_settings.h"

namespace varilex {

namespace {

using vantrel::ascii::to_lower;
using vantrel::ascii::to_upper;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool reads_hash_comments(DialectType d) {
  const auto tokenizer = dialect_settings(d).tokenizer_settings;
  return tokenizer->comments.find(std::string_view("#")) != tokenizer->comments.end();
}

bool is_blank_text(std::string_view text) {
  for (char c : text) {
    if (!is_blank(c)) return false;
  }
  return true;
}

// The text with `convert` applied to each byte, appended a chunk at a time
// rather than a byte at a time.
template <char (*convert)(char)>
[[gnu::noinline]] void write_converted(Generator& g, std::string_view text) {
  char chunk[64];
  while (!text.empty()) {
    const std::size_t n = text.size() < sizeof chunk ? text.size() : sizeof chunk;
    for (std::size_t i = 0; i < n; ++i) chunk[i] = convert(text[i]);
    g.write(std::string_view(chunk, n));
    text.remove_prefix(n);
  }
}

// The tree keeps a block comment with its delimiters.
bool is_block_comment(std::string_view comment) {
  return comment.size() >= 4 && comment.starts_with("/*") && comment.ends_with("*/");
}

}  // namespace

void write_keyword(Generator& g, std::string_view keyword) {
  if (g.config().upper_keywords) {
    g.write(keyword);
    return;
  }
  write_converted<to_lower>(g, keyword);
}

void write_function_name(Generator& g, std::string_view name) {
  switch (g.config().function_name_case) {
    case FunctionNameCase::Upper:
      write_converted<to_upper>(g, name);
      break;
    case FunctionNameCase::Lower:
      write_converted<to_lower>(g, name);
      break;
    case FunctionNameCase::AsWritten:
      g.write(name);
      break;
  }
}

void write_indent(Generator& g) {
  for (std::size_t i = 0; i < g.indent_level; ++i) g.write(g.config().indent);
}

void write_newline(Generator& g) {
  g.write('\n');
  write_indent(g);
}

void write_separator(Generator& g) {
  if (g.config().pretty) {
    write_newline(g);
  } else {
    g.write(' ');
  }
}

void write_defused_comment(Generator& g, std::string_view text) {
  g.write("/*");
  if (text.empty() || text.front() != ' ') g.write(' ');
  // "*/" first, then "/*": "/*/" becomes "/ * /" whichever way it is read.
  std::string body;
  body.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
      body += "* /";
      ++i;
    } else {
      body.push_back(text[i]);
    }
  }
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '/' && i + 1 < body.size() && body[i + 1] == '*') {
      g.write("/ *");
      ++i;
    } else {
      g.write(body[i]);
    }
  }
  if (text.empty() || text.back() != ' ') g.write(' ');
  g.write("*/");
}

void write_comment(Generator& g, std::string_view comment) {
  std::string_view text = comment;
  if (is_block_comment(text)) {
    text = text.substr(2, text.size() - 4);
  } else if (text.substr(0, 2) == "--") {
    text = text.substr(2);
  }
  if (is_blank_text(text)) return;
  write_defused_comment(g, text);
}

bool comment_kept_as_read(const Generator& g, std::string_view comment) {
  // The tree keeps a block comment with its delimiters, a line comment
  // without its "--".
  const bool block = is_block_comment(comment);
  const bool same_reader = g.config().source_dialect != kNoDialect && g.config().source_dialect == g.dialect();
  // "/*!" runs as code in MySQL and "/*+" is a hint in several dialects: only
  // the dialect that read one as a comment gets it back unchanged.
  const bool read_alike = block ? !comment.starts_with("/*!") && !comment.starts_with("/*+") &&
                                      comment.find("/*", 2) == std::string_view::npos &&
                                      comment.find("*/", 2) == comment.size() - 2
                                : !comment.empty() && (comment.front() == ' ' || comment.front() == '\t');
  return same_reader || read_alike;
}

void write_comment_as_read(Generator& g, std::string_view comment) {
  const bool block = is_block_comment(comment);
  if (comment_kept_as_read(g, comment)) {
    g.write(' ');
    if (block) {
      g.write(comment);
    } else {
      // "--" with no blank after it is no comment where "#" is one (a "#"
      // comment read there comes without its blank as often as not).
      const bool spaced = !comment.empty() && (comment.front() == ' ' || comment.front() == '\t');
      const bool hash = !spaced && reads_hash_comments(g.dialect());
      g.write(hash ? "#" : "--");
      g.write(comment);
      g.write('\n');
    }
    return;
  }
  if (!block) {
    // Its text whole, even one that starts with "--" or "/*".
    if (!is_blank_text(comment)) {
      g.write(' ');
      write_defused_comment(g, comment);
    }
    return;
  }
  const std::string_view body = comment.substr(2, comment.size() - 4);
  if (is_blank_text(body)) return;
  g.write(' ');
  write_defused_comment(g, body);
}

void write_each_leading_comment(Generator& g, const std::vector<std::string>& comments) {
  for (const auto& c : comments) {
    write_comment(g, c);
    g.write(' ');
  }
}

void write_each_trailing_comment(Generator& g, const std::vector<std::string>& comments) {
  for (const auto& c : comments) {
    g.write(' ');
    write_comment(g, c);
  }
}

GenStatus generate_subexpression(Generator& g, const Expression& child) {
  return vantrel::with_stack_growth([&] { return generate_expression(g, child); });
}

vantrel::Result<std::string, SqlError> render_expression_flat(Generator& g, const Expression& e) {
  Generator flat = nested_generator(g);
  VANTREL_TRY(generate_subexpression(flat, e));
  // A feature the target lacks stays reported, whatever the rendering.
  for (const auto& m : flat.unsupported_messages) VANTREL_TRY(report_unsupported(g, m));
  return std::move(flat.output);
}

GenStatus write_expressions_one_per_line(Generator& g, std::span<const Expression> items) {
  return write_items_one_per_line(g, items, [&g](const Expression& e) { return generate_subexpression(g, e); });
}

GenStatus generate_list(Generator& g, std::span<const Expression> items, std::string_view separator) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(separator);
    VANTREL_TRY(generate_subexpression(g, items[i]));
  }
  return gen_ok();
}

}  // namespace varilex
