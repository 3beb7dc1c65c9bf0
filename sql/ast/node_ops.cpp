/*
 * Answers questions about one syntax tree node from its kind and its own fields, following wrapper
 * nodes where a question must see through them. Reading and storing an inferred type share one
 * slot lookup, so both end at the same node, and the two forms of a VALUES column name share one
 * fallback. Names, literal texts and comments come back as views that borrow from the node, so
 * they must not outlive it or a change to it. The SELECT builders take their arguments by value
 * and hand the changed SELECT back.
 */
#include "sql/ast/node_ops.h"

#include <unicode/ustring.h>

#include <string>

#include "sql/ast/generated/fields.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_select.h"
#include "sql/ast/generated/records_set_operations.h"
#include "sql/dialects/query_rules.h"
#include "sql/support/ascii.h"

namespace varilex::ast {

using K = ExpressionKind;

namespace {

// Both ends are included. The test follows the order in which the kinds are declared, so moving a
// kind within the enumeration can change the answer.
bool kind_between(K k, K first, K last) noexcept {
  return static_cast<unsigned>(k) >= static_cast<unsigned>(first) &&
         static_cast<unsigned>(k) <= static_cast<unsigned>(last);
}

bool statement_kind(K k) noexcept {
  // A kind declared inside either run counts as a statement without being named here. One declared
  // elsewhere needs its own case below, or it falls to the default and is no statement.
  if (kind_between(k, K::CreateTable, K::Raw) || kind_between(k, K::Transaction, K::AnalyzeDelete)) return true;
  switch (k) {
    case K::Select:
    case K::Union:
    case K::Intersect:
    case K::Except:
    case K::Subquery:
    case K::PipeOperator:
    case K::Pivot:
    case K::Unpivot:
    case K::Values:
    case K::Insert:
    case K::Update:
    case K::Delete:
    case K::Copy:
    case K::Put:
    case K::TryCatch:
    case K::Refresh:
    case K::LockingStatement:
    case K::TruncateTable:
    case K::Attach:
    case K::Detach:
    case K::Install:
    case K::Summarize:
    case K::Declare:
    case K::Set:
    case K::Merge:
    case K::ReturnStmt:
      return true;
    default:
      return false;
  }
}

// The type slot of the node reached through Paren and Annotated, when its
// kind is one of those that carry one.
std::optional<DataType>* type_slot(Expression& e) noexcept {
  // For ((x)) the loop passes two Paren nodes and ends at x, so a type stored through the outer
  // pair is also found through the inner one.
  Expression* n = &e;
  for (;;) {
    if (auto* p = n->get_if<Paren>())
      n = &p->this_;
    else if (auto* a = n->get_if<Annotated>())
      n = &a->this_;
    else
      break;
  }
  // Later kinds with the field are not covered.
  if (static_cast<unsigned>(n->kind()) > static_cast<unsigned>(K::Annotated)) return nullptr;
  // The generated lookup is handed boxed payloads only; a kind stored in another way has no slot
  // here.
  if (payload_storage(n->kind()) != PayloadStorage::Boxed) return nullptr;
  return ast_detail::field_inferred_type(n->kind(), n->payload());
}

}  // namespace

// Unlike type_slot, this does not step through Paren: such a node ends the loop and is judged by
// its own kind.
bool is_statement(const Expression& e) noexcept {
  const Expression* n = &e;
  for (;;) {
    if (auto* a = n->get_if<Alias>())
      n = &a->this_;
    else if (auto* an = n->get_if<Annotated>())
      n = &an->this_;
    else
      return statement_kind(n->kind());
  }
}

bool same_ignoring_comments(const Expression& a, const Expression& b) {
  // The setting lives outside the call, so a guard saves the value it finds and puts it back on
  // leaving, even by an exception. A nested call finds true and restores true, which keeps the
  // outer comparison's mode intact.
  struct Mode {
    bool outer = vantrel::comments_compare_equal;
    Mode() { vantrel::comments_compare_equal = true; }
    ~Mode() { vantrel::comments_compare_equal = outer; }
  } mode;
  // The result is computed before `mode` is destroyed, so the whole comparison runs with the
  // setting on.
  return a == b;
}

const DataType* inferred_type_of(const Expression& e) noexcept {
  // The cast lets reader and writer use one lookup; nothing is written through the slot here.
  auto* slot = type_slot(const_cast<Expression&>(e));
  return slot && slot->has_value() ? &**slot : nullptr;
}

void set_inferred_type(Expression& e, DataType type) {
  // Moved straight into its place: the box's assignment would take the
  // type by value once more.
  if (auto* slot = type_slot(e)) {
    // A type already present is assigned in place, so a pointer obtained earlier from
    // inferred_type_of stays valid and sees the new type.
    if (slot->has_value()) **slot = std::move(type);
    else slot->emplace(std::move(type));
  }
}

std::string_view literal_text(const Literal& lit) noexcept {
  switch (lit.tag()) {
// Each expansion returns on both paths, so no case falls through into the next one.
#define VARILEX_LITERAL_TEXT(V)                 \
  case Literal::Tag::V:                         \
    if (auto* x = lit.get_if<Literal::V>()) return x->value; \
    return {};
    VARILEX_LITERAL_TEXT(String)
    VARILEX_LITERAL_TEXT(Number)
    VARILEX_LITERAL_TEXT(HexString)
    VARILEX_LITERAL_TEXT(HexNumber)
    VARILEX_LITERAL_TEXT(BitString)
    VARILEX_LITERAL_TEXT(ByteString)
    VARILEX_LITERAL_TEXT(NationalString)
    VARILEX_LITERAL_TEXT(Date)
    VARILEX_LITERAL_TEXT(Time)
    VARILEX_LITERAL_TEXT(Timestamp)
    VARILEX_LITERAL_TEXT(Datetime)
    VARILEX_LITERAL_TEXT(EscapeString)
    VARILEX_LITERAL_TEXT(DollarString)
    VARILEX_LITERAL_TEXT(RawString)
#undef VARILEX_LITERAL_TEXT
    case Literal::Tag::TripleQuotedString:
      // The value is a pair here, unlike in the cases above, and its first half is the text.
      if (auto* x = lit.get_if<Literal::TripleQuotedString>()) return x->value.first;
      return {};
  }
  return {};
}

std::string_view output_name(const Expression& e) noexcept {
  switch (e.kind()) {
    case K::Literal:
      return literal_text(e.as<Literal>());
    case K::Identifier:
      return e.as<Identifier>().name;
    case K::Column:
      // The table qualifier is dropped: t.a gives a.
      return e.as<Column>().name.name;
    case K::Alias:
      return e.as<Alias>().alias.name;
    case K::Star:
      return "*";
    case K::Subquery: {
      const auto& alias = e.as<Subquery>().alias;
      return alias ? std::string_view(alias->name) : std::string_view();
    }
    default:
      // An expression such as a + b has no name of its own, so callers must expect an empty view.
      return {};
  }
}

namespace {

// The name the dialect's engine gives column `i` of a VALUES list by place.
std::string values_place_name(std::size_t i, DialectType dialect) {
  const QueryRules& rules = query_rules(dialect);
  // `i` counts from 0 and the dialect's first number is added: i = 2 gives column3 when counting
  // starts at 1, and col2 when it starts at 0.
  return std::string(rules.values_column_prefix) + std::to_string(i + rules.first_values_column);
}

}  // namespace

Identifier values_column_name(const Values& values, std::size_t i, DialectType dialect) {
  // The alias list may be shorter than the row: with aliases (a, b), i = 2 gets the name by place.
  // A listed name is copied whole, with its quoting.
  if (i < values.column_aliases.size()) return values.column_aliases[i];
  Identifier id;
  id.name = values_place_name(i, dialect);
  return id;
}

std::string values_column_text(const Values& values, std::size_t i, DialectType dialect) {
  // This must choose as values_column_name does, or the two would name the same column
  // differently.
  if (i < values.column_aliases.size()) return values.column_aliases[i].name;
  return values_place_name(i, dialect);
}

std::string_view expression_variant_key(const Expression& e) noexcept { return kind_key(e.kind()); }

std::vector<std::string_view> trailing_comments_of(const Expression& e) {
  // The list is a filter: a kind outside it gives an empty result even if its record has trailing
  // comments.
  switch (e.kind()) {
    case K::Identifier:
    case K::Column:
    case K::Star:
    case K::Subquery:
    case K::Alias:
    case K::Cast:
    case K::TryCast:
    case K::SafeCast:
    case K::And:
    case K::Or:
    case K::Add:
    case K::Sub:
    case K::Mul:
    case K::Div:
    case K::Mod:
    case K::Eq:
    case K::Neq:
    case K::Lt:
    case K::Lte:
    case K::Gt:
    case K::Gte:
    case K::BitwiseAnd:
    case K::BitwiseOr:
    case K::BitwiseXor:
    case K::Concat:
    case K::Function:
    case K::Paren:
    case K::Annotated:
      break;
    default:
      return {};
  }
  std::vector<std::string_view> out;
  auto* field = ast_detail::field_trailing_comments(e.kind(), const_cast<Expression&>(e).payload());
  if (field == nullptr) return out;
  out.reserve(field->size());
  for (const auto& c : *field) out.emplace_back(c);
  return out;
}

std::optional<PseudocolumnType> pseudocolumn_kind_from_keyword(std::string_view word) {
  // Full Unicode upper-casing: a dotless i or a long s may turn into ASCII.
  std::u16string in;
  // UTF-16 needs no more units than UTF-8 has bytes, so this is always enough. An ASCII word fills
  // it exactly; ICU then reports a missing terminator as a warning, which U_FAILURE lets pass, and
  // the length is handed on explicitly.
  in.resize(word.size());
  int32_t in_len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(reinterpret_cast<UChar*>(in.data()), static_cast<int32_t>(in.size()), &in_len, word.data(),
                static_cast<int32_t>(word.size()), &status);
  // Malformed UTF-8 ends here and counts as no keyword.
  if (U_FAILURE(status)) return std::nullopt;
  // Full upper-casing can turn one unit into as many as three, hence the factor: a five-letter
  // word gets 19 units.
  std::u16string up(static_cast<std::size_t>(in_len) * 3 + 4, u'\0');
  // The empty locale is ICU's root locale, so the result does not depend on the machine's
  // language; Turkish rules would give i a dotted capital and miss ROWID.
  int32_t up_len = u_strToUpper(reinterpret_cast<UChar*>(up.data()), static_cast<int32_t>(up.size()),
                                reinterpret_cast<const UChar*>(in.data()), in_len, "", &status);
  if (U_FAILURE(status)) return std::nullopt;
  // Without the cut to the real length, the zeros left at the end would make every comparison
  // below fail.
  up.resize(static_cast<std::size_t>(up_len));
  static constexpr std::pair<std::u16string_view, PseudocolumnType> kWords[] = {
      {u"ROWNUM", PseudocolumnType::Rownum},       {u"ROWID", PseudocolumnType::Rowid},
      {u"LEVEL", PseudocolumnType::Level},         {u"SYSDATE", PseudocolumnType::Sysdate},
      {u"OBJECT_ID", PseudocolumnType::ObjectId},  {u"OBJECT_VALUE", PseudocolumnType::ObjectValue},
  };
  for (const auto& [w, kind] : kWords)
    if (up == w) return kind;
  return std::nullopt;
}

std::optional<DataType::Tag> unsigned_int_type_code(std::string_view word) noexcept {
  // The bound protects `buf`; the longest name below has nine letters, so no match is lost.
  if (word.empty() || word.size() > 16) return std::nullopt;
  char buf[16];
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view up(buf, word.size());
  if (up == "UINT8" || up == "UTINYINT") return DataType::Tag::UInt8;
  if (up == "UINT16" || up == "USMALLINT") return DataType::Tag::UInt16;
  if (up == "UINT32" || up == "UINTEGER") return DataType::Tag::UInt32;
  if (up == "UINT64" || up == "UBIGINT") return DataType::Tag::UInt64;
  if (up == "UINT128" || up == "UHUGEINT") return DataType::Tag::UInt128;
  return std::nullopt;
}

bool clickhouse_nullable_can_hold(const DataType& t) noexcept {
  switch (t.tag()) {
    case DataType::Tag::Array: case DataType::Tag::List: case DataType::Tag::Struct: case DataType::Tag::Map:
    case DataType::Tag::Object: case DataType::Tag::Union: case DataType::Tag::Vector:
      return false;
    case DataType::Tag::Custom: {
      const std::string& name = t.get_if<DataType::Custom>()->name;
      // The parenthesis is part of each head, so Map(String, Int8) is refused while a name such as
      // mapping passes. A name shorter than the head is compared whole and differs in length.
      for (std::string_view head : {"tuple(", "nested(", "array(", "map("})
        if (vantrel::ascii::iequals(std::string_view(name).substr(0, head.size()), head)) return false;
      return true;
    }
    default:
      return true;
  }
}

Select select_set_from(Select select, Expression source) {
  From from;
  from.expressions.push_back(std::move(source));
  // A FROM clause already present is replaced with all its items; the other clauses stay.
  select.from = std::move(from);
  return select;
}

Select select_push_projection(Select select, Expression item) {
  select.expressions.push_back(std::move(item));
  return select;
}

const Expression* array_constructor_query(const Function& call) noexcept {
  // A quoted name is refused because it names an ordinary function.
  if (call.quoted || call.args.size() != 1 || !vantrel::ascii::iequals(call.name, "ARRAY")) return nullptr;
  switch (call.args.front().kind()) {
    case K::Select: case K::Union: case K::Intersect: case K::Except: case K::Subquery:
      // The pointer leads into the call's own arguments and is good only while these stay
      // unchanged.
      return &call.args.front();
    default:
      return nullptr;
  }
}

}  // namespace varilex::ast
