// Kinds the dispatch writes in full: NULL, parentheses and comment wrappers,
// raw and command text, bare words, VARIADIC and the JSON path root.
#include <algorithm>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/expressions/kept_text.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;

// Parentheses a text leaves open, quoted runs skipped.
std::size_t count_open_parentheses(std::string_view text) {
  std::size_t open = 0;
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
          ++i;
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++open;
    } else if (c == ')' && open > 0) {
      --open;
    }
  }
  return open;
}

bool has_non_hex_digit(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return true;
  return false;
}

}  // namespace

GenStatus generate_null(Generator& g) {
  write_keyword(g, "NULL");
  return gen_ok();
}

GenStatus generate_raw(Generator& g, const ast::Raw& r) {
  g.write(r.sql);
  return gen_ok();
}

GenStatus generate_json_path_root(Generator& g) {
  g.write('$');
  return gen_ok();
}

GenStatus generate_variadic(Generator& g, const ast::Variadic& v) {
  write_keyword(g, "VARIADIC");
  g.write(' ');
  return generate_subexpression(g, v.this_);
}

GenStatus generate_annotated(Generator& g, const ast::Annotated& a) {
  write_leading_comments(g, a.leading_comments);
  VANTREL_TRY(generate_subexpression(g, a.this_));
  write_trailing_comments(g, a.trailing_comments);
  return gen_ok();
}

GenStatus generate_paren(Generator& g, const ast::Paren& p) {
  if (p.this_.is(ExpressionKind::JoinedTable)) {
    VANTREL_TRY(generate_subexpression(g, p.this_));
  } else {
    const bool pretty = g.config().pretty;
    g.write('(');
    if (pretty) {
      ++g.indent_level;
      write_newline(g);
    }
    VANTREL_TRY(generate_subexpression(g, p.this_));
    if (pretty) {
      --g.indent_level;
      write_newline(g);
    }
    g.write(')');
  }
  write_trailing_comments(g, p.trailing_comments);
  return gen_ok();
}

GenStatus generate_command(Generator& g, const ast::Command& c) {
  if (c.head_comments.empty()) {
    VANTREL_TRY(write_kept_statement(g, c.this_));
  } else {
    // The rest after the first word is tokenized apart when written.
    VANTREL_TRY(report_kept_statement_target(g, c.this_));
    // The first word, its comments, the rest: after a line comment the rest
    // starts its next line.
    const std::size_t word_end = std::min(c.this_.find_first_of(" \t\r\n("), c.this_.size());
    g.write(std::string_view(c.this_).substr(0, word_end));
    for (const std::string& comment : c.head_comments) write_comment_as_read(g, comment);
    std::string_view rest = std::string_view(c.this_).substr(word_end);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.empty()) {
      if (!g.output.ends_with('\n')) g.write(' ');
      VANTREL_TRY(write_kept_text(g, rest));
    }
  }
  if (!g.targets(D::ClickHouse)) return gen_ok();
  // An EXPLAIN that the source left unclosed is closed here.
  const std::string_view rest = vantrel::utf8::trim_white_space(c.this_);
  const std::size_t lead = rest.empty() ? c.this_.size() : static_cast<std::size_t>(rest.data() - c.this_.data());
  const std::string_view text = std::string_view(c.this_).substr(lead);
  if (text.size() >= 7 && vantrel::ascii::iequals(text.substr(0, 7), "explain")) {
    for (std::size_t n = count_open_parentheses(c.this_); n > 0; --n) g.write(')');
  }
  return gen_ok();
}

GenStatus generate_var(Generator& g, const ast::Var& v) {
  const std::string& t = v.this_;
  // A MySQL word like 0xZZ is no hexadecimal number: quote it as a name.
  if (g.targets(D::MySQL) && t.size() >= 3 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') &&
      has_non_hex_digit(std::string_view(t).substr(2))) {
    write_name(g, t, true);
    return gen_ok();
  }
  g.write(t);
  return gen_ok();
}

}  // namespace varilex
