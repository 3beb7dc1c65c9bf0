// A pipe-syntax query (q |> op |> op ...) as nested plain SELECTs for the
// targets without pipes. Each stage applies to all rows before it, so a stage
// goes into the SELECT being built only when that SELECT has no clause that
// SQL would evaluate after it; otherwise the query so far becomes a derived
// table and the stage starts a new SELECT around it. Filters, projections and
// joins thereby run in the order the stages were written.
#include "sql/generator/rewrites/rewrites.h"

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/ast/generated/records_table_refs.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/rewrites/node_builders.h"

namespace varilex {

namespace {

using K = ExpressionKind;

bool is_plain_star(const Expression& e) {
  if (!e.is(K::Star)) return false;
  const auto& s = e.as<ast::Star>();
  return !s.table && !s.except && !s.replace && !s.rename && s.except_tables.empty() && s.replace_tables.empty() &&
         s.rename_tables.empty();
}

bool star_only(const ast::Select& s) { return s.expressions.size() == 1 && is_plain_star(s.expressions.front()); }

// A clause SQL evaluates after the projection, or one that changes the
// rows a projection sees.
bool grouped_or_limited(const ast::Select& s) {
  return s.group_by || s.having || s.qualify || s.limit || s.offset || s.fetch || s.distinct || s.distinct_on ||
         s.top || s.windows || s.limit_by || s.sample;
}

// Nothing but SELECT * FROM sources [joins] [WHERE]: a query a stage may
// extend in place.
bool open_base(const ast::Select& s) {
  return star_only(s) && s.from && !grouped_or_limited(s) && !s.order_by && !s.with && !s.into && !s.kind &&
         !s.prewhere && !s.connect && s.locks.empty() && s.lateral_views.empty() && !s.settings && !s.format &&
         !s.hint && s.for_xml.empty() && s.for_json.empty() && !s.option;
}

const std::string* stage_word(const ast::Select& s) { return s.kind.has_value() ? &*s.kind : nullptr; }

bool set_operation_word(std::string_view word) {
  return word.starts_with("UNION ") || word.starts_with("INTERSECT ") || word.starts_with("EXCEPT ");
}

// q OP r1 OP r2 ...: left-deep, as written; the query so far in parentheses
// when a clause of its own would otherwise bind to the whole operation.
template <class R>
Expression chain_set_operation(ExpressionKind kind, Expression left, const std::vector<Expression>& rights, bool all) {
  if (const auto* s = left.get_if<ast::Select>();
      s != nullptr && left.is(ExpressionKind::Select) && (s->order_by || s->limit || s->offset || s->fetch)) {
    ast::Subquery sub;
    sub.this_ = std::move(left);
    left = Expression::make(ExpressionKind::Subquery, std::move(sub));
  }
  for (const Expression& right : rights) {
    R r;
    r.left = std::move(left);
    r.right = right;
    r.all = all;
    left = Expression::make(kind, std::move(r));
  }
  return left;
}

struct Builder {
  std::optional<ast::Select> open;
  std::optional<Expression> closed;
  std::size_t next_alias = 0;

  Expression finish() {
    if (open) {
      Expression q = Expression::make(K::Select, std::move(*open));
      open.reset();
      return q;
    }
    return std::move(*closed);
  }

  // SELECT * FROM (the query so far) AS name.
  ast::Select& fresh(std::optional<ast::Identifier> name = std::nullopt) {
    ast::Subquery sub;
    sub.this_ = finish();
    sub.alias = name ? std::move(*name) : built::plain_name("_p_" + std::to_string(next_alias++));
    sub.alias_explicit_as = true;
    ast::Select s;
    s.expressions.push_back(Expression::make(K::Star, ast::Star{}));
    ast::From from;
    from.expressions.push_back(Expression::make(K::Subquery, std::move(sub)));
    s.from = std::move(from);
    open = std::move(s);
    return *open;
  }

  ast::Select& current() { return open ? *open : fresh(); }

  // The SELECT to hold a stage that replaces or extends the plain star.
  ast::Select& for_projection(bool order_allowed) {
    ast::Select& s = current();
    if (star_only(s) && !grouped_or_limited(s) && (order_allowed || !s.order_by)) return s;
    return fresh();
  }

  ast::Star& star_of(ast::Select& s) { return s.expressions.front().as<ast::Star>(); }
};

bool known_stage(const Expression& e) {
  switch (e.kind()) {
    case K::Where: case K::OrderBy: case K::Limit: case K::TableAlias: case K::Join:
      return true;
    case K::Select: {
      const auto& s = e.as<ast::Select>();
      const std::string* word = stage_word(s);
      if (!word) return !s.from;
      return *word == "EXTEND" || *word == "AGGREGATE" || *word == "SET" || *word == "DROP" || *word == "RENAME" ||
             *word == "LIMIT" || set_operation_word(*word);
    }
    default:
      return false;
  }
}

void apply_stage(Builder& b, const Expression& stage) {
  switch (stage.kind()) {
    case K::Where: {
      ast::Select& s = b.current();
      ast::Select& into = (s.where_clause || grouped_or_limited(s) || !star_only(s)) ? b.fresh() : s;
      into.where_clause = stage.as<ast::Where>();
      return;
    }
    case K::OrderBy: {
      // Only over a plain star: beside a projection, a key expression such
      // as `a + 1` would read the input's column a where the stage means the
      // output's.
      ast::Select& s = b.current();
      ast::Select& into = (star_only(s) && !grouped_or_limited(s)) ? s : b.fresh();
      into.order_by = stage.as<ast::OrderBy>();
      return;
    }
    case K::Limit: {
      ast::Select& s = b.current();
      ast::Select& into = (s.limit || s.offset || s.fetch) ? b.fresh() : s;
      into.limit = stage.as<ast::Limit>();
      return;
    }
    case K::TableAlias: {
      const auto& alias = stage.as<ast::TableAlias>();
      b.fresh(alias.this_->as<ast::Identifier>());
      return;
    }
    case K::Join: {
      const auto& join = stage.as<ast::Join>();
      ast::Select& s = b.current();
      const bool plain = star_only(s) && !grouped_or_limited(s) && !s.order_by && s.from;
      if (plain && !s.where_clause) {
        s.joins.push_back(join);
        return;
      }
      // A filter before the join stays below it: moved after it, a name
      // it reads could also name a column of the joined table. The one
      // table filtered keeps its name as the derived table's, so that the
      // join condition still reads it.
      std::optional<ast::Identifier> keep_name;
      if (plain && s.joins.empty() && s.from->expressions.size() == 1 && s.from->expressions.front().is(K::Table)) {
        const auto& table = s.from->expressions.front().as<ast::TableRef>();
        if (table.column_aliases.empty()) keep_name = table.alias ? *table.alias : table.name;
      }
      b.fresh(std::move(keep_name)).joins.push_back(join);
      return;
    }
    default:
      break;
  }
  const auto& op = stage.as<ast::Select>();
  const std::string* word = stage_word(op);
  if (!word) {
    ast::Select& into = b.for_projection(!op.distinct);
    into.expressions = op.expressions;
    into.distinct = op.distinct;
    return;
  }
  if (set_operation_word(*word)) {
    const bool all = word->ends_with(" ALL");
    Expression left = b.finish();
    if (word->starts_with("UNION"))
      b.closed = chain_set_operation<ast::Union>(K::Union, std::move(left), op.expressions, all);
    else if (word->starts_with("INTERSECT"))
      b.closed = chain_set_operation<ast::Intersect>(K::Intersect, std::move(left), op.expressions, all);
    else
      b.closed = chain_set_operation<ast::Except>(K::Except, std::move(left), op.expressions, all);
    return;
  }
  if (*word == "LIMIT") {
    ast::Select& s = b.current();
    ast::Select& into = (s.limit || s.offset || s.fetch) ? b.fresh() : s;
    into.limit = op.limit;
    into.offset = op.offset;
  } else if (*word == "EXTEND") {
    ast::Select& into = b.for_projection(true);
    into.expressions.insert(into.expressions.end(), op.expressions.begin(), op.expressions.end());
  } else if (*word == "AGGREGATE") {
    ast::Select& into = b.for_projection(false);
    // The grouping keys come first among the output columns, then the
    // aggregates.
    into.expressions.clear();
    if (op.group_by)
      into.expressions.insert(into.expressions.end(), op.group_by->expressions.begin(),
                              op.group_by->expressions.end());
    into.expressions.insert(into.expressions.end(), op.expressions.begin(), op.expressions.end());
    into.group_by = op.group_by;
  } else if (*word == "SET") {
    ast::Star& star = b.star_of(b.for_projection(true));
    std::vector<ast::Alias> replace;
    for (const auto& e : op.expressions) replace.push_back(e.as<ast::Alias>());
    star.replace = std::move(replace);
  } else if (*word == "DROP") {
    ast::Star& star = b.star_of(b.for_projection(true));
    std::vector<ast::Identifier> except;
    for (const auto& e : op.expressions) except.push_back(e.as<ast::Column>().name);
    star.except = std::move(except);
  } else if (*word == "RENAME") {
    ast::Star& star = b.star_of(b.for_projection(true));
    std::vector<std::pair<ast::Identifier, ast::Identifier>> rename;
    for (const auto& e : op.expressions) {
      const auto& a = e.as<ast::Alias>();
      rename.emplace_back(a.this_.as<ast::Column>().name, a.alias);
    }
    star.rename = std::move(rename);
  }
}

}  // namespace

std::optional<Expression> rewrite_pipe_query(const ast::PipeOperator& pipe) {
  std::vector<const Expression*> stages;
  const ast::PipeOperator* at = &pipe;
  while (true) {
    if (!known_stage(at->expression)) return std::nullopt;
    stages.push_back(&at->expression);
    const Expression& input = at->this_;
    if (input.is(K::PipeOperator)) {
      at = &input.as<ast::PipeOperator>();
      continue;
    }
    Builder b;
    // The CTEs of the first query go on the outermost SELECT, where the
    // stages that read them (a JOIN) are.
    ast::OptionalBox<ast::With> with;
    if (input.is(K::Select)) {
      ast::Select base = input.as<ast::Select>();
      with = std::move(base.with);
      base.with = std::nullopt;
      if (open_base(base))
        b.open = std::move(base);
      else
        b.closed = Expression::make(K::Select, std::move(base));
    } else {
      b.closed = input;
    }
    for (auto it = stages.rbegin(); it != stages.rend(); ++it) apply_stage(b, **it);
    Expression result = b.finish();
    if (with) {
      if (result.is(K::Select))
        result.as<ast::Select>().with = std::move(with);
      else if (result.is(K::Union))
        result.as<ast::Union>().with = std::move(*with);
      else if (result.is(K::Intersect))
        result.as<ast::Intersect>().with = std::move(*with);
      else if (result.is(K::Except))
        result.as<ast::Except>().with = std::move(*with);
    }
    return result;
  }
}

}  // namespace varilex
