// Calls of built-in functions: the argument count Snowflake allows, the
// class of each argument against the kind its signature expects (with the
// dialect's implicit conversions, and a warning where a value converts only
// at run time), a few per-function rules, and whether the arguments of
// COALESCE and its kin can be brought to one class. Calls without a
// signature fall back to the fixed rules of the dedicated function kinds.
#include <algorithm>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/types/statement_annotation.h"
#include "sql/traversal/walk.h"
#include "sql/validation/builtin_signatures.h"
#include "sql/validation/expression_checks.h"
#include "sql/validation/function_checks.h"
#include "sql/validation/temporal_literals.h"
#include "sql/validation/type_compatibility.h"

namespace varilex::validation {

namespace {

using K = ExpressionKind;
using C = TypeClass;
using D = DialectType;
using A = ArgumentCategory;

// Relies on the order of the enumerators: Json and everything declared after it count as complex,
// so a new class placed behind Json joins them.
bool complex_class(C c) { return c >= C::Json; }

// The arguments are pointers into the checked node, which must outlive the call. Their order
// matters, as the signature kinds are matched to them by position.
struct Call {
  std::string key;
  std::vector<const Expression*> args;
};

// Adds the address of the value held in the optional, not a copy. An absent part adds nothing, so
// the size of the list reflects the arguments present.
void push(std::vector<const Expression*>& args, const std::optional<Expression>& e) {
  if (e) args.push_back(&*e);
}

// The key a call is checked under and its arguments, in order; none for a
// node that is no call of a checked kind.
std::optional<Call> call_of(const Expression& node) {
  Call call;
  auto& args = call.args;
  switch (node.kind()) {
    case K::Function: {
      const auto& f = node.as<ast::Function>();
      // The canonical name lets different spellings of one function share a signature.
      call.key = canonical_function_name(f.name);
      for (const auto& a : f.args) args.push_back(&a);
      return call;
    }
    case K::AggregateFunction: {
      const auto& f = node.as<ast::AggregateFunction>();
      call.key = canonical_function_name(f.name);
      for (const auto& a : f.args) args.push_back(&a);
      return call;
    }
    case K::Upper: case K::Lower: case K::Length: case K::LTrim: case K::RTrim: case K::Abs: case K::Sqrt:
      args.push_back(&node.as<ast::UnaryFunc>().this_);
      break;
    case K::Sum: case K::Avg: case K::Min: case K::Max: case K::Stddev: case K::StddevPop: case K::StddevSamp:
    case K::Variance: case K::VarPop: case K::VarSamp:
      args.push_back(&node.as<ast::AggFunc>().this_);
      break;
    case K::FirstValue: case K::LastValue: args.push_back(&node.as<ast::ValueFunc>().this_); break;
    case K::Left: case K::Right: {
      const auto& f = node.as<ast::LeftRightFunc>();
      args = {&f.this_, &f.length};
      break;
    }
    case K::Power: {
      const auto& f = node.as<ast::BinaryFunc>();
      args = {&f.this_, &f.expression};
      break;
    }
    case K::Greatest: case K::Least: case K::Coalesce:
      for (const auto& e : node.as<ast::VarArgFunc>().expressions) args.push_back(&e);
      break;
    case K::Lead: case K::Lag: {
      const auto& f = node.as<ast::LeadLagFunc>();
      args.push_back(&f.this_);
      push(args, f.offset);
      push(args, f.default_);
      break;
    }
    case K::Round: {
      const auto& f = node.as<ast::RoundFunc>();
      args.push_back(&f.this_);
      push(args, f.decimals);
      break;
    }
    case K::Floor: {
      const auto& f = node.as<ast::FloorFunc>();
      args.push_back(&f.this_);
      push(args, f.scale);
      break;
    }
    case K::Ceil: {
      const auto& f = node.as<ast::CeilFunc>();
      args.push_back(&f.this_);
      push(args, f.decimals);
      break;
    }
    case K::Trim: {
      const auto& f = node.as<ast::TrimFunc>();
      args.push_back(&f.this_);
      push(args, f.characters);
      break;
    }
    case K::Substring: {
      const auto& f = node.as<ast::SubstringFunc>();
      args = {&f.this_, &f.start};
      push(args, f.length);
      break;
    }
    case K::Replace: {
      const auto& f = node.as<ast::ReplaceFunc>();
      args = {&f.this_, &f.old, &f.new_};
      break;
    }
    case K::StringAgg: {
      const auto& f = node.as<ast::StringAggFunc>();
      args.push_back(&f.this_);
      push(args, f.separator);
      break;
    }
    case K::ListAgg: {
      const auto& f = node.as<ast::ListAggFunc>();
      args.push_back(&f.this_);
      push(args, f.separator);
      // Sets its key by hand and returns, so the kind_key step after the switch is skipped.
      call.key = "listagg";
      return call;
    }
    case K::NullIf: case K::IfNull: {
      const auto& f = node.as<ast::BinaryFunc>();
      args = {&f.this_, &f.expression};
      call.key = node.is(K::NullIf) ? "nullif" : "ifnull";
      return call;
    }
    case K::NTile:
      push(args, node.as<ast::NTileFunc>().num_buckets);
      call.key = "ntile";
      return call;
    default: return std::nullopt;
  }
  // Reached by the kinds that left the switch with break; their key comes from the node kind.
  call.key = std::string(kind_key(node.kind()));
  return call;
}

void report_argument_type(Diagnostics& out, std::string_view function, std::size_t index, C c,
                          std::string_view expectation, bool accepted, bool strict) {
  // An Unknown class is dropped here, so the acceptance functions need no case of their own for
  // it.
  if (c == C::Unknown || accepted) return;
  // A complex class takes the non-strict form of the message even in a strict run. The index
  // counts from 0 and the message from 1, so index 0 is shown as argument 1.
  out.push_back(make_diagnostic(MessageId::argument_type, strict && !complex_class(c), std::nullopt,
                                {function, std::to_string(index + 1), expectation, type_class_name(c)}));
}

// The order decides: complex classes pass in every dialect but Generic, then a typing profile
// settles the answer by its list, and the MySQL and SQLite number rule is reached only when the
// dialect has no profile.
bool boolean_argument_accepted(C c, D dialect) {
  if (c == C::Unknown || c == C::Boolean) return true;
  if (dialect != D::Generic && complex_class(c)) return true;
  if (const DialectTypingProfile* profile = typing_profile(dialect))
    return std::find(profile->boolean_classes.begin(), profile->boolean_classes.end(), c) !=
           profile->boolean_classes.end();
  if (dialect == D::MySQL || dialect == D::SQLite) return is_number_class(c);
  return false;
}

// Tells whether the class fits the expected kind before string leniency is considered;
// check_argument combines this with the two functions below.
bool base_acceptance(A kind, C c, const std::string& key, D dialect, const Expression& argument) {
  switch (kind) {
    case A::Any: return true;
    case A::Numeric: return is_number_class(c);
    case A::Integer:
      // A Numeric value fits an integer parameter directly in these three dialects, so a length of
      // class Numeric passes this step in PostgreSQL but not in MySQL.
      return c == C::Integer ||
             (c == C::Numeric && (dialect == D::PostgreSQL || dialect == D::Snowflake || dialect == D::DuckDB));
    case A::String:
      // Binary input counts as a string for substr and substring alone, and only in these two
      // dialects.
      return c == C::String || (c == C::Binary && (key == "substr" || key == "substring") &&
                                (dialect == D::PostgreSQL || dialect == D::BigQuery));
    case A::Sequence: return c == C::String || c == C::Binary || c == C::Array;
    case A::Temporal: return temporal_argument_accepted(key, dialect, argument, c);
    case A::Boolean: return boolean_argument_accepted(c, dialect);
  }
  return false;
}

bool snowflake_leniency(A kind, C c, const std::string& key, D dialect, const Expression& argument) {
  if (dialect != D::Snowflake) return false;
  // String and sequence parameters take a value of any class in Snowflake. The lines below cover
  // the opposite direction, a string given where a number or a temporal value is expected.
  if (kind == A::String || kind == A::Sequence) return true;
  if (c != C::String) return false;
  if (kind == A::Numeric || kind == A::Integer) return true;
  if (kind == A::Temporal) return temporal_argument_accepted(key, dialect, argument, C::String);
  return false;
}

bool literal_flag(A kind, D dialect, const Expression& argument) {
  if (kind != A::Numeric && kind != A::Integer && kind != A::Boolean) return false;
  const DialectTypingProfile* profile = typing_profile(dialect);
  if (!profile) return true;
  // With a profile, only a literal can use the conversion flags; a column of class String does not
  // qualify.
  if (!plain_string_literal(argument)) return false;
  return kind == A::Boolean ? profile->string_literal_as_boolean : profile->string_literal_as_number;
}

// Checks one argument in two stages. A string accepted where another class is expected goes to the
// run-time conversion test and stops there; everything else goes to the type report with the
// combined acceptance.
void check_argument(const std::string& key, std::size_t i, A kind, const Expression& argument, D dialect,
                    bool strict, Diagnostics& out) {
  const C c = operand_type_class(argument, dialect);
  // SUM and AVG over an interval are let through outside DuckDB, whatever the signature says.
  const bool suppressed = c == C::Interval && (key == "sum" || key == "avg") && dialect != D::DuckDB;
  const bool accepted = base_acceptance(kind, c, key, dialect, argument) ||
                        snowflake_leniency(kind, c, key, dialect, argument) || literal_flag(kind, dialect, argument);
  const bool converts = kind == A::Numeric || kind == A::Integer || kind == A::Temporal || kind == A::Boolean;
  if (converts && c == C::String && accepted) {
    // Integer and Numeric parameters are both tested against Numeric, and temporal ones against
    // Timestamp.
    const C target = kind == A::Temporal ? C::Timestamp : kind == A::Boolean ? C::Boolean : C::Numeric;
    // A literal can be judged now, a column cannot. For a numeric parameter that accepts strings,
    // '12' passes silently, while 'abc' or a string column is reported as converting at run time.
    // Strict is passed as false so that a strict run does not raise the severity.
    if (!plain_string_literal(argument) || is_invalid_coercible_literal(argument, target))
      out.push_back(make_diagnostic(MessageId::argument_runtime_conversion, false, std::nullopt,
                                    {key, std::to_string(i + 1)}));
    return;
  }
  // In DuckDB a string in an integer parameter of lag, lead or ntile is still reported, but in the
  // non-strict form.
  const bool factor =
      !(dialect == D::DuckDB && c == C::String && kind == A::Integer && (key == "lag" || key == "lead" || key == "ntile"));
  report_argument_type(out, key, i, c, argument_category_name(kind), suppressed || accepted, strict && factor);
}

// A column or subquery anywhere in the offset makes it no constant.
bool refers_to_rows(const Expression& e) {
  // Uses an explicit stack instead of recursion, so a deeply nested expression does not use up the
  // call stack. The visiting order does not matter, as one hit settles the answer: 1 + 1 gives
  // false, n + 1 with a column n gives true.
  std::vector<const Expression*> stack{&e};
  while (!stack.empty()) {
    const Expression* n = stack.back();
    stack.pop_back();
    if (n->is(K::Column) || n->is(K::Subquery)) return true;
    append_direct_children(*n, stack);
  }
  return false;
}

}  // namespace

void check_builtin_arity(std::string_view name, std::size_t count, D dialect, bool strict, Diagnostics& out) {
  // A dialect and name without an entry are not checked at all.
  const auto entry = snowflake_function_signature(signature_dialect_name(dialect), name);
  if (!entry) return;
  // Both bounds are inclusive and a missing max means no upper limit. With min 1 and max 2, counts
  // 1 and 2 pass while 0 and 3 are reported.
  if (count >= entry->min && (!entry->max || count <= *entry->max)) return;
  out.push_back(make_diagnostic(MessageId::builtin_arity, strict, std::nullopt, {name, std::to_string(count)}));
}

// Picks one argument as the anchor and compares the others with its class. If no argument
// qualifies, because they are all plain string literals or of Unknown class, there is nothing to
// compare and no finding.
void check_unifiable_arguments(const std::vector<const Expression*>& arguments, D dialect, bool strict,
                               Diagnostics& out) {
  const Expression* anchor = nullptr;
  C h = C::Unknown;
  for (const Expression* a : arguments) {
    // A string literal may convert to another class, so it does not set the class for the rest. In
    // COALESCE('a', 1, d) the anchor is 1 and its class is the one compared.
    if (plain_string_literal(*a)) continue;
    const C c = operand_type_class(*a, dialect);
    if (c == C::Unknown) continue;
    anchor = a;
    h = c;
    break;
  }
  if (!anchor) return;
  // Starts again from the first argument, so literals skipped while looking for the anchor are
  // compared with it as well.
  for (const Expression* a : arguments) {
    const C d = operand_type_class(*a, dialect);
    // DuckDB lets booleans and numbers mix, whichever of the two the anchor is; these two lines
    // cover both directions.
    if (dialect == D::DuckDB && h == C::Boolean && is_number_class(d)) continue;
    if (dialect == D::DuckDB && is_number_class(h) && d == C::Boolean) continue;
    if (type_class_accepts(dialect, *anchor, *a, h, d)) continue;
    out.push_back(make_diagnostic(MessageId::cannot_unify, strict, std::nullopt,
                                  {type_class_name(h), type_class_name(d)}));
    // Stopping here keeps the promise of at most one finding for the whole list.
    return;
  }
}

// Runs the count checks, then the class of each argument, then the rules tied to single functions.
// A false result does not mean that nothing was reported: the built-in count check comes before
// the signature lookup and may already have added a finding.
bool check_function_arguments(const Expression& node, NodeCheckRun& run) {
  std::optional<Call> call = call_of(node);
  if (!call) return false;
  const D dialect = run.dialect;
  const std::string& key = call->key;
  auto& args = call->args;
  // Generic calls are counted under the name as written, only lowered, while the signature lookup
  // uses the canonical key. An alias can therefore have count limits of its own.
  const std::string arity_name =
      node.is(K::Function) ? optimizer::ascii_lower(node.as<ast::Function>().name) : key;
  check_builtin_arity(arity_name, args.size(), dialect, run.strict, run.out);
  const auto signature = builtin_function_signature(signature_dialect_name(dialect), key);
  if (!signature) return false;
  // Applies to nodes other than generic Function calls, and only when the catalogue has an entry
  // for the key.
  if (run.catalogue && !node.is(K::Function) && run.catalogue->function_arities(dialect, key, key))
    check_function_call(key, args.size(), dialect, run.catalogue, run.strict, run.out);
  // STRFTIME(format, value) is read as STRFTIME(value, format).
  if (key == "strftime" && dialect == D::DuckDB && args.size() == 2) {
    // The swap happens only when the second argument is known to be temporal, so strftime('%Y',
    // ts) is checked as (ts, '%Y') and a call already in the other order is left alone. Only the
    // pointers move, not the node, and argument numbers in later findings follow the swapped
    // order.
    const C second = operand_type_class(*args[1], dialect);
    if (is_temporal_class(second)) std::swap(args[0], args[1]);
  }
  // The size test has to come before args[1] is read, because the offset of LAG is optional.
  if (dialect == D::Snowflake && key == "lag" && args.size() >= 2 && refers_to_rows(*args[1]))
    run.out.push_back(make_diagnostic(MessageId::lag_offset_not_constant, run.strict, std::nullopt));
  // Protects both lists: with three kinds and two arguments only positions 0 and 1 are checked,
  // and arguments beyond the signature get no class check. Wrong counts are left to the count
  // checks above.
  const std::size_t checked = std::min(signature->kinds.size(), args.size());
  for (std::size_t i = 0; i < checked; ++i)
    check_argument(key, i, signature->kinds[i], *args[i], dialect, run.strict, run.out);
  // The two aggregates differ in what they take besides numbers: avg accepts temporal values and
  // sum accepts booleans.
  if (dialect == D::DuckDB && !args.empty() && (key == "avg" || key == "sum")) {
    const C c = operand_type_class(*args[0], dialect);
    if (key == "avg")
      report_argument_type(run.out, key, 0, c, "numeric or temporal", is_number_class(c) || is_temporal_class(c),
                           run.strict);
    else
      report_argument_type(run.out, key, 0, c, "numeric or boolean", is_number_class(c) || c == C::Boolean,
                           run.strict);
  }
  if (key == "coalesce" || key == "greatest" || key == "least" || key == "nvl" || key == "ifnull" ||
      key == "nullif") {
    // A nullif mismatch takes the non-strict form in Snowflake and DuckDB even in a strict run;
    // the other functions in this group follow the run's setting.
    const bool strict = key == "nullif" ? run.strict && dialect != D::Snowflake && dialect != D::DuckDB : run.strict;
    check_unifiable_arguments(args, dialect, strict, run.out);
  }
  // With no arguments the loops above have nothing to look at, so the empty call needs its own
  // finding.
  if (node.is(K::Coalesce) && args.empty())
    run.out.push_back(make_diagnostic(MessageId::coalesce_without_arguments, run.strict, std::nullopt));
  return true;
}

namespace {

// A smaller set than the signature categories, used by the fallback rules below. A new value needs
// a case in both expectation_text and meets, which otherwise return an empty text and false for
// it.
enum class Expect : std::uint8_t { String, Numeric, StringOrBinary };

std::string_view expectation_text(Expect e) {
  switch (e) {
    case Expect::String: return "a string argument";
    case Expect::Numeric: return "a numeric argument";
    case Expect::StringOrBinary: return "a string or binary argument";
  }
  return {};
}

bool meets(Expect e, C c) {
  switch (e) {
    case Expect::String: return c == C::String;
    case Expect::Numeric: return is_number_class(c);
    case Expect::StringOrBinary: return c == C::String || c == C::Binary;
  }
  return false;
}

// The name is what findings show as the function. It is a view, so it has to refer to text that
// outlives the rule, as the string literals below do. The argument pointers lead into the checked
// node.
struct KindRule {
  std::string_view name;
  std::vector<std::pair<const Expression*, Expect>> args;
};

std::optional<KindRule> kind_rule(const Expression& node) {
  using E = Expect;
  KindRule rule;
  // Appends to the rule, so it must be called after the rule is assigned in a case; the assignment
  // replaces the argument list and would drop anything added earlier.
  auto optional = [&](const std::optional<Expression>& e, Expect x) {
    if (e) rule.args.emplace_back(&*e, x);
  };
  switch (node.kind()) {
    case K::Upper: case K::Lower: case K::LTrim: case K::RTrim: case K::Reverse:
      // These kinds share one group name, so a finding for UPPER(1) names string_function,
      // argument 1, and not upper.
      return KindRule{"string_function", {{&node.as<ast::UnaryFunc>().this_, E::String}}};
    case K::Abs: case K::Sqrt: case K::Cbrt: case K::Ln: case K::Exp:
      return KindRule{"numeric_function", {{&node.as<ast::UnaryFunc>().this_, E::Numeric}}};
    case K::Floor: {
      const auto& f = node.as<ast::FloorFunc>();
      rule = {"floor", {{&f.this_, E::Numeric}}};
      optional(f.scale, E::Numeric);
      return rule;
    }
    case K::Ceil: {
      const auto& f = node.as<ast::CeilFunc>();
      rule = {"ceil", {{&f.this_, E::Numeric}}};
      optional(f.decimals, E::Numeric);
      return rule;
    }
    case K::Round: {
      const auto& f = node.as<ast::RoundFunc>();
      rule = {"round", {{&f.this_, E::Numeric}}};
      optional(f.decimals, E::Numeric);
      return rule;
    }
    case K::Log: {
      const auto& f = node.as<ast::LogFunc>();
      rule = {"log", {{&f.this_, E::Numeric}}};
      optional(f.base, E::Numeric);
      return rule;
    }
    case K::Power: {
      const auto& f = node.as<ast::BinaryFunc>();
      return KindRule{"power", {{&f.this_, E::Numeric}, {&f.expression, E::Numeric}}};
    }
    case K::Length: return KindRule{"length", {{&node.as<ast::UnaryFunc>().this_, E::StringOrBinary}}};
    case K::Trim: {
      const auto& f = node.as<ast::TrimFunc>();
      rule = {"trim", {{&f.this_, E::String}}};
      optional(f.characters, E::String);
      return rule;
    }
    case K::Substring: {
      const auto& f = node.as<ast::SubstringFunc>();
      // Stricter than the signature path, where some dialects also take binary input for
      // substring; here only the String class meets the first expectation.
      rule = {"substring", {{&f.this_, E::String}, {&f.start, E::Numeric}}};
      optional(f.length, E::Numeric);
      return rule;
    }
    case K::Left: case K::Right: {
      const auto& f = node.as<ast::LeftRightFunc>();
      return KindRule{"left_right", {{&f.this_, E::String}, {&f.length, E::Numeric}}};
    }
    case K::Lpad: case K::Rpad: {
      const auto& f = node.as<ast::PadFunc>();
      rule = {"pad", {{&f.this_, E::String}, {&f.length, E::Numeric}}};
      optional(f.fill, E::String);
      return rule;
    }
    case K::Repeat: {
      const auto& f = node.as<ast::RepeatFunc>();
      return KindRule{"repeat", {{&f.this_, E::String}, {&f.times, E::Numeric}}};
    }
    case K::Replace: {
      const auto& f = node.as<ast::ReplaceFunc>();
      return KindRule{"replace", {{&f.this_, E::String}, {&f.old, E::String}, {&f.new_, E::String}}};
    }
    default: return std::nullopt;
  }
}

// Argument expectations of generic calls by canonical name; a rule applies
// only to an argument the call has.
std::vector<Expect> name_rule(std::string_view name) {
  using E = Expect;
  if (name == "ln" || name == "abs" || name == "exp" || name == "sqrt" || name == "cbrt") return {E::Numeric};
  // The second expectation covers the optional precision of the rounding functions as well as the
  // exponent of pow; a call with one argument does not reach it.
  if (name == "pow" || name == "power" || name == "ceil" || name == "ceiling" || name == "round" || name == "floor")
    return {E::Numeric, E::Numeric};
  if (name == "length" || name == "char_length" || name == "character_length") return {E::StringOrBinary};
  if (name == "trim" || name == "reverse" || name == "upper" || name == "lower" || name == "ltrim" ||
      name == "rtrim")
    return {E::String};
  if (name == "substr" || name == "substring") return {E::String, E::Numeric, E::Numeric};
  if (name == "left" || name == "right" || name == "repeat") return {E::String, E::Numeric};
  if (name == "lpad" || name == "rpad") return {E::String, E::Numeric, E::String};
  if (name == "replace") return {E::String, E::String, E::String};
  // An empty list means the name has no rule, and the caller's loop then checks nothing.
  return {};
}

}  // namespace

// Compares each class directly with the expectation, without the dialect conversions of the
// signature path. Generic calls are matched by canonical name and dedicated nodes by kind, so the
// same function can appear under different names in findings: upper for a generic call,
// string_function for an Upper node.
void check_function_kind_arguments(const Expression& node, NodeCheckRun& run) {
  auto check = [&](std::string_view name, std::size_t i, const Expression& argument, Expect e) {
    const C c = operand_type_class(argument, run.dialect);
    report_argument_type(run.out, name, i, c, expectation_text(e), meets(e, c), run.strict);
  };
  if (const auto* call = node.get_if<ast::Function>()) {
    const std::string name = canonical_function_name(call->name);
    const std::vector<Expect> rules = name_rule(name);
    // Stops at the shorter of the two lists, so left(x) has only its first argument checked and
    // extra arguments are ignored.
    for (std::size_t i = 0; i < rules.size() && i < call->args.size(); ++i) check(name, i, call->args[i], rules[i]);
    return;
  }
  if (auto rule = kind_rule(node))
    for (std::size_t i = 0; i < rule->args.size(); ++i) check(rule->name, i, *rule->args[i].first, rule->args[i].second);
}

}  // namespace varilex::validation
