// Clause writers for queries: WITH FILL, LIMIT options, and the clause nodes
// (CUBE, ROLLUP, GROUPING SETS, WHERE, HAVING, GROUP BY, SORT BY, CLUSTER BY,
// DISTRIBUTE BY, QUALIFY, LIMIT, OFFSET, FETCH, locks, MERGE WHEN lists, window
// bodies) and the optimizer hint comment.
#include <string>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/rewrites/rewrites.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/utf8.h"

namespace varilex {

GenStatus generate_with_fill(Generator& g, const ast::WithFill& f) {
  write_keyword(g, "WITH FILL");
  // The table fixes the order in which bounds are written, and each keyword carries its own
  // spaces. With only a start of 0 and a step of 5 the text is WITH FILL FROM 0 STEP 5.
  const std::pair<const char*, const std::optional<Expression>*> bounds[] = {
      {" FROM ", &f.from_}, {" TO ", &f.to}, {" STEP ", &f.step}, {" STALENESS ", &f.staleness}};
  for (const auto& [keyword, value] : bounds) {
    if (!value->has_value()) continue;
    write_keyword(g, keyword);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (f.interpolate.has_value()) {
    // An empty list fills every column, as INTERPOLATE alone says.
    const auto* list = f.interpolate->get_if<ast::Tuple>();
    if (list != nullptr && f.interpolate->is(ExpressionKind::Tuple) && list->expressions.empty()) {
      write_keyword(g, " INTERPOLATE");
      return gen_ok();
    }
    write_keyword(g, " INTERPOLATE (");
    VANTREL_TRY(generate_interpolate_items(g, *f.interpolate));
    g.write(')');
  }
  return gen_ok();
}

// Writes only what follows the limit value, so each text starts with a space. The options count by
// presence alone, whatever value they hold: all three together give PERCENT ROWS WITH TIES, and
// ROWS without ties has to say ONLY.
GenStatus generate_limit_options(Generator& g, const ast::LimitOptions& o) {
  if (o.percent.has_value()) write_keyword(g, " PERCENT");
  if (o.rows.has_value()) {
    write_keyword(g, o.with_ties.has_value() ? " ROWS WITH TIES" : " ROWS ONLY");
  } else if (o.with_ties.has_value()) {
    write_keyword(g, " WITH TIES");
  }
  return gen_ok();
}

}  // namespace varilex

// ---- clause nodes ----------------------------------------------------------

namespace varilex {

namespace {

// "KEYWORD(items)" or, for an empty list, the WITH form of the marker.
GenStatus write_grouping_element(Generator& g, std::string_view keyword, std::string_view marker,
                                 const std::vector<Expression>& items) {
  // CUBE over a and b is written as a list after the keyword, while an empty one stands for the
  // trailing marker WITH CUBE. Writing an empty list in parentheses would lose that meaning.
  if (items.empty()) {
    write_keyword(g, marker);
    return gen_ok();
  }
  write_keyword(g, keyword);
  return write_parenthesized_list(g, items);
}

}  // namespace

GenStatus generate_cube(Generator& g, const ast::Cube& c) {
  return write_grouping_element(g, "CUBE", "WITH CUBE", c.expressions);
}

GenStatus generate_rollup(Generator& g, const ast::Rollup& r) {
  return write_grouping_element(g, "ROLLUP", "WITH ROLLUP", r.expressions);
}

GenStatus generate_where(Generator& g, const ast::Where& w) {
  // Those on the lines before the keyword.
  write_leading_comments(g, w.comments);
  write_keyword(g, "WHERE ");
  return generate_subexpression(g, w.this_);
}

GenStatus generate_having(Generator& g, const ast::Having& h) {
  write_keyword(g, "HAVING ");
  return generate_subexpression(g, h.this_);
}

GenStatus generate_group(Generator& g, const ast::Group& group) {
  write_keyword(g, "GROUP BY");
  // Unset writes no quantifier, true writes ALL and false writes DISTINCT; a plain truth test
  // would confuse the first with the last.
  if (group.all.has_value()) write_keyword(g, *group.all ? " ALL" : " DISTINCT");
  bool first = true;
  // Shares `first` between the plain expressions and the extras below, so both form one comma
  // list: a followed by a cube over b gives GROUP BY a, CUBE (b).
  const auto part = [&](const Expression& e) -> GenStatus {
    g.write(first ? " " : ", ");
    first = false;
    return generate_subexpression(g, e);
  };
  for (const auto& e : group.expressions) VANTREL_TRY(part(e));
  // The extras are held apart from the expressions, so they come after them in this fixed order.
  for (const auto* extra : {&group.cube, &group.rollup, &group.grouping_sets})
    if (extra->has_value()) VANTREL_TRY(part(**extra));
  if (group.totals.has_value()) write_keyword(g, " WITH TOTALS");
  return gen_ok();
}

GenStatus generate_limit(Generator& g, const ast::Limit& l) {
  write_keyword(g, "LIMIT ");
  VANTREL_TRY(generate_limit_value(g, l.this_));
  if (l.percent) write_keyword(g, " PERCENT");
  // Comments come after PERCENT, so they cannot separate it from the value it qualifies.
  write_trailing_comments(g, l.comments);
  return gen_ok();
}

GenStatus generate_offset(Generator& g, const ast::Offset& o) {
  write_keyword(g, "OFFSET ");
  VANTREL_TRY(generate_subexpression(g, o.this_));
  // Oracle's and T-SQL's OFFSET always says ROWS.
  if (g.targets(DialectType::Oracle) || tsql_family(g))
    write_keyword(g, " ROWS");
  write_trailing_comments(g, o.comments);
  return gen_ok();
}

GenStatus generate_lock(Generator& g, const ast::Lock& lock) {
  const bool update = lock.update.has_value();
  const bool key = lock.key.has_value();
  // Both flags count by presence. Update with key is FOR NO KEY UPDATE and update alone FOR
  // UPDATE; key alone is FOR KEY SHARE and neither is FOR SHARE.
  write_keyword(g, update ? (key ? "FOR NO KEY UPDATE" : "FOR UPDATE") : (key ? "FOR KEY SHARE" : "FOR SHARE"));
  if (!lock.expressions.empty()) {
    write_keyword(g, " OF ");
    VANTREL_TRY(generate_list(g, lock.expressions));
  }
  if (lock.wait.has_value()) {
    const Expression& w = *lock.wait;
    // The wait expression encodes three cases: a true literal is NOWAIT, a false one is SKIP
    // LOCKED, and anything else is a time to wait, so 5 gives WAIT 5.
    if (w.is(ExpressionKind::Boolean)) {
      write_keyword(g, w.as<ast::BooleanLiteral>().value ? " NOWAIT" : " SKIP LOCKED");
    } else {
      write_keyword(g, " WAIT ");
      VANTREL_TRY(generate_subexpression(g, w));
    }
  }
  return gen_ok();
}

GenStatus generate_whens(Generator& g, const ast::Whens& whens) {
  for (std::size_t i = 0; i < whens.expressions.size(); ++i) {
    // Written before each entry but the first, so the list neither starts nor ends with a
    // separator.
    if (i) write_separator(g);
    VANTREL_TRY(generate_subexpression(g, whens.expressions[i]));
  }
  return gen_ok();
}

namespace {

// A bound given by a value: n PRECEDING or n FOLLOWING.
bool is_offset_bound(const ast::WindowFrameBound& b) {
  using Tag = ast::WindowFrameBound::Tag;
  // UNBOUNDED, CURRENT ROW and the bare directions carry no value, so they do not count as
  // offsets.
  return b.tag() == Tag::Preceding || b.tag() == Tag::Following || b.tag() == Tag::Value;
}

// A RANGE frame bounded by a value reads exactly one sort key: the key an
// emulated NULL placement adds before it makes the window unreadable.
GenStatus report_emulated_range_key(Generator& g, const ast::Over& over) {
  // ROWS and GROUPS frames count rows or peer groups and do not compute with the sort key, so only
  // RANGE goes on to the checks below.
  if (!over.frame.has_value() || over.frame->kind != ast::WindowFrameKind::Range) return gen_ok();
  // One offset on either side is enough. The end is optional and is read only after its presence
  // is tested.
  if (!is_offset_bound(over.frame->start) && !(over.frame->end.has_value() && is_offset_bound(*over.frame->end)))
    return gen_ok();
  // A single item that needs emulation is enough to report, since its extra key already breaks the
  // one-key rule.
  for (const auto& item : over.order_by)
    if (emulates_null_ordering(g.config()) && needs_null_emulation(g.config(), item))
      return report_unsupported(g, "NULL ordering in a RANGE frame with an offset is not supported by this dialect");
  return gen_ok();
}

}  // namespace

GenStatus generate_over_body(Generator& g, const ast::Over& over) {
  // Checked before any part of the window is written, so a failing report ends the call with
  // nothing of the body in the output.
  VANTREL_TRY(report_emulated_range_key(g, over));
  bool first = true;
  // Called before each part that is present, it writes a space only between parts. An empty
  // specification therefore writes nothing, and a base window w with an ordering gives w ORDER BY
  // x.
  const auto next = [&] {
    if (!first) g.write(' ');
    first = false;
  };
  if (over.window_name.has_value()) {
    next();
    // A base window is a name like any other: quoted where the target needs.
    VANTREL_TRY(generate_identifier(g, *over.window_name));
  }
  if (!over.partition_by.empty()) {
    next();
    write_keyword(g, "PARTITION BY ");
    VANTREL_TRY(generate_list(g, over.partition_by));
  }
  if (!over.order_by.empty()) {
    next();
    write_keyword(g, "ORDER BY ");
    VANTREL_TRY(generate_ordered_items(g, over.order_by));
  }
  if (over.frame.has_value()) {
    next();
    VANTREL_TRY(generate_window_frame(g, *over.frame));
  }
  return gen_ok();
}

GenStatus generate_ordered_list_clause(Generator& g, std::string_view keyword, std::span<const ast::Ordered> items) {
  // An empty list drops the keyword too, so callers need not test for one.
  if (items.empty()) return gen_ok();
  // The one-line form brings its own leading space; the pretty form below starts on a new line and
  // leaves the breaks between items to the list writer.
  if (!g.config().pretty) {
    g.write(' ');
    write_keyword(g, keyword);
    g.write(' ');
    return generate_ordered_items(g, items);
  }
  write_newline(g);
  write_keyword(g, keyword);
  return write_items_one_per_line(g, items, [&g](const ast::Ordered& o) { return generate_ordered(g, o); });
}

GenStatus generate_window_clause(Generator& g, std::span<const ast::NamedWindow> windows) {
  if (windows.empty()) return gen_ok();
  const bool pretty = g.config().pretty;
  if (pretty) {
    write_newline(g);
    write_keyword(g, "WINDOW");
    // Raised only after the keyword's own line has begun, so WINDOW stays at the outer level and
    // the definitions below it go one deeper. The matching decrement follows the loop.
    ++g.indent_level;
  } else {
    write_keyword(g, " WINDOW ");
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // The pretty comma has no space after it, because a line break comes next and the space would
    // trail at the line's end.
    if (i) g.write(pretty ? "," : ", ");
    if (pretty) write_newline(g);
    VANTREL_TRY(generate_identifier(g, windows[i].name));
    write_keyword(g, " AS ");
    g.write('(');
    // The body writer adds no parentheses, so they are written around it here; a definition with
    // an empty body still comes out as w AS ().
    VANTREL_TRY(generate_over_body(g, windows[i].spec));
    g.write(')');
  }
  if (pretty) --g.indent_level;
  return gen_ok();
}

}  // namespace varilex

// ---- hierarchical queries and frame bounds ----------------------------------

namespace varilex {

GenStatus generate_connect(Generator& g, const ast::Connect& c) {
  const auto separator = [&g] { g.write(g.config().pretty ? '\n' : ' '); };
  const DialectType d = g.dialect();
  // Oracle, Snowflake and output for no particular dialect keep CONNECT BY without remark. For the
  // rest the report is written first, and unless it fails the clause still follows it.
  if (d != kNoDialect && d != DialectType::Snowflake && d != DialectType::Oracle) {
    separator();
    VANTREL_TRY(report_unsupported_inline(g, "CONNECT BY requires manual conversion to recursive CTE"));
  }
  // START WITH is optional and is put before CONNECT BY whenever it is present.
  if (c.start.has_value()) {
    separator();
    write_keyword(g, "START WITH ");
    VANTREL_TRY(generate_subexpression(g, *c.start));
  }
  separator();
  write_keyword(g, "CONNECT BY");
  if (c.nocycle) write_keyword(g, " NOCYCLE");
  g.write(' ');
  return generate_subexpression(g, c.connect);
}

GenStatus generate_window_frame_bound(Generator& g, const ast::WindowFrameBound& bound,
                                      const std::optional<std::string>& side_text) {
  using T = ast::WindowFrameBound::Tag;
  // Three spellings, in order of precedence: the fixed lowercase one where the settings ask for
  // it, then `side_text` exactly as stored, then the usual keyword. When `side_text` is used, the
  // `preceding` argument has no effect.
  const auto direction = [&](bool preceding) {
    if (g.config().lowercase_frame_units) {
      g.write(preceding ? "preceding" : "following");
    } else if (side_text.has_value()) {
      g.write(*side_text);
    } else {
      write_keyword(g, preceding ? "PRECEDING" : "FOLLOWING");
    }
  };
  switch (bound.tag()) {
    case T::CurrentRow: write_keyword(g, "CURRENT ROW"); break;
    case T::UnboundedPreceding:
    case T::UnboundedFollowing:
      write_keyword(g, "UNBOUNDED ");
      // Both unbounded tags share these lines; the comparison tells the direction which of the two
      // it was.
      direction(bound.tag() == T::UnboundedPreceding);
      break;
    case T::Preceding:
      // Dereferenced without a null test because the tag has just selected this alternative. The
      // other cases that carry a value rely on the same agreement between tag and get_if.
      VANTREL_TRY(generate_subexpression(g, bound.get_if<ast::WindowFrameBound::Preceding>()->value));
      g.write(' ');
      direction(true);
      break;
    case T::Following:
      VANTREL_TRY(generate_subexpression(g, bound.get_if<ast::WindowFrameBound::Following>()->value));
      g.write(' ');
      direction(false);
      break;
    // The bare forms have no amount before them: only the direction is written, without a leading
    // space.
    case T::BarePreceding: direction(true); break;
    case T::BareFollowing: direction(false); break;
    // A plain value has no direction of its own, so the expression is the whole bound.
    case T::Value: return generate_subexpression(g, bound.get_if<ast::WindowFrameBound::Value>()->value);
  }
  return gen_ok();
}

}  // namespace varilex

// ---- ORDER BY and GROUP BY nodes ---------------------------------------------

namespace varilex {

GenStatus generate_order_by(Generator& g, const ast::OrderBy& order) {
  write_keyword(g, "ORDER BY");
  const auto& items = order.expressions;
  // With a single item the parentheses belong to the layout, so two shapes are handled here;
  // longer lists and other shapes fall through to the general loop.
  if (g.targets(DialectType::ClickHouse) && items.size() == 1) {
    const ast::Ordered& item = items[0];
    if (g.config().pretty && item.this_.is(ExpressionKind::Paren) &&
        !item.this_.as<ast::Paren>().this_.is(ExpressionKind::Tuple)) {
      // The parentheses are written here and the expression inside the node is generated directly;
      // generating the node itself would double them.
      g.write(" (");
      ++g.indent_level;
      write_newline(g);
      VANTREL_TRY(generate_subexpression(g, item.this_.as<ast::Paren>().this_));
      --g.indent_level;
      g.write("\n)");
      return gen_ok();
    }
    // Only a tuple without direction or NULL placement takes this short form. With either one set,
    // the general loop below writes the tuple followed by its modifiers.
    if (item.this_.is(ExpressionKind::Tuple) && !item.desc && !item.nulls_first.has_value()) {
      g.write(" (");
      VANTREL_TRY(generate_list(g, item.this_.as<ast::Tuple>().expressions));
      g.write(')');
      return gen_ok();
    }
  }
  g.write(' ');
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) g.write(", ");
    const ast::Ordered& item = items[i];
    VANTREL_TRY(generate_subexpression(g, item.this_));
    // An ascending item says ASC only if it was marked explicit; otherwise the default is left
    // unsaid.
    if (item.desc) {
      write_keyword(g, " DESC");
    } else if (item.explicit_asc) {
      write_keyword(g, " ASC");
    }
    // An unset optional equals neither true nor false, so an item without a NULL placement writes
    // none. For Dremio NULLS LAST is left out while NULLS FIRST is still written.
    if (item.nulls_first == true) {
      write_keyword(g, " NULLS FIRST");
    } else if (item.nulls_first == false && !g.targets(DialectType::Dremio)) {
      write_keyword(g, " NULLS LAST");
    }
  }
  return gen_ok();
}

GenStatus generate_group_by(Generator& g, const ast::GroupBy& group) {
  write_keyword(g, "GROUP BY");
  if (group.all.has_value()) write_keyword(g, *group.all ? " ALL" : " DISTINCT");
  bool with_cube = false;
  bool with_rollup = false;
  // Holds pointers into group.expressions, which stays unchanged for the whole call, so leaving
  // out the markers copies no expression.
  std::vector<const Expression*> items;
  for (const auto& e : group.expressions) {
    // An empty CUBE or ROLLUP is a trailing marker, not a list element: a with an empty cube gives
    // GROUP BY a WITH CUBE, with no comma between them. One that has expressions stays in the list
    // at its place.
    if (e.is(ExpressionKind::Cube) && e.as<ast::Cube>().expressions.empty()) {
      with_cube = true;
    } else if (e.is(ExpressionKind::Rollup) && e.as<ast::Rollup>().expressions.empty()) {
      with_rollup = true;
    } else {
      items.push_back(&e);
    }
  }
  if (g.config().pretty) {
    VANTREL_TRY(write_items_one_per_line(
        g, std::span<const Expression* const>(items), [&g](const Expression* e) { return generate_subexpression(g, *e); }));
  } else {
    g.write(' ');
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *items[i]));
    }
  }
  if (with_cube) {
    write_keyword(g, " WITH CUBE");
  } else if (with_rollup) {
    write_keyword(g, " WITH ROLLUP");
  }
  if (group.totals) write_keyword(g, " WITH TOTALS");
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// SORT BY and QUALIFY clause nodes, and the optimizer hint comment of SELECT,
// INSERT, UPDATE and DELETE.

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

// Hints are kept for these targets and for output without a dialect; for others generate_hint
// writes nothing at all.
bool writes_hints(const Generator& g) {
  for (D d : {D::PostgreSQL, D::MySQL, D::Hive, D::Spark, D::Oracle, D::Databricks, kNoDialect})
    if (g.targets(d)) return true;
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_separator(char c) { return is_blank(c) || c == ','; }

// Only capital letters and underscores pass: USE_HASH does, while use_hash and INDEX1 do not. One
// bare word that fails makes split_raw_hint keep the whole text as written.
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
    // Four spaces for the words and two before the closing parenthesis fit the two-space indent
    // that generate_hint gives to items on lines of their own.
    out += "    ";
    out += w;
    out += '\n';
  }
  out += "  )";
  return out;
}

bool wider_than_line(const Generator& g, const std::vector<std::string>& words) {
  // The empty case must leave first, since words.size() - 1 would wrap around on an unsigned zero.
  if (!g.config().pretty || words.empty()) return false;
  // Counts the words and the single spaces between them, not the name or parentheses: words of 4,
  // 5 and 6 bytes make 2 + 15 = 17. A width equal to the limit still fits.
  std::size_t width = words.size() - 1;
  for (const auto& w : words) width += w.size();
  return width > g.config().max_text_width;
}

// One item of a raw hint, re-laid out under the pretty layout when long.
std::string raw_item(const Generator& g, std::string item) {
  const std::size_t open = item.find('(');
  // Only an item that ends with its group can be laid out again. The search comes first, so back()
  // is never called on an empty string.
  if (open == std::string::npos || item.back() != ')') return item;
  std::vector<std::string> words;
  // Takes what lies between the first parenthesis and the last character: for USE_HASH(a b) the
  // size is 13 and `open` is 8, so the length is 13 - 8 - 2 = 3, which is "a b".
  const std::string_view inner = std::string_view(item).substr(open + 1, item.size() - open - 2);
  std::size_t pos = 0;
  while (pos < inner.size()) {
    while (pos < inner.size() && is_blank(inner[pos])) ++pos;
    std::size_t end = pos;
    while (end < inner.size() && !is_blank(inner[end])) ++end;
    // Blanks at the end of the group leave `end` at `pos`, and no empty word is added.
    if (end > pos) words.emplace_back(inner.substr(pos, end - pos));
    pos = end;
  }
  // A short item goes back untouched, with its own spacing; the split words serve only the long
  // layout.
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
    // Separators in a row, or one right after a closed group, reach here with nothing collected,
    // so no item is ever empty.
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
    // Separators inside parentheses belong to the item. "FULL (t) PARALLEL(t, 4)" gives FULL(t)
    // and PARALLEL(t, 4), the first joined by `finish`.
    if (depth == 0 && is_separator(c)) {
      finish();
      continue;
    }
    if (c == '(') ++depth;
    // The flag has to be remembered: in ")(" the depth falls to -1 and returns to 0, so the final
    // depth alone would look balanced.
    if (c == ')' && --depth < 0) unbalanced = true;
    current.push_back(c);
    // A group that closes at the outer level ends its item even without a separator, so A(x)B(y)
    // gives two items.
    if (c == ')' && depth == 0) finish();
  }
  finish();
  bool free_text = unbalanced || depth != 0 || items.empty();
  // Runs after the groups have been joined to their names, so only words that stand alone must
  // look like hint names.
  for (const auto& item : items) free_text = free_text || (item.find('(') == std::string::npos && !is_hint_word(item));
  if (free_text) return {std::string(vantrel::utf8::trim_white_space(text))};
  // Layout waits until the text is known not to be free text, which must come back as written
  // apart from its outer white space.
  for (auto& item : items) item = raw_item(g, std::move(item));
  return items;
}

}  // namespace

GenStatus generate_hint(Generator& g, std::span<const ast::HintExpression> hints) {
  if (!writes_hints(g) || hints.empty()) return gen_ok();
  std::vector<std::string> items;
  // Each hint adds to one flat list: an identifier or a function adds one item, a raw text as many
  // as split_raw_hint finds. The separators are chosen only once all are collected.
  for (const auto& h : hints) {
    if (const auto* id = h.get_if<ast::HintExpression::Identifier>()) {
      items.push_back(id->value);
    } else if (const auto* raw = h.get_if<ast::HintExpression::Raw>()) {
      for (auto& item : split_raw_hint(g, raw->value)) items.push_back(std::move(item));
    } else if (const auto* f = h.get_if<ast::HintExpression::Function>()) {
      std::vector<std::string> args;
      for (const auto& arg : f->args) {
        // Each argument alone; what it reports stays with it.
        Generator scratch = scratch_generator(g, g.shared_config());
        VANTREL_TRY(generate_subexpression(scratch, arg));
        args.push_back(std::move(scratch.output));
      }
      // Long arguments get one line each, as raw items do; short ones are joined with single
      // spaces below, giving NAME(a b).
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
  // A lone item stays on the line of the comment; only two or more are put on separate lines.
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

// ----------------------------------------------------------------------------
// Query pieces held as nodes: GROUPING SETS, DISTRIBUTE BY and a
// parenthesised join tree used as one table.

namespace varilex {

GenStatus generate_grouping_sets(Generator& g, const ast::GroupingSets& s) {
  return expr_detail::generate_keyword_and_list(g, "GROUPING SETS", s.expressions);
}

GenStatus generate_distribute_by(Generator& g, const ast::DistributeBy& d) {
  write_keyword(g, "DISTRIBUTE BY ");
  return generate_list(g, d.expressions);
}

GenStatus generate_joined_table(Generator& g, const ast::JoinedTable& t) {
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, t.left));
  for (const ast::Join& join : t.joins) VANTREL_TRY(generate_join(g, join));
  // Lateral views follow all the joins, and each is passed its position in the list, so the order
  // of the two loops and the index both matter.
  for (std::size_t i = 0; i < t.lateral_views.size(); ++i)
    VANTREL_TRY(generate_lateral_view(g, t.lateral_views[i], i));
  g.write(')');
  // The alias names the whole join tree, so it comes after the closing parenthesis: (a JOIN b) AS
  // t.
  if (t.alias.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_identifier(g, *t.alias));
  }
  return gen_ok();
}

}  // namespace varilex
