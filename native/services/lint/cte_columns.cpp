/*
 * Reports CTE output columns that no later step reads, with a removal edit where the rows cannot
 * change and a reason where they might. For each statement, the CTE bodies and the final query
 * become scopes in written order, and the reads of each CTE are gathered from the scopes after it.
 * Reads then flow backwards through plain SELECT * steps. Outputs left unread are matched by
 * position to token spans, which give the place of the finding and the edit. Names are compared in
 * lower case throughout, and an unclear read counts as a read of the whole CTE.
 */
#include "native/services/lint/cte_columns.h"

#include <algorithm>
#include <array>

#include "native/services/lint/catalogue.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/traversal/walk.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;
namespace ast = varilex::ast;
using NameSet = std::unordered_set<std::string>;

// A column with one of these prefixes is not reported as unused, and its use in a scope that reads
// a CTE makes that CTE count as wholly read. The entries must be lower case, as they are compared
// with lowered names.
constexpr std::array<std::string_view, 3> kInternalPrefixes = {"__vnt_lint_", "__vantrel_audit_parameter_",
                                                                "__vantrel_context_parameter_"};

// Scalar functions whose removal from an output cannot change the rows.
constexpr std::array<std::string_view, 52> kRemovableFunctions = {
    "ABS",       "ARRAY_SIZE", "CEIL",      "CHARINDEX", "COALESCE",       "CONCAT",  "CONCAT_WS", "DATEADD",
    "DATEDIFF",  "DATE_ADD",   "DATE_DIFF", "DATE_PART", "DATE_TRUNC",     "DAY",     "DIV0",      "FLOOR",
    "GREATEST",  "HOUR",       "IFF",       "IFNULL",    "LEAST",          "LEFT",    "LENGTH",    "LOWER",
    "LPAD",      "LTRIM",      "MD5",       "MOD",       "MONTH",          "NULLIF",  "NVL",       "NVL2",
    "POWER",     "REGEXP_REPLACE", "REPLACE", "RIGHT",   "ROUND",          "RPAD",    "RTRIM",     "SPLIT_PART",
    "SQRT",      "STRPOS",     "SUBSTR",    "SUBSTRING", "TO_CHAR",        "TO_DATE", "TO_VARCHAR", "TRIM",
    "TRUNC",     "UPPER",      "YEAR",      "ZEROIFNULL"};

// Compared with the variant key of each node in an expression. A kind missing here withholds the
// automatic edit, so adding one asserts that dropping such an expression leaves the rows of the
// CTE unchanged.
constexpr std::array<std::string_view, 89> kRemovableKinds = {
    "literal",   "boolean",       "null",           "identifier",  "column",      "paren",      "dot",
    "subscript", "data_type",     "interval",       "cast",        "try_cast",    "safe_cast",  "collation",
    "case",      "and",           "or",             "not",         "neg",         "add",        "sub",
    "mul",       "div",           "mod",            "eq",          "neq",         "lt",         "lte",
    "gt",        "gte",           "like",           "i_like",      "is",          "is_null",    "is_true",
    "is_false",  "in",            "between",        "null_safe_eq", "bitwise_and", "bitwise_or", "bitwise_xor",
    "concat",    "concat_ws",     "substring",      "upper",       "lower",       "length",     "trim",
    "replace",   "left",          "right",          "lpad",        "rpad",        "split",      "split_part",
    "regexp_replace", "initcap",  "position",       "contains",    "starts_with", "ends_with",  "abs",
    "round",     "floor",         "ceil",           "greatest",    "least",       "coalesce",   "null_if",
    "if_func",   "if_null",       "nvl",            "nvl2",        "decode",      "date_add",   "date_diff",
    "date_trunc", "timestamp_trunc", "extract",     "to_date",     "to_timestamp", "to_char",   "to_number",
    "date",      "year",          "month",          "last_day",    "struct_extract"};

constexpr std::string_view kRemediationPlain =
    "Remove the column from the CTE output, or read it in a later CTE or the final query.";
constexpr std::string_view kRemediationGroupBy =
    "Drop the column from the CTE output but keep it in GROUP BY; the grouping grain stays the same.";
constexpr std::string_view kRemediationGroupByAll =
    "This CTE uses GROUP BY ALL, so the column is part of the grouping grain. List the grouping columns explicitly "
    "and keep this one in GROUP BY, then drop it from the output.";
constexpr std::string_view kRemediationDistinct =
    "This CTE uses SELECT DISTINCT, so the column still decides which rows are kept. Make the deduplication "
    "independent of the column, or restructure the CTE so it outputs only what later steps read.";
constexpr std::string_view kReasonNotRemovable =
    "Only column references and deterministic scalar expressions are removed automatically; this expression may "
    "change the rows the CTE returns";
constexpr std::string_view kReasonUnmapped = "The projection list could not be mapped to authored tokens";

// Gives a pointer into the expression, or null when it is of another kind, so the result must not
// outlive the tree. The record type has to match the kind, since only the kind is tested.
template <class R>
const R* record_of(const Expression& e, ExpressionKind kind) {
  return e.is(kind) ? &e.as<R>() : nullptr;
}

const ast::Select* as_select(const Expression& e) { return record_of<ast::Select>(e, ExpressionKind::Select); }

// The column ALL (ORDER BY ALL), unqualified and unquoted.
bool is_column_all(const Expression& e) {
  const auto* c = record_of<ast::Column>(e, ExpressionKind::Column);
  return c != nullptr && !c->table && !c->name.quoted && ascii_lower(c->name.name) == "all";
}

bool starts_internal(std::string_view lowered) {
  for (std::string_view p : kInternalPrefixes)
    if (lowered.starts_with(p)) return true;
  return false;
}

// Every unqualified column name under `root`, lower-cased, in pre-order.
template <class F>
void for_each_column(const Expression& root, F&& f) {
  // Qualified columns are passed on too, with their names as written; callers test the table part
  // and lower the case themselves.
  varilex::DfsIter it(root);
  while (const Expression* node = it.next())
    if (const auto* c = record_of<ast::Column>(*node, ExpressionKind::Column)) f(*c);
}

// The read sites of a SELECT, other than its projection items.
template <class F>
void for_each_clause(const ast::Select& s, F&& f) {
  // Join conditions are not visited here; scope_reads walks them separately.
  if (s.where_clause) f(s.where_clause->this_);
  if (s.group_by)
    for (const Expression& e : s.group_by->expressions) f(e);
  if (s.having) f(s.having->this_);
  if (s.qualify) f(s.qualify->this_);
  if (s.order_by)
    for (const ast::Ordered& o : s.order_by->expressions) f(o.this_);
}

// Gives no set when the body is not a plain SELECT or an item has no certain name, such as a star.
// Callers must treat that as unknown, not as empty.
std::optional<NameSet> cte_output_name_set(const Expression& body) {
  const ast::Select* s = as_select(body);
  if (s == nullptr) return std::nullopt;
  NameSet out;
  for (const ProjectionOutput& p : projection_outputs(s->expressions)) {
    if (p.kind != ProjectionOutput::Kind::Named) return std::nullopt;
    out.insert(p.name);
  }
  return out;
}

// An unqualified star covers every source of its SELECT; o.* counts only when o is one of the
// given aliases.
bool star_names_source(const ast::Star& star, const NameSet& aliases) {
  return !star.table || aliases.contains(ascii_lower(star.table->name));
}

// Works out what one scope reads of CTE x. It first visits each SELECT in the scope that names x
// as a direct source, looking for reads of the whole row, and collects the aliases used for x.
// Column names are then matched against those aliases over the whole scope, not per SELECT, so an
// alias reused elsewhere can only add reads. An added read hides a finding rather than causing a
// wrong one.
CteColumnReads scope_reads(const Expression& body, bool is_final, const std::string& scope_name, const std::string& x,
                           const std::optional<NameSet>& x_outputs) {
  CteColumnReads r;
  NameSet all_aliases;
  bool passthrough = false;
  varilex::DfsIter it(body);
  while (const Expression* node = it.next()) {
    const ast::Select* t = as_select(*node);
    if (t == nullptr) continue;
    NameSet aliases;
    for (const SelectSource& src : select_sources(*node))
      if (src.table_name && *src.table_name == x) aliases.insert(src.alias);
    if (aliases.empty()) continue;
    for (const ast::Join& j : t->joins) {
      using K = ast::JoinKind;
      // A natural join matches on whichever column names both sides share, so dropping any output
      // could change the join.
      if (j.kind == K::Natural || j.kind == K::NaturalLeft || j.kind == K::NaturalRight || j.kind == K::NaturalFull)
        r.all_read = true;
      // USING holds bare identifiers rather than Column nodes, so the later column walk would not
      // find them.
      for (const ast::Identifier& u : j.using_) r.read_columns.insert(ascii_lower(u.name));
    }
    // Whole-row reads anywhere in the read sites.
    auto whole_row = [&](const Expression& site, bool is_projection_item) {
      varilex::DfsIter w(site);
      while (const Expression* n = w.next()) {
        if (const auto* f = record_of<ast::Function>(*n, ExpressionKind::Function)) {
          if (ascii_lower(f->name) == "columns") r.all_read = true;
        } else if (n->is(ExpressionKind::BracedWildcard)) {
          r.all_read = true;
        } else if (const auto* c = record_of<ast::Column>(*n, ExpressionKind::Column)) {
          std::string name = ascii_lower(c->name.name);
          // A bare name equal to an alias stands for the whole row, as in SELECT o FROM orders o.
          // It is taken as an ordinary column only when the outputs of x are known and include
          // that name.
          if (!c->table && aliases.contains(name) && (!x_outputs || !x_outputs->contains(name))) r.all_read = true;
        } else if (const auto* star = record_of<ast::Star>(*n, ExpressionKind::Star)) {
          // A star that is itself a projection item is left to the loop below, which can tell a
          // plain pass-through from a full read. A star anywhere deeper marks everything as read.
          bool own_item = is_projection_item && n == &site;
          if (!own_item && star_names_source(*star, aliases)) r.all_read = true;
        }
      }
    };
    for (const Expression& item : t->expressions) whole_row(item, true);
    for_each_clause(*t, [&](const Expression& e) { whole_row(e, false); });
    for (const ast::Join& j : t->joins)
      if (j.on) whole_row(*j.on, false);
    for (const ProjectionOutput& p : projection_outputs(t->expressions)) {
      if (p.kind != ProjectionOutput::Kind::Star) continue;
      const auto& star = p.expression->as<ast::Star>();
      if (!star_names_source(star, aliases)) continue;
      // ORDER BY ALL and ORDER BY 2 both depend on which columns the star expands to, so removing
      // one could change the order.
      bool order_blocks = false;
      if (t->order_by)
        for (const ast::Ordered& o : t->order_by->expressions)
          if (is_column_all(o.this_) || o.this_.is(ExpressionKind::Literal)) order_blocks = true;
      // A star only passes columns on when it is in the outermost SELECT of a CTE, has no EXCEPT
      // or REPLACE, and no DISTINCT, grouping or blocking ORDER BY depends on its columns. In all
      // other cases the full row counts as read here.
      if (node != &body || is_final || star.except || star.replace)
        r.all_read = true;
      else if (t->distinct || t->distinct_on || t->group_by)
        r.all_read = true;
      else if (order_blocks)
        r.all_read = true;
      else
        passthrough = true;
    }
    all_aliases.insert(aliases.begin(), aliases.end());
  }
  // The name was mentioned, but not as a direct source of a SELECT, so referenced stays false and
  // the caller reports nothing on the strength of this scope.
  if (all_aliases.empty()) return r;
  r.referenced = true;
  for_each_column(body, [&](const ast::Column& c) {
    if (starts_internal(ascii_lower(c.name.name))) r.all_read = true;
  });
  // Only the name of the reader is kept; cte_column_reads resolves it once the reads of all CTEs
  // are known.
  if (!is_final && passthrough) r.passthrough_readers.push_back(scope_name);
  for_each_column(body, [&](const ast::Column& c) {
    // An unqualified column may come from any source, so it counts as a read of x. With x aliased
    // as o, o.id counts and p.id does not.
    if (!c.table || all_aliases.contains(ascii_lower(c.table->name))) r.read_columns.insert(ascii_lower(c.name.name));
  });
  return r;
}

// Outputs of a CTE body that the body itself reads: later projection items
// and the clauses may name an earlier output by its alias.
void add_self_reads(const ast::Select& body, CteColumnReads& acc) {
  // Holds the outputs to the left of the current item. In SELECT a AS b, b + 1 AS c, the name b is
  // already present when the second item is walked, so b counts as read.
  NameSet seen;
  for (const ProjectionOutput& p : projection_outputs(body.expressions)) {
    if (p.kind != ProjectionOutput::Kind::Named) continue;
    for_each_column(*p.expression, [&](const ast::Column& c) {
      if (c.table) return;
      std::string name = ascii_lower(c.name.name);
      if (seen.contains(name) && name != p.name) acc.read_columns.insert(name);
    });
    // Added after the walk so that an item cannot count as a reader of its own alias.
    seen.insert(p.name);
  }
  // All named outputs are known by now, and a clause may use any of them. An unqualified name that
  // matches an output counts as a read even if it could also mean a source column.
  for_each_clause(body, [&](const Expression& e) {
    for_each_column(e, [&](const ast::Column& c) {
      if (c.table) return;
      std::string name = ascii_lower(c.name.name);
      if (seen.contains(name)) acc.read_columns.insert(name);
    });
  });
}

// The entire tree must pass, so one unlisted call deep in an argument is enough to refuse. Generic
// function nodes are judged by name and the rest by variant key.
bool is_removable_projection_expression(const Expression& e) {
  varilex::DfsIter it(e);
  while (const Expression* node = it.next()) {
    if (const auto* f = record_of<ast::Function>(*node, ExpressionKind::Function)) {
      if (f->distinct) return false;
      std::string up = ascii_upper(f->name);
      if (std::find(kRemovableFunctions.begin(), kRemovableFunctions.end(), up) == kRemovableFunctions.end())
        return false;
      // Skips the kind test for this node only; the walk still goes on to its arguments.
      continue;
    }
    std::string_view key = ast::expression_variant_key(*node);
    if (std::find(kRemovableKinds.begin(), kRemovableKinds.end(), key) == kRemovableKinds.end()) return false;
  }
  return true;
}

// Any literal is taken as a position. With GROUP BY 2, removing the first output would make 2
// point to a different column.
bool has_positional_group_or_order(const ast::Select& s) {
  if (s.group_by)
    for (const Expression& e : s.group_by->expressions)
      if (e.is(ExpressionKind::Literal)) return true;
  if (s.order_by)
    for (const ast::Ordered& o : s.order_by->expressions)
      if (o.this_.is(ExpressionKind::Literal)) return true;
  return false;
}

// Lower-cased CTE name to the SELECT token opening its body: the first
// `name AS ( SELECT` run of code tokens in the text.
std::unordered_map<std::string, std::size_t> cte_select_tokens(Tokens tokens) {
  std::unordered_map<std::string, std::size_t> out;
  std::vector<std::size_t> code = code_token_indexes(tokens);
  for (std::size_t k = 0; k + 3 < code.size(); ++k) {
    // The four tokens must be adjacent, comments aside. A word between AS and the bracket prevents
    // a match, and the columns of that CTE then get no position and no edit.
    if (tokens[code[k + 1]].token_type == TokenType::As && tokens[code[k + 2]].token_type == TokenType::LParen &&
        tokens[code[k + 3]].token_type == TokenType::Select)
      out.emplace(ascii_lower(tokens[code[k]].text), code[k + 3]);
  }
  return out;
}

// Looks for a reason that holds for the whole CTE; an empty result means each column is judged by
// itself. The views returned point to string literals, so they can be stored in a diagnostic.
std::string_view cte_fix_reason(const ast::Select& s, const std::vector<ProjectionOutput>& outputs) {
  if (s.distinct) return "SELECT DISTINCT depends on every output column";
  if (s.distinct_on) return "SELECT DISTINCT ON keeps one row per key chosen by the select";
  if (s.group_by && s.group_by->all.value_or(false)) return "GROUP BY ALL groups by every non-aggregate output column";
  if (s.order_by)
    for (const ast::Ordered& o : s.order_by->expressions)
      if (is_column_all(o.this_)) return "ORDER BY ALL sorts by every output column";
  // Without GROUP BY, an aggregate is what reduces the result to one row. If SELECT MAX(x) AS m, 1
  // AS k lost m, it would return one row per input row. HAVING has the same effect on its own.
  if (!s.group_by) {
    bool aggregate = s.having.has_value();
    for (const Expression& item : s.expressions)
      if (varilex::contains_aggregate(item)) aggregate = true;
    if (aggregate) return "An aggregate select without GROUP BY depends on its whole projection";
  }
  if (has_positional_group_or_order(s)) return "Positional GROUP BY or ORDER BY would shift";
  if (outputs.size() < 2) return "Removing the only output column leaves an empty select";
  return {};
}

}  // namespace

bool is_internal_column_name(std::string_view name) { return starts_internal(ascii_lower(name)); }

// Gives exactly one entry per item in the same order, so an index here is also an index into the
// projection. For an alias, expression points to the inner expression. The pointers lead into
// items, which must outlive the result.
std::vector<ProjectionOutput> projection_outputs(const std::vector<Expression>& items) {
  std::vector<ProjectionOutput> out;
  out.reserve(items.size());
  for (const Expression& item : items) {
    ProjectionOutput p;
    if (const auto* a = record_of<ast::Alias>(item, ExpressionKind::Alias)) {
      p.kind = ProjectionOutput::Kind::Named;
      p.name = ascii_lower(a->alias.name);
      p.expression = &a->this_;
    } else if (const auto* c = record_of<ast::Column>(item, ExpressionKind::Column)) {
      p.kind = ProjectionOutput::Kind::Named;
      p.name = ascii_lower(c->name.name);
      p.expression = &item;
    } else if (item.is(ExpressionKind::Star)) {
      p.kind = ProjectionOutput::Kind::Star;
      p.expression = &item;
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Lists direct sources only, FROM items first and then joins; tables inside a subquery are not
// included. A table without an alias goes by its own name, while a subquery without one has an
// empty alias.
std::vector<SelectSource> select_sources(const Expression& select) {
  std::vector<SelectSource> out;
  const ast::Select* s = as_select(select);
  if (s == nullptr) return out;
  auto add = [&](const Expression& e) {
    SelectSource src;
    src.expression = &e;
    if (const auto* t = record_of<ast::TableRef>(e, ExpressionKind::Table)) {
      src.table_name = ascii_lower(t->name.name);
      src.alias = t->alias ? ascii_lower(t->alias->name) : *src.table_name;
    } else if (const auto* q = record_of<ast::Subquery>(e, ExpressionKind::Subquery)) {
      if (q->alias) src.alias = ascii_lower(q->alias->name);
    }
    out.push_back(std::move(src));
  };
  if (s->from)
    for (const Expression& e : s->from->expressions) add(e);
  for (const ast::Join& j : s->joins) add(j.this_);
  return out;
}

// Expects names to be lower case and to run parallel to ctes. The final query should come without
// its WITH, as it is treated as a scope of its own after the bodies.
std::unordered_map<std::string, CteColumnReads> cte_column_reads(const std::vector<const Expression*>& ctes,
                                                                 const std::vector<std::string>& names,
                                                                 const Expression& final_query) {
  // Scopes: the CTE bodies in order, then the final query.
  std::vector<const Expression*> scopes(ctes.begin(), ctes.end());
  scopes.push_back(&final_query);
  std::unordered_map<std::string, std::vector<std::size_t>> referencing;
  NameSet cte_names(names.begin(), names.end());
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    // Keeps a scope from being listed twice when it names the same CTE more than once.
    NameSet mentioned;
    varilex::DfsIter it(*scopes[i]);
    while (const Expression* node = it.next())
      if (const auto* t = record_of<ast::TableRef>(*node, ExpressionKind::Table)) {
        std::string name = ascii_lower(t->name.name);
        if (cte_names.contains(name) && mentioned.insert(name).second) referencing[name].push_back(i);
      }
  }
  std::unordered_map<std::string, CteColumnReads> result;
  for (std::size_t k = 0; k < ctes.size(); ++k) {
    const std::string& x = names[k];
    std::optional<NameSet> x_outputs = cte_output_name_set(*ctes[k]);
    CteColumnReads acc;
    // The last CTE is taken as wholly read. This also protects what it passes on: if it is SELECT
    // * FROM a, all of a counts as read.
    acc.all_read = k + 1 == ctes.size();
    for (std::size_t i : referencing[x]) {
      // A CTE is visible only to the scopes after it here, so the same table name in its own body
      // or an earlier one means some other table.
      if (i <= k) continue;
      bool is_final = i == ctes.size();
      CteColumnReads r = scope_reads(*scopes[i], is_final, is_final ? std::string() : names[i], x, x_outputs);
      acc.read_columns.insert(r.read_columns.begin(), r.read_columns.end());
      acc.all_read = acc.all_read || r.all_read;
      acc.referenced = acc.referenced || r.referenced;
      acc.passthrough_readers.insert(acc.passthrough_readers.end(), r.passthrough_readers.begin(),
                                     r.passthrough_readers.end());
    }
    if (const ast::Select* body = as_select(*ctes[k])) add_self_reads(*body, acc);
    result[x] = std::move(acc);
  }
  // A CTE passed through by a later plain star is read as that one is.
  for (std::size_t k = names.size(); k-- > 0;) {
    auto found = result.find(names[k]);
    std::vector<std::string> readers = found->second.passthrough_readers;
    for (const std::string& z : readers) {
      auto reader = result.find(z);
      if (reader == result.end()) continue;
      // Copied because a repeated CTE name could make both sides the same entry, and a set must
      // not be given its own range to insert.
      CteColumnReads copy = reader->second;
      CteColumnReads& y = result[names[k]];
      y.all_read = y.all_read || copy.all_read;
      y.read_columns.insert(copy.read_columns.begin(), copy.read_columns.end());
    }
  }
  return result;
}

namespace {

// Whether a CTE of `with` reads itself: RECURSIVE is written, or the dialect
// reads a CTE's own name in its query as the CTE.
bool with_recurses(const ast::With& with, varilex::DialectType dialect) {
  if (with.recursive) return true;
  return varilex::self_named_cte_recurses(dialect) && varilex::with_names_own_cte(with, dialect);
}

}  // namespace

std::vector<LintDiagnostic> check_cte_output_columns(const varilex::Statements& statements, Tokens tokens,
                                                     const std::unordered_set<std::string>& externally_referenced,
                                                     bool allows_ceremonial_select, varilex::DialectType dialect) {
  std::vector<LintDiagnostic> out;
  if (allows_ceremonial_select) return out;
  const SqlRuleInfo& rule = sql_rule(SqlRule::UnusedCteColumn);
  std::optional<std::unordered_map<std::string, std::size_t>> select_tokens;  // built when first needed
  for (const Expression& statement : statements) {
    const ast::Select* top = as_select(statement);
    // A CTE that reads itself is left out, since cte_column_reads ignores reads in a CTE's own
    // body and would call such columns unused.
    if (top == nullptr || !top->with || with_recurses(*top->with, dialect)) continue;
    // Works on a copy without the WITH, so that reads inside the CTE bodies are not counted as
    // reads by the final query. The statement itself stays unchanged, and the body pointers below
    // refer to it.
    Expression final_query = statement;
    final_query.as<ast::Select>().with.reset();
    const std::vector<ast::Cte>& list = top->with->ctes;
    std::vector<const Expression*> bodies;
    std::vector<std::string> names;
    for (const ast::Cte& c : list) {
      bodies.push_back(&c.this_);
      names.push_back(ascii_lower(c.alias.name));
    }
    // The last CTE is never reported, so a single one leaves nothing to check.
    if (list.size() < 2) continue;
    auto reads = cte_column_reads(bodies, names, final_query);
    if (!select_tokens) select_tokens = cte_select_tokens(tokens);
    for (std::size_t k = 0; k + 1 < list.size(); ++k) {
      const std::string& n = names[k];
      if (n.size() >= 2 && n.starts_with("__")) continue;
      if (!externally_referenced.empty() && externally_referenced.contains(n)) continue;
      auto entry = reads.find(n);
      const ast::Select* body = as_select(list[k].this_);
      // A written column list renames the outputs, so the projection names would not be the names
      // that later steps use.
      if (entry == reads.end() || body == nullptr || entry->second.all_read || !entry->second.referenced ||
          !list[k].columns.empty())
        continue;
      std::vector<ProjectionOutput> outputs = projection_outputs(body->expressions);
      if (std::any_of(outputs.begin(), outputs.end(),
                      [](const ProjectionOutput& p) { return p.kind != ProjectionOutput::Kind::Named; }))
        continue;
      std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
      if (auto s = select_tokens->find(n); s != select_tokens->end()) spans = projection_item_spans(tokens, s->second);
      // Items and spans are paired by position, so a different count makes every pairing doubtful.
      // The findings are then made without a place or an edit.
      bool mapped = spans.size() == outputs.size();
      NameSet group_names;
      if (body->group_by)
        for (const Expression& e : body->group_by->expressions)
          for_each_column(e, [&](const ast::Column& c) { group_names.insert(ascii_lower(c.name.name)); });
      std::string_view cte_reason = cte_fix_reason(*body, outputs);
      bool group_all = body->group_by && body->group_by->all.value_or(false);
      for (std::size_t i = 0; i < outputs.size(); ++i) {
        const ProjectionOutput& x = outputs[i];
        if (entry->second.read_columns.contains(x.name) || starts_internal(x.name)) continue;
        const auto* col = record_of<ast::Column>(*x.expression, ExpressionKind::Column);
        // Compares the source column, not the alias: for region AS r with GROUP BY region, this is
        // true.
        bool in_group_by = col != nullptr && group_names.contains(ascii_lower(col->name.name));
        LintDiagnostic d;
        d.code = rule.code;
        d.message = rule.message;
        if (mapped) {
          d.start = spans[i].first;
          d.end = spans[i].second;
        }
        // Reasons for the whole CTE come first, and they rule out a single output, so spans[i - 1]
        // exists for the last item. An edit takes one comma with it: for items at 7-8, 10-11 and
        // 13-14, removing the second deletes 10-13 and removing the third deletes 11-14.
        if (!cte_reason.empty())
          d.fix_unavailable_reason = cte_reason;
        else if (!is_removable_projection_expression(*x.expression))
          d.fix_unavailable_reason = kReasonNotRemovable;
        else if (!mapped)
          d.fix_unavailable_reason = kReasonUnmapped;
        else if (i + 1 < outputs.size())
          d.fix = LintFix{spans[i].first, spans[i + 1].first, ""};
        else
          d.fix = LintFix{spans[i - 1].second, spans[i].second, ""};
        // The advice is chosen apart from the edit, strongest dependency first: under DISTINCT, a
        // column that is also in GROUP BY gets the DISTINCT text.
        if (body->distinct)
          d.remediation = kRemediationDistinct;
        else if (group_all)
          d.remediation = kRemediationGroupByAll;
        else if (in_group_by)
          d.remediation = kRemediationGroupBy;
        else
          d.remediation = kRemediationPlain;
        out.push_back(std::move(d));
      }
    }
  }
  return out;
}

}  // namespace vantrel::lint
