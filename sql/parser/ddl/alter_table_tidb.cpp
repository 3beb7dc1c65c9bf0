// The TiDB forms tried first in an ALTER TABLE action: one executable
// comment holding an option ([FORCE] option or REMOVE TTL), FORCE
// AUTO_RANDOM_BASE, REMOVE TTL and a plain TiDB table option.
#include "sql/parser/core/names.h"
#include "sql/parser/ddl/alter_table_internal.h"
#include "sql/parser/ddl/ddl.h"

#include "sql/ast/generated/records_alter_table.h"
#include "sql/ast/generated/records_create_table.h"

namespace varilex {

namespace {

using T = TokenType;
using Action = ast::AlterTableAction;

ParseResult<std::optional<Action>> fail(const Parser& p, std::string_view message) {
  return vantrel::make_err(make_parse_error(p, message));
}

bool is_auto_random_base(const ast::TiDBTableOption& option) {
  return option.kind.tag() == ast::TiDBTableOptionKind::Tag::AutoRandomBase;
}

// [FORCE] option, or REMOVE TTL, read from one comment body that it must use
// up; errors are placed in the body.
ParseResult<std::optional<Action>> read_comment_body_action(Parser& body) {
  const bool force = match_plain_word(body, Word::Force);
  std::optional<Action> action;
  if (match_plain_word(body, Word::Remove)) {
    if (!match_plain_word(body, Word::Ttl)) return fail(body, "Expected TTL after REMOVE");
    action = Action(Action::RemoveTiDBTtl{true});
  } else {
    VANTREL_ASSIGN_OR_RETURN(auto option, parse_tidb_table_options(body, true));
    if (!option) return fail(body, "Unsupported TiDB ALTER option in executable comment");
    if (force && !is_auto_random_base(*option)) return fail(body, "FORCE is only supported with AUTO_RANDOM_BASE in TiDB");
    action = Action(Action::SetTiDBTableOption{std::move(*option), force});
  }
  if (!body.at_end()) return fail(body, "Unexpected tokens in TiDB executable ALTER option");
  return action;
}

}  // namespace

ParseResult<std::optional<Action>> parse_alter_table_tidb_option(Parser& p) {
  using Out = std::optional<Action>;
  std::vector<std::string> bodies = take_executable_comments(p, ExecutableCommentKind::Alter);
  if (bodies.size() > 1) return fail(p, "Only one TiDB executable ALTER option is allowed per action");
  if (bodies.size() == 1) {
    VANTREL_ASSIGN_OR_RETURN(Parser body, new_nested_parser(p, bodies.front()));
    return read_comment_body_action(body);
  }
  if (match_plain_word(p, Word::Force)) {
    VANTREL_ASSIGN_OR_RETURN(auto option, parse_tidb_table_options(p, false));
    if (!option) return fail(p, "Expected a TiDB table option after FORCE");
    if (!is_auto_random_base(*option)) return fail(p, "FORCE is only supported with AUTO_RANDOM_BASE in TiDB");
    return Out{Action(Action::SetTiDBTableOption{std::move(*option), true})};
  }
  if (check_plain_word(p, Word::Remove) && check_plain_word_at(p, 1, Word::Ttl)) {
    p.cursor += 2;
    return Out{Action(Action::RemoveTiDBTtl{false})};
  }
  VANTREL_ASSIGN_OR_RETURN(auto option, parse_tidb_table_options(p, false));
  if (!option) return Out{};
  return Out{Action(Action::SetTiDBTableOption{std::move(*option), false})};
}

}  // namespace varilex
