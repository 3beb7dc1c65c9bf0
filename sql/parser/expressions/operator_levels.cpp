// The binary operator levels of the expression grammar, read by precedence
// climbing: one loop over a per-dialect table that gives each operator token
// its level, from OR (loosest) to the exponent (tightest). An operator's right
// operand is read by the levels tighter than its own, so every level
// associates to the left, and once an operator is built only operators of its
// own level or looser may follow: the same trees as one loop per level, with
// one frame per operand instead of one per level.
//
// Also here: the comparison entry with its leading NOTs, the prefix level,
// the short entries over the arithmetic levels, the arithmetic continuation
// after an operand, and the rebalancing of long AND and OR chains. Depth is
// counted only where operands nest (leading NOTs, prefix operators, guarded
// primaries), never by the loop.
#include <array>
#include <span>

#include "sql/parser/expressions/expr_internal.h"

#include "sql/dialects/operator_ranks.h"

#include "sql/ast/generated/fields.h"
#include "sql/ast/wrappers.h"

#include "sql/ast/generated/records_array_struct_json_functions.h"
#include "sql/ast/generated/records_date_numeric_functions.h"
#include "sql/ast/generated/records_function_calls.h"
#include "sql/ast/generated/records_generic_functions.h"
#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_map_operator_functions.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/generated/records_other_statements.h"
#include "sql/ast/generated/records_regexp_hash_xml_functions.h"
#include "sql/ast/generated/records_similarity_array_string_functions.h"
#include "sql/ast/generated/records_string_functions.h"
#include "sql/support/per_thread.h"

namespace varilex {

using namespace expr_detail;

namespace {

// Binding levels, loosest first. Levels 5 and 6 (comparisons and predicates)
// are read by parse_comparison and read_predicates, between AND and "|"; the
// levels from the predicates to the exponent follow operator_ranks.h's ranks.
constexpr std::uint8_t kRankBase = 5;
constexpr std::uint8_t rank_level(OperatorRank r) { return static_cast<std::uint8_t>(kRankBase + static_cast<std::uint8_t>(r)); }

enum Level : std::uint8_t {
  kNoLevel = 0,
  kOr = 2,
  kXor = 3,
  kAnd = 4,
  kBitOr = rank_level(OperatorRank::BitOr),
  kBitXor = rank_level(OperatorRank::BitXor),
  kBitAnd = rank_level(OperatorRank::BitAnd),
  kShift = rank_level(OperatorRank::Shift),
  kAdditive = rank_level(OperatorRank::Additive),
  kAtTimeZone = rank_level(OperatorRank::AtTimeZone),
  kMultiplicative = rank_level(OperatorRank::Multiplicative),
  kExponent = rank_level(OperatorRank::Exponent),
  // AT TIME ZONE where it binds tighter than "*" and "^".
  kTightAtTimeZone = kExponent + 1,
  // Hive's IS [NOT] NULL, TRUE or FALSE, a suffix of the operand right
  // before it, prefix operators included: a + b IS NULL is a + (b IS NULL).
  kIsTest = kTightAtTimeZone + 1,
  kTightest = kIsTest,
};
constexpr Level level_of(OperatorRank r) { return static_cast<Level>(rank_level(r)); }

using Levels = std::uint32_t;  // a set of levels, one bit each
constexpr Levels levels(Level from, Level to) {
  Levels s = 0;
  for (int l = from; l <= to; ++l) s |= Levels{1} << l;
  return s;
}
constexpr Levels level_bit(Level l) { return Levels{1} << l; }
// The levels no tighter than `l`: what may follow an operator of level `l`.
constexpr Levels up_to(Level l) { return (Levels{2} << l) - 1; }

enum class Op : std::uint8_t {
  None,
  Or,
  Xor,
  And,
  BitOr,
  BitXor,
  BitAnd,
  ShiftLeft,
  ShiftRight,
  Add,
  Sub,
  Concat,
  Coalesce,
  Mul,
  Div,      // "/", or "//" in DuckDB
  Percent,  // "%"
  Mod,      // the MOD word or keyword
  IntDiv,   // the DIV word or keyword
  AtTimeZone,
  Power,       // "^" where it is the power
  PowerStars,  // "**"
  Word,        // MOD, DIV, AT or Hive's IS: decided by the text
  // "~" and its kin, "@>", "&&" and the like, where they rank above the
  // comparisons: the node is the one the predicate level builds for them.
  Symbolic,
  // The JSON arrows where they have a rank (json_arrow_rank).
  JsonArrow,
  IsTest,  // Hive's IS [NOT] NULL, TRUE or FALSE
};

// What a token means between two operands: its level and operator, and for
// DuckDB's "^" a second, looser meaning (bitwise XOR) where the first is no
// longer allowed.
struct Binding {
  Level level = kNoLevel;
  Op op = Op::None;
  Level low_level = kNoLevel;
  Op low_op = Op::None;
  constexpr bool operator==(const Binding&) const = default;
};

using BindingTable = std::array<Binding, kTokenTypeCount>;

// The operator tokens of dialect `d`, with the ranks of "||" and the
// bitwise operators that operator_ranks.h gives it.
constexpr BindingTable make_binding_table(DialectType d) {
  using D = DialectType;
  const bool pipes_or = d == D::MySQL || d == D::Solr;  // "||" is OR, else concatenation
  // "#" is bitwise XOR and "^" the power (PostgreSQL, Redshift); DuckDB's
  // "^" is the power, or XOR where the power may no longer follow.
  const bool hash_xor = d == D::PostgreSQL || d == D::Redshift;
  const bool caret_power = hash_xor || d == D::DuckDB;
  const auto bitwise_level = [d](OperatorRank apart) { return level_of(bitwise_operator_rank(d, apart)); };
  const Level shift_level = level_of(shift_operator_rank(d));
  const Level concat_level = level_of(concat_operator_rank(d));
  BindingTable t{};
  auto set = [&t](T token, Level level, Op op) { t[token_type_value(token)] = Binding{level, op}; };
  set(T::Or, kOr, Op::Or);
  set(T::Xor, kXor, Op::Xor);
  set(T::And, kAnd, Op::And);
  set(T::Pipe, bitwise_level(OperatorRank::BitOr), Op::BitOr);
  set(T::Amp, bitwise_level(OperatorRank::BitAnd), Op::BitAnd);
  set(T::LtLt, shift_level, Op::ShiftLeft);
  set(T::GtGt, shift_level, Op::ShiftRight);
  set(T::Plus, kAdditive, Op::Add);
  set(T::Dash, kAdditive, Op::Sub);
  set(T::DQMark, kAdditive, Op::Coalesce);
  set(T::DPipe, pipes_or ? kOr : concat_level, pipes_or ? Op::Or : Op::Concat);
  set(T::Star, kMultiplicative, Op::Mul);
  set(T::Slash, kMultiplicative, Op::Div);
  set(T::Percent, kMultiplicative, Op::Percent);
  set(T::Mod, kMultiplicative, Op::Mod);
  set(T::Div, kMultiplicative, Op::IntDiv);
  set(T::DStar, kExponent, Op::PowerStars);
  set(T::Identifier, kNoLevel, Op::Word);
  set(T::Var, kNoLevel, Op::Word);
  // The operators the comparison level reads elsewhere.
  if (const Level regex = level_of(regex_match_rank(d)); regex != level_of(OperatorRank::Predicate))
    for (T token : {T::Tilde, T::NotRLike, T::IRLike, T::NotIRLike}) set(token, regex, Op::Symbolic);
  if (const Level symbolic = level_of(symbolic_operator_rank(d)); symbolic != level_of(OperatorRank::Predicate)) {
    for (T token : {T::AtGt, T::LtAt, T::DAmp, T::AtAt, T::AtQMark, T::QMarkAmp, T::QMarkPipe, T::Adjacent,
                    T::CaretAt, T::LrArrow, T::AmpLt, T::AmpGt, T::HashDash, T::Parameter})
      set(token, symbolic, Op::Symbolic);
    // "~~" and "~~*" are operators of that rank too, where LIKE and ILIKE,
    // of the same token, are predicates: the text decides (word_operator).
    // DuckDB reads them as LIKE and ILIKE (regex_match_rank).
    if (regex_match_rank(d) != OperatorRank::Predicate) {
      set(T::Like, kNoLevel, Op::Word);
      set(T::ILike, kNoLevel, Op::Word);
      set(T::NotLike, symbolic, Op::Symbolic);
      set(T::NotILike, symbolic, Op::Symbolic);
    }
  }
  if (const OperatorRank arrows = json_arrow_rank(d); arrows != OperatorRank::None)
    for (T token : {T::Arrow, T::DArrow, T::HashArrow, T::DHashArrow}) set(token, level_of(arrows), Op::JsonArrow);
  if (d == D::Hive) set(T::Is, kNoLevel, Op::Word);
  if (hash_xor) {
    set(T::Hash, bitwise_level(OperatorRank::BitXor), Op::BitXor);
    set(T::Caret, kExponent, Op::Power);
  } else if (caret_power) {
    t[token_type_value(T::Caret)] = Binding{kExponent, Op::Power, kBitXor, Op::BitXor};
  } else {
    set(T::Caret, caret_xor_binds_tight(d) ? kExponent : bitwise_level(OperatorRank::BitXor), Op::BitXor);
  }
  return t;
}

// Every dialect's table, made once; only Generic's and those that differ
// from it are kept, found by comparing the tables: no list to keep in step.
// (Used only while compiling: nothing of it is kept in the binary.)
constexpr std::array<BindingTable, kDialectTypeCount> kEachDialectTable = [] {
  std::array<BindingTable, kDialectTypeCount> all{};
  for (std::size_t d = 0; d < kDialectTypeCount; ++d) all[d] = make_binding_table(static_cast<DialectType>(d));
  return all;
}();
static_assert(static_cast<std::size_t>(DialectType::Generic) == 0, "Generic's table comes first");

constexpr std::size_t count_own_tables() {
  std::size_t n = 0;
  for (std::size_t d = 1; d < kDialectTypeCount; ++d)
    if (kEachDialectTable[d] != kEachDialectTable[0]) ++n;
  return n;
}
constexpr std::size_t kOwnTables = count_own_tables();
static_assert(kOwnTables < 256, "a table index is one byte");

struct BindingTables {
  std::array<BindingTable, kOwnTables + 1> tables{};
  // The table of each dialect value (every byte, so no dialect needs a range
  // test), looked up once per climb instead of tested case by case.
  std::array<std::uint8_t, 256> index{};
};

constexpr BindingTables make_binding_tables() {
  BindingTables t{};
  t.tables[0] = kEachDialectTable[0];
  std::size_t n = 0;
  for (std::size_t d = 1; d < kDialectTypeCount; ++d) {
    if (kEachDialectTable[d] == t.tables[0]) continue;
    t.tables[++n] = kEachDialectTable[d];
    t.index[d] = static_cast<std::uint8_t>(n);
  }
  return t;
}

constexpr BindingTables kBindingTables = make_binding_tables();

[[gnu::always_inline]] inline const BindingTable& binding_table(DialectType d) {
  return kBindingTables.tables[kBindingTables.index[static_cast<std::uint8_t>(d)]];
}

struct Found {
  Level level = kNoLevel;
  Op op = Op::None;
};

// AT TIME ZONE is a postfix operator on one operand, at the level its
// dialect gives it.
Level at_time_zone_level(DialectType d) { return at_time_zone_binds_tight(d) ? kTightAtTimeZone : kAtTimeZone; }

// MOD and DIV (multiplicative) and AT TIME ZONE / AT LOCAL: words that are
// operators only in these spellings. A DIV written as a plain word before
// the end of an item is a name (an alias), not the operator.
Found word_operator(const Parser& p, const Token& t) {
  if (t.token_type == T::Is) {
    // Hive's IS tests; IS [NOT] DISTINCT FROM is read with the comparisons.
    const T what = kind_at(p, next_is(p, 1, T::Not) ? 2 : 1);
    return what == T::Null || what == T::True || what == T::False ? Found{kIsTest, Op::IsTest} : Found{};
  }
  if (t.token_type == T::Like || t.token_type == T::ILike) {
    // "~~" and "~~*" where they rank with the symbolic operators; a
    // quantified one (a ~~ ANY (...)) is read by the predicate level.
    const std::string_view text = token_text(p, t);
    const T after = kind_at(p, 1);
    if (text.empty() || text[0] != '~' || after == T::Any || after == T::All || after == T::Some) return {};
    return {level_of(symbolic_operator_rank(p.dialect())), Op::Symbolic};
  }
  const Word w = token_word(t);
  if (w == Word::Mod) return {kMultiplicative, Op::Mod};
  if (w == Word::Div) {
    if (t.token_type == T::Var) {
      const T after = kind_at(p, 1);
      if (after == T::RParen || after == T::Comma || after == T::Semicolon || after == T::From ||
          after == T::Where || after == T::Eof)
        return {};
    }
    return {kMultiplicative, Op::IntDiv};
  }
  if (t.token_type == T::Var && w == Word::At && (next_is(p, 1, T::Time) || next_is(p, 1, T::Local)))
    return {at_time_zone_level(p.dialect()), Op::AtTimeZone};
  return {};
}

// The operator at the cursor if its level is in `allowed`. `with_mod` false
// leaves the MOD word and keyword out (the arithmetic continuation).
Found operator_at(const Parser& p, const BindingTable& table, Levels allowed, bool with_mod) {
  const Token* t = p.current();
  if (t == nullptr) return {};
  const Binding& b = table[token_type_value(t->token_type)];
  Found f{b.level, b.op};
  if (f.op == Op::Word) f = word_operator(p, *t);
  if (f.op == Op::None) return {};
  if (allowed & level_bit(f.level)) {
    if (f.op == Op::Mod && !with_mod) return {};
    return f;
  }
  if (b.low_op != Op::None && (allowed & level_bit(b.low_level))) return {b.low_level, b.low_op};
  return {};
}

// The operators of the levels in `allowed` after `left`, whose nodes replace
// `left` in place as they are built; on a failure `left` is left unusable.
ParseStatus climb_in_place(Parser& p, Expression& left, Levels allowed, std::size_t start, bool with_mod = true);
void climb_after_operand(Parser& p, ParseResult<Expression>& read, std::size_t start);
// The same on an operand held by a result, which a failure replaces.
void climb_result(Parser& p, ParseResult<Expression>& e, Levels allowed, std::size_t start) {
  ParseStatus climbed = climb_in_place(p, e.value(), allowed, start);
  if (!climbed.ok()) e = std::move(climbed).take_error();
}
ParseResult<Expression> climb(Parser& p, Expression left, Levels allowed, std::size_t start, bool with_mod = true) {
  VANTREL_TRY(climb_in_place(p, left, allowed, start, with_mod));
  return left;
}

// Whether the token at the cursor may be an operator of a level in
// `allowed`: false where operator_at would surely find none, so a climb
// that could only hand its operand back is not called. Asked before nearly
// every climb: kept inline, a call costs more than the test.
[[gnu::always_inline]] inline bool may_bind(const Parser& p, const BindingTable& table, Levels allowed) {
  if (p.cursor >= p.size()) return false;
  const Binding& b = table[token_type_value(p.tokens[p.cursor].token_type)];
  return b.op == Op::Word || (allowed & level_bit(b.level)) || (allowed & level_bit(b.low_level));
}

// Tokens that no level after a primary reads in any dialect: no operator,
// predicate, assignment or ClickHouse form starts with one of them.
inline constexpr TokenKindSet kClosesEveryLevel = token_kind_set({
    T::Comma, T::RParen, T::RBracket, T::Semicolon, T::From, T::As, T::Where, T::Then, T::When, T::Else, T::End,
    // The clause and join words that most often end a grouping, ordering or
    // join-condition operand.
    T::Group, T::Order, T::Having, T::Limit, T::Union, T::Except, T::Intersect, T::Join, T::Inner, T::Left, T::Right,
    T::Full, T::Cross, T::On, T::Asc, T::Desc});
[[gnu::always_inline]] inline bool closes_every_level(T t) { return in_kind_set(kClosesEveryLevel, t); }

// A comparison of two operands that are each a plain column, number or
// string, with no comment on any of its tokens and an AND, an OR or a token
// of closes_every_level after it: `kind` is K::Null where there is none.
// Such a comparison is the usual conjunct of a join or filter condition.
struct SimpleComparison {
  K kind = K::Null;
  std::uint8_t left_width = 0;
  std::uint8_t right_width = 0;
};

// The width of the plain operand at token `c` (see simple_column_width),
// 1 for a number or string; 0 where parse_unary would not hand it straight
// to that reader (a PostgreSQL or DuckDB @-name starts a special operand).
[[gnu::always_inline]] inline std::size_t simple_operand_width(const Parser& p, std::size_t c) {
  if (const std::size_t width = simple_column_width(p, c); width != 0) {
    const Token& t = p.tokens[c];
    if (t.token_type == T::Var && (p.is(DialectType::PostgreSQL) || p.is(DialectType::DuckDB)) &&
        token_text(p, t).starts_with('@'))
      return 0;
    return width;
  }
  return simple_literal_at(p, c) ? 1 : 0;
}

[[gnu::noinline]] SimpleComparison simple_comparison_at(const Parser& p) {
  const std::size_t c = p.cursor;
  const std::size_t left = simple_operand_width(p, c);
  if (left == 0 || !primary_unit_free(p)) return {};
  const std::size_t op_at = c + left;
  const K kind = comparison_kind(p.tokens[op_at].token_type);
  if (kind == K::Null) return {};
  const std::size_t right = simple_operand_width(p, op_at + 1);
  if (right == 0) return {};
  const std::size_t end = op_at + 1 + right;
  const T after = p.tokens[end].token_type;
  if (after != T::And && after != T::Or && !closes_every_level(after)) return {};
  for (std::size_t i = c; i < end; ++i)
    if (p.tokens[i].comment_entry != 0) return {};
  return {kind, static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right)};
}

// One plain operand, with the steps of the prefix level, of the primary's
// unit and of the absent suffixes that parse_unary would take for it.
[[gnu::always_inline]] inline ParseResult<Expression> simple_operand(Parser& p, std::size_t width) {
  ++p.steps;
  const T t = p.tokens[p.cursor].token_type;
  if (t == T::Number || t == T::String) return literal_under_unit(p);
  p.steps += 2;
  return take_simple_column(p, width);
}

// The comparison simple_comparison_at found, built as the comparison level
// builds it. In a frame of its own, off the nesting path.
[[gnu::noinline]] ParseResult<Expression> read_simple_comparison(Parser& p, SimpleComparison s) {
  ParseResult<Expression> e = simple_operand(p, s.left_width);
  if (!e.ok()) return e;
  ++p.cursor;
  ParseResult<Expression> right = simple_operand(p, s.right_width);
  if (!right.ok()) {
    e = std::move(right).take_error();
    return e;
  }
  // The operands go into the fresh node's empty slots, and the node into
  // the slot the left operand left: no move releases an old value.
  Expression node = Expression::make_default<ast::BinaryOp>(s.kind);
  auto& op = node.as<ast::BinaryOp>();
  place_operand(op.left, std::move(e.value()));
  place_operand(op.right, std::move(right.value()));
  place_operand(e.value(), std::move(node));
  return e;
}

// The right operand of a boolean operator of `level`: a comparison, then the
// boolean levels tighter than `level`.
ParseResult<Expression> boolean_operand(Parser& p, Level level) {
  // One result on every path: the operand is read into the caller's slot.
  const SimpleComparison simple = simple_comparison_at(p);
  ParseResult<Expression> e = simple.kind != K::Null ? read_simple_comparison(p, simple) : parse_comparison(p);
  if (!e.ok() || level >= kAnd) return e;
  const Levels tighter = levels(static_cast<Level>(level + 1), kAnd);
  if (may_bind(p, binding_table(p.dialect()), tighter) || e.value().is(K::And)) climb_result(p, e, tighter, p.cursor);
  return e;
}

// The right operand of an arithmetic or bitwise operator of `level`: an
// operand with its prefixes, then the levels tighter than `level`.
ParseResult<Expression> arithmetic_operand(Parser& p, Level level) {
  const std::size_t start = p.cursor;
  // One result on every path: the operand is read into the caller's slot.
  ParseResult<Expression> e = parse_unary(p);
  if (!e.ok() || level >= kTightest) return e;
  const Levels tighter = levels(static_cast<Level>(level + 1), kTightest);
  if (may_bind(p, binding_table(p.dialect()), tighter)) climb_result(p, e, tighter, start);
  return e;
}

bool has_link_comments(const ast::BinaryOp& op) {
  return !op.left_comments.empty() || !op.operator_comments.empty() || !op.trailing_comments.empty();
}

bool is_blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

// The comments the predicate level left pending, on the right operand of a
// boolean operator.
void annotate_pending_comments(Parser& p, Expression& right) {
  if (p.pending_comments.empty()) return;
  ast::Annotated a;
  a.this_ = std::move(right);
  a.trailing_comments = std::move(p.pending_comments);
  p.pending_comments.clear();
  right = Expression::make(K::Annotated, std::move(a));
}

// One OR or AND: the comments around the operator go to the node (block
// comments before it, the others after it), and the comments the predicate
// level left pending annotate the right operand. The node replaces `left`.
ParseStatus boolean_link(Parser& p, Expression& left, Level level) {
  // Those the predicate level left pending for the left operand go with it,
  // ahead of the operator's.
  annotate_pending_comments(p, left);
  std::vector<std::string> collected;
  const Token& op = p.tokens[p.cursor];
  // Nearly every operator and the token before it carry no comments: the
  // lists are only read when one of them has an entry.
  if (op.comment_entry != 0 || (p.cursor > 0 && p.tokens[p.cursor - 1].comment_entry != 0)) [[unlikely]] {
    bool taken = false;
    if (const auto& after = previous_token_trailing_comments(p, taken); !after.empty()) {
      collected = after;
      if (taken) release_trailing_comments(left, after, Holders::Any);
    }
    for (const auto& c : token_comments(p, op)) collected.push_back(c);
    for (const auto& c : token_trailing_comments(p, op)) collected.push_back(c);
  }
  ++p.cursor;
  // Built in its own block, so the record is never moved.
  Expression link = Expression::make_default<ast::BinaryOp>(level == kOr ? K::Or : K::And);
  auto& node = link.as<ast::BinaryOp>();
  for (auto& c : collected) {
    if (is_blank(c)) continue;
    if (c.rfind("/*", 0) == 0)
      node.left_comments.push_back(std::move(c));
    else
      node.operator_comments.push_back(std::move(c));
  }
  ParseResult<Expression> right = boolean_operand(p, level);
  if (!right.ok()) return std::move(right).take_error();
  annotate_pending_comments(p, right.value());
  node.left = std::move(left);
  node.right = std::move(right.value());
  left = std::move(link);
  return vantrel::ok_unit();
}

[[gnu::always_inline]] inline Expression boolean_node(K kind, Expression&& left, Expression&& right) {
  Expression node = Expression::make_default<ast::BinaryOp>(kind);
  auto& op = node.as<ast::BinaryOp>();
  place_operand(op.left, std::move(left));
  place_operand(op.right, std::move(right));
  return node;
}

// `operands` (at least one) joined by `kind` into the balanced tree:
// complete blocks of 2^height operands from the left, the smaller blocks on
// the right folded from the right. It is the tree that pairing the operands
// round by round from the left gives. The operands are left moved from.
[[gnu::always_inline]] inline Expression balanced_tree(std::span<Expression> operands, K kind) {
  // The blocks as a binary counter: a block joins the one before it when
  // both are of one height. Their heights stay below 64, as do their number.
  std::array<std::uint8_t, 64> heights;
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    // The slots before `i` that a merge left are moved from: each value
    // goes into an empty slot, with no old value to release.
    if (i != blocks) place_operand(operands[blocks], std::move(operands[i]));
    heights[blocks++] = 0;
    while (blocks >= 2 && heights[blocks - 1] == heights[blocks - 2]) {
      Expression& first = operands[blocks - 2];
      place_operand(first, boolean_node(kind, std::move(first), std::move(operands[blocks - 1])));
      ++heights[blocks - 2];
      --blocks;
    }
  }
  Expression tree = std::move(operands[blocks - 1]);
  for (std::size_t b = blocks - 1; b-- > 0;)
    place_operand(tree, boolean_node(kind, std::move(operands[b]), std::move(tree)));
  return tree;
}

// The same for the rare chains balanced after they were linked. Out of line
// and cold: only the run's copy of the loop then weighs on how the compiler
// inlines the parser's busy links.
[[gnu::cold, gnu::noinline]] Expression balanced_tree_apart(std::span<Expression> operands, K kind) {
  return balanced_tree(operands, kind);
}

// The operands of the boolean runs being read, each run's above those of the
// run it is nested in (an operand may hold a run of its own). Kept across
// parses on this thread, with its capacity unless a long run grew it past
// kKeptRunOperands.
constinit thread_local vantrel::PerThread<std::vector<Expression>> run_operands [[gnu::tls_model("initial-exec")]];
constexpr std::size_t kKeptRunOperands = 1024;

// A run of ANDs (or ORs, by `level`) after `left`, which is no node of the
// run's kind. Such a chain is balanced once read (balance_boolean_chain):
// its operands are gathered here and balanced_tree joins them, merging
// equal blocks as a binary counter does, instead of linking a chain that
// leans left and taking it apart again. A link with comments, or an
// operand of the run's own kind, makes a chain that balancing treats
// otherwise: the chain is then linked as boolean_link links it (that link
// too), the rest of the run is left to the caller, and the value is false.
// On a failure `left` is left unusable.
ParseResult<bool> read_boolean_run(Parser& p, Expression& left, Level level, const BindingTable& table) {
  const K kind = level == kOr ? K::Or : K::And;
  const Op op = level == kOr ? Op::Or : Op::And;
  std::vector<Expression>& operands = *run_operands;
  const std::size_t base = operands.size();
  struct Unwind {
    std::vector<Expression>& operands;
    std::size_t base;
    ~Unwind() {
      operands.resize(base);
      if (base == 0 && operands.capacity() > kKeptRunOperands) std::vector<Expression>().swap(operands);
    }
  } unwind{operands, base};
  annotate_pending_comments(p, left);
  operands.push_back(std::move(left));
  bool regular = true, commented_link = false;
  do {
    // The test boolean_link makes before it reads the comments around the
    // operator.
    if (p.tokens[p.cursor].comment_entry != 0 || (p.cursor > 0 && p.tokens[p.cursor - 1].comment_entry != 0)) {
      regular = false;
      commented_link = true;
      break;
    }
    ++p.cursor;
    ParseResult<Expression> right = boolean_operand(p, level);
    if (!right.ok()) return std::move(right).take_error();
    annotate_pending_comments(p, right.value());
    regular = !right.value().is(kind);
    operands.push_back(std::move(right.value()));
    // The run goes on where operator_at would find its operator again: the
    // table's entry for the token, as the caller's levels hold the run's.
  } while (regular && p.holds(p.cursor) && table[token_type_value(p.tokens[p.cursor].token_type)].op == op);
  const std::size_t end = operands.size();
  if (!regular) {
    Expression chain = std::move(operands[base]);
    for (std::size_t i = base + 1; i < end; ++i) chain = boolean_node(kind, std::move(chain), std::move(operands[i]));
    left = std::move(chain);
    // That link is read here, so that the caller finds a chain of the run's
    // kind and links the rest as it always has.
    if (commented_link) VANTREL_TRY(boolean_link(p, left, level));
    return false;
  }
  place_operand(left, balanced_tree(std::span(operands).subspan(base, end - base), kind));
  return true;
}

// "+", "-" and "||" keep the comments after the left operand, after the
// operator and after the right operand. The node replaces `left`.
ParseStatus additive_link(Parser& p, Expression& left, K kind, Level level) {
  Expression node = Expression::make_default<ast::BinaryOp>(kind);
  auto& op = node.as<ast::BinaryOp>();
  // The link holds the comments around its operands, unless an operand on
  // its right other than a column or link took them (see Holders).
  bool taken = false;
  if (const auto& after = previous_token_trailing_comments(p, taken); !after.empty()) {
    if (!taken || release_trailing_comments(left, after, Holders::Any) != Release::Kept) op.left_comments = after;
    // A column written in the link beside comments of the link's own is
    // written bare: those it still holds (around a qualified name's dot)
    // go first.
    if (!op.left_comments.empty() && left.is(K::Column) && !left.as<ast::Column>().trailing_comments.empty()) {
      std::vector<std::string> held = left.as<ast::Column>().trailing_comments.take();
      op.left_comments.insert(op.left_comments.begin(), held.begin(), held.end());
    }
  }
  if (const CommentList& after = token_trailing_comments(p, p.tokens[p.cursor]); !after.empty())
    op.operator_comments = after.vec();
  ++p.cursor;
  ParseResult<Expression> right = arithmetic_operand(p, level);
  if (!right.ok()) return std::move(right).take_error();
  place_operand(op.right, std::move(right.value()));
  bool right_taken = false;
  if (const auto& after = previous_token_trailing_comments(p, right_taken); !after.empty())
    if (!right_taken || release_trailing_comments(op.right, after, Holders::LinksAndColumns) != Release::Kept)
      op.trailing_comments = after;
  place_operand(op.left, std::move(left));
  place_operand(left, std::move(node));
  return vantrel::ok_unit();
}

ParseResult<Expression> at_time_zone_link(Parser& p, Expression left) {
  const std::size_t at = p.cursor++;  // AT
  ast::AtTimeZone atz;
  if (p.check(T::Time)) {
    const Token* zone_word = p.peek(1);
    if (!zone_word || zone_word->token_type != T::Var || token_word(*zone_word) != Word::Zone)
      return vantrel::make_err(make_parse_error(p, "Expected ZONE after AT TIME"));
    p.cursor += 2;
    // The comments after the words and on the lines before the zone, which
    // no reader of an operand keeps, are written after the zone.
    std::vector<std::string> before;
    if (p.tokens.comment_entry_count() != 0) [[unlikely]] {
      append_untaken_comments(p, at, p.cursor, before);
      if (!p.at_end()) {
        const CommentList& leading = token_comments(p, p.tokens[p.cursor]);
        before.insert(before.end(), leading.vec().begin(), leading.vec().end());
      }
    }
    // The zone is one operand alone: AT TIME ZONE binds it tighter than "*".
    VANTREL_ASSIGN_OR_RETURN(atz.zone, parse_unary(p));
    keep_after_operand(atz.zone, before);
  } else {
    ++p.cursor;
    atz.zone = Expression::make(K::Identifier, bare_identifier("LOCAL"));
  }
  atz.this_ = std::move(left);
  return Expression::make(K::AtTimeZone, std::move(atz));
}

// PostgreSQL's "<<->>" keeps the whole operand, from `start`, as written.
ParseResult<Expression> shift_link(Parser& p, Expression left, Found op, std::size_t start) {
  ++p.cursor;
  const bool raw = op.op == Op::ShiftLeft && p.is(DialectType::PostgreSQL) && p.eat(T::DArrow);
  VANTREL_ASSIGN_OR_RETURN(Expression right, arithmetic_operand(p, op.level));
  if (raw) return Expression::make(K::Raw, ast::Raw{format_token_context(p.tokens, start, p.cursor)});
  return binary_node(op.op == Op::ShiftLeft ? K::BitwiseLeftShift : K::BitwiseRightShift, std::move(left),
                     std::move(right));
}

ParseResult<Expression> multiplicative_link(Parser& p, Expression left, Op op) {
  const std::size_t op_at = p.cursor;
  const Token& t = p.tokens[p.cursor];
  ++p.cursor;
  K kind = op == Op::Mul ? K::Mul : op == Op::IntDiv ? K::IntDiv : op == Op::Div ? K::Div : K::Mod;
  // DuckDB's "//" is two slashes with nothing between them.
  if (op == Op::Div && p.is(DialectType::DuckDB) && p.check(T::Slash) &&
      p.tokens[p.cursor].span.start() == t.span.end()) {
    ++p.cursor;
    kind = K::IntDiv;
  }
  // The comments after the operator stay after it, as "+" keeps them.
  const std::size_t op_end = p.cursor - 1;
  VANTREL_ASSIGN_OR_RETURN(Expression right, arithmetic_operand(p, kMultiplicative));
  if (kind == K::IntDiv) return binary_func(K::IntDiv, std::move(left), std::move(right), std::nullopt);
  Expression node = binary_node(kind, std::move(left), std::move(right));
  if (const CommentList& after = token_trailing_comments(p, p.tokens[op_end]); !after.empty())
    if (auto* b = node.get_if<ast::BinaryOp>()) b->operator_comments = after.vec();
  // Those after a left operand that keeps none of its own (a number, a
  // CASE) are written after it.
  if (auto* b = node.get_if<ast::BinaryOp>()) {
    std::vector<std::string> before;
    append_unkept_comments(p, op_at - 1, before, &b->left);
    if (!before.empty()) b->left_comments = std::move(before);
    // And those after a right operand that keeps none, as "+" keeps them.
    std::vector<std::string> after;
    append_unkept_comments(p, after, &b->right);
    if (!after.empty()) b->trailing_comments = std::move(after);
  }
  return node;
}

// Builds the node of one of the less common operators at the cursor,
// reading its right operand.
// DuckDB's one "->" after a bare name, with no string after it, stands for
// a lambda (x -> x + 1), as its parameter and body: j -> 'k' is a path.
bool loose_arrow_lambda_head(const Parser& p, T token, const Expression& left, std::size_t at) {
  if (token != T::Arrow || !json_arrow_loosest(p.dialect()) || !left.is(K::Column)) return false;
  const auto& c = left.as<ast::Column>();
  return !c.table && !c.join_mark && at + 1 < p.size() && p.tokens[at + 1].token_type != T::String;
}

Expression arrow_lambda_node(Expression parameter, Expression body) {
  ast::LambdaExpr l;
  l.parameters.push_back(std::move(parameter.as<ast::Column>().name));
  l.body = std::move(body);
  return Expression::make(K::Lambda, std::move(l));
}

// An arrow and its path, apart from build_operator: the loose path's reader
// would otherwise widen the frame every nesting level of the climb holds.
[[gnu::noinline]] ParseResult<Expression> json_arrow_link(Parser& p, Expression left, Found op) {
  const std::size_t at = p.cursor;
  const T token = p.tokens[p.cursor].token_type;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression path, token == T::Arrow && json_arrow_loosest(p.dialect())
                                              ? guarded_step(p, [&] { return parse_loose_arrow_path(p); })
                                              : arithmetic_operand(p, op.level));
  keep_arrow_comments(p, at, path);
  Expression node = loose_arrow_lambda_head(p, token, left, at)
                      ? arrow_lambda_node(std::move(left), std::move(path))
                      : json_arrow_node(token, std::move(left), std::move(path));
  keep_untaken_comments(p, at, node);
  return node;
}

// A symbolic operator and its right operand, apart from build_operator for
// the same reason as the arrows.
[[gnu::noinline]] ParseResult<Expression> symbolic_link(Parser& p, Expression left, Found op) {
  const std::size_t at = p.cursor;
  const T token = p.tokens[p.cursor].token_type;
  ++p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression right,
                           operand_keeping_comments(p, [&](Parser& q) { return arithmetic_operand(q, op.level); }));
  Expression node = symbolic_operator_node(token, std::move(left), std::move(right));
  // Comments after the operator that no reader took go after the node,
  // as where the comparison level reads it.
  keep_untaken_comments(p, at, node);
  return node;
}

ParseResult<Expression> build_operator(Parser& p, Expression left, Found op, std::size_t start) {
  switch (op.op) {
    case Op::Xor: {
      ++p.cursor;
      ast::Xor x;
      VANTREL_ASSIGN_OR_RETURN(x.expression, boolean_operand(p, kXor));
      x.this_ = std::move(left);
      return Expression::make(K::Xor, std::move(x));
    }
    case Op::BitOr:
    case Op::BitXor:
    case Op::BitAnd: {
      ++p.cursor;
      VANTREL_ASSIGN_OR_RETURN(Expression right, arithmetic_operand(p, op.level));
      const K kind = op.op == Op::BitOr ? K::BitwiseOr : op.op == Op::BitXor ? K::BitwiseXor : K::BitwiseAnd;
      return binary_node(kind, std::move(left), std::move(right));
    }
    case Op::ShiftLeft:
    case Op::ShiftRight:
      return shift_link(p, std::move(left), op, start);
    case Op::Coalesce: {
      ++p.cursor;
      ast::VarArgFunc f;
      f.expressions.push_back(std::move(left));
      VANTREL_ASSIGN_OR_RETURN(Expression right, arithmetic_operand(p, kAdditive));
      f.expressions.push_back(std::move(right));
      return Expression::make(K::Coalesce, std::move(f));
    }
    case Op::AtTimeZone:
      return at_time_zone_link(p, std::move(left));
    case Op::Power:
    case Op::PowerStars: {
      ++p.cursor;
      // With the postfix AT TIME ZONE that binds tighter, where there is one.
      VANTREL_ASSIGN_OR_RETURN(Expression right, arithmetic_operand(p, kExponent));
      std::optional<std::string> name;
      if (op.op == Op::PowerStars) name = "**";
      return binary_func(K::Power, std::move(left), std::move(right), std::move(name));
    }
    case Op::Mul:
    case Op::Div:
    case Op::Percent:
    case Op::Mod:
    case Op::IntDiv:
      return multiplicative_link(p, std::move(left), op.op);
    case Op::Symbolic:
      return symbolic_link(p, std::move(left), op);
    case Op::JsonArrow:
      return json_arrow_link(p, std::move(left), op);
    case Op::IsTest: {
      VANTREL_ASSIGN_OR_RETURN(std::optional<Expression> test, parse_is(p, left));
      // word_operator saw NULL, TRUE or FALSE after the IS, which parse_is
      // always takes.
      if (!test) vantrel::internal_failure("IS test not read");
      return std::move(*test);
    }
    // Built in place by apply_operator, or no operator at all; every case is
    // listed so that a new operator without a node is a compiler warning.
    case Op::Or:
    case Op::And:
    case Op::Add:
    case Op::Sub:
    case Op::Concat:
    case Op::None:
    case Op::Word:
      break;
  }
  vantrel::internal_failure("operator without a node");
}

// Builds the node of one operator at the cursor, reading its right operand;
// the node replaces `left`. The common links build in place.
ParseStatus apply_operator(Parser& p, Expression& left, Found op, std::size_t start) {
  switch (op.op) {
    case Op::Or:
    case Op::And:
      return boolean_link(p, left, op.level);
    case Op::Add:
      return additive_link(p, left, K::Add, op.level);
    case Op::Sub:
      return additive_link(p, left, K::Sub, op.level);
    case Op::Concat:
      return additive_link(p, left, K::Concat, op.level);
    default: {
      ParseResult<Expression> node = build_operator(p, std::move(left), op, start);
      if (!node.ok()) return std::move(node).take_error();
      place_operand(left, std::move(node.value()));
      return vantrel::ok_unit();
    }
  }
}

// The operators of the levels in `allowed` after `left`. `start` is the
// token where `left` began (for "<<->>"). The AND chain is rebalanced when
// the AND level ends, the OR chain at the end.
ParseStatus climb_in_place(Parser& p, Expression& left, Levels allowed, std::size_t start, bool with_mod) {
  const BindingTable& table = binding_table(p.dialect());
  const bool or_level = allowed & level_bit(kOr);
  bool and_open = allowed & level_bit(kAnd);
  // Whether the AND (OR) chain in `left` was built balanced by its run.
  bool and_balanced = false, or_balanced = false;
  while (true) {
    const Found op = operator_at(p, table, allowed, with_mod);
    if (op.op == Op::None) break;
    if (and_open && op.level < kAnd) {
      if (!and_balanced && left.is(K::And)) left = balance_boolean_chain(std::move(left), K::And);
      and_open = false;
    }
    allowed &= up_to(op.level);
    // A run of ANDs takes every AND up to the next looser operator, a run
    // of ORs every operator left: nothing else links onto the tree it built.
    if ((op.op == Op::And && !left.is(K::And)) || (op.op == Op::Or && !left.is(K::Or))) {
      VANTREL_ASSIGN_OR_RETURN(const bool balanced, read_boolean_run(p, left, op.level, table));
      (op.op == Op::And ? and_balanced : or_balanced) = balanced;
      continue;
    }
    VANTREL_TRY(apply_operator(p, left, op, start));
  }
  // Only a chain of the level's own kind is rebalanced: the test is made
  // here so that every other operand skips the call and its moves.
  if (and_open && !and_balanced && left.is(K::And)) left = balance_boolean_chain(std::move(left), K::And);
  if (or_level && !or_balanced && left.is(K::Or)) left = balance_boolean_chain(std::move(left), K::Or);
  return vantrel::ok_unit();
}

// The comparison operand after any leading NOTs: the bitwise chain handed to
// the predicate level with the comments of the operand's first token.
ParseResult<Expression> parse_comparison_operand(Parser& p) {
  std::vector<std::string> comments;
  if (!p.at_end())
    if (const CommentList& first = token_comments(p, p.tokens[p.cursor]); !first.empty()) comments = first.vec();
  // One result on every path: the predicates replace the operand in place.
  ParseResult<Expression> left = parse_bitwise_operand(p);
  if (!left.ok() || (comments.empty() && !predicate_may_start(p))) return left;
  if (ParseStatus read = read_predicates(p, left.value(), std::move(comments)); !read.ok())
    left = std::move(read).take_error();
  return left;
}

bool is_prefix_operator(const Parser& p, T t) {
  return t == T::Dash || t == T::Plus || t == T::Tilde || t == T::PipeSlash || t == T::DPipeSlash ||
         (t == T::Not && p.is(DialectType::ClickHouse));
}

}  // namespace

// ---- Comparison entry and the boolean levels -------------------------------

namespace {

// The comments after the prefix operators [from, to), which no reader of the
// operand sees, written after the operand they apply to.
void keep_prefix_comments(const Parser& p, std::size_t from, std::size_t to, Expression& e) {
  std::vector<std::string> after_operators;
  append_comments_between(p, from, to, after_operators);
  if (after_operators.empty()) return;
  ast::Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(after_operators);
  e = Expression::make(K::Annotated, std::move(a));
}

// A run of leading NOTs is counted in a loop; the depth units bound it.
[[gnu::noinline]] ParseResult<Expression> parse_negated_comparison(Parser& p) {
  const std::size_t start = p.cursor;
  std::uint64_t count = 0;
  while (p.check(T::Not)) {
    VANTREL_TRY(enter_depth_guard(p, count + 1));
    ++p.cursor;
    ++count;
  }
  VANTREL_ASSIGN_OR_RETURN(DepthGuard held, enter_depth_guard(p, count));
  const std::size_t operand_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison_operand(p));
  for (std::uint64_t i = 0; i < count; ++i) e = unary(K::Not, std::move(e));
  keep_prefix_comments(p, start, operand_start, e);
  return e;
}

}  // namespace

ParseResult<Expression> parse_comparison(Parser& p) {
  if (p.check(T::Not)) return parse_negated_comparison(p);
  return parse_comparison_operand(p);
}

ParseResult<Expression> expr_detail::parse_boolean_levels(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression e, parse_comparison(p));
  return climb(p, std::move(e), levels(kOr, kAnd), p.cursor);
}

ParseResult<Expression> parse_or_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kOr), p.cursor);
}

ParseResult<Expression> parse_xor_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kXor), p.cursor);
}

ParseResult<Expression> parse_and_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kAnd), p.cursor);
}

std::optional<Expression> parse_conjunction(Parser& p) {
  auto r = parse_comparison(p);
  if (!r.ok()) return std::nullopt;
  auto a = parse_and_rest(p, std::move(r).value());
  if (!a.ok()) return std::nullopt;
  return std::move(a).value();
}

ParseResult<std::optional<Expression>> parse_disjunction(Parser& p) {
  auto r = parse_boolean_levels(p);
  if (r.ok()) return std::optional<Expression>{std::move(r).value()};
  if (r.error().is_guard_failure()) return std::move(r).take_error();
  return std::optional<Expression>{};
}

namespace {

// A left-deep chain (the parser's own form: each link's right operand is no
// link) taken apart from its right end. The links it frees are kept, chained
// through their left slots, and built into the balanced tree again: neither a
// list of the operands nor a new node is needed.
class LeftDeepChain {
 public:
  LeftDeepChain(Expression chain, K kind) : rest_(std::move(chain)), kind_(kind) {}

  // The `count` rightmost operands not yet taken, in the shape balanced_tree
  // gives them: whole blocks of a power of two from the left, the smaller
  // blocks folded from the right. Taken from the right end, the blocks come
  // smallest first, one per set bit of `count`.
  Expression take(std::size_t count) {
    Expression acc;
    bool have = false;
    for (unsigned bit = 0; count >> bit; ++bit) {
      if (!((count >> bit) & 1)) continue;
      Expression block = take_block(bit);
      acc = have ? link(std::move(block), std::move(acc)) : std::move(block);
      have = true;
    }
    return acc;
  }

 private:
  // 2^`height` operands as a full tree; its depth is `height`, at most 63.
  Expression take_block(unsigned height) {
    if (height == 0) return take_operand();
    Expression right = take_block(height - 1);
    Expression left = take_block(height - 1);
    return link(std::move(left), std::move(right));
  }

  Expression take_operand() {
    if (!rest_.is(kind_)) return std::move(rest_);
    Expression node = std::move(rest_);
    auto& op = node.as<ast::BinaryOp>();
    Expression operand = std::move(op.right);
    rest_ = std::move(op.left);
    op.left = std::move(spare_);
    spare_ = std::move(node);
    return operand;
  }

  Expression link(Expression left, Expression right) {
    Expression node = std::move(spare_);
    auto& op = node.as<ast::BinaryOp>();
    spare_ = std::move(op.left);
    op.left = std::move(left);
    op.right = std::move(right);
    return node;
  }

  Expression rest_;
  Expression spare_;
  K kind_;
};

}  // namespace

Expression balance_boolean_chain(Expression e, K kind) {
  if (!e.is(kind)) return e;
  // The parser's chains lean left: their operands are counted down the left
  // spine and rebuilt from the same links.
  {
    std::size_t leaves = 1;
    const Expression* n = &e;
    bool left_deep = true;
    while (n->is(kind)) {
      const auto& op = n->as<ast::BinaryOp>();
      if (has_link_comments(op)) return e;
      if (op.right.is(kind) || op.inferred_type) {
        left_deep = false;
        break;
      }
      ++leaves;
      n = &op.left;
    }
    if (left_deep) {
      if (leaves <= 2) return e;
      return LeftDeepChain(std::move(e), kind).take(leaves);
    }
  }
  // One walk without moving anything: count the leaves and refuse chains
  // whose links carry comments. Explicit stacks: chains may be very long.
  std::size_t leaves = 0;
  std::vector<const Expression*> pending{&e};
  while (!pending.empty()) {
    const Expression* n = pending.back();
    pending.pop_back();
    if (!n->is(kind)) {
      ++leaves;
      continue;
    }
    const auto& op = n->as<ast::BinaryOp>();
    if (has_link_comments(op)) return e;
    pending.push_back(&op.right);
    pending.push_back(&op.left);
  }
  if (leaves <= 2) return e;
  std::vector<Expression> items;
  items.reserve(leaves);
  std::vector<Expression> owned;
  owned.push_back(std::move(e));
  while (!owned.empty()) {
    Expression n = std::move(owned.back());
    owned.pop_back();
    if (!n.is(kind)) {
      items.push_back(std::move(n));
      continue;
    }
    auto& op = n.as<ast::BinaryOp>();
    owned.push_back(std::move(op.right));
    owned.push_back(std::move(op.left));
  }
  return balanced_tree_apart(items, kind);
}

namespace {

// Adjacent strings, 'a' 'b', read as CONCAT('a', 'b') with no ")" of its own:
// the text ends with the last string, which keeps the comments after it. Null
// for any other node, a CONCAT call written out among them.
Expression* adjacent_strings_tail(Expression& e) {
  auto* f = e.get_if<ast::Function>();
  if (f == nullptr || !e.is(K::Function) || f->name != "CONCAT" || f->args.size() < 2 || f->distinct ||
      f->quoted || f->no_parens || f->use_bracket_syntax || f->span.has_value() || !f->trailing_comments.empty())
    return nullptr;
  for (const Expression& arg : f->args) {
    const Expression& inner = ast::unwrap_annotated(arg);
    const auto* lit = inner.is(K::Literal) ? inner.get_if<ast::Literal>() : nullptr;
    if (lit == nullptr || lit->get_if<ast::Literal::String>() == nullptr) return nullptr;
  }
  return &f->args.back();
}

// The node that holds `comments` last in its trailing comments: `e`, or the
// operand its text ends with; null when none on the way holds them.
Expression* trailing_holder(Expression& e, const std::vector<std::string>& comments) {
  Expression* n = &e;
  while (true) {
    if (const auto* held = ast_detail::field_trailing_comments(n->kind(), n->payload());
        held != nullptr && !held->empty()) {
      // The first list on the way holds them, last: its reader read that
      // token last.
      const std::vector<std::string>& h = held->vec();
      if (h.size() >= comments.size() && std::equal(comments.begin(), comments.end(), h.end() - comments.size()))
        return n;
      // A clause keyword's comments wrap the clause's expression, written
      // after its own: the expression inside may hold them.
      if (!n->is(K::Annotated)) return nullptr;
      n = &n->as<ast::Annotated>().this_;
      continue;
    }
    if (auto* b = n->get_if<ast::BinaryOp>()) {
      n = &b->right;
    } else if (auto* u = n->get_if<ast::UnaryOp>()) {
      n = &u->this_;
    } else if (auto* l = n->get_if<ast::LikeOp>()) {
      // LIKE's pattern (or its ESCAPE) ends it, as an operator's right side.
      n = l->escape ? &*l->escape : &l->right;
    } else if (auto* similar = n->get_if<ast::SimilarToExpr>()) {
      n = similar->escape ? &*similar->escape : &similar->pattern;
    } else if (n->is(K::Lambda)) {
      // A lambda's text ends with its body's.
      n = &n->as<ast::LambdaExpr>().body;
    } else if (auto* intro = n->get_if<ast::Introducer>()) {
      // _utf8mb4 'x' ends with its string.
      n = &intro->expression;
    } else if (Expression* last = adjacent_strings_tail(*n)) {
      n = last;
    } else if (auto* between = n->get_if<ast::Between>()) {
      n = &between->high;
    } else if (auto* named = n->get_if<ast::NamedArgument>()) {
      n = &named->value;
    } else if (auto* zone = n->get_if<ast::AtTimeZone>()) {
      n = &zone->zone;
    } else if (auto* arrow = n->get_if<ast::JsonExtractFunc>();
               arrow != nullptr && (arrow->arrow_syntax || arrow->hash_arrow_syntax)) {
      // A JSON arrow ends with its path.
      n = &arrow->path;
    } else if (auto* hash = n->get_if<ast::JsonPathFunc>(); hash != nullptr && n->is(K::JsonExtractPath) &&
                                                            hash->paths.size() == 1) {
      n = &hash->paths.front();
    } else if (n->is(K::Annotated)) {
      // Comments before the node only (an arrow's path): its text ends with
      // the node's.
      n = &n->as<ast::Annotated>().this_;
    } else if (n->is(K::IntDiv) || n->is(K::Power)) {
      // DIV, "^" and "**" are read as operators: the right operand ends them.
      n = &n->as<ast::BinaryFunc>().expression;
    } else if (auto* f = n->get_if<ast::BinaryFunc>();
               f != nullptr && (n->is(K::JSONBContains) || n->is(K::StartsWith)) && f->original_name &&
               (*f->original_name == "?" || *f->original_name == "@?" || *f->original_name == "^@")) {
      // PostgreSQL's "?", "@?" and "^@", read as operators (the calls keep
      // their names): the right operand ends them.
      n = &f->expression;
    } else if (n->is(K::EuclideanDistance)) {
      // "<->" ends with its right operand, as the call's ")" holds none of
      // that operand's comments.
      n = &n->as<ast::EuclideanDistance>().expression;
    } else if (auto* rlike = n->get_if<ast::RegexpFunc>(); rlike != nullptr && n->is(K::RegexpLike) && !rlike->flags) {
      // "~" and RLIKE, read as operators, end with the pattern (a call's
      // ")" holds no comment of the pattern's).
      n = &rlike->pattern;
    } else if (auto* ilike = n->get_if<ast::RegexpILike>(); ilike != nullptr && n->is(K::RegexpILike) && !ilike->flag) {
      n = &ilike->expression;
    } else if (auto* cast = n->get_if<ast::Cast>(); cast != nullptr && !cast->double_colon_syntax) {
      // A cast read from a prefix (BINARY x) ends with its operand; one
      // written CAST(...) holds those after ")" itself, matched above.
      n = &cast->this_;
    } else {
      return nullptr;
    }
  }
}

}  // namespace

Release release_trailing_comments(Expression& e, const std::vector<std::string>& comments, Holders holders) {
  Expression* n = trailing_holder(e, comments);
  if (n == nullptr) return Release::NotHeld;
  const bool link_or_column = n->is(K::Column) || n->get_if<ast::BinaryOp>() != nullptr;
  if (holders != Holders::Any && !link_or_column) return Release::Kept;
  vantrel::CommentList* held = ast_detail::field_trailing_comments(n->kind(), n->payload());
  const std::vector<std::string>& h = held->vec();
  std::vector<std::string> kept(h.begin(), h.end() - static_cast<std::ptrdiff_t>(comments.size()));
  *held = std::move(kept);
  if (n->is(K::Annotated) && held->empty()) {
    Expression inner = std::move(n->as<ast::Annotated>().this_);
    *n = std::move(inner);
  }
  return Release::Released;
}

bool keeps_trailing(const Expression& e, const std::vector<std::string>& comments) {
  // The walk only reads; the holder is looked up through the tree's mutable
  // field accessor.
  return trailing_holder(const_cast<Expression&>(e), comments) != nullptr;
}

void annotate_comments_slow(const Parser& p, Expression& e, std::vector<std::string> before) {
  if (p.cursor > 0)
    if (const auto& after = previous_token_trailing_comments(p); !after.empty()) {
      // Those `e` keeps itself move to the wrapper when it holds comments
      // read before them, so that they are written in the order they were
      // read.
      if (!keeps_trailing(e, after) ||
          (!before.empty() && release_trailing_comments(e, after, Holders::Any) == Release::Released))
        for (const auto& c : after) before.push_back(c);
    }
  if (before.empty()) return;
  ast::Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(before);
  e = Expression::make(K::Annotated, std::move(a));
}

// ---- Arithmetic and bitwise levels ------------------------------------------

ParseResult<Expression> parse_bitwise_operand(Parser& p) {
  const std::size_t start = p.cursor;
  // One result on every path: the operand is read into the caller's slot.
  ParseResult<Expression> e = parse_unary(p);
  if (e.ok() && may_bind(p, binding_table(p.dialect()), levels(kBitOr, kTightest)))
    climb_result(p, e, levels(kBitOr, kTightest), start);
  return e;
}

ParseResult<std::optional<Expression>> parse_bitwise(Parser& p) {
  using Out = std::optional<Expression>;
  const std::size_t start = p.cursor;
  auto r = parse_bitwise_operand(p);
  if (r.ok()) return Out{std::move(r).value()};
  if (p.cursor == start) return Out{};
  return std::move(r).take_error();
}

ParseResult<Expression> parse_bitwise_or_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kBitOr), p.cursor);
}

ParseResult<Expression> parse_bitwise_xor_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kBitXor), p.cursor);
}

ParseResult<Expression> parse_bitwise_and_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kBitAnd), p.cursor);
}

ParseResult<Expression> parse_shift_rest(Parser& p, Expression left, std::size_t start) {
  return climb(p, std::move(left), level_bit(kShift), start);
}

ParseResult<Expression> parse_additive_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kAdditive), p.cursor);
}

ParseResult<Expression> parse_at_time_zone_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kAtTimeZone), p.cursor);
}

ParseResult<Expression> parse_multiplicative_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kMultiplicative), p.cursor);
}

// The exponent level with the AT TIME ZONE that binds tighter than it.
ParseResult<Expression> parse_exponent_rest(Parser& p, Expression left) {
  return climb(p, std::move(left), level_bit(kExponent) | level_bit(kTightAtTimeZone), p.cursor);
}

ParseResult<Expression> parse_arithmetic_rest(Parser& p, Expression operand) {
  // Only the multiplicative (without MOD), additive and "|" levels continue
  // the operand; each right operand is read in full.
  constexpr Levels kContinued = level_bit(kMultiplicative) | level_bit(kAdditive) | level_bit(kBitOr);
  return climb(p, std::move(operand), kContinued, p.cursor, false);
}

ParseResult<Expression> parse_symbolic_prefix_operand(Parser& p) {
  // Below the bitwise operators too where they rank above the symbolic
  // ones (DuckDB: @ a & b is (@ a) & b).
  const DialectType d = p.dialect();
  return arithmetic_operand(p, std::max(level_of(symbolic_operator_rank(d)),
                                        level_of(bitwise_operator_rank(d, OperatorRank::BitOr))));
}

ParseResult<Expression> parse_absolute_value_rest(Parser& p, Expression operand) {
  constexpr Levels kContinued = levels(kAdditive, kTightest);
  return climb(p, std::move(operand), kContinued, p.cursor, false);
}

ParseResult<Expression> parse_loose_arrow_path(Parser& p) {
  // After NOT the path is the expression NOT starts: a -> NOT b -> c is
  // a -> NOT (b -> c).
  if (p.check(T::Not)) return parse_expression(p);
  const std::size_t start = p.cursor;
  // One result on every path: the path is read into the caller's slot.
  ParseResult<Expression> e = arithmetic_operand(p, level_of(json_arrow_rank(p.dialect())));
  // An arrow right after the first operand is the next link of the chain.
  if (!e.ok() || p.check(T::Arrow) || p.check(T::DArrow)) return e;
  climb_after_operand(p, e, start);
  return e;
}

ParseResult<Expression> parse_operator_levels_rest(Parser& p, Expression operand, std::size_t start) {
  ParseResult<Expression> e = std::move(operand);
  if (may_bind(p, binding_table(p.dialect()), levels(kBitOr, kTightest)))
    climb_result(p, e, levels(kBitOr, kTightest), start);
  return e;
}

ParseResult<Expression> parse_predicate_rest(Parser& p, Expression operand) {
  if (!predicate_may_start(p)) return operand;
  VANTREL_TRY(read_predicates(p, operand, {}));
  return operand;
}

ParseResult<Expression> parse_levels_after_operand(Parser& p, Expression operand, std::size_t start) {
  ParseResult<Expression> e = std::move(operand);
  climb_after_operand(p, e, start);
  return e;
}

// ---- Expression entry ----------------------------------------------------------

namespace {

// The expression by its levels, for operands with something in front of
// their primary (NOT, a prefix operator, a special operand).
[[gnu::noinline]] ParseResult<Expression> parse_expression_by_levels(Parser& p) {
  VANTREL_ASSIGN_OR_RETURN(Expression left, parse_boolean_levels(p));
  return parse_expression_rest(p, std::move(left));
}

// Whether an operand read from `start` is the whole expression. Most
// operands end at a comma, a closing parenthesis or a clause word: the
// levels would each look once and find nothing. With comments on the first
// token, or a chain to rebalance, they still run.
[[gnu::always_inline]] inline bool operand_ends_expression(const Parser& p, const Expression& operand,
                                                           std::size_t start) {
  const Token& first = p.tokens[start];
  return (p.cursor >= p.size() || closes_every_level(p.tokens[p.cursor].token_type)) &&
         (first.comment_entry == 0 || token_comments(p, first).empty()) && !operand.is(K::And) &&
         !operand.is(K::Or);
}

// The levels after the first operand of an expression that began at
// `start`: the arithmetic and bitwise levels, the predicate level with the
// comments of the first token, the boolean levels and the rest, on the
// operand where it stands.
[[gnu::noinline]] void climb_after_operand(Parser& p, ParseResult<Expression>& read, std::size_t start) {
  const Token& first = p.tokens[start];
  // Each level below is called only when the token at the cursor may start
  // it; a level that finds nothing would hand the operand straight back.
  const BindingTable& table = binding_table(p.dialect());
  if (may_bind(p, table, levels(kBitOr, kTightest))) {
    climb_result(p, read, levels(kBitOr, kTightest), start);
    if (!read.ok()) return;
  }
  // The predicate level is entered where an operator of it may start, or to
  // place the comments of the first token.
  const CommentList& leading = token_comments(p, first);
  if (!leading.empty() || predicate_may_start(p)) {
    ParseStatus predicates =
        read_predicates(p, read.value(), leading.empty() ? std::vector<std::string>() : leading.vec());
    if (!predicates.ok()) {
      read = std::move(predicates).take_error();
      return;
    }
  }
  // The boolean climb also rebalances an AND or OR chain it is handed.
  if (may_bind(p, table, levels(kOr, kAnd)) || read.value().is(K::And) || read.value().is(K::Or)) {
    climb_result(p, read, levels(kOr, kAnd), p.cursor);
    if (!read.ok()) return;
  }
  if (expression_rest_may_follow(p)) read = parse_expression_rest(p, std::move(read.value()));
}

// An operand with suffixes after it: they are read onto it first.
[[gnu::noinline]] void finish_suffixed_expression(Parser& p, ParseResult<Expression>& read, std::size_t start) {
  read = read_operand_suffixes(p, std::move(read.value()));
  if (!read.ok()) return;
  if (!operand_ends_expression(p, read.value(), start)) climb_after_operand(p, read, start);
}

// Everything after the first primary of an expression that began at
// `start`. The common operand, with no suffix and nothing after it, is
// finished here inline; the rest goes out of line, none of it held while
// the primary nests. The primary's result is finished where it stands (the
// caller's return slot), so it is never moved from one result into another.
[[gnu::always_inline]] inline void finish_expression(Parser& p, ParseResult<Expression>& read, std::size_t start) {
  if (operand_suffix_may_follow(p)) {
    finish_suffixed_expression(p, read, start);
    return;
  }
  // Without a suffix the colon path's step is only counted: its depth unit,
  // at the depth the primary's own unit was just taken at, cannot pass the
  // limit, and any failure recorded meanwhile has been returned already.
  ++p.steps;
  if (!operand_ends_expression(p, read.value(), start)) climb_after_operand(p, read, start);
}

// An expression whose first operand is a column that nothing continues: the
// column is taken at once, with the steps of the primary's unit and of the
// absent suffixes, and finished as any operand. In a frame of its own, so
// that the nesting path below keeps its small one.
[[gnu::noinline]] ParseResult<Expression> simple_column_expression(Parser& p, std::size_t width, std::size_t start) {
  p.steps += 2;
  ParseResult<Expression> read = take_simple_column(p, width);
  if (!operand_ends_expression(p, read.value(), start)) climb_after_operand(p, read, start);
  return read;
}

// The same for a number or string that nothing continues, read by its own
// reader under the primary's depth unit.
[[gnu::noinline]] ParseResult<Expression> simple_literal_expression(Parser& p, std::size_t start) {
  ParseResult<Expression> read = literal_under_unit(p);
  if (read.ok() && !operand_ends_expression(p, read.value(), start)) climb_after_operand(p, read, start);
  return read;
}

// An expression with nothing in front of its primary: read straight down to
// the primary under the same steps and depth unit as the levels take, and
// finished after it has returned. Every path returns the one result, so it
// is built in the caller's slot.
[[gnu::noinline]] ParseResult<Expression> parse_plain_expression(Parser& p, std::size_t start) {
  // The step the prefix level takes for an operand without prefixes is
  // only counted: its check (no depth unit, no failure recorded) is one
  // that the primary's own unit makes as well. The stack was looked at on
  // the way in (parse_expression).
  ++p.steps;
  if (const std::size_t width = simple_column_width(p); width != 0 && primary_unit_free(p))
    return simple_column_expression(p, width, start);
  if (simple_literal_at(p) && primary_unit_free(p)) return simple_literal_expression(p, start);
  return primary_under_unit<false>(p,
                                   [&p, start](ParseResult<Expression>& read) { finish_expression(p, read, start); });
}

[[gnu::noinline, gnu::cold]] ParseResult<Expression> expression_on_fresh_segment(Parser& p) {
  auto body = [&p] { return parse_expression(p); };
  return vantrel::run_on_new_stack_segment(body);
}

}  // namespace

// Every nested expression passes here, so this frame is kept small: the
// common operand goes on to parse_plain_expression, the rest to the levels.
ParseResult<Expression> parse_expression(Parser& p) {
  // The low mark's own test, not stack_runs_low: with the floor's two
  // roads inlined this frame grew by a word per nesting level.
  if (vantrel::remaining_stack() < vantrel::kStackRedZone) [[unlikely]]
    return expression_on_fresh_segment(p);
  if (p.at_end()) return parse_expression_by_levels(p);
  const std::size_t start = p.cursor;
  const T t = p.tokens[start].token_type;
  if (t == T::Not || is_prefix_operator(p, t) || (t != T::If && may_start_special_operand(p, t)))
    return parse_expression_by_levels(p);
  return parse_plain_expression(p, start);
}

// ---- Prefix level ----------------------------------------------------------------

namespace {

// A run of prefix operators and the operand they apply to.
[[gnu::noinline]] ParseResult<Expression> parse_prefixed_operand(Parser& p) {
  const std::size_t operators_start = p.cursor;
  std::vector<TokenType> operators;
  while (p.cursor < p.size() && is_prefix_operator(p, p.tokens[p.cursor].token_type)) {
    // Refuse the run as soon as one more operator would pass the limit.
    VANTREL_TRY(enter_depth_guard(p, operators.size() + 1));
    operators.push_back(p.tokens[p.cursor].token_type);
    ++p.cursor;
  }
  const std::size_t operand_start = p.cursor;
  VANTREL_ASSIGN_OR_RETURN(DepthGuard held, enter_depth_guard(p, operators.size()));
  VANTREL_ASSIGN_OR_RETURN(Expression operand, parse_operand(p));
  Expression e = apply_prefix_operators(std::move(operand), std::move(operators));
  keep_prefix_comments(p, operators_start, operand_start, e);
  return e;
}

}  // namespace

ParseResult<Expression> parse_unary(Parser& p) {
  if (p.cursor < p.size() && is_prefix_operator(p, p.tokens[p.cursor].token_type)) return parse_prefixed_operand(p);
  // An operand that is a primary, nearly every one: the step is only
  // counted, since the primary's own unit makes the same check (no failure
  // recorded) and more; parse_operand would send it to the same reader.
  if (p.at_end() || p.tokens[p.cursor].token_type == T::If ||
      !may_start_special_operand(p, p.tokens[p.cursor].token_type)) {
    ++p.steps;
    return parse_primary_operand(p);
  }
  // The step and a recorded depth failure, as with operators before it.
  VANTREL_TRY(enter_depth_guard(p, 0));
  return parse_operand(p);
}

}  // namespace varilex
