/*
 * Infers the names and types of a query's output columns from the columns of known relations.
 * infer_query adds the query's CTEs to its own copy of the relation map and hands over to the code
 * for selects, set operations or VALUES; a select first gathers its sources, then types each
 * projection against them. infer_type applies fixed rules and gives nothing when none fits,
 * whereupon cell_type turns to the library's annotation and records that in the shared Context. An
 * empty type means unknown, while a marker stands for a bare NULL, which gives way when columns
 * are merged.
 */
#include "native/services/validation/projection_types.h"

#include <algorithm>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/schema/names.h"
#include "sql/support/ascii.h"
#include "sql/support/stack_growth.h"

namespace vantrel::validation {

namespace ast = varilex::ast;
using varilex::Expression;
using K = varilex::ExpressionKind;

namespace {

using RelationMap = std::unordered_map<std::string, SharedColumns>;

// One instance is passed by reference through the whole inference. used_fallback is set and never
// cleared, so it tells whether any cell needed the library's annotation. The map is held by
// reference and must outlive the inference.
struct Context {
  const std::unordered_map<std::string, std::string>& function_return_types;
  varilex::DialectType dialect;
  bool used_fallback = false;
};

// The name is in lower case and is the alias where there is one; VALUES without an alias have an
// empty name.
struct Source {
  std::string name;
  SharedColumns columns;
};

// What a column reference can see: the FROM items, then the joined ones, in query order, which
// star expansion follows. The USING names are in lower case.
struct SourceScope {
  std::vector<Source> sources;
  std::vector<std::string> using_names;
};

std::string lower(std::string_view s) { return varilex::optimizer::unicode_lower(s); }

// The kind is tested beside the record type because kinds can share a record, as Min and Max share
// AggFunc. The result refers into the tree of e and lives no longer than it.
const Expression& unwrap(const Expression& e) {
  const Expression* x = &e;
  while (true) {
    if (const auto* p = x->get_if<ast::Paren>(); p != nullptr && x->is(K::Paren)) {
      x = &p->this_;
    } else if (const auto* a = x->get_if<ast::Annotated>(); a != nullptr && x->is(K::Annotated)) {
      x = &a->this_;
    } else {
      return *x;
    }
  }
}

bool is_null_literal(const Expression& e) { return unwrap(e).is(K::Null); }

// Marks a bare NULL, as opposed to an empty TypeText, which means that the type is unknown.
TypeText null_marker() { return std::string(kNullTypeMarker); }

SharedColumns to_shared(const std::vector<InferredColumn>& columns) {
  auto out = std::make_shared<RelationColumns>();
  for (const InferredColumn& c : columns) out->emplace_back(c.name, c.type);
  return out;
}

// Renames the first columns after `aliases` (a copy when any is renamed).
SharedColumns renamed(SharedColumns columns, const std::vector<ast::Identifier>& aliases) {
  if (aliases.empty()) return columns;
  // The columns may also be held by the relation map or another source, so names change in a copy.
  // Surplus aliases are ignored, and columns beyond the aliases keep their names.
  auto copy = std::make_shared<RelationColumns>(*columns);
  for (std::size_t i = 0; i < aliases.size() && i < copy->size(); ++i) (*copy)[i].first = aliases[i].name;
  return copy;
}

// The relations are taken by value so that the CTEs a query adds stay invisible to its siblings
// and to the enclosing query.
std::vector<InferredColumn> infer_query(Context& ctx, const Expression& query, RelationMap relations);
TypeText infer_type(Context& ctx, const Expression& e, const SourceScope& scope);

// Text types with a length become VARCHAR(n), whichever of the three forms declared them; other
// types are generated in the dialect's own spelling. A failed generation leaves the type unknown.
TypeText render_declared_type(const Context& ctx, const ast::DataType& type) {
  if (const auto* v = type.get_if<ast::DataType::VarChar>(); v != nullptr && v->length)
    return "VARCHAR(" + std::to_string(*v->length) + ")";
  if (const auto* s = type.get_if<ast::DataType::String>(); s != nullptr && s->length)
    return "VARCHAR(" + std::to_string(*s->length) + ")";
  if (const auto* t = type.get_if<ast::DataType::TextWithLength>()) return "VARCHAR(" + std::to_string(t->length) + ")";
  auto text = varilex::generate_sql(varilex::dialect_from_type(ctx.dialect), Expression::make(K::DataType, type));
  if (!text.ok()) return std::nullopt;
  std::string out;
  const std::string& s = text.value();
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Drops the blank after a comma, so DECIMAL(10, 2) becomes DECIMAL(10,2).
    if (s[i] == ',' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
  return out;
}

// The library's annotation, when no rule types the expression.
TypeText fallback_type(Context& ctx, const Expression& e) {
  // Set before looking, so it holds even when the annotation turns out to be missing.
  ctx.used_fallback = true;
  const ast::DataType* type = ast::inferred_type_of(e);
  if (type == nullptr || type->tag() == ast::DataType::Tag::Unknown) return std::nullopt;
  return render_declared_type(ctx, *type);
}

// The order matters: a NULL literal becomes the marker before the rules can call it unknown, and
// the annotation is asked only after they fail.
TypeText cell_type(Context& ctx, const Expression& e, const SourceScope& scope) {
  if (is_null_literal(e)) return null_marker();
  if (TypeText t = infer_type(ctx, e, scope)) return t;
  return fallback_type(ctx, e);
}

// Branches that are NULL literals are left out; the others must agree.
TypeText branch_type(Context& ctx, const std::vector<const Expression*>& branches, const SourceScope& scope) {
  // Stays empty when there are no branches or all of them are NULL.
  TypeText first;
  bool seen = false;
  for (const Expression* b : branches) {
    if (is_null_literal(*b)) continue;
    TypeText t = infer_type(ctx, *b, scope);
    // One untyped branch makes the whole result unknown, since agreement cannot be checked.
    if (!t) return std::nullopt;
    // Agreement goes by canonical name, but the first spelling is returned: INTEGER, NULL, INT
    // gives INTEGER.
    if (!seen) {
      first = std::move(t);
      seen = true;
    } else if (canonical_type_name(*t) != canonical_type_name(*first)) {
      return std::nullopt;
    }
  }
  return first;
}

// A string literal counts as TEXT here because the switch in infer_type_inner has no case for
// literals; without this, a text column concatenated with a literal would stay untyped.
TypeText concat_operand(Context& ctx, const Expression& e, const SourceScope& scope) {
  const Expression& x = unwrap(e);
  if (const auto* lit = x.get_if<ast::Literal>(); lit != nullptr && lit->get_if<ast::Literal::String>() != nullptr)
    return "TEXT";
  return infer_type(ctx, x, scope);
}

// A qualified name is looked up in the first source of that name and nowhere else. An unqualified
// one must be found in a single source, or in several that agree through USING; otherwise it has
// no type.
TypeText column_type(const ast::Column& column, const SourceScope& scope) {
  if (column.table) {
    const std::string table = lower(column.table->name);
    for (const Source& s : scope.sources)
      if (s.name == table) {
        auto found = lookup_relation_column(*s.columns, column.name.name);
        return found ? *found : std::nullopt;
      }
    return std::nullopt;
  }
  std::optional<std::size_t> first;
  TypeText type;
  const std::string name = lower(column.name.name);
  const bool in_using =
      std::find(scope.using_names.begin(), scope.using_names.end(), name) != scope.using_names.end();
  for (std::size_t i = 0; i < scope.sources.size(); ++i) {
    auto found = lookup_relation_column(*scope.sources[i].columns, column.name.name);
    if (!found) continue;
    if (!first) {
      first = i;
      type = *found;
      // Leaving here also protects the comparison below, which dereferences type.
      if (!type) return std::nullopt;
      continue;
    }
    // A later source with the column: ambiguous unless USING joins it with
    // the same canonical type.
    if (!in_using || !*found || canonical_type_name(**found) != canonical_type_name(*type)) return std::nullopt;
  }
  return type;
}

// The given return types are consulted before the switch, so an entry there overrides the built-in
// rule. Columns are exempt and are resolved through the scope.
TypeText infer_type_inner(Context& ctx, const Expression& expression, const SourceScope& scope) {
  const Expression& e = unwrap(expression);
  if (!e.is(K::Column)) {
    std::string name;
    if (const auto* f = e.get_if<ast::Function>(); f != nullptr && e.is(K::Function))
      name = f->name;
    else if (const auto* a = e.get_if<ast::AggregateFunction>(); a != nullptr && e.is(K::AggregateFunction))
      name = a->name;
    else
      name = ast::expression_variant_key(e);
    // The name is upper-cased for the search, so keys written in another case are not found.
    auto it = ctx.function_return_types.find(varilex::optimizer::unicode_upper(name));
    if (it != ctx.function_return_types.end()) return it->second;
  }
  switch (e.kind()) {
    case K::Boolean: case K::And: case K::Or: case K::Eq: case K::Neq: case K::Lt: case K::Lte: case K::Gt:
    case K::Gte: case K::Like: case K::ILike: case K::Not: case K::In: case K::Between: case K::IsNull: case K::Is:
    case K::Exists: case K::RegexpLike:
      return "BOOLEAN";
    case K::Alias:
      return infer_type(ctx, e.as<ast::Alias>().this_, scope);
    case K::Cast: case K::TryCast:
      // The target type decides; the operand is not looked at.
      return render_declared_type(ctx, e.as<ast::Cast>().to);
    case K::Case: {
      const auto& c = e.as<ast::Case>();
      // Just the results count, not the conditions. A missing ELSE yields NULL, which would not
      // affect the type anyway.
      std::vector<const Expression*> branches;
      for (const auto& [when, then] : c.whens) branches.push_back(&then);
      if (c.else_) branches.push_back(&*c.else_);
      return branch_type(ctx, branches, scope);
    }
    case K::IfFunc: {
      const auto& f = e.as<ast::IfFunc>();
      std::vector<const Expression*> branches{&f.true_value};
      if (f.false_value) branches.push_back(&*f.false_value);
      return branch_type(ctx, branches, scope);
    }
    case K::Coalesce: {
      std::vector<const Expression*> branches;
      for (const Expression& x : e.as<ast::VarArgFunc>().expressions) branches.push_back(&x);
      return branch_type(ctx, branches, scope);
    }
    case K::Concat: {
      const auto& op = e.as<ast::BinaryOp>();
      TypeText l = concat_operand(ctx, op.left, scope);
      TypeText r = concat_operand(ctx, op.right, scope);
      if (l && r && is_text_type(*l) && is_text_type(*r)) return "TEXT";
      return std::nullopt;
    }
    case K::WindowFunction:
      // The type is that of the function inside; the window specification has no influence.
      return infer_type(ctx, e.as<ast::WindowFunction>().this_, scope);
    case K::WithinGroup:
      return infer_type(ctx, e.as<ast::WithinGroup>().this_, scope);
    case K::Min: case K::Max:
      // The smallest or largest value has the type of the argument.
      return infer_type(ctx, e.as<ast::AggFunc>().this_, scope);
    case K::Column:
      return column_type(e.as<ast::Column>(), scope);
    default:
      return std::nullopt;
  }
}

// Recursion goes through this wrapper and not straight to infer_type_inner, so that
// with_stack_growth surrounds each level of a deeply nested expression.
TypeText infer_type(Context& ctx, const Expression& e, const SourceScope& scope) {
  return vantrel::with_stack_growth([&] { return infer_type_inner(ctx, e, scope); });
}

// Merges the types down the rows; the first row to reach a position creates its column. The scope
// is empty, so a column reference in a cell finds no source.
std::vector<InferredColumn> infer_values(Context& ctx, const ast::Values& values) {
  std::vector<InferredColumn> out;
  const SourceScope empty;
  for (const ast::Tuple& row : values.expressions) {
    for (std::size_t i = 0; i < row.expressions.size(); ++i) {
      TypeText type = cell_type(ctx, row.expressions[i], empty);
      if (i < out.size()) {
        // A NULL cell gives way: NULL, then INT, gives INT. INT, then TEXT, gives nothing.
        out[i].type = merge_column_types(out[i].type, type);
      } else {
        out.push_back({varilex::ast::values_column_name(values, i, ctx.dialect).name, std::move(type)});
      }
    }
  }
  return out;
}

// Adds one FROM or JOIN item to the scope. A table not in relations or a subquery without an alias
// is skipped without an error, so references to it stay untyped and a star does not list its
// columns.
void register_source(Context& ctx, const Expression& item, const RelationMap& relations, SourceScope& scope) {
  const Expression& x = unwrap(item);
  if (const auto* v = x.get_if<ast::Values>(); v != nullptr && x.is(K::Values)) {
    scope.sources.push_back({v->alias ? lower(v->alias->name) : std::string(), to_shared(infer_values(ctx, *v))});
  } else if (const auto* s = x.get_if<ast::Subquery>(); s != nullptr && x.is(K::Subquery)) {
    if (!s->alias) return;
    // The subquery gets the relations but not the scope, so it does not see the sources beside it.
    SharedColumns columns = to_shared(infer_query(ctx, s->this_, relations));
    scope.sources.push_back({lower(s->alias->name), renamed(std::move(columns), s->column_aliases)});
  } else if (const auto* t = x.get_if<ast::TableRef>(); t != nullptr && x.is(K::Table)) {
    // The lookup uses the table's name, but the source answers to its alias if it has one: after
    // orders AS o, o.total resolves and orders.total does not.
    auto it = relations.find(lower(t->name.name));
    if (it == relations.end()) return;
    scope.sources.push_back({lower(t->alias ? t->alias->name : t->name.name), renamed(it->second, t->column_aliases)});
  }
}

// Expands a star in scope order. Exclusions, replacements and renames all compare with the
// source's original column name, so one column can be both replaced and renamed.
void star_columns(Context& ctx, const ast::Star& star, const SourceScope& scope, std::vector<InferredColumn>& out) {
  // Each excluded name with the source its qualifier names (empty: any).
  std::vector<std::pair<std::string, std::string>> excepted;
  // Qualifiers count only when there is one entry for each excluded name; otherwise the names
  // apply to every source.
  const bool qualified = star.except && star.except_tables.size() == star.except->size();
  if (star.except)
    for (std::size_t i = 0; i < star.except->size(); ++i)
      excepted.emplace_back(lower((*star.except)[i].name),
                            qualified && !star.except_tables[i].empty() ? lower(star.except_tables[i].back().name)
                                                                        : std::string());
  for (const Source& source : scope.sources) {
    if (star.table && !ascii::iequals(source.name, star.table->name)) continue;
    for (const auto& [name, type] : *source.columns) {
      const std::string key = lower(name);
      // A qualified exclusion removes the column from that source alone: excluding a.id keeps
      // b.id.
      if (std::any_of(excepted.begin(), excepted.end(), [&](const auto& e) {
            return e.first == key && (e.second.empty() || e.second == source.name);
          }))
        continue;
      InferredColumn column{name, type};
      if (star.replace)
        for (const ast::Alias& item : *star.replace)
          if (ascii::iequals(item.alias.name, name)) {
            // The replacement may refer to any source in scope; the column keeps its place.
            column.type = cell_type(ctx, item.this_, scope);
            break;
          }
      if (star.rename)
        for (const auto& [from, to] : *star.rename)
          if (ascii::iequals(from.name, name)) {
            column.name = to.name;
            break;
          }
      out.push_back(std::move(column));
    }
  }
}

// Sources and USING names are complete before the first projection is typed, since a projection
// may refer to a table that is joined later in the text.
std::vector<InferredColumn> infer_select(Context& ctx, const ast::Select& select, const RelationMap& relations) {
  SourceScope scope;
  for (const ast::Join& join : select.joins)
    for (const ast::Identifier& id : join.using_) scope.using_names.push_back(lower(id.name));
  if (select.from)
    for (const Expression& item : select.from->expressions) register_source(ctx, item, relations, scope);
  for (const ast::Join& join : select.joins) register_source(ctx, join.this_, relations, scope);
  std::vector<InferredColumn> out;
  for (const Expression& projection : select.expressions) {
    if (const auto* star = unwrap(projection).get_if<ast::Star>(); star != nullptr && unwrap(projection).is(K::Star)) {
      star_columns(ctx, *star, scope, out);
      continue;
    }
    std::string name(ast::output_name(projection));
    if (name == "*") continue;
    // The alias is taken off first because unwrap does not look through it: NULL AS x would
    // otherwise miss the NULL marker.
    const Expression& typed = projection.is(K::Alias) ? projection.as<ast::Alias>().this_ : projection;
    out.push_back({std::move(name), cell_type(ctx, typed, scope)});
  }
  return out;
}

// Serves Union, Intersect and Except, which all have left, right and by_name. Columns pair up by
// name or by position, and the types of each pair are merged.
template <class SetOperation>
std::vector<InferredColumn> infer_set_operation(Context& ctx, const SetOperation& op, const RelationMap& relations) {
  std::vector<InferredColumn> left = infer_query(ctx, op.left, relations);
  std::vector<InferredColumn> right = infer_query(ctx, op.right, relations);
  std::vector<InferredColumn> out;
  if (op.by_name) {
    RelationColumns right_columns;
    for (const InferredColumn& c : right) right_columns.emplace_back(c.name, c.type);
    RelationColumns left_columns;
    for (const InferredColumn& c : left) left_columns.emplace_back(c.name, c.type);
    for (const InferredColumn& l : left) {
      auto found = lookup_relation_column(right_columns, l.name);
      // A column absent on the right counts as NULL there, so a known left type stands.
      out.push_back({l.name, merge_column_types(l.type, found ? *found : null_marker())});
    }
    // Columns found only on the right follow, in their own order and with their own types.
    for (const InferredColumn& r : right)
      if (!lookup_relation_column(left_columns, r.name)) out.push_back(r);
    return out;
  }
  // With unequal counts the positions cannot be paired, so no columns are reported.
  if (left.size() != right.size()) return out;
  for (std::size_t i = 0; i < left.size(); ++i) out.push_back({left[i].name, merge_column_types(left[i].type, right[i].type)});
  return out;
}

// The pointer refers into the query's node; it is null for a query without WITH and for kinds
// other than these four.
const ast::With* with_of(const Expression& q) {
  if (const auto* s = q.get_if<ast::Select>(); s != nullptr && q.is(K::Select)) return s->with ? &*s->with : nullptr;
  if (const auto* u = q.get_if<ast::Union>(); u != nullptr && q.is(K::Union)) return u->with ? &*u->with : nullptr;
  if (const auto* i = q.get_if<ast::Intersect>(); i != nullptr && q.is(K::Intersect)) return i->with ? &*i->with : nullptr;
  if (const auto* x = q.get_if<ast::Except>(); x != nullptr && q.is(K::Except)) return x->with ? &*x->with : nullptr;
  return nullptr;
}

std::vector<InferredColumn> infer_query_inner(Context& ctx, const Expression& query, RelationMap relations) {
  const Expression& q = unwrap(query);
  if (const ast::With* with = with_of(q)) {
    // CTEs are registered in order, so each body sees the ones before it. insert_or_assign lets a
    // CTE hide a known relation of the same name.
    for (const ast::Cte& cte : with->ctes) {
      SharedColumns columns = to_shared(infer_query(ctx, cte.this_, relations));
      relations.insert_or_assign(lower(cte.alias.name), renamed(std::move(columns), cte.columns));
    }
  }
  switch (q.kind()) {
    case K::Select: return infer_select(ctx, q.as<ast::Select>(), relations);
    case K::Union: return infer_set_operation(ctx, q.as<ast::Union>(), relations);
    case K::Intersect: return infer_set_operation(ctx, q.as<ast::Intersect>(), relations);
    case K::Except: return infer_set_operation(ctx, q.as<ast::Except>(), relations);
    case K::Subquery: return infer_query(ctx, q.as<ast::Subquery>().this_, relations);
    case K::Values: return infer_values(ctx, q.as<ast::Values>());
    // Any other kind gives an empty list, not an error.
    default: return {};
  }
}

// Nested queries recurse through this wrapper, as expressions do through infer_type. The lambda
// moves the relations out, so it must run no more than once.
std::vector<InferredColumn> infer_query(Context& ctx, const Expression& query, RelationMap relations) {
  return vantrel::with_stack_growth([&] { return infer_query_inner(ctx, query, std::move(relations)); });
}

}  // namespace

// The form in which type texts are compared: no white space, upper case, synonyms joined. Just the
// bare names are joined: string becomes TEXT, but varchar (10) becomes VARCHAR(10) and differs
// from TEXT.
std::string canonical_type_name(std::string_view type) {
  std::string kept;
  for (char c : type)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') kept += c;
  std::string upper = varilex::optimizer::unicode_upper(kept);
  if (upper == "STRING" || upper == "VARCHAR") return "TEXT";
  if (upper == "INTEGER") return "INT";
  return upper;
}

// The marker gives way to the other side, even an unknown one, whereas an unknown type against a
// known one leaves the result unknown. Two markers give nothing. Types equal in canonical form
// keep the spelling of a: INTEGER with INT gives INTEGER.
TypeText merge_column_types(const TypeText& a, const TypeText& b) {
  const bool a_null = a && *a == kNullTypeMarker;
  const bool b_null = b && *b == kNullTypeMarker;
  if (a_null && b_null) return std::nullopt;
  if (a_null) return b;
  if (b_null) return a;
  if (!a || !b) return std::nullopt;
  if (canonical_type_name(*a) == canonical_type_name(*b)) return a;
  return std::nullopt;
}

// The outer optional tells whether the column exists, the inner one whether its type is known. The
// exact name is sought through the whole list first, so with Id and ID both present, ID finds the
// second.
std::optional<TypeText> lookup_relation_column(const RelationColumns& columns, std::string_view name) {
  for (const auto& [column, type] : columns)
    if (column == name) return type;
  for (const auto& [column, type] : columns)
    if (ascii::iequals(column, name)) return type;
  return std::nullopt;
}

// Compares case-sensitively and without canonical_type_name; VARCHAR(10) passes by its prefix.
bool is_text_type(std::string_view type) {
  return type == "TEXT" || type == "STRING" || (type.size() >= 7 && type.starts_with("VARCHAR"));
}

namespace {

// Through Alias, Paren and Annotated wrappers, in any nesting.
const Expression& unaliased_projection(const Expression& projection) {
  const Expression* x = &unwrap(projection);
  while (const auto* a = x->get_if<ast::Alias>()) {
    if (!x->is(K::Alias)) break;
    // Unwraps again after each alias, as parentheses may stand beneath it.
    x = &unwrap(a->this_);
  }
  return *x;
}

}  // namespace

// Uses the rules alone, with no sources and no fallback, so a bare column reference gives nothing
// and the library's annotation is not consulted.
TypeText infer_projection_type(const std::unordered_map<std::string, std::string>& function_return_types,
                               varilex::DialectType dialect, const Expression& projection) {
  Context ctx{function_return_types, dialect};
  return infer_type(ctx, unaliased_projection(projection), SourceScope{});
}

// An untyped projection counts as differing, while a bare NULL does not, whatever type is
// declared.
bool projection_type_differs(std::string_view declared,
                             const std::unordered_map<std::string, std::string>& function_return_types,
                             varilex::DialectType dialect, const Expression& projection) {
  const Expression& e = unaliased_projection(projection);
  if (e.is(K::Null)) return false;
  const TypeText type = infer_projection_type(function_return_types, dialect, e);
  if (!type) return true;
  return canonical_type_name(*type) != canonical_type_name(declared);
}

InferredRelation infer_relation_columns(const Expression& query, const std::vector<KnownRelation>& relations,
                                        const std::unordered_map<std::string, std::string>& function_return_types,
                                        varilex::DialectType dialect) {
  // Names are stored in lower case to suit the lookup in register_source; of two relations whose
  // names differ only in case, the later one wins.
  RelationMap map;
  for (const KnownRelation& r : relations)
    map.insert_or_assign(lower(r.name), std::make_shared<RelationColumns>(r.columns));
  Context ctx{function_return_types, dialect};
  InferredRelation out;
  out.columns = infer_query(ctx, query, std::move(map));
  // Copied after infer_query has run, since the flag is set along the way.
  out.used_fallback = ctx.used_fallback;
  return out;
}

}  // namespace vantrel::validation
