// NAME(argument, argument, ...): the call shape most function writers share.
// The name is written on construction (keyword case unless the caller wrote
// it already), ", " goes before every argument but the first, and an absent
// optional argument leaves no trace.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/expression.h"
#include "sql/generator/generator.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"

namespace varilex {

class CallWriter {
 public:
  // Writes NAME( with the name in keyword case.
  CallWriter(Generator& g, std::string_view name) : g_(g), name_(name) {
    write_keyword(g, name);
    g.write('(');
  }
  // The caller has written the name (in a case of its own); writes "(".
  struct NameWritten {};
  CallWriter(Generator& g, std::string_view name, NameWritten) : g_(g), name_(name) { g.write('('); }

  GenStatus arg(const Expression& e) {
    separate();
    return generate_subexpression(g_, e);
  }
  GenStatus arg(const std::optional<Expression>& e) { return e.has_value() ? arg(*e) : gen_ok(); }
  GenStatus args(std::span<const Expression> items) {
    for (const auto& e : items) VANTREL_TRY(arg(e));
    return gen_ok();
  }
  // Optional arguments in their positions. When an absent one is followed by
  // a present one, the later arguments move up a place and may be read as
  // another parameter: the call is still written so, and reported.
  GenStatus optional_args(std::initializer_list<const std::optional<Expression>*> items) {
    bool gap = false;
    bool shifted = false;
    for (const auto* item : items) {
      if (!item->has_value()) {
        gap = true;
        continue;
      }
      shifted = shifted || gap;
      VANTREL_TRY(arg(**item));
    }
    if (!shifted) return gen_ok();
    std::string message(name_);
    message += ": an absent optional argument moves the later arguments up a place";
    return report_unsupported(g_, message);
  }
  // A stored text as a string literal, escaped for the target.
  void string_arg(std::string_view text) {
    separate();
    write_string_literal(g_, text);
  }
  // A fixed text (a number, a keyword already cased).
  void raw_arg(std::string_view text) {
    separate();
    g_.write(text);
  }
  void keyword_arg(std::string_view keyword) {
    separate();
    write_keyword(g_, keyword);
  }
  GenStatus close() {
    g_.write(')');
    return gen_ok();
  }

 private:
  void separate() {
    if (count_++ != 0) g_.write(", ");
  }

  Generator& g_;
  std::string_view name_;
  std::size_t count_ = 0;
};

}  // namespace varilex
