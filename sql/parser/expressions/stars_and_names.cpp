// Star modifiers (EXCEPT/EXCLUDE, REPLACE, RENAME), dotted table names,
// BigQuery's SAFE. calls and schema-qualified calls, the plain number
// reader, ClickHouse argument aliases and the small name tests.
#include "sql/parser/expressions/expr_internal.h"

#include "sql/ast/generated/records_data_types.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_table_refs.h"

namespace varilex {

using namespace expr_detail;

namespace {

// A name inside a star's parenthesised list keeps the comments written
// after it: nothing else reads them (a list without parentheses ends with
// the star, which keeps its last name's comments itself).
void keep_name_comments(const Parser& p, ast::Identifier& id) {
  if (!previous_token_has_comments(p)) return;
  const std::vector<std::string>& held = previous_token_trailing_comments(p);
  auto& kept = id.trailing_comments.edit();
  kept.insert(kept.end(), held.begin(), held.end());
}

// One name of an EXCEPT list: a string's text, a keyword usable as an alias,
// or an identifier token (a quoted one keeps its quotes as a flag), with the
// span of its token.
ParseResult<ast::Identifier> parse_except_name(Parser& p) {
  if (p.check(T::String) || (p.current() && !p.at_end() && token_can_be_alias(p))) {
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    return identifier_from_token(tok, false);
  }
  const bool quoted = p.check(T::QuotedIdentifier);
  const Span span = current_or_last_span(p);
  VANTREL_ASSIGN_OR_RETURN(std::string name, expect_identifier_token(p));
  ast::Identifier id = bare_identifier(std::move(name));
  id.quoted = quoted;
  id.span = span;
  return id;
}

// The qualifier written before a name of a star's EXCEPT, REPLACE or RENAME
// list (DuckDB: t.b, s.t.b): the parts before the last, which becomes
// `name`, each part kept as its own name so that a quoted part stays apart
// from a name holding a dot.
template <typename ReadName>
ParseStatus read_qualified(Parser& p, ast::Identifier& name, std::vector<ast::Identifier>& qualifier,
                           ReadName&& read) {
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier next, read(p));
    qualifier.push_back(std::move(name));
    name = std::move(next);
  }
  return vantrel::ok_unit();
}

// The items of one star modifier's list with the qualifier of each, the
// qualifiers kept only where one was written.
template <typename Item>
struct StarList {
  std::vector<Item> items;
  std::vector<std::vector<ast::Identifier>> tables;
  bool qualified = false;

  // One item, read by `read(p, in_parens, qualifier)`.
  template <typename ReadItem>
  ParseStatus read_one(Parser& p, bool in_parens, ReadItem& read) {
    std::vector<ast::Identifier> qualifier;
    VANTREL_ASSIGN_OR_RETURN(Item item, read(p, in_parens, qualifier));
    qualified = qualified || !qualifier.empty();
    items.push_back(std::move(item));
    tables.push_back(std::move(qualifier));
    return vantrel::ok_unit();
  }
  // The items after "(", to the ")".
  template <typename ReadItem>
  ParseStatus read_parenthesized(Parser& p, ReadItem& read) {
    while (true) {
      VANTREL_TRY(read_one(p, true, read));
      if (!p.eat(T::Comma)) break;
    }
    return expect_kind(p, T::RParen);
  }
  void store(std::optional<std::vector<Item>>& to, std::vector<std::vector<ast::Identifier>>& to_tables) {
    to = std::move(items);
    if (qualified) to_tables = std::move(tables);
  }
};

ParseResult<ast::Identifier> parse_except_item(Parser& p, bool in_parens, std::vector<ast::Identifier>& qualifier) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier name, parse_except_name(p));
  VANTREL_TRY(read_qualified(p, name, qualifier, parse_except_name));
  if (in_parens) keep_name_comments(p, name);
  return name;
}

ParseStatus parse_star_except_list(Parser& p, ast::Star& star) {
  StarList<ast::Identifier> list;
  if (p.eat(T::LParen)) {
    VANTREL_TRY(list.read_parenthesized(p, parse_except_item));
  } else {
    VANTREL_TRY(list.read_one(p, false, parse_except_item));
    while (p.is(DialectType::ClickHouse) && p.check(T::Comma)) {
      const T next = kind_at(p, 1);
      if (next != T::String && !is_name_token(next)) break;
      ++p.cursor;
      VANTREL_TRY(list.read_one(p, false, parse_except_item));
    }
  }
  list.store(star.except, star.except_tables);
  return vantrel::ok_unit();
}

ParseResult<ast::Alias> parse_replace_item(Parser& p, bool in_parens, std::vector<ast::Identifier>& qualifier) {
  ast::Alias a;
  VANTREL_ASSIGN_OR_RETURN(a.this_, grown_expression(p));
  VANTREL_TRY(expect_kind(p, T::As));
  VANTREL_ASSIGN_OR_RETURN(a.alias, expect_name_or_keyword(p));
  VANTREL_TRY(read_qualified(p, a.alias, qualifier, [](Parser& q) { return expect_name_or_keyword(q); }));
  if (in_parens) keep_name_comments(p, a.alias);
  return a;
}

ParseResult<std::pair<ast::Identifier, ast::Identifier>> parse_rename_pair(Parser& p, bool in_parens,
                                                                          std::vector<ast::Identifier>& qualifier) {
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier from, expect_name_token(p));
  VANTREL_TRY(read_qualified(p, from, qualifier, [](Parser& q) { return expect_name_token(q); }));
  keep_name_comments(p, from);
  VANTREL_TRY(expect_kind(p, T::As));
  VANTREL_ASSIGN_OR_RETURN(ast::Identifier to, expect_name_token(p));
  if (in_parens) keep_name_comments(p, to);
  return std::pair{std::move(from), std::move(to)};
}

Expression alias_node(Expression value, ast::Identifier name) {
  ast::Alias a;
  a.this_ = std::move(value);
  a.alias = std::move(name);
  keep_aliased_column_comments(a);
  return Expression::make(K::Alias, std::move(a));
}

bool is_alias_closer(T t) { return t == T::RParen || t == T::Comma || t == T::For || t == T::From || t == T::As; }

}  // namespace

// ---- Star modifiers ----------------------------------------------------------------------

bool except_starts_set_operation(const Parser& p) {
  if (!p.check(T::Except)) return false;
  std::size_t i = 1;
  T t = kind_at(p, i);
  if (t == T::All || t == T::Distinct) t = kind_at(p, ++i);
  while (t == T::LParen) t = kind_at(p, ++i);
  return t == T::Select || t == T::With || t == T::Values;
}

ParseResult<ast::Star> parse_star_modifiers(Parser& p, std::optional<ast::Identifier> table,
                                            std::vector<std::string> trailing_comments) {
  ast::Star star;
  const std::size_t from = p.cursor > 0 ? p.cursor - 1 : 0;
  // Callers come here just past the `*`: it is the star's place in the text
  // (from its qualifier on when that has one).
  if (p.cursor > 0 && p.tokens[p.cursor - 1].token_type == T::Star) {
    const Span& at = p.tokens[p.cursor - 1].span;
    star.span = table && table->span ? Span::covering(*table->span, at) : at;
  }
  star.table = std::move(table);
  star.trailing_comments = std::move(trailing_comments);
  // STRICT only makes a missing column an error; it does not change which
  // columns a valid query returns, so the tree does not keep it.
  if ((p.check(T::Except) && !except_starts_set_operation(p)) || p.check(T::Exclude)) {
    ++p.cursor;
    match_word(p, Word::Strict);
    VANTREL_TRY(parse_star_except_list(p, star));
  }
  if (p.check(T::Replace)) {
    ++p.cursor;
    match_word(p, Word::Strict);
    StarList<ast::Alias> list;
    if (p.eat(T::LParen)) {
      VANTREL_TRY(list.read_parenthesized(p, parse_replace_item));
    } else if (p.is(DialectType::ClickHouse)) {
      VANTREL_TRY(list.read_one(p, false, parse_replace_item));
    } else {
      return vantrel::make_err(make_parse_error(p, "Expected LParen after REPLACE"));
    }
    list.store(star.replace, star.replace_tables);
  }
  if (p.check(T::Rename)) {
    ++p.cursor;
    StarList<std::pair<ast::Identifier, ast::Identifier>> list;
    if (p.eat(T::LParen)) {
      VANTREL_TRY(list.read_parenthesized(p, parse_rename_pair));
    } else {
      VANTREL_TRY(list.read_one(p, false, parse_rename_pair));
    }
    list.store(star.rename, star.rename_tables);
  }
  // The comments among the modifiers' words that no name took follow the
  // star; those after its last token are its caller's to take.
  if (p.cursor > from + 1) {
    std::vector<std::string> held;
    append_untaken_comments(p, from, p.cursor - 1, held);
    if (!held.empty()) {
      auto& kept = star.trailing_comments.edit();
      kept.insert(kept.end(), held.begin(), held.end());
    }
  }
  return star;
}

ParseResult<std::optional<std::vector<ast::Identifier>>> parse_except_column_list(Parser& p) {
  using Out = std::optional<std::vector<ast::Identifier>>;
  if (!match_word(p, Word::Except) && !match_word(p, Word::Exclude)) return Out{};
  if (p.at_end()) return Out{};
  auto name_token = [&]() -> ParseResult<std::optional<ast::Identifier>> {
    const T t = kind_at(p);
    if (is_name_token(t)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      // The name keeps the comments after it, which its token gave up.
      ast::Identifier id = identifier_from_token(tok, t == T::QuotedIdentifier);
      id.trailing_comments = tok.trailing_comments.take();
      return std::optional<ast::Identifier>{std::move(id)};
    }
    return std::optional<ast::Identifier>{};
  };
  if (!p.eat(T::LParen)) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Identifier> one, name_token());
    if (!one) return Out{};
    // A lone name ends the star: the comments after it are the caller's.
    one->trailing_comments = CommentList{};
    return Out{std::vector<ast::Identifier>{std::move(*one)}};
  }
  std::vector<ast::Identifier> names;
  while (true) {
    VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Identifier> name, name_token());
    if (!name && !p.at_end() && token_can_be_alias(p)) {
      VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
      name = identifier_from_token(tok, false);
      name->trailing_comments = tok.trailing_comments.take();
    }
    if (!name) break;
    names.push_back(std::move(*name));
    if (!p.eat(T::Comma)) break;
  }
  p.eat(T::RParen);
  return Out{std::move(names)};
}

// ---- Dotted names and SAFE. calls -----------------------------------------------------------

ParseResult<std::optional<Expression>> parse_reference_part(Parser& p) {
  using Out = std::optional<Expression>;
  VANTREL_ASSIGN_OR_RETURN(Out id, take_identifier(p));
  if (id) return id;
  if (p.check(T::Parameter) || p.check(T::Placeholder)) {
    const bool parameter = p.check(T::Parameter);
    VANTREL_ASSIGN_OR_RETURN(OwnedToken tok, advance_token(p));
    if (parameter) {
      ast::Parameter prm;
      prm.name = tok.text;
      return Out{Expression::make(K::Parameter, std::move(prm))};
    }
    return Out{Expression::make(K::Placeholder, ast::Placeholder{})};
  }
  static constexpr T kNameParts[] = {
      T::Database, T::Column,   T::Schema,    T::Table,     T::All,       T::Anti,     T::Apply,   T::Asc,
      T::Begin,    T::Cache,    T::Cluster,   T::Comment,   T::Commit,    T::Constraint, T::Copy,  T::Cube,
      T::Delete,   T::Desc,     T::Describe,  T::End,       T::Execute,   T::Filter,   T::First,   T::Format,
      T::Full,     T::Function, T::Index,     T::Keep,      T::Left,      T::Limit,    T::Load,    T::Match,
      T::Merge,    T::Natural,  T::Next,      T::Offset,    T::Over,      T::Partition, T::Pivot,  T::Procedure,
      T::Range,    T::Recursive, T::Refresh,  T::Rename,    T::Replace,   T::References, T::Right, T::Rollup,
      T::Row,      T::Rows,     T::Semi,      T::Sequence,  T::Set,       T::Show,     T::Temporary, T::Top,
      T::Truncate, T::Unpivot,  T::Update,    T::Use,       T::View,      T::Volatile, T::Window,  T::Unique,
      T::Analyze,  T::Last,     T::Type};
  const T t = kind_at(p);
  for (T k : kNameParts) {
    if (k == t && p.current()) {
      std::string text(text_at(p));
      ++p.cursor;
      return Out{Expression::make(K::Identifier, bare_identifier(std::move(text)))};
    }
  }
  return Out{};
}

ParseResult<std::optional<Expression>> parse_dotted_table_name(Parser& p) {
  using Out = std::optional<Expression>;
  std::vector<Expression> parts;
  VANTREL_ASSIGN_OR_RETURN(Out first, parse_reference_part(p));
  if (!first) return Out{};
  parts.push_back(std::move(*first));
  while (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(Out part, parse_reference_part(p));
    if (!part) break;
    parts.push_back(std::move(*part));
  }
  // A table reference holds catalog, schema and name; a fourth part, or a
  // parameter in place of a name, has nowhere to go and is refused.
  if (parts.size() > 3)
    return vantrel::make_err(make_parse_error(p, "Unsupported syntax: table name with more than three parts"));
  for (const auto& part : parts)
    if (!part.is(K::Identifier))
      return vantrel::make_err(make_parse_error(p, "Unsupported syntax: parameter as a table name part"));
  ast::TableRef t;
  t.name = std::move(parts.back().as<ast::Identifier>());
  if (parts.size() >= 2) t.schema = std::move(parts[parts.size() - 2].as<ast::Identifier>());
  if (parts.size() == 3) t.catalog = std::move(parts[0].as<ast::Identifier>());
  return Out{Expression::make(K::Table, std::move(t))};
}

// The schema (or catalog.schema) of a dotted call, where the dialect reads
// util.f(x) as the function f of the schema util: an unquoted name of one
// or two parts. DuckDB reads x.f() as f(x) on a column x, T-SQL, Fabric
// and Oracle call methods of a value that way: they keep the method call.
static std::optional<std::string> call_qualifier(DialectType dialect, const Expression& receiver) {
  switch (dialect) {
    case DialectType::DuckDB:
    case DialectType::TSQL:
    case DialectType::Fabric:
    case DialectType::Oracle:
      return std::nullopt;
    default:
      break;
  }
  if (receiver.is(K::Identifier) && !receiver.as<ast::Identifier>().quoted)
    return receiver.as<ast::Identifier>().name;
  if (!receiver.is(K::Column)) return std::nullopt;
  const auto& c = receiver.as<ast::Column>();
  if (c.name.quoted || c.join_mark) return std::nullopt;
  if (!c.table) return c.name.name;
  if (c.table->quoted) return std::nullopt;
  return c.table->name + "." + c.name.name;
}

Expression prefix_safe_function_name(DialectType dialect, Expression receiver, ast::Identifier method,
                                     std::vector<Expression> args) {
  const ast::Identifier* name = nullptr;
  if (receiver.is(K::Identifier)) name = &receiver.as<ast::Identifier>();
  if (receiver.is(K::Column) && !receiver.as<ast::Column>().table) name = &receiver.as<ast::Column>().name;
  if (dialect == DialectType::BigQuery && name && !name->quoted && ascii_iequals(name->name, "SAFE") &&
      !method.quoted)
    return function_node("SAFE." + method.name, std::move(args));
  if (std::optional<std::string> qualifier = call_qualifier(dialect, receiver); qualifier && !method.quoted) {
    ast::Function f;
    f.name = *qualifier + "." + method.name;
    f.args = std::move(args);
    // From the qualifier's first part to the name, as written.
    const ast::Identifier* first = receiver.is(K::Identifier) ? &receiver.as<ast::Identifier>()
                                   : receiver.as<ast::Column>().table ? &*receiver.as<ast::Column>().table
                                                                        : &receiver.as<ast::Column>().name;
    f.span = first->span && method.span ? std::optional(Span::covering(*first->span, *method.span)) : method.span;
    return Expression::make(K::Function, std::move(f));
  }
  ast::MethodCall m;
  m.this_ = std::move(receiver);
  m.method = std::move(method);
  m.args = std::move(args);
  return Expression::make(K::MethodCall, std::move(m));
}

// ---- Number literals -----------------------------------------------------------------------

std::optional<Expression> parse_number_literal(Parser& p) {
  if (!p.check(T::Number)) return std::nullopt;
  std::string text(text_at(p));
  ++p.cursor;
  const std::size_t at = text.find("::");
  if (at == std::string::npos) return number_literal(std::move(text));
  std::string type = text.substr(at + 2);
  ast::DataType to = type == "FLOAT"      ? tb::float_(std::nullopt, std::nullopt, false)
                     : type == "BIGINT"   ? tb::big_int(std::nullopt)
                     : type == "DOUBLE"   ? tb::double_(std::nullopt, std::nullopt)
                     : type == "TINYINT"  ? tb::tiny_int(std::nullopt)
                     : type == "DECIMAL"  ? tb::decimal(std::nullopt, std::nullopt)
                     : type == "SMALLINT" ? tb::small_int(std::nullopt)
                                          : tb::custom(type);
  return cast_node(K::TryCast, number_literal(text.substr(0, at)), std::move(to), false);
}

// ---- ClickHouse argument aliases ------------------------------------------------------------

void keep_aliased_column_comments(ast::Alias& a) {
  auto* col = a.this_.get_if<ast::Column>();
  if (col == nullptr || !a.this_.is(K::Column) || col->trailing_comments.empty()) return;
  auto& kept = a.pre_alias_comments.edit();
  const std::vector<std::string> after = col->trailing_comments.take();
  kept.insert(kept.begin(), after.begin(), after.end());
}

Expression parse_clickhouse_implicit_alias(Parser& p, Expression value) {
  if (!p.is(DialectType::ClickHouse) || !p.current()) return value;
  if (is_word_token(kind_at(p)) && p.peek(1) && is_alias_closer(kind_at(p, 1))) {
    std::string name(text_at(p));
    ++p.cursor;
    return alias_node(std::move(value), bare_identifier(std::move(name)));
  }
  return value;
}

Expression parse_clickhouse_argument_alias(Parser& p, Expression value) {
  if (!p.is(DialectType::ClickHouse) || !p.current()) return value;
  if (is_word_token(kind_at(p)) && p.peek(1) && is_alias_closer(kind_at(p, 1)))
    return parse_clickhouse_implicit_alias(p, std::move(value));
  if (p.check(T::As) && is_name_token(kind_at(p, 1)) && p.peek(2) && is_alias_closer(kind_at(p, 2))) {
    const Token& name = p.tokens[p.cursor + 1];
    ast::Identifier id = bare_identifier(std::string(token_text(p, name)));
    id.quoted = name.token_type == T::QuotedIdentifier;
    id.span = name.span;
    p.cursor += 2;
    return alias_node(std::move(value), std::move(id));
  }
  return value;
}

Expression parse_alias_after_as(Parser& p, Expression value) {
  if (!p.is(DialectType::ClickHouse) || !p.check(T::As) || !is_name_token(kind_at(p, 1))) return value;
  const Token& name = p.tokens[p.cursor + 1];
  ast::Identifier id = bare_identifier(std::string(token_text(p, name)));
  id.quoted = name.token_type == T::QuotedIdentifier;
  id.span = name.span;
  p.cursor += 2;
  return alias_node(std::move(value), std::move(id));
}

ParseResult<Expression> parse_aliased_argument(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, grown_expression(p));
  return parse_alias_after_as(p, std::move(e));
}

// ---- Small name tests ------------------------------------------------------------------------

bool is_bit_function_name(std::string_view n) {
  return n == "BITOR" || n == "BITAND" || n == "BITXOR" || n == "BIT_OR" || n == "BIT_AND" || n == "BIT_XOR" ||
         n == "BITSHIFTLEFT" || n == "BITSHIFTRIGHT";
}

std::string quote_name_with_blanks(const ast::Identifier& id) {
  const std::string& n = id.name;
  bool blank = false;
  for (std::size_t i = 0; i < n.size() && !blank;) {
    const auto c0 = static_cast<unsigned char>(n[i]);
    char32_t cp = c0;
    std::size_t len = 1;
    if (c0 >= 0xF0 && i + 3 < n.size()) {
      cp = (c0 & 0x07u) << 18 | (static_cast<unsigned char>(n[i + 1]) & 0x3Fu) << 12 |
           (static_cast<unsigned char>(n[i + 2]) & 0x3Fu) << 6 | (static_cast<unsigned char>(n[i + 3]) & 0x3Fu);
      len = 4;
    } else if (c0 >= 0xE0 && i + 2 < n.size()) {
      cp = (c0 & 0x0Fu) << 12 | (static_cast<unsigned char>(n[i + 1]) & 0x3Fu) << 6 |
           (static_cast<unsigned char>(n[i + 2]) & 0x3Fu);
      len = 3;
    } else if (c0 >= 0xC0 && i + 1 < n.size()) {
      cp = (c0 & 0x1Fu) << 6 | (static_cast<unsigned char>(n[i + 1]) & 0x3Fu);
      len = 2;
    }
    blank = (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
            (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
            cp == 0x3000;
    i += len;
  }
  if (!blank) return n;
  // Written between backticks; a backtick inside is doubled so the text
  // reads back as the same name.
  return quoted(n, '`');
}

bool token_starts_name(const Parser& p) {
  if (is_name_token(kind_at(p)) && p.current()) return true;
  return p.current() && token_can_be_identifier(p);
}

}  // namespace varilex
