/*
 * Derives which column sets identify the rows a SELECT reads and the rows a query returns. The two
 * questions call each other: source_row_keys asks query_output_keys about derived tables, and
 * query_output_keys starts from source_row_keys before mapping the result through the select list.
 * Both read a RowKeyContext, which is filled CTE by CTE in written order so that each body can use
 * what earlier ones proved. When a step cannot be followed, such as a grouping expression with no
 * output name, the key is given up, because a wrongly claimed key would hide a nondeterministic
 * window.
 */
#include "native/services/lint/row_keys.h"

#include <algorithm>
#include <charconv>

#include "native/services/lint/cte_columns.h"
#include "native/services/lint/lint_tokens.h"
#include "sql/ast/records.h"
#include "sql/support/stack_growth.h"

namespace vantrel::lint {
namespace {

using varilex::Expression;
using varilex::ExpressionKind;
namespace ast = varilex::ast;

// The caller must pair R with the matching kind, because only `kind` is checked before the cast.
// The pointer refers into the expression and is null on any other kind.
template <class R>
const R* record_of(const Expression& e, ExpressionKind kind) {
  return e.is(kind) ? &e.as<R>() : nullptr;
}

void add_identity(ColumnKey& key, ColumnIdentity id) {
  if (std::find(key.begin(), key.end(), id) == key.end()) key.push_back(std::move(id));
}

// Attaches the source's alias to names known only from outside: {id, day} read as `o` becomes {(o,
// id), (o, day)}.
ColumnKey qualified(const NameKey& key, const std::string& reference) {
  ColumnKey out;
  for (const std::string& n : key) add_identity(out, {reference, n});
  return out;
}

// A star hides how many columns there are and what they are called, so the whole select list can
// serve as a key only when this holds.
bool all_named(const std::vector<ProjectionOutput>& items) {
  return std::all_of(items.begin(), items.end(),
                     [](const ProjectionOutput& p) { return p.kind == ProjectionOutput::Kind::Named; });
}

// A select-list position: an optional "+" and decimal digits within 64 bits.
std::optional<std::uint64_t> position_of(const Expression& e) {
  const auto* lit = record_of<ast::Literal>(e, ExpressionKind::Literal);
  if (lit == nullptr) return std::nullopt;
  const auto* n = lit->get_if<ast::Literal::Number>();
  if (n == nullptr) return std::nullopt;
  std::string_view text = n->value;
  if (text.starts_with('+')) text.remove_prefix(1);
  // Checked before from_chars, which would stop at the dot in `1.5` and report 1. The plus sign is
  // removed above because from_chars does not accept one.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// The output names that GROUP BY or PARTITION BY expressions stand for.
std::optional<NameKey> output_names_for(const std::vector<Expression>& exprs,
                                        const std::vector<ProjectionOutput>& items) {
  // Maps each expression to the select-list name a reader of the query would see: with `SELECT
  // o.id AS order_id`, both `GROUP BY o.id` and `GROUP BY 1` give order_id.
  NameKey out;
  for (const Expression& e : exprs) {
    if (e.is(ExpressionKind::Literal)) {
      // Positions count from 1, so 0 and anything beyond the list are refused, as is a position
      // that lands on a star.
      auto k = position_of(e);
      if (!k || *k < 1 || *k > items.size() || items[*k - 1].kind != ProjectionOutput::Kind::Named)
        return std::nullopt;
      out.push_back(items[*k - 1].name);
      continue;
    }
    const auto* c = record_of<ast::Column>(e, ExpressionKind::Column);
    if (c == nullptr) return std::nullopt;
    std::string name = ascii_lower(c->name.name);
    const ProjectionOutput* found = nullptr;
    for (const ProjectionOutput& p : items) {
      if (p.kind != ProjectionOutput::Kind::Named) continue;
      const auto* pc = record_of<ast::Column>(*p.expression, ExpressionKind::Column);
      if ((pc != nullptr && ascii_lower(pc->name.name) == name) || p.name == name) {
        found = &p;
        break;
      }
    }
    // One expression without an output name gives up the whole list, since the remaining columns
    // alone need not be unique.
    if (found == nullptr) return std::nullopt;
    out.push_back(found->name);
  }
  return out;
}

// A ROW_NUMBER window with a non-empty PARTITION BY, else null.
const ast::Over* row_number_partition(const Expression& e) {
  const auto* w = record_of<ast::WindowFunction>(e, ExpressionKind::WindowFunction);
  // Looks only at the partition written in the window itself; a partition that comes from a named
  // window is not followed.
  if (w == nullptr || !w->this_.is(ExpressionKind::RowNumber) || w->over.partition_by.empty()) return nullptr;
  return &w->over;
}

// Every equality reached through AND and parentheses.
template <class F>
void for_each_conjunct_equality(const Expression& condition, F&& f) {
  // An OR is not opened, because an equality below it need not hold for every row: `rn = 1 AND (a
  // = b OR c = d)` yields only `rn = 1`. The explicit stack keeps long AND chains from recursing,
  // and pushing the right side first visits equalities from left to right.
  std::vector<const Expression*> stack{&condition};
  while (!stack.empty()) {
    const Expression* e = stack.back();
    stack.pop_back();
    if (const auto* b = record_of<ast::BinaryOp>(*e, ExpressionKind::And)) {
      stack.push_back(&b->right);
      stack.push_back(&b->left);
    } else if (const auto* p = record_of<ast::Paren>(*e, ExpressionKind::Paren)) {
      stack.push_back(&p->this_);
    } else if (const auto* eq = record_of<ast::BinaryOp>(*e, ExpressionKind::Eq)) {
      f(*eq);
    }
  }
}

bool is_literal_one(const Expression& e) {
  const auto* lit = record_of<ast::Literal>(e, ExpressionKind::Literal);
  const auto* n = lit ? lit->get_if<ast::Literal::Number>() : nullptr;
  // Compares the literal's text, so `1.0` does not count as one.
  return n != nullptr && n->value == "1";
}

std::vector<NameKey> relation_keys_of_source(const RowKeyContext& context, const Expression& source) {
  if (const auto* t = record_of<ast::TableRef>(source, ExpressionKind::Table)) {
    std::string name = ascii_lower(t->name.name);
    // A CTE hides a declared relation of the same name, even when its own key list is empty;
    // falling through would credit the CTE with keys its query does not guarantee.
    if (auto it = context.cte_keys.find(name); it != context.cte_keys.end()) return it->second;
    if (auto it = context.declared_keys.find(name); it != context.declared_keys.end()) return it->second;
    return {};
  }
  // Derived tables nest as deep as the parser allows.
  if (const auto* q = record_of<ast::Subquery>(source, ExpressionKind::Subquery))
    return vantrel::with_stack_growth([&] { return query_output_keys(context, q->this_); });
  return {};
}

// Compares names without qualifiers, so the caller must pass names that belong to the key's side
// of the join.
bool key_covered_by(const ColumnKey& key, const std::vector<std::string>& names) {
  return std::all_of(key.begin(), key.end(), [&](const ColumnIdentity& id) {
    return std::find(names.begin(), names.end(), id.second) != names.end();
  });
}

}  // namespace

RowKeyContext build_row_key_context(const varilex::Statements& statements, const RelationKeys& relation_keys) {
  RowKeyContext context;
  for (const auto& [relation, keys] : relation_keys) {
    std::vector<NameKey>& slot = context.declared_keys[ascii_lower(relation)];
    // Relations whose names differ only in case share a slot, and the last one read replaces the
    // earlier keys.
    slot.clear();
    for (const std::vector<std::string>& key : keys) {
      NameKey lowered;
      for (const std::string& n : key) lowered.push_back(ascii_lower(n));
      slot.push_back(std::move(lowered));
    }
  }
  for (const Expression& statement : statements) {
    const auto* s = record_of<ast::Select>(statement, ExpressionKind::Select);
    if (s == nullptr || !s->with) continue;
    // Order matters: a body may read the CTEs before it, whose keys are already in the context.
    for (const ast::Cte& cte : s->with->ctes) {
      std::string name = ascii_lower(cte.alias.name);
      // Computed before the CTE's own name is stored. In `WITH orders AS (SELECT * FROM orders)`
      // the inner name thus still finds the declared keys of the upstream relation.
      std::vector<NameKey> keys = query_output_keys(context, cte.this_);
      context.cte_keys[name] = std::move(keys);
      // Pairs a ROW_NUMBER output column with its partition: `SELECT id, ROW_NUMBER() OVER
      // (PARTITION BY id ORDER BY ts) AS rn` stores (rn, {id}). This is not yet a key;
      // source_row_keys turns it into one when a reader filters on `rn = 1`.
      std::vector<std::pair<std::string, NameKey>> row_numbers;
      if (const auto* body = record_of<ast::Select>(cte.this_, ExpressionKind::Select)) {
        std::vector<ProjectionOutput> items = projection_outputs(body->expressions);
        for (const ProjectionOutput& p : items) {
          if (p.kind != ProjectionOutput::Kind::Named) continue;
          const ast::Over* over = row_number_partition(*p.expression);
          if (over == nullptr) continue;
          if (auto names = output_names_for(over->partition_by, items)) row_numbers.emplace_back(p.name, *names);
        }
      }
      context.cte_row_number_columns[name] = std::move(row_numbers);
    }
  }
  return context;
}

// Follows the query down to the part that decides its rows. INTERSECT and EXCEPT return only rows
// of their left side, so a key of the left side still holds.
std::vector<NameKey> query_output_keys(const RowKeyContext& context, const Expression& query) {
  const Expression* q = &query;
  while (true) {
    if (const auto* p = record_of<ast::Paren>(*q, ExpressionKind::Paren))
      q = &p->this_;
    else if (const auto* sq = record_of<ast::Subquery>(*q, ExpressionKind::Subquery))
      q = &sq->this_;
    else if (const auto* i = record_of<ast::Intersect>(*q, ExpressionKind::Intersect))
      q = &i->left;
    else if (const auto* x = record_of<ast::Except>(*q, ExpressionKind::Except))
      q = &x->left;
    else
      break;
  }
  // UNION without ALL removes duplicate rows, so all output columns together form a key, named
  // after the left SELECT. With ALL, or when the left side is not a plain SELECT, nothing is
  // claimed.
  if (const auto* u = record_of<ast::Union>(*q, ExpressionKind::Union)) {
    const auto* left = record_of<ast::Select>(u->left, ExpressionKind::Select);
    if (u->all || left == nullptr) return {};
    std::vector<ProjectionOutput> items = projection_outputs(left->expressions);
    if (!all_named(items)) return {};
    NameKey key;
    for (const ProjectionOutput& p : items) key.push_back(p.name);
    return {key};
  }
  const auto* s = record_of<ast::Select>(*q, ExpressionKind::Select);
  if (s == nullptr) return {};
  std::vector<ProjectionOutput> items = projection_outputs(s->expressions);
  std::vector<NameKey> out;
  // DISTINCT makes the full output row unique. Further keys may follow, since a smaller source key
  // can also survive.
  if (s->distinct && all_named(items)) {
    NameKey key;
    for (const ProjectionOutput& p : items) key.push_back(p.name);
    out.push_back(std::move(key));
  }
  if (s->group_by && !s->group_by->all.has_value()) {
    // Grouping leaves one row per combination of the grouped columns, so their output names are
    // the key and the source keys are not consulted. If a name cannot be found, the code goes on
    // to the source keys.
    if (auto names = output_names_for(s->group_by->expressions, items)) {
      out.push_back(std::move(*names));
      return out;
    }
  }
  std::vector<ColumnKey> row_keys = source_row_keys(context, *q);
  if (s->qualify) {
    if (const auto* eq = record_of<ast::BinaryOp>(s->qualify->this_, ExpressionKind::Eq)) {
      const ast::Over* over = nullptr;
      // Any literal works here, not just 1, because each row number occurs once per partition. The
      // literal may stand on either side of the equality.
      if (eq->right.is(ExpressionKind::Literal)) over = row_number_partition(eq->left);
      if (over == nullptr && eq->left.is(ExpressionKind::Literal)) over = row_number_partition(eq->right);
      if (over != nullptr) {
        std::vector<SelectSource> sources = select_sources(*q);
        ColumnKey key;
        bool all_columns = true;
        for (const Expression& e : over->partition_by) {
          const auto* c = record_of<ast::Column>(e, ExpressionKind::Column);
          // Dropping only the expression would leave a narrower key than the partition proves, so
          // the whole key is abandoned.
          if (c == nullptr) {
            all_columns = false;
            break;
          }
          // A bare column belongs to the only source when there is just one; with several its
          // owner is unknown and the qualifier stays empty.
          std::string qualifier =
              c->table ? ascii_lower(c->table->name) : (sources.size() == 1 ? sources[0].alias : std::string());
          add_identity(key, {qualifier, ascii_lower(c->name.name)});
        }
        if (all_columns) row_keys.push_back(std::move(key));
      }
    }
  }
  bool has_star = std::any_of(items.begin(), items.end(),
                              [](const ProjectionOutput& p) { return p.kind == ProjectionOutput::Kind::Star; });
  // Translates each key from source columns to output names: {(o, id)} under `SELECT o.id AS
  // order_id` becomes {order_id}. Only bare columns and stars carry a column through; an
  // expression such as `id + 1` does not.
  for (const ColumnKey& key : row_keys) {
    NameKey names;
    bool dropped = false;
    for (const ColumnIdentity& id : key) {
      std::optional<std::string> match;
      for (const ProjectionOutput& p : items) {
        if (p.kind == ProjectionOutput::Kind::Named) {
          const auto* c = record_of<ast::Column>(*p.expression, ExpressionKind::Column);
          if (c != nullptr && ascii_lower(c->name.name) == id.second &&
              (!c->table || ascii_lower(c->table->name) == id.first)) {
            match = p.name;
            break;
          }
        } else if (p.kind == ProjectionOutput::Kind::Star) {
          const auto& star = p.expression->as<ast::Star>();
          if (!star.table || ascii_lower(star.table->name) == id.first) {
            match = id.second;
            break;
          }
        }
      }
      if (!match && has_star) match = id.second;
      // A key missing one of its columns no longer identifies a row, so it is dropped whole and
      // not shortened.
      if (!match) {
        dropped = true;
        break;
      }
      names.push_back(std::move(*match));
    }
    if (!dropped) out.push_back(std::move(names));
  }
  return out;
}

// Starts with the keys of the FROM item and lets each join in turn keep, replace or remove them.
// Comma-separated FROM items give no keys, because their rows multiply without a join condition to
// examine.
std::vector<ColumnKey> source_row_keys(const RowKeyContext& context, const Expression& select) {
  const auto* s = record_of<ast::Select>(select, ExpressionKind::Select);
  if (s == nullptr || !s->from || s->from->expressions.size() != 1) return {};
  std::vector<SelectSource> sources = select_sources(select);
  if (sources.empty()) return {};
  std::vector<ColumnKey> keys;
  for (const NameKey& k : relation_keys_of_source(context, *sources[0].expression))
    keys.push_back(qualified(k, sources[0].alias));
  // Must run before the joins, which rebuild the key list. For `FROM ranked WHERE rn = 1` with
  // (rn, {id}) stored for that CTE, it adds the key {(ranked, id)}.
  if (sources[0].table_name) {
    auto rn = context.cte_row_number_columns.find(*sources[0].table_name);
    if (rn != context.cte_row_number_columns.end() && s->where_clause) {
      std::vector<std::string> equal_to_one;
      for_each_conjunct_equality(s->where_clause->this_, [&](const ast::BinaryOp& eq) {
        const Expression* column = nullptr;
        if (is_literal_one(eq.right)) column = &eq.left;
        else if (is_literal_one(eq.left)) column = &eq.right;
        if (column == nullptr) return;
        if (const auto* c = record_of<ast::Column>(*column, ExpressionKind::Column))
          equal_to_one.push_back(ascii_lower(c->name.name));
      });
      for (const auto& [column, partition] : rn->second)
        if (std::find(equal_to_one.begin(), equal_to_one.end(), column) != equal_to_one.end())
          keys.push_back(qualified(partition, sources[0].alias));
    }
  }
  // The FROM item is source 0, so join j brings in source j + 1; the bounds check covers a source
  // list shorter than the joins.
  for (std::size_t j = 0; j < s->joins.size() && j + 1 < sources.size(); ++j) {
    const ast::Join& join = s->joins[j];
    const SelectSource& joined = sources[j + 1];
    std::vector<ColumnKey> joined_keys;
    for (const NameKey& k : relation_keys_of_source(context, *joined.expression))
      joined_keys.push_back(qualified(k, joined.alias));
    // Columns equated by the join, split by side. A USING column exists under the same name on
    // both sides and goes into both lists.
    std::vector<std::string> joined_names, other_names;
    for (const ast::Identifier& u : join.using_) {
      joined_names.push_back(ascii_lower(u.name));
      other_names.push_back(ascii_lower(u.name));
    }
    if (join.on)
      for_each_conjunct_equality(*join.on, [&](const ast::BinaryOp& eq) {
        const auto* l = record_of<ast::Column>(eq.left, ExpressionKind::Column);
        const auto* r = record_of<ast::Column>(eq.right, ExpressionKind::Column);
        if (l == nullptr || r == nullptr) return;
        bool left_is_joined = l->table && ascii_lower(l->table->name) == joined.alias;
        const ast::Column* joined_side = left_is_joined ? l : r;
        const ast::Column* other_side = left_is_joined ? r : l;
        joined_names.push_back(ascii_lower(joined_side->name.name));
        other_names.push_back(ascii_lower(other_side->name.name));
      });
    using K = ast::JoinKind;
    std::vector<ColumnKey> next;
    // If the equalities cover a key of the joined relation, each earlier row meets at most one
    // joined row. For orders o and customers c, both keyed by id, `ON o.customer_id = c.id` covers
    // c's key but not o's, so {(o, id)} survives and {(c, id)} does not.
    bool joined_covered = std::any_of(joined_keys.begin(), joined_keys.end(),
                                      [&](const ColumnKey& k) { return key_covered_by(k, joined_names); });
    bool kept_covered =
        std::any_of(keys.begin(), keys.end(), [&](const ColumnKey& k) { return key_covered_by(k, other_names); });
    // RIGHT and FULL joins can add several unmatched rows whose earlier columns are all null, so
    // the earlier keys would no longer be unique.
    if (joined_covered && join.kind != K::Right && join.kind != K::Full && join.kind != K::Cross)
      next.insert(next.end(), keys.begin(), keys.end());
    // The mirror case: LEFT and FULL joins can produce several rows with null joined columns,
    // which rules out the joined relation's keys.
    if (kept_covered && (join.kind == K::Inner || join.kind == K::Right))
      next.insert(next.end(), joined_keys.begin(), joined_keys.end());
    // Once the list is empty it stays empty, because a later join can add its own keys only when
    // an existing one is covered.
    keys = std::move(next);
  }
  return keys;
}

// A key is covered when each of its columns appears among the window's; extra window columns do no
// harm. The key {(o, id), (o, day)} is covered by `PARTITION BY day ORDER BY o.id, amount`, but
// not without day. With no keys at all the answer is false.
bool any_key_covered(const std::vector<ColumnKey>& keys, const std::vector<KeyColumn>& columns) {
  for (const ColumnKey& key : keys) {
    bool covered = std::all_of(key.begin(), key.end(), [&](const ColumnIdentity& id) {
      return std::any_of(columns.begin(), columns.end(), [&](const KeyColumn& c) {
        return c.second == id.second && (!c.first || *c.first == id.first);
      });
    });
    if (covered) return true;
  }
  return false;
}

}  // namespace vantrel::lint
