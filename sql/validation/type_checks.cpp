// Type checks after the statement copy has been type-annotated: a value
// that is not boolean where a boolean is expected, comparisons, LIKE and
// BETWEEN between classes the dialect does not relate, arithmetic on
// operands it does not take. Operands are
// compared by their coarse class.
#include <charconv>

#include "sql/ast/node_ops.h"
#include "sql/ast/records.h"
#include "sql/optimizer/resolve/output_columns.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/expression_walk.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/traversal/walk.h"
#include "sql/validation/type_checks.h"
#include "sql/validation/type_compatibility.h"
#include "sql/validation/expression_checks.h"
#include "sql/validation/function_checks.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using D = DialectType;
using T = ast::DataType::Tag;

const std::string* plain_string(const Expression& e) { return plain_string_literal(e); }

// Relies on the order of TypeClass: by the name table in type_class_name, Json and what follows it
// are json, uuid, array, map and struct. A new scalar class has to go before Json.
bool structured(TypeClass c) { return c >= TypeClass::Json; }

}  // namespace

// An unknown class passes, so a missing type never leads to a finding. Structured classes pass in
// every dialect but Generic. The rest depends on whether the dialect has a typing profile.
bool iff_condition_accepted(const Expression& e, TypeClass c, D dialect) {
  if (c == TypeClass::Unknown || c == TypeClass::Boolean) return true;
  if (structured(c) && dialect != D::Generic) return true;
  const std::string* text = plain_string(e);
  const DialectTypingProfile* profile = typing_profile(dialect);
  if (!profile) {
    // MySQL and SQLite without a profile read numbers as truth values, so WHERE 1 passes here.
    if ((dialect == D::MySQL || dialect == D::SQLite) && (c == TypeClass::Integer || c == TypeClass::Numeric))
      return true;
    // Without a profile only a string literal can still be refused, and only when its text does
    // not read as a boolean. A date column has no literal text and passes.
    return !text || !is_invalid_coercible_literal(e, TypeClass::Boolean);
  }
  // The typing profile: which classes stand for a boolean, and whether a
  // string literal spelling one may.
  for (TypeClass accepted : profile->boolean_classes)
    if (c == accepted) return true;
  // With a profile, a class outside boolean_classes gets one more chance: a string literal, if the
  // profile allows it and the text spells a boolean. A string column is refused here, since it has
  // no text to judge.
  return text && profile->string_literal_as_boolean && !is_invalid_coercible_literal(e, TypeClass::Boolean);
}

bool condition_accepted(const Expression& e, TypeClass c, D dialect) {
  // The range test needs Boolean to Interval to stay contiguous in the enum. A string literal is
  // refused here even where the IFF rule would take its spelling, while unknown and structured
  // classes fall through to that rule.
  if (dialect == D::Snowflake && c >= TypeClass::Boolean && c <= TypeClass::Interval) return c == TypeClass::Boolean;
  return iff_condition_accepted(e, c, dialect);
}

namespace {

// The order of the tests decides the result. Unknown on either side wins, two integers stay
// Integer, and a number pair with at least one Numeric becomes Numeric, so 1 + 2.5 is Numeric.
TypeClass binary_arithmetic(TypeClass l, TypeClass r) {
  auto temporal = [](TypeClass c) {
    return c == TypeClass::Date || c == TypeClass::Time || c == TypeClass::Timestamp || c == TypeClass::Interval;
  };
  auto number = [](TypeClass c) { return c == TypeClass::Integer || c == TypeClass::Numeric; };
  if (l == TypeClass::Unknown || r == TypeClass::Unknown) return TypeClass::Unknown;
  if (l == TypeClass::Integer && r == TypeClass::Integer) return TypeClass::Integer;
  // Tested before the number pair, so a temporal left operand keeps its class: Date + Integer is
  // Date.
  if (temporal(l)) return l;
  if (number(l) && number(r)) return TypeClass::Numeric;
  if (temporal(r)) return l;
  return TypeClass::Unknown;
}

}  // namespace

// Reduces a full type to its coarse class; length, precision and element types are dropped. Two
// types that land in the same class look the same to the checks that compare classes.
TypeClass data_type_class(const ast::DataType& type) {
  switch (type.tag()) {
    case T::Boolean: return TypeClass::Boolean;
    case T::TinyInt: case T::SmallInt: case T::Int: case T::BigInt: case T::Int128: case T::UInt8: case T::UInt16:
    case T::UInt32: case T::UInt64: case T::UInt128:
      return TypeClass::Integer;
    case T::Float: case T::Double: case T::Decimal: return TypeClass::Numeric;
    case T::Char: case T::VarChar: case T::String: case T::Text: case T::TextWithLength: case T::Enum: case T::Set:
    case T::CharacterSet:
      return TypeClass::String;
    case T::Binary: case T::VarBinary: case T::Blob: case T::Bit: case T::VarBit: return TypeClass::Binary;
    case T::Date: return TypeClass::Date;
    case T::Time: return TypeClass::Time;
    case T::Timestamp: return TypeClass::Timestamp;
    case T::Interval: return TypeClass::Interval;
    case T::Json: case T::JsonB: return TypeClass::Json;
    case T::Uuid: return TypeClass::Uuid;
    case T::Array: case T::List: case T::Vector: return TypeClass::Array;
    case T::Map: return TypeClass::Map;
    case T::Struct: case T::Union: case T::Object: case T::Geometry: case T::Geography: return TypeClass::Struct;
    // The wrapper is peeled off by recursion, so a nullable integer, however deeply nested, is
    // Integer.
    case T::Nullable: return data_type_class(type.get_if<ast::DataType::Nullable>()->inner);
    // A type the parser kept by name is classified from its spelling; a name type_name_class does
    // not know gives Unknown, which the checks mostly let pass.
    case T::Custom: return type_name_class(type.get_if<ast::DataType::Custom>()->name);
    default: return TypeClass::Unknown;  // Oracle types are left to a later change
  }
}

TypeClass expression_type_class(const Expression& e) {
  switch (e.kind()) {
    case K::Literal: {
      const auto& literal = e.as<ast::Literal>();
      // A point or an exponent makes the literal Numeric, whatever its value: 42 is Integer, while
      // 42.0 and 1e3 are Numeric.
      if (const auto* n = literal.get_if<ast::Literal::Number>())
        return n->value.find_first_of(".eE") != std::string::npos ? TypeClass::Numeric : TypeClass::Integer;
      switch (literal.tag()) {
        case ast::Literal::Tag::HexNumber: return TypeClass::Integer;
        case ast::Literal::Tag::HexString: case ast::Literal::Tag::BitString: case ast::Literal::Tag::ByteString:
          return TypeClass::Binary;
        case ast::Literal::Tag::Date: return TypeClass::Date;
        case ast::Literal::Tag::Time: return TypeClass::Time;
        case ast::Literal::Tag::Timestamp: case ast::Literal::Tag::Datetime: return TypeClass::Timestamp;
        default: return TypeClass::String;
      }
    }
    // These give a boolean whatever their operands are; bad operands are reported when the walk
    // reaches the node itself.
    case K::Boolean: case K::And: case K::Or: case K::Not: case K::Eq: case K::Neq: case K::Lt: case K::Lte:
    case K::Gt: case K::Gte: case K::Like: case K::ILike: case K::In: case K::Between: case K::IsNull:
    case K::IsTrue: case K::IsFalse: case K::Is:
      return TypeClass::Boolean;
    case K::Alias: return expression_type_class(e.as<ast::Alias>().this_);
    case K::Neg: return expression_type_class(e.as<ast::UnaryOp>().this_);
    case K::Cast: case K::TryCast: case K::SafeCast: return data_type_class(e.as<ast::Cast>().to);
    // The class is worked out bottom up: in (1 + 2) * 2.5 the sum is Integer, and the product with
    // a Numeric becomes Numeric.
    case K::Add: case K::Sub: case K::Mul: {
      const auto& op = e.as<ast::BinaryOp>();
      return binary_arithmetic(expression_type_class(op.left), expression_type_class(op.right));
    }
    // The operands are not looked at, so 4 / 2 is Numeric as well.
    case K::Div: case K::Mod: return TypeClass::Numeric;
    case K::Concat: return TypeClass::String;
    case K::Interval: return TypeClass::Interval;
    case K::CurrentDate: return TypeClass::Date;
    case K::CurrentTimestamp: return TypeClass::Timestamp;
    // Columns, calls and subqueries end here: their class can only come from an inferred type,
    // which operand_type_class asks for first.
    default: return TypeClass::Unknown;
  }
}

TypeClass operand_type_class(const Expression& e, DialectType dialect) {
  // Must come before the look at the inferred type, so that a call the dialect cannot annotate
  // counts as Unknown even if the node already carries a type.
  if (e.is(K::Function) && !optimizer::try_annotate_expression(e, dialect)) return TypeClass::Unknown;
  if (const ast::DataType* type = ast::inferred_type_of(e)) return data_type_class(*type);
  return expression_type_class(e);
}

namespace {

bool scalar(TypeClass c) { return is_scalar_class(c); }
bool temporal(TypeClass c) { return is_temporal_class(c); }
bool number(TypeClass c) { return is_number_class(c); }

// A dialect without a profile answers false, so callers need no null check of their own.
bool literal_as_number(D d) {
  const DialectTypingProfile* profile = typing_profile(d);
  return profile && profile->string_literal_as_number;
}

// A plain string literal whose text cannot be read as a value of `c`;
// temporal texts are not judged here.
bool literal_text_mismatch(const Expression& e, TypeClass c) {
  // For classes other than Boolean and the numbers the answer is false, which means not judged
  // rather than valid.
  return (c == TypeClass::Boolean || number(c)) && is_invalid_coercible_literal(e, c);
}

// Keeps a position that is already set. Otherwise it takes the first call or column in the walk
// that has a span, a column's own span before that of its name. If none has one, the diagnostic
// stays without a position.
void fill_missing_position(const Expression& node, ValidationDiagnostic& d) {
  if (d.line) return;
  optimizer::ExpressionWalk walk(node, false);
  while (const Expression* n = walk.next()) {
    if (const auto* call = n->get_if<ast::Function>(); call && call->span) return d.set_position(*call->span);
    if (const auto* column = n->get_if<ast::Column>()) {
      if (column->span) return d.set_position(*column->span);
      if (column->name.span) return d.set_position(*column->name.span);
    }
  }
}

// Collects the boolean conditions a node holds directly, each with the clause label that the
// message will show. The pointers refer into the statement, so they are valid only while it is
// alive and unchanged. Nodes of other kinds add nothing.
void clause_conditions(const Expression& node, std::vector<std::pair<const char*, const Expression*>>& out) {
  // One join can add two entries, since ON and MATCH_CONDITION are tested independently.
  auto joins = [&](const std::vector<ast::Join>& list) {
    for (const auto& join : list) {
      if (join.on) out.emplace_back("JOIN ON", &*join.on);
      if (join.match_condition) out.emplace_back("JOIN MATCH_CONDITION", &*join.match_condition);
    }
  };
  if (const auto* s = node.get_if<ast::Select>()) {
    if (s->prewhere) out.emplace_back("PREWHERE", &*s->prewhere);
    if (s->where_clause) out.emplace_back("WHERE", &s->where_clause->this_);
    if (s->having) out.emplace_back("HAVING", &s->having->this_);
    if (s->qualify) out.emplace_back("QUALIFY", &s->qualify->this_);
    joins(s->joins);
  } else if (const auto* u = node.get_if<ast::Update>()) {
    if (u->where_clause) out.emplace_back("WHERE", &u->where_clause->this_);
    joins(u->table_joins);
    joins(u->from_joins);
  } else if (const auto* d = node.get_if<ast::Delete>()) {
    if (d->where_clause) out.emplace_back("WHERE", &d->where_clause->this_);
  } else if (const auto* w = node.get_if<ast::Where>()) {
    out.emplace_back("WHERE", &w->this_);
  } else if (const auto* h = node.get_if<ast::Having>()) {
    out.emplace_back("HAVING", &h->this_);
  } else if (const auto* q = node.get_if<ast::Qualify>()) {
    out.emplace_back("QUALIFY", &q->this_);
  } else if (const auto* c = node.get_if<ast::OnConflict>()) {
    if (c->index_predicate) out.emplace_back("ON CONFLICT", &*c->index_predicate);
    if (c->where_) out.emplace_back("ON CONFLICT WHERE", &*c->where_);
  } else if (const auto* m = node.get_if<ast::Merge>()) {
    if (m->on) out.emplace_back("MERGE ON", &*m->on);
  } else if (const auto* when = node.get_if<ast::When>()) {
    if (when->condition) out.emplace_back("WHEN", &*when->condition);
  }
}

// Holds the state of one run over one statement. check_expression_types calls node() for each
// node, and node() chooses the checks. The first three members are filled by position there, so
// their order matters; the later ones have defaults and are assigned by name.
struct Checker {
  DialectType dialect;
  // Error flag for findings on conditions, logical operands and set-operation column classes. When
  // false the findings are still added, only not as errors.
  bool strict_boolean;
  Diagnostics& out;

  // For findings whose severity is strict_boolean; report_typed lets the caller choose the
  // severity instead.
  void report(const Expression& at, std::initializer_list<std::string_view> args, MessageId id) {
    ValidationDiagnostic d = make_diagnostic(id, strict_boolean, std::nullopt, args);
    fill_missing_position(at, d);
    out.push_back(std::move(d));
  }

  // Uses the clause rule, condition_accepted, which is stricter in Snowflake than the rule
  // operand() uses. WHERE 1 there has class Integer and is reported.
  void condition(const char* clause, const Expression& e) {
    // A call that cannot be annotated has no reliable class, so nothing is said about it.
    if (e.is(K::Function) && !optimizer::try_annotate_expression(e, dialect)) return;
    const TypeClass c = ast::inferred_type_of(e) ? data_type_class(*ast::inferred_type_of(e)) : expression_type_class(e);
    if (!condition_accepted(e, c, dialect)) report(e, {clause, type_class_name(c)}, MessageId::condition_not_boolean);
  }

  // AND, OR and NOT operands follow the IFF rule, so Snowflake's refusal of non-boolean scalars in
  // clauses does not reach them. A null side means the operand of NOT and selects the message
  // without a side.
  void operand(const Expression& e, const char* side) {
    const TypeClass c = operand_type_class(e, dialect);
    if (iff_condition_accepted(e, c, dialect)) return;
    if (side) report(e, {side, type_class_name(c)}, MessageId::logical_operand_not_boolean);
    else report(e, {type_class_name(c)}, MessageId::not_operand_not_boolean);
  }

  // Error flag for the operator, IN list and set-operation shape checks: strict mode in a typed
  // dialect. Single checks may lower it for one finding.
  bool strict_typed = false;

  void report_typed(const Expression& at, bool error, MessageId id, std::initializer_list<std::string_view> args) {
    ValidationDiagnostic d = make_diagnostic(id, error, std::nullopt, args);
    fill_missing_position(at, d);
    out.push_back(std::move(d));
  }

  // Has two ways to report. A pair the dialect refuses is an error in strict mode unless the
  // engine converts at run time. A pair it accepts is still reported, but not as an error, when it
  // depends on such a conversion between two non-literals.
  void comparison(const Expression& n) {
    const auto& op = n.as<ast::BinaryOp>();
    const TypeClass l = operand_type_class(op.left, dialect), r = operand_type_class(op.right, dialect);
    // Snowflake converts a string compared with another scalar, binary excepted. DuckDB is counted
    // only for = and <>, between different scalar classes that are not both numbers; its < and >
    // keep the strict severity.
    const bool runtime_conversion =
        (dialect == D::Snowflake && ((l == TypeClass::String && scalar(r) && r != TypeClass::String &&
                                      r != TypeClass::Binary) ||
                                     (r == TypeClass::String && scalar(l) && l != TypeClass::String &&
                                      l != TypeClass::Binary))) ||
        (dialect == D::DuckDB && (n.is(K::Eq) || n.is(K::Neq)) && l != r && scalar(l) && scalar(r) &&
         !(number(l) && number(r)));
    const std::string_view ln = type_class_name(l), rn = type_class_name(r);
    // Example for Snowflake: a string column = an integer column is reported without being an
    // error on either path. With a string literal on one side, an accepted pair stays silent,
    // because the literal was already judged by type_class_accepts.
    if (!type_class_accepts(dialect, op.left, op.right, l, r))
      report_typed(n, strict_typed && !runtime_conversion, MessageId::incompatible_comparison, {ln, rn});
    else if (runtime_conversion && !plain_string(op.left) && !plain_string(op.right))
      report_typed(n, false, MessageId::incompatible_comparison, {ln, rn});
  }

  // Silent when a class is unknown, when both sides are strings, and always in Snowflake. Any
  // other pair, such as Integer with String, is reported. The node must hold an ast::LikeOp, which
  // own_check tests before calling.
  void pattern(const Expression& n) {
    const auto& op = n.as<ast::LikeOp>();
    const TypeClass l = operand_type_class(op.left, dialect), r = operand_type_class(op.right, dialect);
    if (l == TypeClass::Unknown || r == TypeClass::Unknown || (l == TypeClass::String && r == TypeClass::String) ||
        dialect == D::Snowflake)
      return;
    report_typed(n, strict_typed, MessageId::like_operands, {type_class_name(l), type_class_name(r)});
  }

  // Each bound is tested against the value, not against the other bound. One refused bound is
  // enough, and there is a single finding that names all three classes.
  void range(const Expression& n) {
    const auto& b = n.as<ast::Between>();
    const TypeClass t = operand_type_class(b.this_, dialect), lo = operand_type_class(b.low, dialect),
                    hi = operand_type_class(b.high, dialect);
    if (type_class_accepts(dialect, b.this_, b.low, t, lo) && type_class_accepts(dialect, b.this_, b.high, t, hi))
      return;
    report_typed(n, strict_typed, MessageId::between_bounds,
                 {type_class_name(t), type_class_name(lo), type_class_name(hi)});
  }

  // First decides whether the engine would convert an operand to a number. If so, only the text of
  // a literal is judged; if not, the dialect's operand rules apply.
  void arithmetic(const Expression& n) {
    const auto& op = n.as<ast::BinaryOp>();
    const TypeClass l = operand_type_class(op.left, dialect), r = operand_type_class(op.right, dialect);
    if (l == TypeClass::Unknown || r == TypeClass::Unknown) return;
    bool conversion = false;
    // DuckDB's + is kept out of the conversion path and goes to arithmetic_operands_accepted.
    // Elsewhere one side must be a number, and either the dialect is untyped or the other side is
    // a string literal that its profile reads as a number.
    if (!(dialect == D::DuckDB && n.is(K::Add))) {
      if (number(l) && (!typed_dialect(dialect) || (plain_string(op.right) && literal_as_number(dialect))))
        conversion = true;
      else if (number(r) && (!typed_dialect(dialect) || (plain_string(op.left) && literal_as_number(dialect))))
        conversion = true;
    }
    // The whole node is passed along because the accepted pairs can depend on the operator.
    if (!conversion) {
      if (!arithmetic_operands_accepted(dialect, n, l, r))
        report_typed(n, strict_typed, MessageId::arithmetic_operands, {type_class_name(l), type_class_name(r)});
      return;
    }
    // Each literal is judged against the class of the other side. In 1 + 'abc' the right text is
    // tested as Integer and gives a finding that is never an error; 1 + '5' gives none.
    if (literal_text_mismatch(op.left, r) || literal_text_mismatch(op.right, l))
      report_typed(n, false, MessageId::arithmetic_literal_conversion, {});
  }

  // When null, INSERT and UPDATE assignments are not checked.
  const TableColumnIndex* index = nullptr;
  bool strict_assignment = false;
  // Keyed by node address, so it must not outlive the statement or be reused for another. Nested
  // set operations share the results instead of computing their branches again.
  ClassMemo class_memo{};
  // Created at the first Snowflake set operation and then reused for the rest of the run.
  std::shared_ptr<SnowflakeTypes> snowflake_types{};

  // True means the column pair gives no finding. The tests go from broad to narrow, and the
  // literal test comes last.
  bool pair_skipped(TypeClass a, TypeClass b, const Expression& left, std::optional<std::size_t> left_position,
                    const Expression& right, std::optional<std::size_t> right_position) const {
    using C = TypeClass;
    if (dialect == D::Generic && a == b) return true;
    // Outside Generic only PostgreSQL, BigQuery and DuckDB are judged, and only for two different
    // scalar classes.
    if (dialect != D::Generic &&
        (!scalar(a) || !scalar(b) || !dialect_in(dialect, {D::PostgreSQL, D::BigQuery, D::DuckDB}) || a == b))
      return true;
    if (a == C::Unknown || b == C::Unknown) return true;
    // Classes within the temporal family, or within the numbers, combine: Date with Timestamp,
    // Integer with Numeric.
    if ((temporal(a) && temporal(b)) || (number(a) && number(b))) return true;
    // Snowflake takes its own check, so only DuckDB's profile unifies here.
    const DialectTypingProfile* profile = typing_profile(dialect);
    auto structured_class = [](C c) { return c == C::Array || c == C::Map || c == C::Struct; };
    if (profile && profile->string_unifies_with_scalars &&
        ((a == C::String && !structured_class(b)) || (b == C::String && !structured_class(a))))
      return true;
    if (profile && profile->boolean_unifies_with_numbers &&
        ((a == C::Boolean && number(b)) || (b == C::Boolean && number(a))))
      return true;
    // A literal in one branch may still fit the class of the other, so each side is tested against
    // the opposite class. A side without a position has no literal to test.
    return (left_position && branch_column_literal_accepted(dialect, left, *left_position, b)) ||
           (right_position && branch_column_literal_accepted(dialect, right, *right_position, a));
  }

  // Finds the output classes of both branches, pairs the columns by name or by position, then
  // judges each pair. It stops early when the columns of a branch are not known, since no pairing
  // could be trusted.
  void set_operation(const Expression& n, const char* kind, const Expression& left, const Expression& right) {
    if (dialect == D::Snowflake) {
      if (!snowflake_types) snowflake_types = make_snowflake_types();
      return check_snowflake_set_operation(n, strict_typed, *snowflake_types, out);
    }
    auto l = query_output_classes(left, dialect, &class_memo);
    if (!l) return;
    auto r = query_output_classes(right, dialect, &class_memo);
    if (!r) return;
    auto aligned = optimizer::set_operation_info(n, dialect);
    if (!aligned.ok()) {
      out.push_back(make_diagnostic(MessageId::set_operation_alignment, strict_typed, std::nullopt,
                                    {aligned.error().message()}));
      return;
    }
    std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> pairs;
    // A value here means alignment by name. It supplies the positions, and either may be empty for
    // a column that one branch lacks.
    if (aligned->has_value()) {
      for (const auto& column : **aligned) pairs.emplace_back(column.left, column.right);
    } else if (l->size() != r->size()) {
      out.push_back(make_diagnostic(MessageId::set_operation_column_count, strict_typed, std::nullopt,
                                    {kind, std::to_string(l->size()), std::to_string(r->size())}));
      // Leaves before pairing by position, which would run past the shorter list: 2 columns
      // against 3 give this one finding and no type findings.
      return;
    } else {
      for (std::size_t i = 0; i < l->size(); ++i) pairs.emplace_back(i, i);
    }
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      const auto [lp, rp] = pairs[k];
      // An empty side gives Unknown, which pair_skipped lets pass.
      const TypeClass a = side_class(*l, lp), b = side_class(*r, rp);
      if (pair_skipped(a, b, left, lp, right, rp)) continue;
      // Every bad pair gets its own finding, and columns are counted from 1 in the message.
      out.push_back(make_diagnostic(MessageId::set_operation_column_types, strict_boolean, std::nullopt,
                                    {kind, std::to_string(k + 1), type_class_name(a), type_class_name(b)}));
    }
  }

  // IN list items against the tested value; the first refused item only.
  void list(const Expression& n) {
    const auto& in = n.as<ast::In>();
    // An IN without listed items has nothing to compare here.
    if (in.expressions.empty()) return;
    const TypeClass t = operand_type_class(in.this_, dialect);
    for (const auto& item : in.expressions) {
      const TypeClass c = operand_type_class(item, dialect);
      if (type_class_accepts(dialect, in.this_, item, t, c)) continue;
      bool error = strict_typed;
      // Snowflake and DuckDB convert between strings and many scalars at run time, so those
      // refusals are not errors. An integer tested against 'abc' is no error, while a date tested
      // against the number 1 is one in strict mode.
      if (strict_typed && (dialect == D::Snowflake || dialect == D::DuckDB)) {
        if (t == TypeClass::String) error = c == TypeClass::Binary || structured(c);
        else error = !(c == TypeClass::String && (t == TypeClass::Boolean || number(t) || temporal(t)));
      }
      report_typed(n, error, MessageId::in_item_type, {type_class_name(c), type_class_name(t)});
      return;
    }
  }

  TypeCheckOptions options{};
  // Matches the names supplied by the caller, ignoring ASCII case. Without a list no function is
  // known.
  bool known_function(const Expression& n) const {
    const auto* call = n.get_if<ast::Function>();
    if (!call || !options.known_functions) return false;
    for (const auto& name : *options.known_functions)
      if (optimizer::ascii_iequals(name, call->name)) return true;
    return false;
  }

  // The node's own check, by kind.
  void own_check(const Expression& n) {
    if (index) {
      const AssignmentContext run{dialect, *index, strict_typed, strict_assignment};
      if (const auto* insert = n.get_if<ast::Insert>()) check_insert_assignments(*insert, run, out);
      else if (const auto* update = n.get_if<ast::Update>()) check_update_assignments(*update, run, out);
    }
    if (const auto* u = n.get_if<ast::Union>()) set_operation(n, "UNION", u->left, u->right);
    else if (const auto* i = n.get_if<ast::Intersect>()) set_operation(n, "INTERSECT", i->left, i->right);
    else if (const auto* e = n.get_if<ast::Except>()) set_operation(n, "EXCEPT", e->left, e->right);
    if (n.is(K::And) || n.is(K::Or)) {
      const auto& op = n.as<ast::BinaryOp>();
      operand(op.left, "left");
      operand(op.right, "right");
    } else if (n.is(K::Not)) {
      operand(n.as<ast::UnaryOp>().this_, nullptr);
    } else if (n.is(K::Eq) || n.is(K::Neq) || n.is(K::Lt) || n.is(K::Lte) || n.is(K::Gt) || n.is(K::Gte)) {
      comparison(n);
    } else if ((n.is(K::Like) || n.is(K::ILike)) && n.get_if<ast::LikeOp>()) {
      pattern(n);
    } else if (n.is(K::Between)) {
      range(n);
    } else if (n.is(K::In)) {
      list(n);
    } else if (n.is(K::Add) || n.is(K::Sub) || n.is(K::Mul) || n.is(K::Div) || n.is(K::Mod)) {
      // The kind alone does not prove the payload, so the record type is tested before
      // arithmetic() reads it as a BinaryOp.
      if (n.get_if<ast::BinaryOp>()) arithmetic(n);
    } else if (const auto* call = n.get_if<ast::Function>()) {
      if (!options.unknown_functions) return;
      // Findings appended after this index come from the call check; only those are given the
      // call's position.
      const std::size_t before = out.size();
      check_dialect_function(*call, dialect, options.catalogue, strict, out);
      for (std::size_t i = before; i < out.size(); ++i) fill_missing_position(n, out[i]);
    }
  }

  bool strict = false;

  void node(const Expression& n) {
    std::vector<std::pair<const char*, const Expression*>> conditions;
    clause_conditions(n, conditions);
    for (const auto& [clause, e] : conditions) condition(clause, *e);
    // Skips the checks of the call itself. Its arguments are separate nodes and are still visited
    // by the walk.
    if (known_function(n)) return;
    // Findings without a place of their own are placed at the node (the
    // operator checks place theirs as they report).
    auto placed_at_node = [&](auto&& check) {
      const std::size_t before = out.size();
      check();
      for (std::size_t i = before; i < out.size(); ++i) fill_missing_position(n, out[i]);
    };
    // The run writes into the same list as the checker, which lets placed_at_node recognise new
    // findings by the list's size.
    NodeCheckRun run{dialect, strict_typed, options.catalogue, index, options.known_types, &class_memo, out};
    bool registry = false;
    placed_at_node([&] {
      // True when a signature covered the node. The node type check runs in either case.
      registry = check_function_arguments(n, run);
      check_expression_node_types(n, run);
    });
    // An operator or special form covered by a signature has been judged, and own_check would
    // report it a second time. A generic call goes on, because its catalogue check is in
    // own_check.
    if (registry && !n.is(K::Function)) return;
    own_check(n);
    // A call without a signature: the fixed argument rules.
    if (!registry) placed_at_node([&] { check_function_kind_arguments(n, run); });
  }
};

}  // namespace

// Appends to out and leaves earlier findings in place. Without strict the same walk runs, but the
// checker's error flags are all false.
void check_expression_types(Diagnostics& out, const Expression& statement, DialectType dialect, bool strict,
                            const TableColumnIndex& index, const TypeCheckOptions& options) {
  Checker checker{dialect, strict && dialect_in(dialect, {D::Generic, D::PostgreSQL, D::BigQuery, D::Snowflake}), out};
  checker.options = options;
  checker.strict = strict;
  checker.strict_typed = strict && typed_dialect(dialect);
  // Snowflake is in the boolean list above but not in this one, so strict mode treats its
  // conditions and its assignments differently.
  checker.strict_assignment = strict && dialect_in(dialect, {D::Generic, D::PostgreSQL, D::BigQuery});
  checker.index = &index;
  // An explicit stack keeps the walk itself from using call depth on deeply nested statements. A
  // node is checked before its children.
  std::vector<const Expression*> stack{&statement};
  while (!stack.empty()) {
    const Expression* n = stack.back();
    stack.pop_back();
    checker.node(*n);
    auto children = direct_children(*n);
    // Pushed in reverse so that the first child is popped first: children a, b, c are visited as a
    // with its subtree, then b, then c, and findings keep that order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace varilex::validation
