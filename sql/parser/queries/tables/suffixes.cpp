// The suffixes of a table factor, read in one fixed order: time travel,
// partitions, sampling, hints, PIVOT / UNPIVOT, MATCH_RECOGNIZE, the alias
// with its column list, and the forms that reshape the factor after it.
//
// A suffix that only a table can hold is refused by name on any other
// factor, so that nothing is read and then lost.
#include "sql/parser/grammar.h"
#include "sql/parser/core/names.h"
#include "sql/parser/primary/primary.h"
#include "sql/parser/expressions/expressions.h"
#include "sql/parser/queries/clauses/query_clauses.h"
#include "sql/parser/queries/queries_internal.h"
#include "sql/parser/queries/tables/tables.h"
#include "sql/parser/queries/tables/tables_internal.h"
#include "sql/parser/core/data_types.h"

#include "sql/ast/records.h"

namespace varilex::queries {

using namespace tables_detail;

namespace {

ast::TableRef* table_of(Expression& e) { return e.is(K::Table) ? &e.as<ast::TableRef>() : nullptr; }

// The table a table-only suffix goes to, or the refusal naming it.
ParseResult<ast::TableRef*> table_for(Parser& p, Expression& factor, std::size_t at, std::string_view what) {
  if (auto* t = table_of(factor)) return t;
  p.cursor = at;
  return vantrel::make_err(unsupported_syntax_error(p, std::string(what)));
}

bool partition_dialect(const Parser& p) {
  return p.is(DialectType::MySQL) || p.is(DialectType::Doris) || p.is(DialectType::StarRocks) ||
         p.is(DialectType::SingleStore);
}

bool index_hint_at(const Parser& p) {
  return (check_word(p, Word::Use) || p.check(T::Ignore) || check_word(p, Word::Force)) &&
         (check_word_at(p, 1, Word::Index) || check_word_at(p, 1, Word::Key));
}

// PIVOT (, or Oracle's PIVOT XML (, which gives the pivoted values as one
// XML column.
bool pivot_operator_follows(const Parser& p) {
  if (!p.check(T::Pivot)) return false;
  if (p.check_next(T::LParen)) return true;
  const Token* xml = p.peek(1);
  const Token* paren = p.peek(2);
  return p.is(DialectType::Oracle) && xml && paren && paren->token_type == T::LParen &&
         (xml->token_type == T::Xml || (xml->token_type == T::Var && ascii_iequals(token_text(p, *xml), "XML")));
}

bool unpivot_operator_follows(const Parser& p) {
  if (!p.check(T::Unpivot)) return false;
  const Token* n = p.peek(1);
  if (!n) return false;
  if (n->token_type == T::LParen) return true;
  return token_word(*n) == Word::Include || token_word(*n) == Word::Exclude;
}

// ---- Steps shared by the two halves ------------------------------------------

ParseStatus read_sample(Parser& p, Expression& factor, bool late) {
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Sample> s, parse_table_sample(p));
  if (!s) return vantrel::Unit{};
  if (auto* t = table_of(factor)) {
    t->table_sample = std::move(*s);
    {
      // A ClickHouse size or offset read as an expression may hold them.
      bool taken = false;
      const auto& after = previous_token_trailing_comments(p, taken);
      const ast::Sample& read = *t->table_sample;
      const bool held = taken && !after.empty() &&
                        (keeps_trailing(read.size, after) || (read.offset && keeps_trailing(*read.offset, after)));
      if (!held)
        for (const auto& c : after) t->trailing_comments.push_back(c);
    }
    return vantrel::Unit{};
  }
  ast::TableSample ts;
  ts.this_ = std::move(factor);
  ts.sample = std::move(*s);
  factor = Expression::make(K::TableSample, std::move(ts));
  return vantrel::Unit{};
}

// WITH ( ... ) table hints and USE / IGNORE / FORCE INDEX on a table. Before
// the alias, other factors leave the words to the alias step; after it they
// are refused by name.
ParseStatus read_hints(Parser& p, Expression& factor, bool late) {
  const bool with_list = p.check(T::With) && p.check_next(T::LParen);
  if (!(with_list || index_hint_at(p))) return vantrel::Unit{};
  auto* t = table_of(factor);
  if (!t) {
    if (!late) return vantrel::Unit{};
    return vantrel::make_err(unsupported_syntax_error(p, with_list ? "table hints" : "index hints"));
  }
  const std::size_t start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(auto hints, parse_index_hints(p));
  if (hints) t->hints = std::move(*hints);
  // The hints keep no comments: those among their words go after the table.
  std::vector<std::string> among;
  append_untaken_comments_around(p, start, p.cursor, true, among);
  if (!among.empty()) {
    auto& kept = t->trailing_comments.edit();
    kept.insert(kept.end(), among.begin(), among.end());
  }
  return vantrel::Unit{};
}

// INDEXED BY name[.name] (cursor on INDEXED).
ParseStatus read_indexed_by(Parser& p, Expression& factor) {
  const std::size_t at = p.cursor;
  ++p.cursor;
  VANTREL_TRY(expect_kind(p, T::By));
  VANTREL_ASSIGN_OR_RETURN(std::string index, expect_identifier(p));
  if (p.eat(T::Dot)) {
    VANTREL_ASSIGN_OR_RETURN(std::string second, expect_identifier(p));
    index += "." + second;
  }
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "INDEXED BY"));
  t->hints.push_back(identifier_node(bare_identifier("INDEXED BY " + index)));
  return vantrel::Unit{};
}

ParseStatus read_time_point(Parser& p, Expression& factor) {
  const std::size_t at = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> point, parse_historical_data(p));
  if (!point) return vantrel::Unit{};
  const std::string word = ascii_upper(token_text(p, p.tokens[at]));
  VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, word + " time travel"));
  t->when = std::move(point->as<ast::HistoricalData>());
  return vantrel::Unit{};
}

ParseStatus read_pivot_or_unpivot(Parser& p, Expression& factor, bool pivot) {
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(factor, pivot ? parse_pivot_body(p, std::move(factor))
                                         : parse_unpivot_body(p, std::move(factor)));
  return vantrel::Unit{};
}

}  // namespace

// ---- Alias --------------------------------------------------------------------

bool tables_detail::looks_like_column_definition(const Parser& p) {
  const Token* t = p.current();
  const Token* n = p.peek(1);
  if (!t || !n) return false;
  if (!(t->token_type == T::Identifier || t->token_type == T::QuotedIdentifier || t->token_type == T::Var))
    return false;
  if (n->token_type == T::RParen || n->token_type == T::Comma) return false;
  return n->token_type == T::Identifier || n->token_type == T::Var || data_type_token_type(n->token_type) ||
         n->token_type == T::PseudoType || n->token_type == T::ObjectIdentifier || n->token_type == T::List;
}

namespace {

// Keyword token types, as against names, strings, numbers and punctuation.
bool keyword_type(TokenType t) {
  switch (t) {
    case T::Database: case T::Column: case T::ColumnDef: case T::Schema: case T::Table: case T::Warehouse:
    case T::Stage: case T::Streamlit:
      return true;
    case T::Var: case T::Eof: case T::BitString: case T::HexString: case T::HexNumber: case T::ByteString:
    case T::NationalString: case T::EscapeString: case T::RawString: case T::HeredocString:
    case T::HeredocStringAlternative: case T::UnicodeString:
      return false;
    default:
      return token_type_value(t) >= token_type_value(T::Bit);
  }
}

// Clause and join words that end a factor rather than name it.
bool clause_word(TokenType t) {
  switch (t) {
    case T::From: case T::Into: case T::Where: case T::Group: case T::GroupBy: case T::Having: case T::Qualify:
    case T::Order: case T::OrderBy: case T::Limit: case T::Offset: case T::Fetch: case T::For:
    case T::Union: case T::Intersect: case T::Except: case T::Settings: case T::Format: case T::Prewhere:
    case T::Connect: case T::Start: case T::Distribute: case T::Cluster: case T::Sort: case T::Lateral:
    case T::Join: case T::Left: case T::Right: case T::Full: case T::Inner: case T::Outer: case T::Cross:
    case T::Natural: case T::On: case T::Using: case T::Semicolon: case T::Semi: case T::Anti:
    case T::AsOf: case T::Apply: case T::StraightJoin: case T::Final: case T::With: case T::Sample:
    case T::TableSample: case T::Values: case T::Returning: case T::Set: case T::Merge: case T::Select:
    case T::Match: case T::MatchRecognize: case T::All: case T::Any: case T::Array: case T::Not: case T::Ignore:
    case T::Use: case T::Before: case T::ConnectBy: case T::StartWith:
    case T::Window: case T::Partition: case T::Pivot: case T::Unpivot: case T::Cache: case T::Then: case T::When:
    case T::Else: case T::End: case T::Is: case T::In: case T::Like: case T::ILike: case T::And: case T::Or:
    case T::Between: case T::Escape: case T::Over: case T::Filter:
    // Names only in the dialects that allow them (see implicit_alias_at).
    case T::First: case T::Last: case T::Begin: case T::Top: case T::Type:
      return true;
    default:
      return false;
  }
}

// A Var that begins a join or a clause instead of naming the factor.
bool var_is_not_alias(const Parser& p) {
  const Token& t = p.tokens[p.cursor];
  const Word w = token_word(t);
  const Token* n = p.peek(1);
  const T next = n ? n->token_type : T::Eof;
  if (w == Word::MatchCondition) return true;
  if (w == Word::Option && next == T::LParen) return true;
  if (w == Word::Lock && next == T::In) return true;
  if (w == Word::Parallel && p.is(DialectType::ClickHouse) && next == T::With) return true;
  // Join words written as names: SEMI JOIN, LOOP JOIN, ARRAY JOIN, ...
  if (next == T::Join) {
    static constexpr Word join_words[] = {Word::Semi,  Word::Anti,   Word::Positional, Word::Asof,
                                          Word::Loop,  Word::Hash,   Word::Remote,     Word::Array,
                                          Word::Paste, Word::Directed, Word::Global};
    for (Word j : join_words)
      if (w == j) return true;
  }
  if (w == Word::Global && p.is(DialectType::ClickHouse)) return true;
  return false;
}

}  // namespace

bool tables_detail::implicit_alias_at(const Parser& p) {
  const Token* t = p.current();
  if (!t || t->token_type == T::Eof) return false;
  const T type = t->token_type;
  if (type == T::QuotedIdentifier) return true;
  // A T-SQL reserved word is no table alias without AS (FROM t RETURN).
  if (tsql_reserved_at(p)) return false;
  if (type == T::Var && !var_is_not_alias(p)) return true;
  if (p.is(DialectType::ClickHouse) && (type == T::First || type == T::Last)) return true;
  if (p.is(DialectType::DuckDB) &&
      (type == T::Begin || type == T::First || type == T::Top || type == T::Last || type == T::Type))
    return true;
  switch (type) {
    case T::Unpivot: return !unpivot_operator_follows(p);
    case T::Pivot: return !pivot_operator_follows(p);
    case T::Partition: return !partition_dialect(p);
    case T::Window: return !window_clause_at(p);
    default:
      break;
  }
  if (type == T::Var || type == T::Identifier) return false;
  return keyword_type(type) && token_can_be_alias(p) && !clause_word(type);
}

namespace {

struct AliasParts {
  ast::Identifier name;
  std::vector<ast::Identifier> columns;
  bool with_as = false;
  bool keyword_token = false;
  std::optional<std::string> as_text;
  // The first token of the alias (AS or the name), for its comments.
  std::size_t start = 0;
};

// name, name, ... ")" after "(" (`allow_empty`: "()" and a trailing comma).
ParseResult<std::vector<ast::Identifier>> alias_columns(Parser& p, bool allow_empty) {
  std::vector<ast::Identifier> out;
  if (allow_empty && p.eat(T::RParen)) return out;
  while (true) {
    const bool quoted = p.check(T::QuotedIdentifier);
    VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, with_token_span(p, [&] { return expect_identifier(p); }));
    id.quoted = quoted;
    out.push_back(std::move(id));
    if (!p.eat(T::Comma)) break;
    if (allow_empty && p.check(T::RParen)) break;
  }
  VANTREL_TRY(expect_kind(p, T::RParen));
  return out;
}

bool is_generate_series(const Parser& p, const Expression& factor) {
  return p.is(DialectType::ClickHouse) && factor.is(K::Function) &&
         ascii_iequals(factor.as<ast::Function>().name, "generate_series");
}

// The alias parts put on the factor in place: into its own alias fields, or
// an Alias node around it.
// The comments after AS, the name and the column list (tokens from
// `start` to the cursor): no reader of a name keeps them. Appended to the
// factor's own, written after it and its alias.
// The comments of an alias's tokens: those on the lines before its first
// one (an alias without AS), then those after each of them.
void append_alias_comments(const Parser& p, std::size_t start, std::vector<std::string>& comments) {
  if (start < p.tokens.size()) {
    const CommentList& before = token_comments(p, p.tokens[start]);
    comments.insert(comments.end(), before.vec().begin(), before.vec().end());
  }
  append_comments_between(p, start, p.cursor, comments);
}

void keep_alias_comments(const Parser& p, std::size_t start, vantrel::CommentList& held) {
  std::vector<std::string> comments;
  append_alias_comments(p, start, comments);
  if (comments.empty()) return;
  auto& kept = held.edit();
  kept.insert(kept.end(), comments.begin(), comments.end());
}

void attach_alias(const Parser& p, Expression& factor, AliasParts& a) {
  if (auto* t = table_of(factor)) {
    t->alias = std::move(a.name);
    t->column_aliases = std::move(a.columns);
    t->alias_explicit_as = a.with_as || a.keyword_token;
    if (factor.is(K::Table)) keep_alias_comments(p, a.start, t->trailing_comments);
    return;
  }
  if (factor.is(K::Subquery)) {
    auto& s = factor.as<ast::Subquery>();
    keep_alias_comments(p, a.start, s.trailing_comments);
    s.alias = std::move(a.name);
    s.column_aliases = std::move(a.columns);
    if (a.with_as) {
      s.alias_explicit_as = true;
      s.alias_keyword = std::move(a.as_text);
    }
    return;
  }
  if (factor.is(K::Pivot)) {
    auto& pv = factor.as<ast::Pivot>();
    pv.alias = std::move(a.name);
    pv.alias_columns = std::move(a.columns);
    return;
  }
  if (factor.is(K::Unpivot)) {
    auto& u = factor.as<ast::Unpivot>();
    u.alias = std::move(a.name);
    u.alias_columns = std::move(a.columns);
    return;
  }
  if (factor.is(K::JoinedTable) && a.columns.empty()) {
    factor.as<ast::JoinedTable>().alias = std::move(a.name);
    return;
  }
  if (factor.is(K::MatchRecognize)) {
    auto& m = factor.as<ast::MatchRecognize>();
    m.alias = std::move(a.name);
    if (a.with_as) m.alias_explicit_as = true;
    return;
  }
  ast::Alias al;
  // A factor that carries comments on a wrapper (a call whose reader keeps
  // the comments inside it) gives them to the alias, so that the alias
  // stands right after the factor it names.
  if (factor.is(K::Annotated)) {
    al.pre_alias_comments = factor.as<ast::Annotated>().trailing_comments.take();
    Expression inner = std::move(factor.as<ast::Annotated>().this_);
    factor = std::move(inner);
  }
  // The comments after AS, the name and the column list: no reader of a name
  // keeps them.
  std::vector<std::string> alias_comments;
  append_alias_comments(p, a.start, alias_comments);
  al.trailing_comments = std::move(alias_comments);
  al.this_ = std::move(factor);
  al.alias = std::move(a.name);
  al.column_aliases = std::move(a.columns);
  al.alias_explicit_as = a.with_as;
  if (a.with_as) al.alias_keyword = std::move(a.as_text);
  factor = Expression::make(K::Alias, std::move(al));
}

ParseStatus read_alias(Parser& p, Expression& factor) {
  AliasParts a;
  a.start = p.cursor;
  if (p.check(T::As)) {
    a.with_as = true;
    a.as_text = std::string(token_text(p, p.tokens[p.cursor]));
    ++p.cursor;
    if (p.eat(T::LParen)) {
      // AS (a, b): column names without a table name.
      VANTREL_ASSIGN_OR_RETURN(auto columns, alias_columns(p, true));
      ast::Alias al;
      al.this_ = std::move(factor);
      al.column_aliases = std::move(columns);
      factor = Expression::make(K::Alias, std::move(al));
      return vantrel::Unit{};
    }
    // A string names the alias in the dialects that write AS 'x'.
    if (auto s = p.check(T::String) ? take_string_as_identifier(p) : std::nullopt) {
      a.name = std::move(*s);
    } else {
      VANTREL_ASSIGN_OR_RETURN(a.name, expect_function_name(p));
    }
    if (p.eat(T::LParen)) {
      if (looks_like_column_definition(p)) {
        ast::TableAlias ta;
        VANTREL_TRY(parse_alias_column_definitions(p, ta));
        ta.this_ = identifier_node(std::move(a.name));
        ast::Tuple tup;
        tup.expressions.push_back(std::move(factor));
        tup.expressions.push_back(Expression::make(K::TableAlias, std::move(ta)));
        factor = Expression::make(K::Tuple, std::move(tup));
        return vantrel::Unit{};
      }
      VANTREL_ASSIGN_OR_RETURN(a.columns, alias_columns(p, true));
    } else if (is_generate_series(p, factor)) {
      a.columns.push_back(bare_identifier("generate_series"));
    }
  } else if (implicit_alias_at(p)) {
    const Token& t = p.tokens[p.cursor];
    fill_token_identifier(p, t, a.name);
    a.keyword_token = keyword_type(t.token_type);
    ++p.cursor;
    if (p.eat(T::LParen)) {
      VANTREL_ASSIGN_OR_RETURN(a.columns, alias_columns(p, false));
    } else if (is_generate_series(p, factor)) {
      a.columns.push_back(bare_identifier("generate_series"));
    }
  } else {
    return vantrel::Unit{};
  }
  if (factor.is(K::MatchRecognize) && !a.columns.empty())
    return vantrel::make_err(unsupported_syntax_error(p, "column list on a MATCH_RECOGNIZE alias"));
  attach_alias(p, factor, a);
  return vantrel::Unit{};
}

// ClickHouse (SELECT ...) (a, b): names of the subquery's columns.
void read_clickhouse_subquery_columns(Parser& p, Expression& factor) {
  if (!factor.is(K::Subquery) || factor.as<ast::Subquery>().alias || !p.check(T::LParen)) return;
  std::size_t i = p.cursor + 1;
  while (true) {
    if (i + 1 >= p.tokens.size()) return;
    const T k = p.tokens[i].token_type;
    if (!(k == T::Identifier || k == T::QuotedIdentifier || k == T::Var || keyword_type(k))) return;
    const T sep = p.tokens[i + 1].token_type;
    if (sep == T::RParen) break;
    if (sep != T::Comma) return;
    i += 2;
  }
  ++p.cursor;
  std::vector<ast::Identifier> names;
  while (!p.check(T::RParen)) {
    const Token& t = p.tokens[p.cursor++];
    names.push_back(identifier_from_token(owned_token(p, t), t.token_type == T::QuotedIdentifier));
    p.eat(T::Comma);
  }
  ++p.cursor;
  factor.as<ast::Subquery>().column_aliases = std::move(names);
}

// Alias of a PIVOT / UNPIVOT result written after it.
ParseStatus read_pivot_alias(Parser& p, Expression& factor) {
  std::optional<ast::Identifier> name;
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(name, expect_function_name(p));
  } else if (p.check(T::Var) || p.check(T::QuotedIdentifier)) {
    const Token& t = p.tokens[p.cursor++];
    name = identifier_from_token(owned_token(p, t), t.token_type == T::QuotedIdentifier);
  } else {
    return vantrel::Unit{};
  }
  std::vector<ast::Identifier> columns;
  if (p.eat(T::LParen)) {
    while (!p.check(T::RParen)) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, parse_identifier(p));
      columns.push_back(std::move(id));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
  }
  if (factor.is(K::Pivot)) {
    factor.as<ast::Pivot>().alias = std::move(name);
    factor.as<ast::Pivot>().alias_columns = std::move(columns);
  } else {
    factor.as<ast::Unpivot>().alias = std::move(name);
    factor.as<ast::Unpivot>().alias_columns = std::move(columns);
  }
  return vantrel::Unit{};
}

// ---- Reshaping forms after the alias ----------------------------------------------

// BigQuery UNNEST(...) [AS x] WITH OFFSET [AS] pos.
ParseStatus read_with_offset(Parser& p, Expression& factor) {
  const std::size_t at = p.cursor;
  if (!match_words(p, {Word::With, Word::Offset})) return vantrel::Unit{};
  VANTREL_ASSIGN_OR_RETURN(std::optional<ast::Identifier> name, read_offset_alias(p));
  if (factor.is(K::Unnest)) {
    auto& u = factor.as<ast::UnnestFunc>();
    u.with_ordinality = true;
    u.offset_alias = std::move(name);
    keep_unnest_comments(p, at, u, {});
    return vantrel::Unit{};
  }
  if (factor.is(K::Alias) && factor.as<ast::Alias>().this_.is(K::Unnest) &&
      factor.as<ast::Alias>().column_aliases.empty()) {
    auto& al = factor.as<ast::Alias>();
    Expression unnest = std::move(al.this_);
    auto& u = unnest.as<ast::UnnestFunc>();
    // The alias's comments, which the unnest has no place for.
    std::vector<std::string> held = al.pre_alias_comments.take();
    std::vector<std::string> on_name = al.alias.trailing_comments.take();
    std::vector<std::string> after = al.trailing_comments.take();
    held.insert(held.end(), on_name.begin(), on_name.end());
    held.insert(held.end(), after.begin(), after.end());
    u.alias = std::move(al.alias);
    u.with_ordinality = true;
    u.offset_alias = std::move(name);
    keep_unnest_comments(p, at, u, std::move(held));
    factor = std::move(unnest);
    return vantrel::Unit{};
  }
  p.cursor = at;
  return vantrel::make_err(unsupported_syntax_error(p, "WITH OFFSET on a source that is not UNNEST"));
}

bool table_has_access_suffixes(const ast::TableRef& t) {
  return t.when || t.table_sample || !t.hints.empty() || t.system_time || !t.partitions.empty() || t.changes ||
         t.version || t.only || t.final_ || t.identifier_func;
}

// source AT index_name, after an alias (cursor on AT).
ParseStatus read_at_index(Parser& p, Expression& factor) {
  const std::size_t at = p.cursor;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(std::string index, expect_identifier(p));
  Expression source;
  if (auto* t = table_of(factor)) {
    if (table_has_access_suffixes(*t)) {
      p.cursor = at;
      return vantrel::make_err(unsupported_syntax_error(p, "AT index on a table with access options"));
    }
    std::string path;
    if (t->catalog) path += t->catalog->name + ".";
    if (t->schema) path += t->schema->name + ".";
    path += t->name.name;
    ast::Column col;
    col.name = bare_identifier(std::move(path));
    if (!t->alias) {
      col.trailing_comments = std::move(t->trailing_comments);
      source = Expression::make(K::Column, std::move(col));
    } else {
      ast::Alias al;
      al.this_ = Expression::make(K::Column, std::move(col));
      al.alias = std::move(*t->alias);
      al.column_aliases = std::move(t->column_aliases);
      al.trailing_comments = std::move(t->trailing_comments);
      source = Expression::make(K::Alias, std::move(al));
    }
  } else {
    source = std::move(factor);
  }
  factor = Expression::make(K::AtIndex, ast::AtIndex{std::move(source), identifier_node(bare_identifier(index))});
  return vantrel::Unit{};
}

// BigQuery names INFORMATION_SCHEMA views as one quoted part.
void rewrite_information_schema(Expression& factor) {
  auto* t = table_of(factor);
  if (!t) return;
  if (t->schema && ascii_iequals(t->schema->name, "INFORMATION_SCHEMA")) {
    ast::Identifier name = bare_identifier(t->schema->name + "." + t->name.name);
    name.quoted = true;
    if (t->schema->span && t->name.span) {
      name.span = Span::covering(*t->schema->span, *t->name.span);
    }
    if (!t->alias) {
      t->alias = bare_identifier(t->name.name);
      t->alias_explicit_as = true;
    }
    t->name = std::move(name);
    t->schema = t->catalog.take();
    return;
  }
  if (!t->schema && !t->catalog && !t->alias &&
      ascii_upper(t->name.name).find("INFORMATION_SCHEMA.") != std::string::npos) {
    ast::Identifier copy = t->name;
    copy.span.reset();
    t->alias = std::move(copy);
    t->alias_explicit_as = true;
  }
}

// The factor once its suffixes are read, BigQuery's INFORMATION_SCHEMA
// names rewritten: the last step of every path.
Expression finished_factor(const Parser& p, Expression factor) {
  if (p.is(DialectType::BigQuery)) rewrite_information_schema(factor);
  return factor;
}

// Tokens that start no table suffix and no alias in any dialect: each is a
// clause word (never an implicit alias) or punctuation, and no reader of
// parse_table_factor_suffixes looks for it.
bool ends_table_suffixes(T t) {
  switch (t) {
    case T::Comma: case T::RParen: case T::Semicolon: case T::Eof: case T::Where: case T::Join: case T::Inner:
    case T::Left: case T::Right: case T::Full: case T::Cross: case T::On: case T::Group: case T::GroupBy:
    case T::Order: case T::OrderBy: case T::Union: case T::Limit:
      return true;
    default:
      return false;
  }
}

}  // namespace

ParseResult<Expression> parse_table_factor_suffixes(Parser& p, Expression factor, bool only) {
  if (only) {
    // ONLY belongs to the table itself, whatever wraps it later.
    auto* t = table_of(factor);
    if (!t && factor.is(K::Paren)) t = table_of(factor.as<ast::Paren>().this_);  // ONLY (t)
    if (!t) return vantrel::make_err(unsupported_syntax_error(p, "ONLY before a source that is not a table"));
    t->only = true;
  }
  // Most sources end at a comma, ")", a join or a clause word, where no
  // suffix and no alias starts: the readers below are not asked. A reader
  // added below that starts at one of those tokens must leave
  // ends_table_suffixes.
  if (const Token* t = p.current(); t == nullptr || ends_table_suffixes(t->token_type)) {
    return finished_factor(p, std::move(factor));
  }
  // "t x" with such a token after the x, the usual aliased source: no
  // reader below but the alias's starts at a name that spells no word (they
  // start at keywords and words), nor at the token after it, so the alias
  // is the only one asked. A PIVOT or UNPIVOT has a second alias reader of
  // its own, and takes the full path.
  if (const Token& t = p.tokens[p.cursor];
      is_name_token(t.token_type) && t.word == Word::NoWord && p.holds(p.cursor + 1) &&
      ends_table_suffixes(p.tokens[p.cursor + 1].token_type) && !factor.is(K::Pivot) && !factor.is(K::Unpivot)) {
    VANTREL_TRY(read_alias(p, factor));
    return finished_factor(p, std::move(factor));
  }
  // 1. A star after a table name (PostgreSQL's "t *") adds nothing.
  p.eat(T::Star);
  // 2-7. Change tracking and time travel.
  if (check_word(p, Word::Changes)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(auto changes, parse_changes_clause(p));
    if (changes) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "CHANGES"));
      t->changes = std::move(changes);
    }
  }
  if (dremio_at_at(p)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::Version v, read_dremio_at(p));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "AT time travel"));
    t->version = std::move(v);
  }
  if (p.check(T::Before) || check_word(p, Word::At)) VANTREL_TRY(read_time_point(p, factor));
  if (!p.is(DialectType::BigQuery) && for_system_time_at(p)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string text, read_for_system_time(p));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "FOR SYSTEM_TIME time travel"));
    t->system_time = std::move(text);
  }
  if (for_version_at(p)) {
    const std::size_t at = p.cursor;
    const std::string what = "FOR " + ascii_upper(token_text(p, p.tokens[at + 1])) + " time travel";
    VANTREL_ASSIGN_OR_RETURN(ast::Version v, read_for_version(p));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, what));
    t->version = std::move(v);
  }
  if (version_as_of_at(p)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(ast::Version v, read_version_as_of(p));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, ascii_upper(token_text(p, p.tokens[at])) + " AS OF time travel"));
    t->version = std::move(v);
  }
  // 8. MySQL partition selection.
  if (partition_dialect(p) && p.check(T::Partition)) {
    const std::size_t at = p.cursor;
    ++p.cursor;
    // A bare PARTITION would be read and lost: require its list.
    VANTREL_TRY(expect_kind(p, T::LParen));
    std::vector<ast::Identifier> names;
    while (true) {
      VANTREL_ASSIGN_OR_RETURN(ast::Identifier id, parse_identifier(p));
      names.push_back(std::move(id));
      if (!p.eat(T::Comma)) break;
    }
    VANTREL_TRY(expect_kind(p, T::RParen));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "PARTITION list"));
    t->partitions = std::move(names);
  }
  // 9-12. Sampling, hints, NOT INDEXED / INDEXED BY.
  VANTREL_TRY(read_sample(p, factor, false));
  VANTREL_TRY(read_hints(p, factor, false));
  if (p.check(T::Not) && check_plain_word_at(p, 1, Word::Indexed)) {
    const std::size_t at = p.cursor;
    p.cursor += 2;
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "NOT INDEXED"));
    t->hints.push_back(identifier_node(bare_identifier("NOT INDEXED")));
  } else if (check_plain_word_at(p, 0, Word::Indexed)) {
    VANTREL_TRY(read_indexed_by(p, factor));
  }
  // 13-15. PIVOT, UNPIVOT, MATCH_RECOGNIZE.
  if (pivot_operator_follows(p)) VANTREL_TRY(read_pivot_or_unpivot(p, factor, true));
  if (unpivot_operator_follows(p)) VANTREL_TRY(read_pivot_or_unpivot(p, factor, false));
  if (p.check(T::MatchRecognize) && !factor.is(K::Pivot) && !factor.is(K::Unpivot)) {
    VANTREL_ASSIGN_OR_RETURN(factor, parse_match_recognize(p, std::move(factor)));
  }
  // 16. The alias.
  VANTREL_TRY(read_alias(p, factor));
  // 17-19. Forms read after the alias.
  if (p.is(DialectType::BigQuery)) VANTREL_TRY(read_with_offset(p, factor));
  if (p.is(DialectType::DuckDB) && (p.check(T::Before) || check_plain_word_at(p, 0, Word::At)))
    VANTREL_TRY(read_time_point(p, factor));
  if (p.is(DialectType::ClickHouse)) {
    read_clickhouse_subquery_columns(p, factor);
    if (p.check(T::Final)) {
      VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, p.cursor, "FINAL"));
      ++p.cursor;
      t->final_ = true;
    }
  }
  // 20-22. Hints after the alias.
  if (check_plain_word_at(p, 0, Word::Indexed)) VANTREL_TRY(read_indexed_by(p, factor));
  VANTREL_TRY(read_hints(p, factor, true));
  // A MATCH_RECOGNIZE over an aliased input (Trino's "t AS x
  // MATCH_RECOGNIZE (...) AS m"), and the alias of its result.
  if (p.check(T::MatchRecognize) && !factor.is(K::Pivot) && !factor.is(K::Unpivot) &&
      !factor.is(K::MatchRecognize)) {
    VANTREL_ASSIGN_OR_RETURN(factor, parse_match_recognize(p, std::move(factor)));
    VANTREL_TRY(read_alias(p, factor));
  }
  // 23-24. PIVOT or UNPIVOT after the alias, each with its own alias: a
  // chain is any number of them, each over the one before (Snowflake
  // chains them freely).
  auto pivot_follows = [&p] { return pivot_operator_follows(p); };
  do {
    if (unpivot_operator_follows(p))
      VANTREL_TRY(read_pivot_or_unpivot(p, factor, false));
    else if (pivot_follows())
      VANTREL_TRY(read_pivot_or_unpivot(p, factor, true));
    if (factor.is(K::Pivot) || factor.is(K::Unpivot)) VANTREL_TRY(read_pivot_alias(p, factor));
  } while (unpivot_operator_follows(p) || pivot_follows());
  // 25. AT index, or a time-travel point written after the alias.
  if (check_plain_word_at(p, 0, Word::At)) {
    if (p.check_next(T::LParen))
      VANTREL_TRY(read_time_point(p, factor));
    else
      VANTREL_TRY(read_at_index(p, factor));
  }
  // 26. Sampling after the alias.
  VANTREL_TRY(read_sample(p, factor, true));
  // 28. FOR SYSTEM_TIME AS OF after the alias.
  if (for_system_time_at(p)) {
    const std::size_t at = p.cursor;
    VANTREL_ASSIGN_OR_RETURN(std::string text, read_late_for_system_time(p));
    VANTREL_ASSIGN_OR_RETURN(ast::TableRef * t, table_for(p, factor, at, "FOR SYSTEM_TIME time travel"));
    t->system_time = std::move(text);
  }
  // 29. BigQuery INFORMATION_SCHEMA names.
  return finished_factor(p, std::move(factor));
}

}  // namespace varilex::queries
