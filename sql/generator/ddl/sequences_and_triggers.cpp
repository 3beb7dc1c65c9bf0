// CREATE SEQUENCE (options in source order, or a default order),
// ALTER SEQUENCE, sequence option lists and CREATE TRIGGER.
#include <algorithm>
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/queries/queries.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"

namespace varilex {

namespace {

using P = ast::SequencePropertyKind;

// Writes one option as a blank, the keyword, a blank and the number, so "CACHE" with 20 gives "
// CACHE 20". The option writers below that build on this start with their own blank and leave none
// behind, which lets options follow each other in any order without doubled or missing blanks.
void write_number_option(Generator& g, std::string_view keyword, std::int64_t value) {
  g.write(' ');
  write_keyword(g, keyword);
  g.write(' ');
  g.write(std::to_string(value));
}

// A bound is either a number or an explicit absence. MINVALUE with the value 5 gives " MINVALUE
// 5"; a bound that holds no Value gives " NO MINVALUE". A bound missing from the tree altogether
// is a third case, which callers test before they call this.
void write_bound(Generator& g, std::string_view keyword, const ast::SequenceBound& bound) {
  if (const auto* v = bound.get_if<ast::SequenceBound::Value>()) {
    write_number_option(g, keyword, v->value);
    return;
  }
  g.write(' ');
  write_keyword(g, "NO ");
  write_keyword(g, keyword);
}

void write_word(Generator& g, std::string_view word) {
  g.write(' ');
  write_keyword(g, word);
}

// SCALE EXTEND, SHARD EXTEND: the keyword and its modifier word.
void write_word_with_modifier(Generator& g, std::string_view word, const std::optional<std::string>& modifier) {
  write_word(g, word);
  // An empty modifier counts as no modifier. Without this test the keyword would be followed by a
  // stray blank.
  if (!modifier.has_value() || modifier->empty()) return;
  g.write(' ');
  expr_detail::write_stored_word(g, *modifier);
}

// Writes the single option named by kind, taking its value from s. A kind that needs a value
// writes nothing when s holds none, while a kind that is a plain word is written merely because it
// was asked for. In this function only the OWNED BY table can make it fail.
GenStatus write_sequence_property(Generator& g, const ast::CreateSequence& s, P kind) {
  switch (kind) {
    case P::Start:
      if (s.start.has_value()) write_number_option(g, "START WITH", *s.start);
      break;
    case P::Increment:
      if (s.increment.has_value()) write_number_option(g, "INCREMENT BY", *s.increment);
      break;
    case P::Minvalue:
      if (s.minvalue.has_value()) write_bound(g, "MINVALUE", *s.minvalue);
      break;
    case P::Maxvalue:
      if (s.maxvalue.has_value()) write_bound(g, "MAXVALUE", *s.maxvalue);
      break;
    case P::Cache:
      if (s.cache.has_value()) write_number_option(g, "CACHE", *s.cache);
      break;
    // NO CACHE and NOCACHE are separate kinds, as are the two spellings for CYCLE, MINVALUE and
    // MAXVALUE. Keeping them apart lets the output repeat the spelling found in the order list.
    case P::NoCache: write_word(g, "NO CACHE"); break;
    case P::Cycle: write_word(g, "CYCLE"); break;
    case P::NoCycle: write_word(g, "NO CYCLE"); break;
    case P::OwnedBy:
      if (s.owned_by.has_value() && !s.owned_by_none) {
        write_word(g, "OWNED BY");
        g.write(' ');
        VANTREL_TRY(generate_table_with_leading_comments(g, *s.owned_by));
      }
      break;
    case P::Order: write_word(g, "ORDER"); break;
    case P::NoOrder: write_word(g, "NOORDER"); break;
    // Nothing to write here: generate_create_sequence puts the comment right after the name and
    // type, before it walks the order list. Writing it here too would give the clause twice.
    case P::Comment: break;
    case P::Sharing:
      if (s.sharing.has_value()) {
        g.write(" SHARING=");
        // METADATA, DATA, NONE: a word; anything else keeps its quotes.
        if (is_plain_identifier(*s.sharing)) {
          g.write(*s.sharing);
        } else {
          write_string_literal(g, *s.sharing);
        }
      }
      break;
    case P::Keep: write_word(g, "KEEP"); break;
    case P::NoKeep: write_word(g, "NOKEEP"); break;
    case P::Scale: write_word_with_modifier(g, "SCALE", s.scale_modifier); break;
    case P::NoScale: write_word(g, "NOSCALE"); break;
    case P::Shard: write_word_with_modifier(g, "SHARD", s.shard_modifier); break;
    case P::NoShard: write_word(g, "NOSHARD"); break;
    case P::Session: write_word(g, "SESSION"); break;
    case P::Global: write_word(g, "GLOBAL"); break;
    case P::NoCacheWord: write_word(g, "NOCACHE"); break;
    case P::NoCycleWord: write_word(g, "NOCYCLE"); break;
    case P::NoMinvalueWord: write_word(g, "NOMINVALUE"); break;
    case P::NoMaxvalueWord: write_word(g, "NOMAXVALUE"); break;
  }
  return gen_ok();
}

// The options whose values the order list does not name: written after the
// listed ones so that none is lost.
std::vector<P> unlisted_sequence_properties(const ast::CreateSequence& s) {
  const auto& order = s.property_order;
  // Tells whether the order list holds at least one of the given kinds. Callers pass all spellings
  // that settle the same option, since one of them is enough to make the stored value redundant.
  const auto listed = [&order](std::initializer_list<P> kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&order](P k) { return std::find(order.begin(), order.end(), k) != order.end(); });
  };
  // Suppose the list holds only Cache, and the record has increment 2, start 5 and cache 20. The
  // result is Increment, Start, so the whole statement ends in CACHE 20 INCREMENT BY 2 START WITH
  // 5.
  std::vector<P> out;
  if (s.increment.has_value() && !listed({P::Increment})) out.push_back(P::Increment);
  // A listed NOMINVALUE word already states the bound. Without it in this test, the same option
  // would be written a second time from the stored minvalue.
  if (s.minvalue.has_value() && !listed({P::Minvalue, P::NoMinvalueWord})) out.push_back(P::Minvalue);
  if (s.maxvalue.has_value() && !listed({P::Maxvalue, P::NoMaxvalueWord})) out.push_back(P::Maxvalue);
  if (s.start.has_value() && !listed({P::Start})) out.push_back(P::Start);
  if (s.cache.has_value() && !listed({P::Cache, P::NoCache, P::NoCacheWord})) out.push_back(P::Cache);
  if (s.cycle && !listed({P::Cycle, P::NoCycle, P::NoCycleWord})) out.push_back(P::Cycle);
  if (s.owned_by.has_value() && !listed({P::OwnedBy})) out.push_back(P::OwnedBy);
  // The field can be unset, and the comparison holds only when it is set and true.
  if (s.order == true && !listed({P::Order, P::NoOrder})) out.push_back(P::Order);
  if (s.sharing.has_value() && !listed({P::Sharing})) out.push_back(P::Sharing);
  if (s.scale_modifier.has_value() && !listed({P::Scale, P::NoScale})) out.push_back(P::Scale);
  if (s.shard_modifier.has_value() && !listed({P::Shard, P::NoShard})) out.push_back(P::Shard);
  return out;
}

}  // namespace

GenStatus generate_create_sequence(Generator& g, const ast::CreateSequence& s) {
  // Reported before any text is written, so a failure here leaves the output untouched.
  VANTREL_TRY(expr_detail::report_dropped(g, "OWNED BY NONE", s.owned_by_none));
  write_keyword(g, "CREATE");
  if (s.or_replace) write_keyword(g, " OR REPLACE");
  if (s.temporary) write_keyword(g, " TEMPORARY");
  write_keyword(g, " SEQUENCE");
  if (s.if_not_exists) write_keyword(g, " IF NOT EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, s.name));
  if (s.as_type.has_value()) {
    write_keyword(g, " AS ");
    VANTREL_TRY(generate_data_type(g, *s.as_type));
  }
  // The comment has a fixed place ahead of the other options, whatever position the order list
  // gives it.
  if (s.comment.has_value()) {
    write_keyword(g, " COMMENT=");
    write_string_literal(g, *s.comment);
  }
  // With no recorded order the options follow a default one: increment, bounds, start, cache, then
  // CYCLE and OWNED BY. For increment 1 and start 10 this gives INCREMENT BY 1 START WITH 10.
  if (s.property_order.empty()) {
    for (P kind : {P::Increment, P::Minvalue, P::Maxvalue, P::Start, P::Cache}) {
      VANTREL_TRY(write_sequence_property(g, s, kind));
    }
    if (s.cycle) write_word(g, "CYCLE");
    if (s.owned_by.has_value()) {
      write_word(g, "OWNED BY");
      g.write(' ');
      VANTREL_TRY(generate_table_with_leading_comments(g, *s.owned_by));
    }
    return gen_ok();
  }
  // Listed options come first, in list order. The second pass then adds stored values the list
  // does not mention, so the two passes must stay in this sequence.
  for (P kind : s.property_order) VANTREL_TRY(write_sequence_property(g, s, kind));
  for (P kind : unlisted_sequence_properties(s)) VANTREL_TRY(write_sequence_property(g, s, kind));
  return gen_ok();
}

// --- CREATE TRIGGER ---------------------------------------------------------------

namespace {

// Joins the events with OR, each after its own blank, as in " INSERT OR UPDATE OF a, b". The
// caller therefore writes no blank before the first event.
GenStatus write_trigger_events(Generator& g, const std::vector<ast::TriggerEvent>& events) {
  using E = ast::TriggerEvent::Tag;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i) write_keyword(g, " OR");
    g.write(' ');
    switch (events[i].tag()) {
      case E::Insert: write_keyword(g, "INSERT"); break;
      case E::Delete: write_keyword(g, "DELETE"); break;
      case E::Truncate: write_keyword(g, "TRUNCATE"); break;
      case E::Update: {
        write_keyword(g, "UPDATE");
        // The pointer is used without a test because the tag has just shown that the event is an
        // Update.
        const auto& columns = events[i].get_if<ast::TriggerEvent::Update>()->value;
        // This leaves the switch, not the loop: an UPDATE without a column list is complete as it
        // stands, and the next event still follows.
        if (!columns.has_value()) break;
        write_keyword(g, " OF");
        for (std::size_t c = 0; c < columns->size(); ++c) {
          g.write(c ? ", " : " ");
          VANTREL_TRY(generate_identifier(g, (*columns)[c]));
        }
        break;
      }
    }
  }
  return gen_ok();
}

GenStatus write_referencing(Generator& g, const ast::TriggerReferencing& r) {
  write_keyword(g, " REFERENCING");
  // The table holds pointers to the optional names, so no identifier is copied, and its row order
  // is the output order: tables before rows, old before new.
  const std::pair<const std::optional<ast::Identifier>*, std::string_view> names[] = {
      {&r.old_table, " OLD TABLE AS "}, {&r.new_table, " NEW TABLE AS "},
      {&r.old_row, " OLD ROW AS "},     {&r.new_row, " NEW ROW AS "}};
  for (const auto& [name, words] : names) {
    if (!name->has_value()) continue;
    write_keyword(g, words);
    VANTREL_TRY(generate_identifier(g, **name));
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_create_trigger(Generator& g, const ast::CreateTrigger& t) {
  write_keyword(g, "CREATE");
  // The two prefixes exclude each other; if both flags are set, OR ALTER wins.
  if (t.or_alter) {
    write_keyword(g, " OR ALTER");
  } else if (t.or_replace) {
    write_keyword(g, " OR REPLACE");
  }
  if (t.constraint) write_keyword(g, " CONSTRAINT");
  write_keyword(g, " TRIGGER ");
  VANTREL_TRY(generate_identifier(g, t.name));
  // Indexed by the numeric value of the timing, so the entries must stay in the same order as the
  // enumerators. A new timing needs an entry here, or the lookup runs past the end.
  static constexpr std::string_view kTimings[] = {" BEFORE", " AFTER", " INSTEAD OF"};
  write_keyword(g, kTimings[static_cast<int>(t.timing)]);
  VANTREL_TRY(write_trigger_events(g, t.events));
  write_keyword(g, " ON ");
  VANTREL_TRY(generate_table_with_leading_comments(g, t.table));
  if (t.referencing.has_value()) VANTREL_TRY(write_referencing(g, *t.referencing));
  // An unset flag writes nothing, while a set one writes either form. This keeps an explicit NOT
  // DEFERRABLE distinct from a trigger that said nothing; the INITIALLY and FOR EACH clauses work
  // the same way.
  if (t.deferrable.has_value()) write_keyword(g, *t.deferrable ? " DEFERRABLE" : " NOT DEFERRABLE");
  if (t.initially_deferred.has_value())
    write_keyword(g, *t.initially_deferred ? " INITIALLY DEFERRED" : " INITIALLY IMMEDIATE");
  if (t.for_each.has_value())
    write_keyword(g, *t.for_each == ast::TriggerForEach::Row ? " FOR EACH ROW" : " FOR EACH STATEMENT");
  if (t.when.has_value()) {
    write_keyword(g, " WHEN");
    // The record remembers whether the condition stood in parentheses, and both ends depend on
    // that same flag.
    g.write(t.when_paren ? " (" : " ");
    VANTREL_TRY(generate_subexpression(g, *t.when));
    if (t.when_paren) g.write(')');
  }
  g.write(' ');
  // A block body is stored as text and copied unchanged between BEGIN and END.
  if (const auto* block = t.body.get_if<ast::TriggerBody::Block>()) {
    write_keyword(g, "BEGIN ");
    g.write(block->value);
    write_keyword(g, " END");
    return gen_ok();
  }
  // The dereference relies on the body being either a Block or an Execute. A third alternative
  // would need its own branch before this line.
  const auto& call = *t.body.get_if<ast::TriggerBody::Execute>();
  write_keyword(g, "EXECUTE FUNCTION ");
  VANTREL_TRY(generate_table_with_leading_comments(g, call.function));
  return write_parenthesized_list(g, call.args);
}

}  // namespace varilex

// ---- ALTER SEQUENCE and sequence option lists -------------------------------

namespace varilex {

namespace {

// Unlike write_number_option, this expects the keyword to bring its own blanks, as in " CACHE ",
// and it accepts an unset value, for which it writes nothing.
void write_sequence_integer(Generator& g, std::string_view keyword, const std::optional<std::int64_t>& value) {
  if (!value.has_value()) return;
  write_keyword(g, keyword);
  g.write(std::to_string(*value));
}

// Takes both complete spellings from the caller: an unset bound writes nothing, a number follows
// keyword, and a bound without a number writes no_keyword alone.
void write_sequence_bound(Generator& g, std::string_view no_keyword, std::string_view keyword,
                          const std::optional<ast::SequenceBound>& bound) {
  if (!bound.has_value()) return;
  if (const auto* v = bound->get_if<ast::SequenceBound::Value>()) {
    write_keyword(g, keyword);
    g.write(std::to_string(v->value));
  } else {
    write_keyword(g, no_keyword);
  }
}

}  // namespace

// The options come out in one fixed order whatever their order in the
// source.
GenStatus generate_alter_sequence(Generator& g, const ast::AlterSequence& s) {
  write_keyword(g, "ALTER SEQUENCE");
  if (s.if_exists) write_keyword(g, " IF EXISTS");
  g.write(' ');
  VANTREL_TRY(generate_table_with_leading_comments(g, s.name));
  // An increment of 2 with an explicitly absent maximum gives INCREMENT BY 2 NO MAXVALUE. Unset
  // options leave no trace, so the statement changes only what was asked for.
  write_sequence_integer(g, " INCREMENT BY ", s.increment);
  write_sequence_bound(g, " NO MINVALUE", " MINVALUE ", s.minvalue);
  write_sequence_bound(g, " NO MAXVALUE", " MAXVALUE ", s.maxvalue);
  write_sequence_integer(g, " START WITH ", s.start);
  write_sequence_integer(g, " RESTART WITH ", s.restart);
  write_sequence_integer(g, " CACHE ", s.cache);
  // Unset, true and false are three cases here: no text, CYCLE and NO CYCLE.
  if (s.cycle.has_value()) write_keyword(g, *s.cycle ? " CYCLE" : " NO CYCLE");
  if (s.owned_by.has_value()) {
    write_keyword(g, " OWNED BY ");
    VANTREL_TRY(generate_table_with_leading_comments(g, *s.owned_by));
  }
  return gen_ok();
}

// Here the values are expressions rather than integers, so they go through the expression writer.
// Entries of the options list come last, each after a blank, in the order they are stored.
GenStatus generate_sequence_properties(Generator& g, const ast::SequenceProperties& p) {
  VANTREL_TRY(write_keyword_child(g, "START WITH ", p.start));
  VANTREL_TRY(write_keyword_child(g, " INCREMENT BY ", p.increment));
  VANTREL_TRY(write_keyword_child(g, " MINVALUE ", p.minvalue));
  VANTREL_TRY(write_keyword_child(g, " MAXVALUE ", p.maxvalue));
  VANTREL_TRY(write_keyword_child(g, " CACHE ", p.cache));
  VANTREL_TRY(write_keyword_child(g, " OWNED BY ", p.owned));
  for (const auto& option : p.options) {
    g.write(' ');
    VANTREL_TRY(generate_subexpression(g, option));
  }
  return gen_ok();
}

}  // namespace varilex
