// Identifier writers.
#include "sql/generator/identifiers.h"

#include <cstddef>

#include "sql/ast/records.h"
#include "sql/dialects/reserved_words.h"
#include "sql/generator/output.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_word_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Reserved in the target dialect of the settings.
bool reserved_name(const Generator& g, std::string_view name) { return is_reserved_word(g.config(), name); }

// Reasons beyond the quoted flag, reserved words, forced quoting and words
// that open a clause.
bool needs_quotes_for_shape(const Generator& g, std::string_view name) {
  const GeneratorConfig& c = g.config();
  if (!name.empty() && is_digit(name[0]) && c.dialect != kNoDialect && !c.digit_leading_identifiers) return true;
  if (c.dialect == DialectType::MySQL && name.size() >= 3 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    for (std::size_t i = 2; i < name.size(); ++i)
      if (!is_hex_digit(name[i])) return true;
  }
  if (c.dialect == DialectType::ClickHouse && c.source_dialect == DialectType::ClickHouse && !name.empty() &&
      name[0] != '{' && name.find('(') == std::string_view::npos && name.find(')') == std::string_view::npos &&
      name != "?") {
    for (char ch : name)
      if (!is_word_char(ch)) return true;
  }
  return false;
}

// Where the quoted part of a key part's text ends: its "(10) DESC" or a
// trailing " ASC" / " DESC" stays outside the quotes. Only a key part's text
// carries these; any other name is one name, whatever it holds.
std::size_t key_part_quoted_length(std::string_view name) {
  const std::size_t open = name.find('(');
  if (open != std::string_view::npos &&
      (ends_with(name, ")") || ends_with(name, ") ASC") || ends_with(name, ") DESC"))) {
    const std::size_t close = name.find(')', open + 1);
    if (close == std::string_view::npos) return name.size();
    for (std::size_t i = open + 1; i < close; ++i)
      if (!is_digit(name[i])) return name.size();
    return open;
  }
  if (name.size() > 3 && ends_with(name, " ASC")) return name.size() - 4;
  if (name.size() > 4 && ends_with(name, " DESC")) return name.size() - 5;
  return name.size();
}

void write_cased(Generator& g, std::string_view text, bool lower, bool upper) {
  if (lower) {
    g.write(vantrel::ascii::lower(text));
  } else if (upper) {
    g.write(vantrel::ascii::upper(text));
  } else {
    g.write(text);
  }
}

// The quoted form of a name: a key part's suffix outside the quotes, and the
// case the target folds an unmarked name to.
[[gnu::noinline]] void write_quoted_name(Generator& g, std::string_view name, bool marked_quoted, bool reserved,
                                         bool opens_clause, bool key_part) {
  const GeneratorConfig& c = g.config();
  const bool backquotes = c.dialect == DialectType::Athena && g.athena_ddl;
  const char32_t open = backquotes ? U'`' : c.identifier_quote_start;
  const char32_t close = backquotes ? U'`' : c.identifier_quote_end;
  // The reader keeps a key part's suffix in an unmarked name; a name read in
  // quotes is whole ("x DESC" is a column, not x in descending order).
  const std::size_t head = key_part && !marked_quoted ? key_part_quoted_length(name) : name.size();
  // An unquoted name quoted only because it opens a clause is written as the
  // target folds it (lower case), so it still names the same column.
  const bool lower = !marked_quoted && (c.lowercase_identifiers || opens_clause);
  const bool upper = !marked_quoted && !lower && c.dialect == DialectType::Exasol && reserved;
  std::string_view part = name.substr(0, head);
  if (lower) {
    write_quoted_identifier(g, vantrel::ascii::lower(part), open, close);
  } else if (upper) {
    write_quoted_identifier(g, vantrel::ascii::upper(part), open, close);
  } else {
    write_quoted_identifier(g, part, open, close);
  }
  g.write(name.substr(head));
}

void write_identifier_text(Generator& g, std::string_view name, bool marked_quoted, bool key_part = false) {
  const GeneratorConfig& c = g.config();
  // One look-up of the target's word set for both questions. A word such as
  // OFFSET that opens a clause in the target's grammar cannot stand as a bare
  // column there, while the alias writer keeps it bare as a label after AS.
  // Most targets reserve no word at all: then neither is asked.
  const ReservedWordSet words = reserved_word_set_for(c.dialect);
  const bool checked = words != ReservedWordSet::None;
  const bool reserved = checked && is_reserved_word_in(words, name);
  const bool opens_clause = checked && opens_clause_in(words, name);
  if (marked_quoted || reserved || c.quote_all_identifiers || opens_clause || needs_quotes_for_shape(g, name)) {
    write_quoted_name(g, name, marked_quoted, reserved, opens_clause, key_part);
    return;
  }
  // Bare: nearly every name written. Upper case is only ever asked of a
  // reserved name, and that one is quoted.
  if (c.lowercase_identifiers) {
    write_cased(g, name, true, false);
  } else {
    g.write(name);
  }
}

}  // namespace

bool is_plain_identifier(std::string_view text) {
  if (text.empty() || is_digit(text[0])) return false;
  for (char c : text)
    if (!is_word_char(c)) return false;
  return true;
}

void write_quoted_identifier(Generator& g, std::string_view text, char32_t open, char32_t close) {
  const DialectType d = g.dialect();
  const bool escape_controls = d == DialectType::BigQuery || d == DialectType::ClickHouse;
  g.write_codepoint(open);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t ch = vantrel::utf8::decode_at(text, pos);
    if (escape_controls) {
      const char* escape = nullptr;
      switch (ch) {
        case U'\0': escape = "\\x00"; break;
        case U'\t': escape = "\\t"; break;
        case U'\n': escape = "\\n"; break;
        case U'\r': escape = "\\r"; break;
        case U'\\': escape = "\\\\"; break;
        default: break;
      }
      if (escape != nullptr) {
        g.write(escape);
        continue;
      }
    }
    if (ch == close) {
      if (d == DialectType::BigQuery) {
        g.write('\\');
      } else {
        g.write_codepoint(ch);
      }
    }
    // Copy the bytes as they stand (a malformed byte stays as it was).
    g.write(text.substr(start, pos - start));
  }
  g.write_codepoint(close);
}

GenStatus generate_identifier(Generator& g, const ast::Identifier& id) {
  write_identifier_text(g, id.name, id.quoted);
  write_trailing_comments(g, id.trailing_comments);
  return gen_ok();
}

GenStatus generate_key_part_name(Generator& g, const ast::Identifier& id) {
  write_identifier_text(g, id.name, id.quoted, true);
  write_trailing_comments(g, id.trailing_comments);
  return gen_ok();
}

void write_name(Generator& g, std::string_view name, bool quoted) { write_identifier_text(g, name, quoted); }

void write_option_name(Generator& g, std::string_view name, bool keyword) {
  if (!is_plain_identifier(name)) {
    write_quoted_identifier(g, name, g.config().identifier_quote_start, g.config().identifier_quote_end);
  } else if (keyword) {
    write_keyword(g, name);
  } else {
    g.write(name);
  }
}

GenStatus generate_alias_name(Generator& g, const ast::Identifier& id) {
  const GeneratorConfig& c = g.config();
  const bool quoted = id.quoted || reserved_name(g, id.name);
  const bool lower = !id.quoted && c.lowercase_identifiers;
  if (!quoted) {
    write_cased(g, id.name, lower, false);
  } else {
    char32_t open = c.identifier_quote_start;
    char32_t close = c.identifier_quote_end;
    if (c.dialect == DialectType::ClickHouse && c.source_dialect == DialectType::ClickHouse && open == U'"' &&
        id.name.find('"') != std::string::npos) {
      open = close = U'`';
    }
    if (lower) {
      write_quoted_identifier(g, vantrel::ascii::lower(id.name), open, close);
    } else {
      write_quoted_identifier(g, id.name, open, close);
    }
  }
  write_trailing_comments(g, id.trailing_comments);
  return gen_ok();
}

GenStatus generate_identifier_list(Generator& g, std::span<const ast::Identifier> ids) {
  if (ids.empty()) return gen_ok();
  g.write('(');
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) g.write(", ");
    VANTREL_TRY(generate_identifier(g, ids[i]));
  }
  g.write(')');
  return gen_ok();
}

void write_struct_field_name(Generator& g, std::string_view name) {
  const GeneratorConfig& c = g.config();
  const bool backquotes = c.dialect == DialectType::Athena && g.athena_ddl;
  const char32_t open = backquotes ? U'`' : c.identifier_quote_start;
  const char32_t close = backquotes ? U'`' : c.identifier_quote_end;
  if (name.size() >= 2) {
    const char first = name.front();
    const char last = name.back();
    char closing = 0;
    if ((first == '"' || first == '`') && last == first) closing = first;
    if (first == '[' && last == ']') closing = ']';
    if (closing != 0) {
      // Already quoted in the source: unquote (doubled closers become one)
      // and quote again for the target.
      std::string inner;
      std::string_view body = name.substr(1, name.size() - 2);
      for (std::size_t i = 0; i < body.size(); ++i) {
        inner.push_back(body[i]);
        if (body[i] == closing && i + 1 < body.size() && body[i + 1] == closing) ++i;
      }
      write_quoted_identifier(g, inner, open, close);
      return;
    }
  }
  const bool quoted = !is_plain_identifier(name) || reserved_name(g, name) || c.quote_all_identifiers;
  std::string lowered;
  std::string_view text = name;
  if (c.lowercase_identifiers) {
    lowered = vantrel::ascii::lower(name);
    text = lowered;
  }
  if (quoted) {
    write_quoted_identifier(g, text, open, close);
  } else {
    g.write(text);
  }
}

}  // namespace varilex
