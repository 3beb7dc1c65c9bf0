// The recognised function an output column is computed by, with its literal
// arguments as text and the source columns of its other arguments.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "sql/analysis/analysis_internal.h"
#include "sql/analysis/lineage/lineage_sources.h"
#include "sql/analysis/tree_helpers.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/dialects/dialect.h"
#include "sql/generator/entries.h"
#include "sql/optimizer/resolve/source_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/traversal/walk.h"

namespace varilex::analysis {

namespace {

using K = ExpressionKind;
using optimizer::QueryScope;

std::string date_part_text(const ast::DateTimeField& f) {
  using T = ast::DateTimeField::Tag;
  switch (f.tag()) {
    case T::Year: return "year";
    case T::Month: return "month";
    case T::Day: return "day";
    case T::Hour: return "hour";
    case T::Minute: return "minute";
    case T::Second: return "second";
    case T::Millisecond: return "millisecond";
    case T::Microsecond: return "microsecond";
    case T::DayOfWeek: return "day_of_week";
    case T::DayOfYear: return "day_of_year";
    case T::Week: return "week";
    case T::WeekWithModifier: return "week(" + f.get_if<ast::DateTimeField::WeekWithModifier>()->value + ")";
    case T::Quarter: return "quarter";
    case T::Epoch: return "epoch";
    case T::Timezone: return "timezone";
    case T::TimezoneHour: return "timezone_hour";
    case T::TimezoneMinute: return "timezone_minute";
    case T::Date: return "date";
    case T::Time: return "time";
    case T::Custom: return f.get_if<ast::DateTimeField::Custom>()->value;
  }
  return {};
}

std::optional<std::string> literal_argument_text(const Expression& wrapped, DialectType dialect) {
  // A comment kept at a literal argument changes nothing of its text.
  const Expression& arg = ast::unwrap_annotated(wrapped);
  switch (arg.kind()) {
    case K::Literal:
      return std::string(ast::literal_text(arg.as<ast::Literal>()));
    case K::Boolean:
      return std::string(arg.as<ast::BooleanLiteral>().value ? "true" : "false");
    case K::Null:
      return std::string("NULL");
    case K::Identifier:
      return arg.as<ast::Identifier>().name;
    case K::DataType:
      return data_type_sql(arg.as<ast::DataType>(), dialect);
    case K::Var:
      return arg.as<ast::Var>().this_;
    default:
      return std::nullopt;
  }
}

// `s` appended unless the list has it already: lists stay in the order
// sources are first met, without repeats.
void add_unique(std::vector<ProjectionSource>& list, ProjectionSource&& s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

// The function with the sources of its column arguments; the argument
// sources are left to the caller.
TransformFunction build_without_argument_sources(std::string name, std::vector<std::string> literals,
                                                 const std::vector<const Expression*>& column_args,
                                                 ScopeReads& scope) {
  TransformFunction f;
  f.name = std::move(name);
  f.literal_args = std::move(literals);
  for (const Expression* e : column_args) {
    std::vector<ProjectionSource> sources = column_reference_sources(*e, scope);
    if (f.column_args.empty()) f.column_args = std::move(sources);
    else
      for (auto& s : sources) add_unique(f.column_args, std::move(s));
  }
  return f;
}

TransformFunction build(std::string name, std::vector<std::string> literals,
                        const std::vector<const Expression*>& column_args, ScopeReads& scope) {
  TransformFunction f = build_without_argument_sources(std::move(name), std::move(literals), column_args, scope);
  f.argument_sources = f.column_args;
  return f;
}

}  // namespace

std::optional<std::string> data_type_sql(const ast::DataType& type, DialectType dialect) {
  auto text = generate_sql(dialect_from_type(dialect), Expression::make(K::DataType, type));
  if (!text.ok()) return std::nullopt;
  return *text;
}

const std::string& schema_lookup_table(const ProjectionSource& s, DialectType dialect, std::string& storage) {
  if (s.table_node == nullptr) return *s.table;
  // Most tables are named by one plain part, their `table`: no path is
  // written.
  const auto& t = s.table_node->as<ast::TableRef>();
  if (!t.name.quoted && !t.schema && !t.catalog) return *s.table;
  storage = optimizer::table_lookup_path(*s.table_node, dialect);
  return storage;
}

void fill_entry_source(ProjectionSource& s, const std::string& key, const optimizer::ScopeSource& entry) {
  s.source_name = key;
  s.source_alias = entry.alias;
  s.source_kind = analysis_source_kind(entry);
  if (entry.expression && strip_paren(*entry.expression).is(K::Table)) {
    // A one-part path is read in place.
    std::string joined;
    const Expression& table = strip_paren(*entry.expression);
    s.table.emplace(optimizer::table_path_view(table, joined));
    s.table_node = &table;
  } else {
    s.table = key;
  }
  s.confidence = ReferenceConfidence::Resolved;
}

std::vector<ProjectionSource> column_reference_sources(const Expression& expression, const QueryScope& scope) {
  ScopeReads reads(scope);
  return column_reference_sources(expression, reads);
}

std::vector<ProjectionSource> column_reference_sources(const Expression& expression, ScopeReads& reads) {
  std::vector<ProjectionSource> out;
  const QueryScope& scope = reads.scope();
  // The sources the scope reads matter only to an unqualified column, which
  // a qualified tree seldom has: they are listed on first need.
  auto read = [&]() -> const ReadSourceList& { return reads.sources(); };
  auto add = [&](const ast::Column& c) {
    if (c.name.name == "*") return;
    // Filled in place at the end of the list, dropped again if the list has
    // it already.
    ProjectionSource& s = out.emplace_back();
    s.column = c.name.name;
    s.quoted = c.name.quoted;
    s.unqualified = !c.table;
    auto fill = [&](const std::string& key, const optimizer::ScopeSource& entry) { fill_entry_source(s, key, entry); };
    if (c.table) {
      // Written otherwise than the source's name (`J.q` reading `j` where
      // names fold): the one source the qualifier names.
      if (const auto named = optimizer::named_scope_source(scope, *c.table, scope.dialect,
                                                           optimizer::NamedSourcePick::OwnKeyThenSole);
          named.key != nullptr && !reads.hidden_by_semi_join(*named.key)) {
        fill(*named.key, *named.source);
      } else {
        s.source_name = c.table->name;
        s.table = c.table->name;
        s.source_kind = SourceKind::Unknown;
        s.confidence = ReferenceConfidence::Unknown;
      }
    } else if (read().size() == 1) {
      fill(*read().front().first, *read().front().second);
    } else {
      s.source_kind = SourceKind::Unknown;
      s.confidence = read().empty() ? ReferenceConfidence::Unknown : ReferenceConfidence::Ambiguous;
    }
    if (std::find(out.begin(), out.end() - 1, s) != out.end() - 1) out.pop_back();
  };
  // A column (most expressions asked about are one) is read without a walk.
  if (const auto* c = expression.get_if<ast::Column>()) {
    // Room for the one source made in place.
    out.reserve(1);
    add(*c);
    return out;
  }
  // An expression mostly reads a few columns: room for them at once.
  out.reserve(4);
  DfsIter it(expression);
  while (const Expression* n = it.next())
    if (n->is(K::Column)) add(n->as<ast::Column>());
  return out;
}

std::vector<ProjectionSource> direct_column_sources(const Expression& expression, ScopeReads& reads) {
  const Expression* p = &strip_item_wrappers(expression);
  if (!p->is(K::Column)) return {};
  return column_reference_sources(*p, reads);
}

// The kinds transform_function_name names, to be kept in step with its
// switch: asked of every node of every projection, a table by kind is one
// load where the name's switch was a chain of compares.
constexpr auto kTransformKinds = [] {
  std::array<bool, kExpressionKindCount> named{};
  for (const K kind : {K::Function, K::AggregateFunction, K::DateAdd, K::DateSub, K::DateDiff, K::DateTrunc,
                       K::TimestampTrunc, K::Extract, K::Sum, K::Avg, K::Min, K::Max, K::StringAgg, K::ListAgg,
                       K::ObjectAgg, K::TimeTrunc})
    named[static_cast<std::size_t>(kind)] = true;
  return named;
}();

bool is_transform_function(const Expression& node) {
  return kTransformKinds[static_cast<std::size_t>(node.kind())];
}

std::optional<TransformFunction> classify_transform_function(const Expression& node, const QueryScope& scope,
                                                             DialectType dialect) {
  ScopeReads reads(scope);
  return classify_transform_function(node, reads, dialect);
}

std::optional<std::string_view> transform_function_name(const Expression& node) {
  switch (node.kind()) {
    case K::Function: return node.as<ast::Function>().name;
    case K::AggregateFunction: return node.as<ast::AggregateFunction>().name;
    case K::DateAdd: return "DATE_ADD";
    case K::DateSub: return "DATE_SUB";
    case K::DateDiff: return "DATE_DIFF";
    case K::DateTrunc: return "DATE_TRUNC";
    case K::TimestampTrunc: return "TIMESTAMP_TRUNC";
    case K::Extract: return "EXTRACT";
    case K::Sum: return "SUM";
    case K::Avg: return "AVG";
    case K::Min: return "MIN";
    case K::Max: return "MAX";
    case K::StringAgg: return "STRING_AGG";
    case K::ListAgg: return "LISTAGG";
    case K::ObjectAgg: return "OBJECT_AGG";
    case K::TimeTrunc: return "TIME_TRUNC";
    default: return std::nullopt;
  }
}

std::optional<TransformFunction> classify_transform_function(const Expression& node, ScopeReads& scope,
                                                             DialectType dialect) {
  const std::optional<std::string_view> named = transform_function_name(node);
  if (!named) return std::nullopt;
  std::string name(*named);
  auto generic = [&](const std::vector<Expression>& args) {
    std::vector<std::string> literals;
    std::vector<const Expression*> columns;
    for (const auto& a : args) {
      if (auto text = literal_argument_text(a, dialect)) literals.push_back(*text);
      columns.push_back(&a);
    }
    return build(std::move(name), std::move(literals), columns, scope);
  };
  auto simple_aggregate = [&] {
    const Expression& arg = node.as<ast::AggFunc>().this_;
    TransformFunction f = build_without_argument_sources(std::move(name), {}, {&arg}, scope);
    // A plain column's sources are its direct sources: they are not looked
    // up twice.
    if (arg.is(K::Column)) f.argument_sources = f.column_args;
    else f.argument_sources = direct_column_sources(arg, scope);
    return f;
  };
  switch (node.kind()) {
    case K::Function:
      return generic(node.as<ast::Function>().args);
    case K::AggregateFunction:
      return generic(node.as<ast::AggregateFunction>().args);
    case K::DateAdd:
    case K::DateSub: {
      const auto& d = node.as<ast::DateAddFunc>();
      return build(std::move(name), {}, {&d.this_, &d.interval}, scope);
    }
    case K::DateDiff: {
      const auto& d = node.as<ast::DateDiffFunc>();
      return build(std::move(name), {}, {&d.this_, &d.expression}, scope);
    }
    case K::DateTrunc:
    case K::TimestampTrunc: {
      const auto& d = node.as<ast::DateTruncFunc>();
      return build(std::move(name), {date_part_text(d.unit)}, {&d.this_}, scope);
    }
    case K::Extract: {
      const auto& e = node.as<ast::ExtractFunc>();
      return build(std::move(name), {date_part_text(e.field)}, {&e.this_}, scope);
    }
    case K::Sum:
    case K::Avg:
    case K::Min:
    case K::Max:
      return simple_aggregate();
    case K::StringAgg: {
      const auto& s = node.as<ast::StringAggFunc>();
      std::vector<const Expression*> args{&s.this_};
      if (s.separator) args.push_back(&*s.separator);
      return build(std::move(name), {}, args, scope);
    }
    case K::ListAgg: {
      const auto& s = node.as<ast::ListAggFunc>();
      std::vector<const Expression*> args{&s.this_};
      if (s.separator) args.push_back(&*s.separator);
      return build(std::move(name), {}, args, scope);
    }
    case K::ObjectAgg: {
      const auto& o = node.as<ast::ObjectAgg>();
      return build(std::move(name), {}, {&o.this_, &o.expression}, scope);
    }
    case K::TimeTrunc: {
      const auto& t = node.as<ast::TimeTrunc>();
      std::vector<const Expression*> args{&t.this_};
      if (t.zone) args.push_back(&*t.zone);
      return build(std::move(name), {t.unit}, args, scope);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace varilex::analysis
