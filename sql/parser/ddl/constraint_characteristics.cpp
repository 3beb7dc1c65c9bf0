// The characteristics after PRIMARY KEY: NOT ENFORCED, DEFERRABLE,
// INITIALLY DEFERRED, NORELY, RELY and ON word action, each kept as a word
// node in a fixed upper-case form.
#include "sql/ast/builders.h"
#include "sql/parser/ddl/ddl.h"

namespace varilex {

namespace {

using T = TokenType;

// The action after ON word; nothing (nothing consumed) when none follows.
std::optional<std::string_view> read_referential_action(Parser& p) {
  if (match_words(p, {Word::No, Word::Action})) return "NO ACTION";
  if (match_word(p, Word::Cascade)) return "CASCADE";
  if (match_word(p, Word::Restrict)) return "RESTRICT";
  if (p.check(T::Set) && p.check_next(T::Null)) {
    p.cursor += 2;
    return "SET NULL";
  }
  if (p.check(T::Set) && p.check_next(T::Default)) {
    p.cursor += 2;
    return "SET DEFAULT";
  }
  return std::nullopt;
}

}  // namespace

std::vector<Expression> parse_constraint_characteristics(Parser& p) {
  std::vector<Expression> out;
  while (!p.at_end()) {
    if (p.check(T::On)) {
      // ON word without an action (ON CONFLICT ..., ON COMMIT ...) is given
      // back whole to the caller rather than dropped.
      const std::size_t at = p.cursor;
      if (!next_is(p, 1, T::Eof) && p.peek(1)) {
        p.cursor += 2;
        const std::string word = token_text_string(p, p.tokens[at + 1]);
        if (auto action = read_referential_action(p)) {
          out.push_back(var_node("ON " + word + " " + std::string(*action)));
          continue;
        }
      }
      p.cursor = at;
      break;
    }
    std::string_view text;
    if (match_words(p, {Word::Not, Word::Enforced}))
      text = "NOT ENFORCED";
    else if (match_word(p, Word::Deferrable))
      text = "DEFERRABLE";
    else if (match_words(p, {Word::Initially, Word::Deferred}))
      text = "INITIALLY DEFERRED";
    else if (match_word(p, Word::Norely))
      text = "NORELY";
    else if (match_word(p, Word::Rely))
      text = "RELY";
    else
      break;
    out.push_back(var_node(std::string(text)));
  }
  return out;
}

}  // namespace varilex
