#include "sql/optimizer/types/annotator.h"

#include "sql/ast/display.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/optimizer/types/scope_schema.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/optimizer/types/type_slot.h"
#include "sql/optimizer/types/type_tables.h"
#include "sql/optimizer/types/typing_modes.h"
#include "sql/support/per_thread.h"
#include "sql/support/stack_growth.h"
#include "sql/traversal/walk.h"

namespace varilex::optimizer {

namespace {

// The answer of a child that is not there.
const TypeResult kNoType;

using K = ExpressionKind;
using T = ast::DataType;
using Tag = T::Tag;

std::vector<const Expression*> children_of(const Expression& e) {
  std::vector<const Expression*> out;
  append_direct_children(e, out);
  return out;
}

T plain(Tag tag) { return T(tag); }

bool is_integer_text(std::string_view text, std::int64_t lo, std::int64_t hi) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size() || text.size() - i > 19) return false;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (value > (INT64_MAX - (text[i] - '0')) / 10) return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return value >= lo && value <= hi;
}

}  // namespace

bool is_list_literal(const Expression& e) {
  if (e.is(K::Array) || e.is(K::ArrayFunc)) return true;
  if (!e.is(K::Function)) return false;
  const auto& f = e.as<ast::Function>();
  return !f.quoted && ascii_iequals(f.name, "LIST_VALUE");
}

ast::DataType literal_type(const Expression& e) {
  const auto& lit = e.as<ast::Literal>();
  switch (lit.tag()) {
    case ast::Literal::Tag::Number: {
      std::string_view text = ast::literal_text(lit);
      if (text.find_first_of(".eE") != std::string_view::npos) return T(T::Double{});
      if (is_integer_text(text, -2147483648LL, 2147483647LL)) return T(T::Int{});
      return T(T::BigInt{});
    }
    case ast::Literal::Tag::HexNumber:
      return T(T::BigInt{});
    case ast::Literal::Tag::HexString:
    case ast::Literal::Tag::BitString:
    case ast::Literal::Tag::ByteString:
      return T(T::VarBinary{});
    case ast::Literal::Tag::Date:
      return plain(Tag::Date);
    case ast::Literal::Tag::Time:
      return T(T::Time{});
    case ast::Literal::Tag::Timestamp:
      return T(T::Timestamp{});
    case ast::Literal::Tag::Datetime:
      return T(T::Custom{"DATETIME"});
    default:
      return T(T::VarChar{});
  }
}

namespace {

// The rooms of the annotators done on this thread, at most as many as were
// alive at once (kept up to a bound).
constinit thread_local vantrel::PerThread<std::vector<std::unique_ptr<AnnotatorRoom>>> t_spare_rooms
    [[gnu::tls_model("initial-exec")]];

std::unique_ptr<AnnotatorRoom> take_room() {
  auto& spare_rooms = *t_spare_rooms;
  if (spare_rooms.empty()) return std::make_unique<AnnotatorRoom>();
  std::unique_ptr<AnnotatorRoom> room = std::move(spare_rooms.back());
  spare_rooms.pop_back();
  return room;
}

// Called from a destructor, possibly while an internal failure unwinds:
// it never throws, and a room it cannot keep is freed.
void give_back(std::unique_ptr<AnnotatorRoom> room) noexcept {
  constexpr std::size_t kSpareRooms = 64;
  // A memo grown large for one big expression is not kept: each clearing of
  // it would cost as much as its size.
  constexpr std::size_t kKeptMemoSlots = 1024;
  // Nor lists grown for one: a thread keeps no more than a usual query asks.
  constexpr std::size_t kKeptListRoom = 4096;
  if (room->memo.slot_count() > kKeptMemoSlots || room->waiting.capacity() > kKeptListRoom ||
      room->children.capacity() > kKeptListRoom || room->finished.capacity() > kKeptListRoom ||
      room->searched.capacity() > kKeptListRoom)
    return;
  std::vector<std::unique_ptr<AnnotatorRoom>>* spare;
  try {
    // Made on the thread's first use (a room may be given back on another
    // thread than took it).
    spare = &*t_spare_rooms;
    if (spare->size() >= kSpareRooms) return;
    // Reserved whole once, so that keeping a room never allocates.
    if (spare->capacity() < kSpareRooms) spare->reserve(kSpareRooms);
  } catch (...) {
    return;
  }
  auto& spare_rooms = *spare;
  room->memo.clear();
  room->waiting.clear();
  room->children.clear();
  room->finished.clear();
  room->searched.clear();
  spare_rooms.push_back(std::move(room));
}

}  // namespace

TypeAnnotator::TypeAnnotator(const SchemaLookup* s, DialectType d)
    : room_(take_room()), schema(s), nested_schema(s), dialect(d), waiting_children(room_->waiting),
      query_search(room_->searched), memo_(room_->memo) {}

TypeAnnotator::~TypeAnnotator() {
  type_evaluations += evaluations_;
  give_back(std::move(room_));
}

const Expression* TypeAnnotator::first_child(const Expression& e) {
  std::vector<const Expression*>& children = room_->children;
  children.clear();
  append_direct_children(e, children);
  return children.empty() ? nullptr : children.front();
}

TypeResult TypeAnnotator::evaluate(const Expression& e) {
  ++evaluations_;
  // DuckDB and PostgreSQL first ask their typing mode; it may decline.
  return vantrel::with_stack_growth([&]() -> TypeResult {
    if (auto mode = typing_mode(dialect))
      if (auto answer = dialect_type_of(*this, *mode, e)) return std::move(*answer);
    return generic_type_of(e);
  });
}

const TypeResult& TypeAnnotator::type_of(const Expression& e) {
  auto [slot, fresh] = memo_.find_or_add(&e);
  if (!fresh) return *slot;
  // The entry stays where it is while the memo grows below.
  *slot = evaluate(e);
  return *slot;
}

TypeResult TypeAnnotator::take_type(const Expression& e) {
  type_of(e);
  TypeResult* slot = memo_.find_or_add(&e).first;
  TypeResult taken = std::move(*slot);
  slot->reset();
  return taken;
}

void TypeAnnotator::finish(Expression& node) {
  const TypeResult& t = type_of(node);
  // The memo's own entry: it stays where it is until the memo is cleared.
  if (t) room_->finished.emplace_back(&node, const_cast<TypeResult*>(&t));
}

void TypeAnnotator::write_finished() {
  // An entry a parent took over (take_type) holds no type any more.
  for (auto& [node, type] : room_->finished)
    if (*type) ast::set_inferred_type(*node, std::move(**type));
  room_->finished.clear();
  // The entries moved from hold no type any more.
  memo_.clear();
}

void TypeAnnotator::write_evaluated(Expression& target, const Expression& of) {
  // A column (most leaves) is typed by its schema alone where no typing
  // mode speaks first: what evaluate would answer, without its dispatch.
  TypeResult t;
  if (of.is(K::Column) && !typing_mode(dialect)) {
    ++evaluations_;
    t = column_type(of);
  } else {
    t = evaluate(of);
  }
  if (t) store_type(target, std::move(*t));
  memo_.clear();
}

void TypeAnnotator::write_leaf_type(Expression& leaf) { write_evaluated(leaf, leaf); }

void TypeAnnotator::write_alias_type(Expression& alias) {
  // An alias's type is that of what it names (no typing mode types an
  // alias of its own): the memo's entry is moved, where type_of(alias)
  // would copy it. A leaf named (most often a column) is typed without
  // the memo: nothing below it is shared.
  const Expression& named = alias.as<ast::Alias>().this_;
  if (ast::childless_kind(named.kind())) return write_evaluated(alias, named);
  const TypeResult& t = type_of(named);
  if (t) store_type(alias, std::move(**const_cast<TypeResult*>(&t)));
  memo_.clear();
}

TypeResult TypeAnnotator::list_common_type(const std::vector<const Expression*>& items) {
  TypeResult acc;
  for (const Expression* item : items) {
    const TypeResult& t = type_of(*item);
    if (!t) continue;
    acc = acc ? TypeResult(common_type(dialect, *acc, *t)) : t;
  }
  return acc;
}

TypeResult TypeAnnotator::column_type(const Expression& e) {
  if (schema == nullptr) return std::nullopt;
  const auto& c = e.as<ast::Column>();
  // A plain name is its own rendering: only a quoted one is built.
  std::string table_text, column_text;
  std::string_view table = !c.table ? std::string_view()
                           : c.table->quoted ? std::string_view(table_text = render_identifier(*c.table))
                                             : std::string_view(c.table->name);
  std::string_view column =
      c.name.quoted ? std::string_view(column_text = render_identifier(c.name)) : std::string_view(c.name.name);
  if (schema != cast_schema_) {
    cast_schema_ = schema;
    scope_schema_ = exact_cast<ScopeSchema>(schema);
  }
  if (scope_schema_ != nullptr) return scope_schema_->find_column_type(table, column);
  auto t = schema->schema_column_type(table, column);
  if (!t.ok()) return std::nullopt;
  return std::move(t).value();
}

TypeResult TypeAnnotator::subquery_type(const Expression& e) {
  if (const T* stored = ast::inferred_type_of(e)) return *stored;
  // A query held bare by an expression (ARRAY(SELECT ...)) is typed as the
  // subquery it stands for.
  Expression copy(e.is(K::Subquery) ? e.as<ast::Subquery>().this_ : e);
  auto columns = annotate_query_types(copy, nested_schema, dialect, schema, true);
  if (columns.size() != 1) return std::nullopt;
  return columns.front().type;
}

TypeResult TypeAnnotator::aggregate_type(const Expression& e) {
  const auto& f = e.as<ast::AggregateFunction>();
  auto rule = aggregate_rule(ascii_upper(f.name));
  if (!rule) return std::nullopt;
  const TypeResult& first = f.args.empty() ? kNoType : type_of(f.args.front());
  switch (rule->result.rule) {
    case AggregateRule::Sum:
      return f.args.empty() ? TypeResult(T(T::Decimal{})) : sum_type(*this, first);
    case AggregateRule::Minmax:
      if (first && f.args.size() == 2) return T(T::Array{*first, std::nullopt});
      return first;
    case AggregateRule::Median:
      if (f.args.empty()) return std::nullopt;
      return dialect == DialectType::DuckDB ? median_type(first) : first;
    case AggregateRule::Arg1:
      return first;
    case AggregateRule::Plain:
      return plain_type(rule->result.type);
  }
  return std::nullopt;
}

// ARRAY(...) is the array constructor, known in every dialect: over a
// query, an array of its one column; over values, of their common type
// where the dialect builds arrays so. Nothing when the name is not ARRAY.
std::optional<TypeResult> TypeAnnotator::array_constructor_type(const ast::Function& f) {
  if (f.quoted || !ascii_iequals(f.name, "ARRAY")) return std::nullopt;
  if (const Expression* query = ast::array_constructor_query(f)) {
    // Through the memo: a query nested in the query is typed once.
    TypeResult element = type_of(*query);
    if (!element || element->tag() == Tag::Unknown) return TypeResult();
    return TypeResult(T(T::Array{std::move(*element), std::nullopt}));
  }
  switch (dialect) {
    case DialectType::BigQuery: case DialectType::Generic: case DialectType::Spark: case DialectType::Databricks:
    case DialectType::Hive: case DialectType::ClickHouse: case DialectType::Doris: {
      std::vector<const Expression*> items;
      for (const auto& a : f.args) items.push_back(&a);
      TypeResult element = list_common_type(items);
      return TypeResult(T(T::Array{element.value_or(T(Tag::Unknown)), std::nullopt}));
    }
    default:
      // The dialect reads ARRAY only over a query: over values there is no
      // type to give, and surely not the first value's.
      return TypeResult();
  }
}

TypeResult TypeAnnotator::function_type(const Expression& e) {
  const auto& f = e.as<ast::Function>();
  const std::string upper = ascii_upper(f.name);
  auto arg = [&](std::size_t i) -> const TypeResult& { return i < f.args.size() ? type_of(f.args[i]) : kNoType; };
  if (auto array = array_constructor_type(f)) return std::move(*array);
  if (upper == "FILTER" || upper == "ARRAY_FILTER") return arg(0);
  if (upper == "TRANSFORM" || upper == "ARRAY_TRANSFORM") {
    if (f.args.size() >= 2 && f.args[1].is(K::Lambda)) {
      TypeResult body = type_of(f.args[1].as<ast::LambdaExpr>().body);
      return T(T::Array{body.value_or(T(Tag::Unknown)), std::nullopt});
    }
    return T(T::Array{T(Tag::Unknown), std::nullopt});
  }
  if (auto mode = typing_mode(dialect))
    if (auto answer = dialect_function_type_of(*this, *mode, e)) return *answer;
  if (!f.quoted) {
    if (dialect == DialectType::Snowflake) {
      auto any_of = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
          if (upper == n) return true;
        return false;
      };
      if (any_of({"GETDATE", "SYSTIMESTAMP", "LOCALTIMESTAMP", "CURRENT_TIMESTAMP"})) return T(T::Custom{"TIMESTAMPLTZ"});
      if (any_of({"TO_DATE", "TRY_TO_DATE", "DATEFROMPARTS", "DATE_FROM_PARTS"})) return plain(Tag::Date);
      if (any_of({"WEEKISO", "DAYOFWEEKISO", "DAYOFYEAR", "WEEKOFYEAR", "YEAROFWEEK", "YEAROFWEEKISO"}))
        return T(T::BigInt{});
      if (any_of({"PARSE_JSON", "TRY_PARSE_JSON", "TO_VARIANT"})) return plain(Tag::Json);
      if (any_of({"ARRAY_CONSTRUCT", "ARRAY_CONSTRUCT_COMPACT"})) return T(T::Array{plain(Tag::Json), std::nullopt});
      if (any_of({"TO_TIMESTAMP", "TO_TIMESTAMP_TZ", "TO_TIMESTAMP_NTZ", "TO_TIMESTAMP_LTZ", "TRY_TO_TIMESTAMP",
                  "TRY_TO_TIMESTAMP_TZ", "TRY_TO_TIMESTAMP_NTZ", "TRY_TO_TIMESTAMP_LTZ", "TIMESTAMP_FROM_PARTS",
                  "TIMESTAMP_TZ_FROM_PARTS", "TIMESTAMP_NTZ_FROM_PARTS", "TIMESTAMP_LTZ_FROM_PARTS"})) {
        if (upper.find("_LTZ") != std::string::npos) return T(T::Custom{"TIMESTAMPLTZ"});
        if (upper.find("_NTZ") != std::string::npos) return T(T::Custom{"TIMESTAMPNTZ"});
        T::Timestamp ts;
        ts.timezone = upper.find("_TZ") != std::string::npos;
        return T(ts);
      }
    }
    if (dialect == DialectType::DuckDB) {
      if (upper == "IFNULL") {
        std::vector<const Expression*> items;
        for (const auto& a : f.args) items.push_back(&a);
        return list_common_type(items);
      }
      if (upper == "DATE_TRUNC") return std::nullopt;
    }
  }
  if (auto t = function_return_type(upper, dialect); t && *t != PlainType::Unknown) return plain_type(*t);
  if (upper == "IF" || upper == "IIF") return f.args.size() < 2 ? std::nullopt : arg(1);
  if (upper == "NVL" || upper == "IFNULL" || upper == "ISNULL" || upper == "COALESCE") {
    for (std::size_t i = 0; i < f.args.size(); ++i)
      if (const TypeResult& t = arg(i)) return t;
    return std::nullopt;
  }
  if (upper == "LEAST" || upper == "GREATEST") {
    std::vector<const Expression*> items;
    for (const auto& a : f.args) items.push_back(&a);
    return list_common_type(items);
  }
  if (upper == "UNNEST") {
    const TypeResult& t = arg(0);
    if (t && t->tag() == Tag::Array) return t->get_if<T::Array>()->element_type;
    return std::nullopt;
  }
  if (upper == "NULLIF") return arg(0);
  if (dialect != kNoDialect)
    if (auto rule = function_return_rule(dialect, ascii_lower(upper))) {
      switch (rule->kind) {
        case ReturnRule::Kind::Argument:
          return arg(rule->argument - 1u);
        case ReturnRule::Kind::Avg:
          return f.args.empty() ? std::nullopt : avg_type(*this, arg(0));
        case ReturnRule::Kind::Plain:
          return plain_type(rule->type);
      }
    }
  unknown_function_seen = true;
  if (dialect == DialectType::PostgreSQL || dialect == DialectType::DuckDB) return std::nullopt;
  if (dialect == DialectType::Snowflake) return plain(Tag::Unknown);
  return arg(0);
}

TypeResult TypeAnnotator::generic_type_of(const Expression& e) {
  if (dialect == DialectType::Snowflake) {
    switch (e.kind()) {
      case K::ParseJSON:
      case K::ParseJson:
        return plain(Tag::Json);
      case K::TimestampTzFromParts: {
        T::Timestamp ts;
        ts.timezone = true;
        return T(ts);
      }
      case K::TimestampFromParts:
      case K::ToTimestamp:
        return T(T::Timestamp{});
      case K::CurrentTimestamp:
      case K::CurrentTimestampLTZ:
        return T(T::Custom{"TIMESTAMPLTZ"});
      default:
        break;
    }
  }
  auto first = [&]() -> const TypeResult& {
    // An aggregate's first child is its argument, a wrapper's what it
    // wraps: read in place rather than listed with the other children.
    if (const auto* agg = e.get_if<ast::AggFunc>()) return type_of(agg->this_);
    if (const auto* paren = e.get_if<ast::Paren>()) return type_of(paren->this_);
    if (const auto* annotated = e.get_if<ast::Annotated>()) return type_of(annotated->this_);
    const Expression* c = first_child(e);
    return c ? type_of(*c) : kNoType;
  };
  switch (e.kind()) {
    case K::Literal:
      return literal_type(e);
    case K::Boolean:
    case K::And:
    case K::Or:
    case K::Not:
    case K::Eq:
    case K::Neq:
    case K::Lt:
    case K::Lte:
    case K::Gt:
    case K::Gte:
    case K::Like:
    case K::ILike:
    case K::In:
    case K::Between:
    case K::IsNull:
    case K::IsTrue:
    case K::IsFalse:
    case K::Is:
    case K::Exists:
      return plain(Tag::Boolean);
    case K::Column:
      return column_type(e);
    case K::Subquery:
    case K::Select:
    case K::Union:
    case K::Intersect:
    case K::Except:
      return subquery_type(e);
    case K::Alias:
      return type_of(e.as<ast::Alias>().this_);
    case K::LateralView:
      return type_of(e.as<ast::LateralView>().this_);
    case K::Cast:
    case K::TryCast:
    case K::SafeCast:
      return e.as<ast::Cast>().to;
    case K::Case: {
      const auto& c = e.as<ast::Case>();
      std::vector<const Expression*> items;
      for (const auto& [when, then] : c.whens) items.push_back(&then);
      if (c.else_) items.push_back(&*c.else_);
      return list_common_type(items);
    }
    case K::Add:
    case K::Sub:
    case K::Mul:
    case K::Mod:
    case K::Div: {
      const auto& b = e.as<ast::BinaryOp>();
      const TypeResult& l = type_of(b.left);
      const TypeResult& r = type_of(b.right);
      if (!l) return r;
      if (!r) return l;
      if (dialect == DialectType::DuckDB) {
        if (e.is(K::Div)) {
          auto is_unsigned = [](const T& t) {
            auto info = integer_type_info(t);
            return info && info->is_unsigned;
          };
          if (is_unsigned(*l) || is_unsigned(*r)) return T(T::Double{});
        }
        if (auto p = promote_integer_types(*l, *r, true)) return p;
      }
      return common_type(dialect, *l, *r);
    }
    case K::BitwiseAnd:
    case K::BitwiseOr:
    case K::BitwiseXor:
    case K::BitwiseNot:
    case K::Count:
      return T(T::BigInt{});
    case K::Concat:
    case K::ConcatWs:
    case K::Substring:
    case K::Upper:
    case K::Lower:
    case K::Trim:
    case K::LTrim:
    case K::RTrim:
    case K::Replace:
    case K::Reverse:
    case K::Left:
    case K::Right:
    case K::Repeat:
    case K::Lpad:
    case K::Rpad:
    case K::Overlay:
    case K::GroupConcat:
    case K::StringAgg:
    case K::ListAgg:
    case K::DateFormat:
    case K::FormatDate:
    case K::TimeToStr:
      return T(T::VarChar{});
    case K::Neg:
    case K::Sign:
    case K::Min:
    case K::Max:
    case K::ArrayFilter:
    case K::Paren:
    case K::Annotated:
      return first();
    case K::Function:
      return function_type(e);
    case K::AggregateFunction:
      return aggregate_type(e);
    case K::WindowFunction:
      return type_of(e.as<ast::WindowFunction>().this_);
    case K::Array:
    case K::ArrayFunc: {
      std::vector<const Expression*> items = children_of(e);
      if (items.size() == 1 && (is_query(*items[0]) || items[0]->is(K::Subquery))) {
        // The query's own type, as the walk typed it in place (a subquery
        // keeps it, a bare query's is in the memo): typing a copy here
        // again typed every query nested in it once per level around it,
        // twice the time with each level ([(SELECT [(SELECT ...)])] 18
        // deep: 0.6 s).
        const TypeResult& t = type_of(*items[0]);
        if (t && t->tag() != Tag::Unknown) return T(T::Array{*t, std::nullopt});
        return std::nullopt;
      }
      // An array of one list literal takes the inner literal's type over
      // rather than copying it: a copy at each level costs time and memory
      // with the square of the nesting (4,000 levels: 1.1 s, 276 MB). The
      // inner literal keeps no type of its own, as what an alias names.
      if (items.size() == 1 && is_list_literal(*items[0])) {
        TypeResult element = take_type(*items[0]);
        return T(T::Array{std::move(element).value_or(plain(Tag::Unknown)), std::nullopt});
      }
      TypeResult element = list_common_type(items);
      return T(T::Array{std::move(element).value_or(plain(Tag::Unknown)), std::nullopt});
    }
    case K::Struct: {
      T::Struct s;
      for (const auto& [name, value] : e.as<ast::Struct>().fields) {
        ast::StructField field;
        field.name = name.value_or("");
        field.data_type = type_of(value).value_or(plain(Tag::Unknown));
        s.fields.push_back(std::move(field));
      }
      return T(std::move(s));
    }
    case K::Interval:
      return T(T::Interval{});
    case K::Length:
    case K::DateDiff:
      return T(T::Int{});
    case K::Abs:
    case K::Round:
    case K::Power:
    case K::Sqrt:
    case K::Cbrt:
    case K::Ln:
    case K::Log:
    case K::Exp:
      return T(T::Double{});
    case K::Floor:
    case K::Ceil:
      return floor_ceil_type(first());
    case K::Greatest:
    case K::Least:
    case K::Coalesce: {
      std::vector<const Expression*> items;
      for (const auto& a : e.as<ast::VarArgFunc>().expressions) items.push_back(&a);
      return list_common_type(items);
    }
    case K::CurrentDate:
    case K::DateAdd:
    case K::DateSub:
    case K::ToDate:
    case K::Date:
      return plain(Tag::Date);
    case K::CurrentTime:
      return T(T::Time{});
    case K::CurrentTimestamp:
    case K::CurrentTimestampLTZ:
    case K::ToTimestamp:
      return T(T::Timestamp{});
    case K::Extract: {
      if (dialect != DialectType::DuckDB) return T(T::Int{});
      const auto& field = e.as<ast::ExtractFunc>().field;
      bool fractional = field.tag() == ast::DateTimeField::Tag::Epoch;
      if (const auto* custom = field.get_if<ast::DateTimeField::Custom>())
        fractional = ascii_iequals(custom->value, "epoch") || ascii_iequals(custom->value, "julian");
      return fractional ? T(T::Double{}) : T(T::BigInt{});
    }
    case K::IfFunc:
    case K::Nvl2: {
      std::vector<const Expression*> args = children_of(e);
      // IF(condition, then, else) and NVL2(expr, not-null, null): the last two.
      TypeResult a = args.size() > 1 ? type_of(*args[1]) : std::nullopt;
      TypeResult b = args.size() > 2 ? type_of(*args[2]) : std::nullopt;
      if (!a) return b;
      if (!b) return a;
      return common_type(dialect, *a, *b);
    }
    case K::Sum:
    case K::SumIf:
      return sum_type(*this, first());
    case K::Avg:
      return avg_type(*this, first());
    case K::Median:
      return dialect == DialectType::DuckDB ? median_type(first()) : std::nullopt;
    case K::Unnest:
    case K::ExplodeOuter: {
      const TypeResult& t = first();
      if (t && t->tag() == Tag::Array) return t->get_if<T::Array>()->element_type;
      return std::nullopt;
    }
    case K::Explode: {
      const TypeResult& t = first();
      if (t && t->tag() == Tag::Array) return t->get_if<T::Array>()->element_type;
      if (t && t->tag() == Tag::Map) {
        T::Struct s;
        ast::StructField key, value;
        key.name = "key";
        key.data_type = t->get_if<T::Map>()->key_type;
        value.name = "value";
        value.data_type = t->get_if<T::Map>()->value_type;
        s.fields = {std::move(key), std::move(value)};
        return T(std::move(s));
      }
      return std::nullopt;
    }
    case K::ArrayTransform: {
      const Expression& transform = e.as<ast::ArrayTransformFunc>().transform;
      if (!transform.is(K::Lambda)) return T(T::Array{plain(Tag::Unknown), std::nullopt});
      TypeResult body = type_of(transform.as<ast::LambdaExpr>().body);
      return T(T::Array{body.value_or(plain(Tag::Unknown)), std::nullopt});
    }
    case K::MapFromEntries: {
      const TypeResult& t = first();
      if (t && t->tag() == Tag::Array) {
        const T& element = t->get_if<T::Array>()->element_type;
        if (const auto* s = element.get_if<T::Struct>(); s && s->fields.size() >= 2)
          return T(T::Map{s->fields[0].data_type, s->fields[1].data_type});
      }
      return T(T::Map{plain(Tag::Unknown), plain(Tag::Unknown)});
    }
    case K::Subscript: {
      TypeResult base = type_of(e.as<ast::Subscript>().this_);
      if (!base) return std::nullopt;
      switch (base->tag()) {
        case Tag::VarChar:
        case Tag::Text: {
          T::VarChar v;
          v.length = 1;
          return T(v);
        }
        case Tag::Json:
        case Tag::JsonB:
          return plain(Tag::Json);
        case Tag::Array:
          return base->get_if<T::Array>()->element_type;
        case Tag::Map:
          return base->get_if<T::Map>()->value_type;
        default:
          return std::nullopt;
      }
    }
    case K::Dot: {
      const auto& dot = e.as<ast::DotAccess>();
      TypeResult base = type_of(dot.this_);
      if (!base || base->tag() != Tag::Struct) return std::nullopt;
      const auto& fields = base->get_if<T::Struct>()->fields;
      // A type's field names carry no quotes. Where the dialect keeps the
      // case of quoted names, a field spelt exactly as the access names it
      // (a quoted name with its case, an unquoted one folded) is the one
      // meant, before one that only folds to the same key: "Field" and
      // field stay apart.
      const NormalizationStrategy strategy = normalization_strategy(dialect);
      if (strategy != NormalizationStrategy::LowerAll && strategy != NormalizationStrategy::UpperAll) {
        const std::string exact = normalize_name_for_dialect(ast::render_identifier(dot.field), dialect, false);
        for (const auto& field : fields)
          if (field.name == exact) return field.data_type;
      }
      std::string key = normalize_name_for_dialect(dot.field.name, dialect, false);
      for (const auto& field : fields)
        if (normalize_name_for_dialect(field.name, dialect, false) == key) return field.data_type;
      return std::nullopt;
    }
    case K::Lateral:
      return type_of(e.as<ast::Lateral>().this_);
    case K::GenerateSeries: {
      const auto& g = e.as<ast::GenerateSeries>();
      if (g.start) return type_of(*g.start);
      if (g.end) return type_of(*g.end);
      return T(T::Int{});
    }
    case K::Map: {
      const auto& m = e.as<ast::Map>();
      TypeResult key = m.keys.empty() ? std::nullopt : type_of(m.keys.front());
      TypeResult value = m.values.empty() ? std::nullopt : type_of(m.values.front());
      return T(T::Map{key.value_or(plain(Tag::Unknown)), value.value_or(plain(Tag::Unknown))});
    }
    default:
      return std::nullopt;
  }
}

TypeResult sum_type(TypeAnnotator& a, const TypeResult& t) {
  if (a.dialect == DialectType::PostgreSQL && t && t->tag() == Tag::Interval) return t;
  if (a.dialect == DialectType::DuckDB) {
    if (!t) return std::nullopt;
    if (t->tag() <= Tag::UInt64 && t->tag() != Tag::Float) return plain(Tag::Int128);
    if (t->tag() == Tag::UInt128 || t->tag() == Tag::Float || t->tag() == Tag::Double) return T(T::Double{});
    if (const auto* d = t->get_if<T::Decimal>()) {
      std::uint32_t scale = d->scale ? *d->scale : d->precision ? 0 : 3;
      return T(T::Decimal{38u, scale});
    }
    return std::nullopt;
  }
  if (t) switch (t->tag()) {
      case Tag::TinyInt:
      case Tag::SmallInt:
      case Tag::Int:
      case Tag::BigInt:
        return T(T::BigInt{});
      case Tag::Int128:
        return plain(Tag::Int128);
      case Tag::Float:
      case Tag::Double:
        return T(T::Double{});
      case Tag::Decimal:
        return t;
      default:
        break;
    }
  return T(T::Decimal{});
}

TypeResult avg_type(TypeAnnotator& a, const TypeResult& t) {
  bool moded = a.dialect == DialectType::PostgreSQL || a.dialect == DialectType::DuckDB;
  if (moded && t && t->tag() == Tag::Interval) return t;
  if (a.dialect == DialectType::DuckDB && t) {
    if (t->tag() == Tag::Time || t->tag() == Tag::Timestamp) return t;
    if (t->tag() == Tag::Date) return T(T::Timestamp{});
  }
  return T(T::Double{});
}

TypeResult floor_ceil_type(const TypeResult& t) {
  if (!t) return std::nullopt;
  switch (t->tag()) {
    case Tag::TinyInt:
    case Tag::SmallInt:
    case Tag::Int:
    case Tag::BigInt:
      return T(T::Double{});
    default:
      return t;
  }
}

TypeResult median_type(const TypeResult& t) {
  if (!t || t->tag() == Tag::Unknown) return std::nullopt;
  if (t->tag() >= Tag::TinyInt && t->tag() <= Tag::UInt128) return T(T::Double{});
  if (t->tag() == Tag::Date) return T(T::Timestamp{});
  return t;
}

}  // namespace varilex::optimizer
