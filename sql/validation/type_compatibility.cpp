/*
 * Decides which value classes may meet by reading two constant tables from the generated include,
 * kTypingProfiles and kArithmeticPairs. A dialect's position in the first is also its row in the
 * second, so the two must keep the same order. The comparison and arithmetic checks let unknown
 * classes and pairs of numbers through before they consult a table. Where a string literal may
 * stand in for another class, the profile's flags decide, and plain_string_literal tells what
 * counts as one.
 */
#include "sql/validation/type_compatibility.h"

#include <charconv>

#include "sql/ast/records.h"
#include "sql/validation/temporal_literals.h"

namespace varilex::validation {

#include "sql/validation/generated/typing_profiles.inc"

namespace {

using K = ExpressionKind;
using C = TypeClass;
using D = DialectType;

// A dialect without a profile gives the table's size, so callers must test the result before
// indexing with it.
std::size_t profile_index(D dialect) noexcept {
  for (std::size_t i = 0; i < std::size(kTypingProfiles); ++i)
    if (kTypingProfiles[i].dialect == dialect) return i;
  return std::size(kTypingProfiles);
}

// Narrower than is_temporal_class: without Interval here, string_literal_stands_for never lets
// text pass as an interval.
bool point_in_time(C c) noexcept { return c == C::Date || c == C::Time || c == C::Timestamp; }

bool compatible_pair(const DialectTypingProfile& profile, C a, C b) noexcept {
  for (const ClassPair& p : profile.compatible_pairs)
    if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return true;
  return false;
}

// The operator column of the arithmetic table.
std::size_t operator_column(const Expression& op) noexcept {
  // These numbers index the middle dimension of kArithmeticPairs and must match its layout.
  switch (op.kind()) {
    case K::Add: return 0;
    case K::Sub: return 1;
    case K::Mul: return 2;
    case K::Div: return 3;
    default: return 4;
  }
}

}  // namespace

const DialectTypingProfile* typing_profile(D dialect) noexcept {
  const std::size_t i = profile_index(dialect);
  return i < std::size(kTypingProfiles) ? &kTypingProfiles[i] : nullptr;
}

std::string_view argument_category_name(ArgumentCategory c) noexcept {
  // Indexed by the enumerator's value without a range check, so the names must follow the order of
  // ArgumentCategory.
  static constexpr std::string_view kNames[] = {"Any", "Numeric", "Integer", "String", "Sequence", "Temporal",
                                                "Boolean"};
  return kNames[static_cast<std::size_t>(c)];
}

const std::string* plain_string_literal(const Expression& e) noexcept {
  const Expression* n = &e;
  // Wrappers may nest in any order, as in ('5') AS x, so peel until neither matches.
  for (;;) {
    if (const auto* alias = n->get_if<ast::Alias>()) n = &alias->this_;
    else if (const auto* paren = n->get_if<ast::Paren>()) n = &paren->this_;
    else break;
  }
  const auto* literal = n->get_if<ast::Literal>();
  const auto* text = literal ? literal->get_if<ast::Literal::String>() : nullptr;
  return text ? &text->value : nullptr;
}

bool string_literal_stands_for(const DialectTypingProfile& profile, C c) noexcept {
  if (point_in_time(c)) return profile.string_literal_as_temporal;
  if (is_number_class(c)) return profile.string_literal_as_number;
  if (c == C::Boolean) return profile.string_literal_as_boolean;
  return false;
}

bool is_invalid_coercible_literal(const Expression& e, C target) {
  const std::string* text = plain_string_literal(e);
  if (!text) return false;
  switch (target) {
    case C::Boolean: {
      std::string lower;
      // Folds ASCII letters only and trims nothing: 'TRUE' matches a spelling, ' true' does not.
      for (char c : *text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      for (std::string_view word : {"t", "f", "y", "n", "1", "0", "no", "yes", "true", "false"})
        if (lower == word) return false;
      return true;
    }
    case C::Integer: case C::Numeric: {
      std::string_view t = *text;
      auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
      while (!t.empty() && space(t.front())) t.remove_prefix(1);
      while (!t.empty() && space(t.back())) t.remove_suffix(1);
      // from_chars takes a minus sign but no plus sign.
      if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
      double value = 0;
      const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
      // The whole text must be consumed: '12abc' stops at the a and is invalid, ' +1.5 ' is a
      // number, for Integer too. A value too large for a double, such as '1e999', still has the
      // form of a number and passes.
      return t.empty() || end != t.data() + t.size() || (ec != std::errc() && ec != std::errc::result_out_of_range);
    }
    case C::Date: case C::Timestamp: return is_invalid_temporal_text(*text);
    default: return false;
  }
}

bool type_class_accepts(D dialect, const Expression& left, const Expression& right, C a, C b) {
  const DialectTypingProfile* profile = typing_profile(dialect);
  if (!profile) return true;
  // Structured values are left to the engine, except in Generic.
  if (dialect != D::Generic && (!is_scalar_class(a) || !is_scalar_class(b))) return true;
  if (a == b || a == C::Unknown || b == C::Unknown) return true;
  if ((is_number_class(a) && is_number_class(b)) || (is_temporal_class(a) && is_temporal_class(b))) return true;
  if (compatible_pair(*profile, a, b)) return true;
  // The test is crosswise: in '5' = int_col the left literal must stand for the right side's
  // class, Integer.
  if (plain_string_literal(left) && string_literal_stands_for(*profile, b)) return true;
  return plain_string_literal(right) && string_literal_stands_for(*profile, a);
}

bool arithmetic_operands_accepted(D dialect, const Expression& op, C a, C b) {
  const std::size_t i = profile_index(dialect);
  if (i == std::size(kTypingProfiles)) return true;
  if (a == C::Unknown || b == C::Unknown || (is_number_class(a) && is_number_class(b))) return true;
  if (dialect != D::Generic && (!is_scalar_class(a) || !is_scalar_class(b))) return true;
  // The left class picks the mask and the right class its bit, so order counts: Date minus
  // Interval reads column 1, entry 6, bit 9. Renumbering TypeClass would invalidate the table, and
  // 16 bits leave room for one more class.
  const std::uint16_t rights = kArithmeticPairs[i][operator_column(op)][static_cast<std::size_t>(a)];
  return (rights >> static_cast<unsigned>(b)) & 1u;
}

// The name is compared as given, so it must arrive in lower case. Unlike in type_class_accepts,
// Unknown gets no free pass here.
bool temporal_argument_accepted(std::string_view function_name, D dialect, const Expression& argument, C c) {
  // Snowflake reads no text as a date part source for these three.
  if (dialect == D::Snowflake &&
      (function_name == "extract" || function_name == "date_part" || function_name == "date_trunc"))
    return is_temporal_class(c);
  const DialectTypingProfile* profile = typing_profile(dialect);
  if (!profile) return true;
  if (is_temporal_class(c) || (dialect == D::Snowflake && c == C::String)) return true;
  return plain_string_literal(argument) && profile->string_literal_as_temporal;
}

const Expression* branch_column_string_literal(const Expression& query, std::size_t index) noexcept {
  const Expression* q = &query;
  for (;;) {
    if (const auto* sub = q->get_if<ast::Subquery>()) q = &sub->this_;
    else if (const auto* paren = q->get_if<ast::Paren>()) q = &paren->this_;
    else break;
  }
  // A set operation is not a Select, so it yields null rather than a projection of one of its
  // branches.
  const auto* select = q->get_if<ast::Select>();
  if (!select || select->expressions.size() <= index) return nullptr;
  const Expression& projection = select->expressions[index];
  return plain_string_literal(projection) ? &projection : nullptr;
}

bool branch_column_literal_accepted(D dialect, const Expression& query, std::size_t index, C c) {
  // Tested before the profile, so a projection that is no plain literal is refused even in a
  // dialect without one.
  if (!branch_column_string_literal(query, index)) return false;
  const DialectTypingProfile* profile = typing_profile(dialect);
  return !profile || string_literal_stands_for(*profile, c);
}

}  // namespace varilex::validation
