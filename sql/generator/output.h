// Output primitives shared by every writer: keywords in the configured case,
// indentation, comments as defused block comments, and children written
// through the central dispatch with stack growth.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/generator/generator.h"
#include "sql/support/ascii.h"

namespace varilex {

// The keyword as given when `upper_keywords` is on, else with A-Z lowered.
void write_keyword(Generator& g, std::string_view keyword);
// A function name in the `function_name_case` of the settings.
void write_function_name(Generator& g, std::string_view name);
// `indent` once per indent level; no line break.
void write_indent(Generator& g);
// A line feed and the indentation of the current level.
void write_newline(Generator& g);
// Pretty mode: a line break and the indentation; otherwise one blank.
void write_separator(Generator& g);
// One comment as the tree keeps it (with or without its delimiters),
// written as a block comment that can neither close nor open early;
// nothing for an empty or blank comment.
void write_comment(Generator& g, std::string_view comment);
// One blank and a comment read inside text the tree keeps as written (a
// statement kept as its words): as read when the target reads it so (the
// target is the dialect that read it, or it is a block comment with no inner
// "/*" or "*/" that does not start "/*!" or "/*+", or a line comment whose text starts with a blank), else in
// write_comment's form. A line comment kept as one ends its line; for a
// target that reads "#" comments one with no blank first is written after a
// "#", as "--" there would not start a comment. Nothing for a blank comment
// that is not kept as read.
void write_comment_as_read(Generator& g, std::string_view comment);
// Whether write_comment_as_read writes the comment as read (the tree's form:
// a block comment with its delimiters, a line comment without its "--").
bool comment_kept_as_read(const Generator& g, std::string_view comment);
// Each comment followed by one blank, for comments that stand before what
// the node writes; as with trailing ones, the test for none is made here.
void write_each_leading_comment(Generator& g, const std::vector<std::string>& comments);
inline void write_leading_comments(Generator& g, const std::vector<std::string>& comments) {
  if (!comments.empty()) write_each_leading_comment(g, comments);
}
// Each comment after one blank. Nearly every node written has none: that
// test is made where it is written, without a call.
void write_each_trailing_comment(Generator& g, const std::vector<std::string>& comments);
inline void write_trailing_comments(Generator& g, const std::vector<std::string>& comments) {
  if (!comments.empty()) write_each_trailing_comment(g, comments);
}
// "/*", the text with "*/" and "/*" defused, "*/", with one blank inside each
// delimiter unless the text brings its own.
void write_defused_comment(Generator& g, std::string_view text);

// Writes a child through the central dispatch, on a fresh stack segment when
// less than 1 MiB of stack is left.
GenStatus generate_subexpression(Generator& g, const Expression& child);

// One expression written on one line by a separate generator with default
// settings and the caller's target; its unsupported-feature reports reach
// the caller's policy.
vantrel::Result<std::string, SqlError> render_expression_flat(Generator& g, const Expression& e);

// Pretty lists: each item on a line of its own one level deeper, "," at the
// end of every line but the last.
template <class T, class WriteItem>
GenStatus write_items_one_per_line(Generator& g, std::span<const T> items, WriteItem write_item) {
  ++g.indent_level;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(',');
    write_newline(g);
    VANTREL_TRY(write_item(items[i]));
  }
  --g.indent_level;
  return gen_ok();
}
GenStatus write_expressions_one_per_line(Generator& g, std::span<const Expression> items);

// Items through generate_subexpression separated by `separator`.
GenStatus generate_list(Generator& g, std::span<const Expression> items, std::string_view separator = ", ");

}  // namespace varilex
