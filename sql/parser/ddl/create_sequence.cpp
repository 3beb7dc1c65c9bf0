// CREATE SEQUENCE after the head: IF NOT EXISTS, the name, AS type, then the
// options of every dialect in any order, each recorded in the order written.
#include "sql/ast/builders.h"
#include "sql/parser/core/data_types.h"
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/grammar.h"

#include "sql/ast/generated/records_sequence_type_ddl.h"

namespace varilex {

namespace {

using T = TokenType;
using K = ExpressionKind;
using Kind = ast::SequencePropertyKind;
using Bound = ast::SequenceBound;


Bound bound_value(std::int64_t v) { return Bound(Bound::Value{v}); }
// An explicit "no bound" is a value of its own, distinct from a number such as 0.
Bound no_bound() { return Bound(Bound::Tag::None); }

// EXTEND, NOEXTEND or nothing after SCALE / SHARD.
std::string extend_word(Parser& p) {
  if (match_plain_word(p, Word::Extend)) return "EXTEND";
  if (match_plain_word(p, Word::Noextend)) return "NOEXTEND";
  // An empty result means that neither word followed; the caller stores it as the modifier all the
  // same.
  return {};
}

// The options after NO: nothing (NO left in place) when none follows.
std::optional<Kind> read_no_option(Parser& p, ast::CreateSequence& s) {
  if (!p.check(T::No)) return std::nullopt;
  // Only a peek: the cursor moves once the word after NO is known to fit, so a NO that belongs to
  // something else stays unread.
  const TokenType next = kind_at(p, 1);
  if (next == T::Minvalue) {
    s.minvalue = no_bound();
  } else if (next == T::Maxvalue) {
    s.maxvalue = no_bound();
  } else if (next == T::Cache || check_plain_word_at(p, 1, Word::Cache)) {
    // CACHE can be a keyword token or a plain word, so this case returns here; the choice by token
    // type at the end would record it as NoCycle.
    p.cursor += 2;
    return Kind::NoCache;
  } else if (next == T::Cycle) {
    s.cycle = false;
  } else {
    return std::nullopt;
  }
  p.cursor += 2;
  // NO MINVALUE shares its kind with MINVALUE n, and the empty bound tells the two apart. Only
  // CYCLE is left for the last arm.
  return next == T::Minvalue ? Kind::Minvalue : next == T::Maxvalue ? Kind::Maxvalue : Kind::NoCycle;
}

// One option at the cursor, or nothing (nothing consumed) when none starts
// there.
ParseResult<std::optional<Kind>> read_option(Parser& p, ast::CreateSequence& s) {
  using Out = std::optional<Kind>;
  // BY and "=" are both optional: INCREMENT 5, INCREMENT BY 5 and INCREMENT = 5 all store 5. Once
  // the option word is consumed, a missing number is an error, not an empty result.
  if (p.eat(T::Increment) || match_plain_word(p, Word::Increment)) {
    p.eat(T::By);
    p.eat(T::Eq);
    VANTREL_ASSIGN_OR_RETURN(s.increment, parse_signed_integer(p));
    return Out{Kind::Increment};
  }
  if (p.eat(T::Minvalue)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t v, parse_signed_integer(p));
    s.minvalue = bound_value(v);
    return Out{Kind::Minvalue};
  }
  if (p.eat(T::Maxvalue)) {
    VANTREL_ASSIGN_OR_RETURN(std::int64_t v, parse_signed_integer(p));
    s.maxvalue = bound_value(v);
    return Out{Kind::Maxvalue};
  }
  if (auto no = read_no_option(p, s)) return Out{*no};
  // The one-word spelling sets the same bound as NO MINVALUE but has its own kind, so the form
  // written can be told from property_order.
  if (match_plain_word(p, Word::Nominvalue)) {
    s.minvalue = no_bound();
    return Out{Kind::NoMinvalueWord};
  }
  if (match_plain_word(p, Word::Nomaxvalue)) {
    s.maxvalue = no_bound();
    return Out{Kind::NoMaxvalueWord};
  }
  if (p.eat(T::Comment) || match_plain_word(p, Word::Comment)) {
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(OwnedToken text, expect_token(p, T::String));
    s.comment = std::move(text.text);
    return Out{Kind::Comment};
  }
  if (p.eat(T::Order)) {
    s.order = true;
    return Out{Kind::Order};
  }
  if (p.eat(T::Cache)) {
    VANTREL_ASSIGN_OR_RETURN(s.cache, parse_signed_integer(p));
    return Out{Kind::Cache};
  }
  // No field changes here: after CACHE 20 NOCACHE, cache still holds 20 and only the order of the
  // kinds shows which came last.
  if (match_plain_word(p, Word::Nocache)) return Out{Kind::NoCacheWord};
  if (p.eat(T::Start)) {
    p.eat(T::With);
    p.eat(T::Eq);
    VANTREL_ASSIGN_OR_RETURN(s.start, parse_signed_integer(p));
    return Out{Kind::Start};
  }
  if (p.eat(T::Cycle)) {
    s.cycle = true;
    return Out{Kind::Cycle};
  }
  if (p.eat(T::Owned)) {
    VANTREL_TRY(expect_kind(p, T::By));
    // NONE clears an owner read earlier, and a later name clears the flag, so the last OWNED BY
    // wins. The flag also sets OWNED BY NONE apart from no clause at all.
    if (match_plain_word(p, Word::None)) {
      s.owned_by.reset();
      s.owned_by_none = true;
    } else {
      VANTREL_ASSIGN_OR_RETURN(s.owned_by, parse_qualified_name(p));
      s.owned_by_none = false;
    }
    return Out{Kind::OwnedBy};
  }
  if (p.eat(T::NoCycle)) {
    s.cycle = false;
    return Out{Kind::NoCycleWord};
  }
  if (match_plain_word(p, Word::Noorder)) {
    s.order = false;
    return Out{Kind::NoOrder};
  }
  if (match_plain_word(p, Word::Sharing)) {
    VANTREL_TRY(expect_kind(p, T::Eq));
    VANTREL_ASSIGN_OR_RETURN(s.sharing, expect_identifier(p));
    return Out{Kind::Sharing};
  }
  // Options without a value, like this one, leave their only trace in the returned kind.
  if (match_plain_word(p, Word::Nokeep)) return Out{Kind::NoKeep};
  if (p.eat(T::Keep) || match_plain_word(p, Word::Keep)) return Out{Kind::Keep};
  if (match_plain_word(p, Word::Scale)) {
    s.scale_modifier = extend_word(p);
    return Out{Kind::Scale};
  }
  if (match_plain_word(p, Word::Noscale)) return Out{Kind::NoScale};
  if (match_plain_word(p, Word::Shard)) {
    s.shard_modifier = extend_word(p);
    return Out{Kind::Shard};
  }
  if (match_plain_word(p, Word::Noshard)) return Out{Kind::NoShard};
  if (match_plain_word(p, Word::Session)) return Out{Kind::Session};
  if (match_plain_word(p, Word::Global)) return Out{Kind::Global};
  return Out{};
}

}  // namespace

// Repeated options are accepted: each adds an entry to property_order, while a field keeps the
// last value assigned.
ParseResult<Expression> parse_create_sequence(Parser& p, bool temporary, bool or_replace) {
  VANTREL_TRY(expect_kind(p, T::Sequence));
  ast::CreateSequence s;
  s.temporary = temporary;
  s.or_replace = or_replace;
  s.if_not_exists = eat_if_not_exists(p);
  VANTREL_ASSIGN_OR_RETURN(s.name, parse_qualified_name(p));
  if (p.eat(T::As)) {
    VANTREL_ASSIGN_OR_RETURN(s.as_type, parse_data_type(p));
  }
  // Covers a WITH ahead of the whole option list; the one in START WITH is consumed by
  // read_option.
  p.eat(T::With);
  while (true) {
    p.eat(T::Comma);
    if (p.at_end()) break;
    VANTREL_ASSIGN_OR_RETURN(std::optional<Kind> kind, read_option(p, s));
    // An unknown token ends the list without an error and is left for the caller.
    if (!kind) break;
    // START WITH 10 INCREMENT BY 5 gives start 10, increment 5 and the order Start, Increment.
    s.property_order.push_back(*kind);
  }
  return Expression::make(K::CreateSequence, std::move(s));
}

}  // namespace varilex
