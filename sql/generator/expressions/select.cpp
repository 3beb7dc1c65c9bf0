// Writers of the kinds described in sql/ast/nodes/select.toml that the
// query writers leave to the node writers: SORT BY and QUALIFY clause nodes,
// and the optimizer hint comment of SELECT, INSERT, UPDATE and DELETE.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/expressions/routines.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/output.h"
#include "sql/support/utf8.h"

namespace varilex {

GenStatus generate_sort_by(Generator& g, const ast::SortBy& s) {
  write_keyword(g, "SORT BY ");
  return generate_ordered_items(g, s.expressions);
}

// A lone CLUSTER BY node (a table's clustering keys) is parenthesised; the
// query writers write their own CLUSTER BY clause.
GenStatus generate_cluster_by(Generator& g, const ast::ClusterBy& c) {
  write_keyword(g, "CLUSTER BY");
  g.write(" (");
  VANTREL_TRY(generate_ordered_items(g, c.expressions));
  g.write(')');
  return gen_ok();
}

GenStatus generate_qualify(Generator& g, const ast::Qualify& q) {
  write_keyword(g, "QUALIFY ");
  return generate_subexpression(g, q.this_);
}

namespace {

using D = DialectType;

bool writes_hints(const Generator& g) {
  for (D d : {D::PostgreSQL, D::MySQL, D::Hive, D::Spark, D::Oracle, D::Databricks, kNoDialect})
    if (g.targets(d)) return true;
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }

bool is_hint_word(std::string_view word) {
  for (char c : word)
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  return true;
}

// NAME(\n    word\n    word\n  ): the layout of a long item.
std::string laid_out(std::string_view name, const std::vector<std::string>& words) {
  std::string out(name);
  out += "(\n";
  for (const auto& w : words) {
    out += "    ";
    out += w;
    out += '\n';
  }
  out += "  )";
  return out;
}

bool wider_than_line(const Generator& g, const std::vector<std::string>& words) {
  if (!g.config().pretty || words.empty()) return false;
  std::size_t width = words.size() - 1;
  for (const auto& w : words) width += w.size();
  return width > g.config().max_text_width;
}

// One item of a raw hint, re-laid out under the pretty layout when long.
std::string raw_item(const Generator& g, std::string item) {
  const std::size_t open = item.find('(');
  if (open == std::string::npos || item.back() != ')') return item;
  std::vector<std::string> words;
  const std::string_view inner = std::string_view(item).substr(open + 1, item.size() - open - 2);
  std::size_t pos = 0;
  while (pos < inner.size()) {
    while (pos < inner.size() && is_blank(inner[pos])) ++pos;
    std::size_t end = pos;
    while (end < inner.size() && !is_blank(inner[end])) ++end;
    if (end > pos) words.emplace_back(inner.substr(pos, end - pos));
    pos = end;
  }
  if (!wider_than_line(g, words)) return item;
  return laid_out(std::string_view(item).substr(0, open), words);
}

// The items of a raw hint text: each word with the parenthesised group that
// follows it, and each bare hint word on its own. Free text (a bare word
// that is no hint name, or unbalanced parentheses) stays one item, as
// written.
std::vector<std::string> split_raw_hint(const Generator& g, std::string_view text) {
  std::vector<std::string> items;
  std::string current;
  int depth = 0;
  bool unbalanced = false;
  const auto finish = [&] {
    if (current.empty()) return;
    // A group written apart from its name still belongs to it.
    if (current.front() == '(' && !items.empty() && items.back().find('(') == std::string::npos) {
      items.back() += current;
    } else {
      items.push_back(std::move(current));
    }
    current.clear();
  };
  for (char c : text) {
    if (depth == 0 && is_separator(c)) {
      finish();
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) unbalanced = true;
    current.push_back(c);
    if (c == ')' && depth == 0) finish();
  }
  finish();
  bool free_text = unbalanced || depth != 0 || items.empty();
  for (const auto& item : items) free_text = free_text || (item.find('(') == std::string::npos && !is_hint_word(item));
  if (free_text) return {std::string(vantrel::utf8::trim_white_space(text))};
  for (auto& item : items) item = raw_item(g, std::move(item));
  return items;
}

}  // namespace

GenStatus generate_hint(Generator& g, std::span<const ast::HintExpression> hints) {
  if (!writes_hints(g) || hints.empty()) return gen_ok();
  std::vector<std::string> items;
  for (const auto& h : hints) {
    if (const auto* id = h.get_if<ast::HintExpression::Identifier>()) {
      items.push_back(id->value);
    } else if (const auto* raw = h.get_if<ast::HintExpression::Raw>()) {
      for (auto& item : split_raw_hint(g, raw->value)) items.push_back(std::move(item));
    } else if (const auto* f = h.get_if<ast::HintExpression::Function>()) {
      std::vector<std::string> args;
      for (const auto& arg : f->args) {
        // Each argument alone; what it reports stays with it.
        Generator scratch(g.shared_config());
        VANTREL_TRY(generate_subexpression(scratch, arg));
        args.push_back(std::move(scratch.output));
      }
      if (wider_than_line(g, args)) {
        items.push_back(laid_out(f->name, args));
        continue;
      }
      std::string item = f->name + "(";
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) item += ' ';
        item += args[i];
      }
      item += ')';
      items.push_back(std::move(item));
    }
  }
  std::string body;
  const bool pretty = g.config().pretty && items.size() >= 2;
  const std::string_view separator = pretty ? "\n  " : (g.targets(D::Spark) || g.targets(D::Databricks) ? ", " : " ");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) body += separator;
    body += items[i];
  }
  // The hint is stored text inside a comment: "*/" in it would end the
  // comment early.
  std::size_t at = 0;
  while ((at = body.find("*/", at)) != std::string::npos) {
    body.insert(at + 1, 1, ' ');
    at += 3;
  }
  g.write(" /*+ ");
  g.write(body);
  g.write(" */");
  return gen_ok();
}

}  // namespace varilex
