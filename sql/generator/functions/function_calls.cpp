// The call of a function by name (with the per-target rewrites of
// call_rewrites.cpp and date_rewrites.cpp), FILTER clauses, anonymous calls
// and window specifications.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/query_rules.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/data_types.h"
#include "sql/generator/dispatch.h"
#include "sql/generator/expressions/expressions.h"
#include "sql/generator/functions/calls.h"
#include "sql/generator/functions/dates/dates.h"
#include "sql/generator/functions/dates/parts.h"
#include "sql/generator/functions/dates/weekdays.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/traversal/comment_walks.h"
#include "sql/support/stack_growth.h"

namespace varilex {

namespace {

using D = DialectType;

using vantrel::ascii::iequals;

// The leading blank belongs to the suffix, so cutting it off "unnest WITH ORDINALITY" leaves
// exactly "unnest".
constexpr std::string_view kOrdinality = " WITH ORDINALITY";

// These names are followed by a blank before the parenthesis, never use brackets, and under the
// pretty layout usually take one argument a line whatever their width.
bool is_grouping_construct(std::string_view name) {
  return iequals(name, "cube") || iequals(name, "rollup") || iequals(name, "grouping sets");
}

// Whether the arguments of a call go one a line under the pretty layout.
vantrel::Result<bool, SqlError> call_is_multi_line(const Generator& g, const ast::Function& f, std::string_view name) {
  // Answers before any argument is measured, as measuring needs each argument's one-line length.
  if (!g.config().pretty || f.args.empty()) return false;
  if (g.targets(D::Snowflake) && (iequals(name, "flatten") || iequals(name, "table"))) return false;
  if (is_grouping_construct(name)) return true;
  std::size_t width = 0;
  for (const auto& arg : f.args) {
    VANTREL_ASSIGN_OR_RETURN(const std::size_t n, one_line_length(g, arg));
    width += n;
  }
  // Only the arguments count, not the name or the separators. With a limit of 80, three arguments
  // of 30 give 90 and are split, while a sum of exactly 80 stays on one line.
  return width > g.config().max_text_width;
}

// A name with dots in it. Quoted, it is one name (BigQuery's `ds.f` is the
// path ds.f, written for another target as two names); bare, it is the
// schema-qualified name a table function was read with, each part written
// as a name of its own (quoted when the target needs it).
void write_dotted_function_name(Generator& g, std::string_view written, bool quoted) {
  const bool path = !quoted || (g.config().source_dialect == D::BigQuery && !g.targets(D::BigQuery));
  if (!path) {
    write_name(g, written, true);
    return;
  }
  // Each pass writes one part and then its dot: "ds.f" gives "ds", ".", "f". The last part finds
  // no further dot and ends the loop.
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = written.find('.', start);
    write_name(g, written.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start), quoted);
    if (dot == std::string_view::npos) break;
    g.write('.');
    start = dot + 1;
  }
}

}  // namespace

// Settles the name first, then lets a rewrite take over the whole call, and otherwise writes name,
// argument list and trailing comments in that order. `name` is used only for an unquoted name
// without dots or with the ordinality suffix; the other branches write from the stored text.
GenStatus generate_function(Generator& g, const ast::Function& f) {
  const std::string& written = f.name;
  std::string name;
  // GROUPING with a single argument keeps its name; from two arguments on the T-SQL family gets
  // GROUPING_ID.
  if (tsql_family(g) && iequals(written, "grouping") && f.args.size() >= 2) {
    name = "GROUPING_ID";
  } else if (g.targets(D::Snowflake) && written.size() > 10 &&
             vantrel::ascii::upper(std::string_view(written).substr(0, 11)) == "IDENTIFIER(") {
    // The stored text holds more than a function name here, an opening parenthesis and what
    // follows it, so it is not passed through the casing of names. The size test ensures that all
    // 11 compared characters exist.
    name = written;
  } else {
    name = cased_name(g, written);
  }

  // The rewrite has to be tried before the name is written, because it may replace the name as
  // well as the arguments.
  bool rewritten = false;
  VANTREL_TRY(write_function_rewrite(g, f, rewritten));
  if (rewritten) {
    // The rewrites write the arguments only; the call's own comments follow
    // whatever replaced it.
    write_trailing_comments(g, f.trailing_comments);
    return gen_ok();
  }

  std::string_view base = written;
  bool ordinality = false;
  // The size is tested first because the subtraction is unsigned and would wrap for a shorter
  // name.
  if (written.size() >= kOrdinality.size() &&
      iequals(std::string_view(written).substr(written.size() - kOrdinality.size()), kOrdinality)) {
    ordinality = true;
    base = std::string_view(written).substr(0, written.size() - kOrdinality.size());
    // The name chosen above still contained the suffix, so it is cased again from the base alone;
    // the suffix is written after the closing parenthesis.
    name = cased_name(g, base);
  }

  // Tested before the dots, so a quoted ClickHouse name going back to ClickHouse stays one name
  // even with a dot in it.
  if (g.targets(D::ClickHouse) && g.config().source_dialect == D::ClickHouse && f.quoted) {
    write_name(g, written, true);
  } else if (written.find('.') != std::string::npos && !ordinality) {
    write_dotted_function_name(g, written, f.quoted);
  } else if (f.quoted) {
    // A quoted name keeps its quotes: bare, the target would fold it to
    // another routine's name.
    write_name(g, base, true);
  } else {
    g.write(name);
  }

  // A call read without parentheses ends after its name, provided it has no arguments and no
  // DISTINCT.
  if (f.no_parens && f.args.empty() && !f.distinct) {
    const bool user_call = iequals(written, "current_user") || iequals(written, "session_user") ||
                           iequals(written, "system_user");
    const D d = g.dialect();
    // For these four targets the user functions go on to the argument list, which is empty, so a
    // bare CURRENT_USER comes out as CURRENT_USER().
    if (!(user_call && (d == D::Snowflake || d == D::Hive || d == D::Spark || d == D::Databricks))) {
      write_trailing_comments(g, f.trailing_comments);
      return gen_ok();
    }
  }

  const bool grouping = is_grouping_construct(base);
  // The grouping constructs ignore the bracket flag, which keeps the opening and closing
  // characters paired.
  const bool brackets = f.use_bracket_syntax && !grouping;
  g.write(grouping ? " (" : (brackets ? "[" : "("));
  if (f.distinct) write_keyword(g, "DISTINCT ");
  VANTREL_ASSIGN_OR_RETURN(const bool multi_line, call_is_multi_line(g, f, base));
  if (multi_line) {
    {
      // The indent must end before the newline that follows this block, so that the closing
      // character lines up with the call and not with its arguments.
      IndentScope indent(g);
      for (std::size_t i = 0; i < f.args.size(); ++i) {
        if (i) g.write(',');
        write_newline(g);
        VANTREL_TRY(write_call_argument(g, base, f.args[i]));
      }
    }
    write_newline(g);
  } else {
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      if (i) g.write(", ");
      VANTREL_TRY(write_call_argument(g, base, f.args[i]));
    }
  }
  g.write(brackets ? ']' : ')');
  if (ordinality) {
    g.write(' ');
    write_keyword(g, "WITH ORDINALITY");
  }
  write_trailing_comments(g, f.trailing_comments);
  return gen_ok();
}

// Gives the form SUM(x) FILTER(WHERE x > 0), with a blank before FILTER but none before its
// parenthesis.
GenStatus generate_filter(Generator& g, const ast::Filter& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(' ');
  write_keyword(g, "FILTER");
  g.write('(');
  write_keyword(g, "WHERE");
  g.write(' ');
  VANTREL_TRY(generate_subexpression(g, f.expression));
  g.write(')');
  return gen_ok();
}

namespace {

// Serves the records that hold the callee as an expression in `this_`: the callee goes through the
// ordinary expression writer, not through the name handling and rewrites of generate_function.
template <class R>
GenStatus write_anonymous(Generator& g, const R& f) {
  VANTREL_TRY(generate_subexpression(g, f.this_));
  return write_parenthesized_list(g, f.expressions);
}

}  // namespace

GenStatus generate_anonymous_function(Generator& g, const ast::Anonymous& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::AnonymousAggFunc& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::CombinedAggFunc& f) { return write_anonymous(g, f); }
GenStatus generate_anonymous_function(Generator& g, const ast::JoinHint& f) { return write_anonymous(g, f); }

// Writes the body only, without parentheses around it. `written` records whether a clause came
// before, so blanks appear only between clauses and an empty specification writes nothing.
GenStatus generate_window_spec(Generator& g, const ast::WindowSpec& w) {
  bool written = false;
  if (!w.partition_by.empty()) {
    write_keyword(g, "PARTITION BY ");
    VANTREL_TRY(generate_list(g, w.partition_by));
    written = true;
  }
  if (!w.order_by.empty()) {
    if (written) g.write(' ');
    write_keyword(g, "ORDER BY ");
    // The items as stored: no NULL-ordering emulation in a bare body.
    for (std::size_t i = 0; i < w.order_by.size(); ++i) {
      const ast::Ordered& item = w.order_by[i];
      if (i) g.write(", ");
      VANTREL_TRY(generate_subexpression(g, item.this_));
      // A descending flag wins over an explicit ASC, and an ascending item shows ASC only if it
      // was spelled out. The NULLS clause likewise appears only when a value is stored.
      if (item.desc) {
        write_keyword(g, " DESC");
      } else if (item.explicit_asc) {
        write_keyword(g, " ASC");
      }
      if (item.nulls_first.has_value()) write_keyword(g, *item.nulls_first ? " NULLS FIRST" : " NULLS LAST");
    }
    written = true;
  }
  if (w.frame.has_value()) {
    // generate_window_frame puts no blank around its text, so the separator has to be written
    // here.
    if (written) g.write(' ');
    return generate_window_frame(g, *w.frame);
  }
  return gen_ok();
}

}  // namespace varilex
