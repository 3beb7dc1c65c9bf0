/*
 * Translates between written SQL type names, coarse type classes and data types. A name is first
 * normalised to lower-case words with single spaces and without outer quotes. Parameterised,
 * angle-bracket and array forms are then recognised by their shape, and what remains is looked up
 * in a table of base names. The way back builds one plain data type to stand for a class. Nothing
 * is kept between calls, and an unrecognised name gives Unknown rather than an error.
 */
#include "sql/validation/type_classes.h"

#include <string>

#include "sql/ast/records.h"
#include "sql/optimizer/schema/names.h"

namespace varilex::validation {

#include "sql/validation/generated/validation_kinds.inc"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The bracket must follow the word directly: "array<int>" matches, "array" and "array <int>" do
// not. The size test comes first and keeps the index in range.
bool starts_with_angle(std::string_view text, std::string_view word) {
  return text.size() > word.size() && text.substr(0, word.size()) == word && text[word.size()] == '<';
}

// Compares exactly, so the name must already be trimmed and in lower case.
TypeClass base_name_class(std::string_view name) {
  for (const auto& row : kTypeBaseNames)
    if (name == row.name) return row.type_class;
  return TypeClass::Unknown;
}

}  // namespace

// Indexed by the enum value without a bounds check, so the names must stay in enum order and a new
// class needs its entry at the same place.
std::string_view type_class_name(TypeClass c) noexcept {
  static constexpr std::string_view kNames[] = {"unknown", "boolean", "integer",  "numeric",  "string",
                                                "binary",  "date",    "time",     "timestamp", "interval",
                                                "json",    "uuid",    "array",    "map",      "struct"};
  return kNames[static_cast<std::size_t>(c)];
}

TypeClass type_name_class(std::string_view raw) {
  std::string_view outer = trim(raw);
  auto is_quote = [](char c) { return c == '"' || c == '\'' || c == '`'; };
  while (!outer.empty() && is_quote(outer.front())) outer.remove_prefix(1);
  while (!outer.empty() && is_quote(outer.back())) outer.remove_suffix(1);
  // Words joined by one space, lower case.
  std::string text;
  // "  DOUBLE   Precision " becomes "DOUBLE Precision" here and is lowered below, so the later
  // tests need only one spelling.
  for (std::size_t i = 0; i < outer.size();) {
    if (is_space(outer[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < outer.size() && !is_space(outer[end])) ++end;
    if (!text.empty()) text += ' ';
    text += outer.substr(i, end - i);
    i = end;
  }
  text = optimizer::unicode_lower(text);
  if (text.empty()) return TypeClass::Unknown;

  const std::size_t open = text.find('(');
  // Requires the closing parenthesis at the very end: "varchar(10)[]" skips this block and is
  // found to be an array further down.
  if (open != std::string::npos && text.back() == ')') {
    const std::string head(trim(std::string_view(text).substr(0, open)));
    const std::string_view args = trim(std::string_view(text).substr(open + 1, text.size() - open - 2));
    if (head == "map") return TypeClass::Map;
    if (head == "row" || head == "struct" || head == "record") return TypeClass::Struct;
    if (head == "list" || head == "array") return TypeClass::Array;
    // Wrappers take the class of their argument, through any number of layers.
    if (head == "nullable" || head == "lowcardinality") return type_name_class(args);
    if (head == "dec" || head == "number" || head == "numeric" || head == "decimal") {
      const std::size_t comma = args.find(',');
      if (comma != std::string_view::npos) {
        std::string_view second = args.substr(comma + 1);
        if (const std::size_t next = second.find(','); next != std::string_view::npos) second = second.substr(0, next);
        // A scale of zero means whole numbers: "decimal(10, 0)" has the second argument "0" and is
        // Integer. "decimal(10, 2)" and "decimal(10)" go on to the base name lookup.
        if (trim(second) == "0") return TypeClass::Integer;
      }
    }
  }
  if (starts_with_angle(text, "array") || starts_with_angle(text, "list")) return TypeClass::Array;
  if (starts_with_angle(text, "map")) return TypeClass::Map;
  for (std::string_view word : {"struct", "row", "record", "object"})
    if (starts_with_angle(text, word)) return TypeClass::Struct;
  if (text.size() >= 2 && text.ends_with("[]")) return TypeClass::Array;

  // Cuts at the first parenthesis and drops what follows it as well: "int(10) unsigned" becomes
  // "int".
  std::string_view base = trim(std::string_view(text).substr(0, open == std::string::npos ? text.size() : open));
  // The word and its space are 9 characters, so "unsigned int" and "int unsigned" both become
  // "int". A lone "unsigned" has 8 and is left whole.
  if (base.size() > 8 && base.starts_with("unsigned ")) base.remove_prefix(9);
  if (base.size() > 8 && base.ends_with(" unsigned")) base.remove_suffix(9);
  return base_name_class(base);
}

// The result maps back to the same class through data_type_class. Lengths, fields and element
// types are not recoverable from a class, so containers get Unknown inside.
ast::DataType type_class_data_type(TypeClass c) {
  using T = ast::DataType;
  switch (c) {
    case TypeClass::Boolean: return T(T::Tag::Boolean);
    case TypeClass::Integer: return T(T::Int{});
    case TypeClass::Numeric: return T(T::Double{});
    case TypeClass::String: return T(T::VarChar{});
    case TypeClass::Binary: return T(T::VarBinary{});
    case TypeClass::Date: return T(T::Tag::Date);
    case TypeClass::Time: return T(T::Time{});
    case TypeClass::Timestamp: return T(T::Timestamp{});
    case TypeClass::Interval: return T(T::Interval{});
    case TypeClass::Json: return T(T::Tag::Json);
    case TypeClass::Uuid: return T(T::Tag::Uuid);
    case TypeClass::Array: {
      T::Array a;
      a.element_type = T(T::Tag::Unknown);
      return T(std::move(a));
    }
    case TypeClass::Map: {
      T::Map m;
      m.key_type = T(T::Tag::Unknown);
      m.value_type = T(T::Tag::Unknown);
      return T(std::move(m));
    }
    case TypeClass::Struct: return T(T::Struct{});
    case TypeClass::Unknown: break;
  }
  return T(T::Tag::Unknown);
}

}  // namespace varilex::validation
