// The administrative statement readers written so far, one file per construct in
// sql/parser/admin/. The statement parsers of this family call them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/expression.h"
#include "sql/ast/generated/records_fwd.h"
#include "sql/parser/core/parser.h"

namespace varilex {

ParseResult<std::vector<ast::Privilege>> parse_on_name_list(Parser& p);

// GRANT / REVOKE (cursor on the keyword): a Grant or Revoke node, or the
// role form (no ON) as a Command holding the statement's text.
ParseResult<Expression> parse_grant(Parser& p);
ParseResult<Expression> parse_revoke(Parser& p);
// The object kind between ON and the object name of GRANT and REVOKE (upper
// case); nothing, with nothing consumed, when no kind word stands here.
std::optional<std::string> parse_securable_kind(Parser& p);

ParseResult<std::vector<ast::GrantPrincipal>> parse_name_list(Parser& p);

// USE [kind] name (cursor on USE).
ParseResult<Expression> parse_use_statement(Parser& p);

ParseResult<Expression> parse_database_statement(Parser& p);

ParseResult<Expression> parse_query_band_value(Parser& p);

// START TRANSACTION [modes] (cursor on START).
ParseResult<Expression> parse_start_transaction(Parser& p);

ParseResult<Expression> parse_end_command(Parser& p);

// DECLARE [OR REPLACE] declarations (cursor after DECLARE): a Declare node;
// nothing when no declaration stands here.
ParseResult<std::optional<Expression>> parse_declare(Parser& p);
// One DECLARE item: [VAR | VARIABLE] name [AS] [CURSOR ... | TABLE [(...)] |
// type] [= value | DEFAULT value]; nothing when no name stands here.
ParseResult<std::optional<Expression>> parse_declare_item(Parser& p);
// T-SQL: the end of a cursor's options, FOR query and FOR READ ONLY or FOR
// UPDATE [OF columns] (cursor after the word CURSOR), when the next
// statement may start there, so that no ";" has to end the statement;
// nothing otherwise.
ParseResult<std::optional<std::size_t>> tsql_cursor_end(Parser& p);

// DESCRIBE, DESC or EXPLAIN (cursor on the word).
ParseResult<Expression> parse_describe(Parser& p);
// A name read as a table, with the comments on the lines before it (which a
// table written outside a FROM does not write) kept before it on its wrapper.
Expression table_keeping_leading_comments(ast::TableRef ref);

// FOR header [DO] statement (cursor after FOR).
ParseResult<Expression> parse_for_statement(Parser& p);
// CALL ... (cursor on CALL) as a command with the statement's text.
ParseResult<Expression> parse_call_statement(Parser& p);
// PREPARE name [(types)] AS statement (cursor on PREPARE).
ParseResult<Expression> parse_prepare_statement(Parser& p);
// PRAGMA [schema.]name [= value | (args)] (cursor on PRAGMA).
ParseResult<Expression> parse_pragma(Parser& p);

// KILL [CONNECTION | QUERY] id (cursor on KILL).
ParseResult<Expression> parse_kill_statement(Parser& p);
// DEALLOCATE ... and GET ... (cursor on the word) as commands.
ParseResult<Expression> parse_deallocate_statement(Parser& p);
// T-SQL RETURN, PRINT, the cursor statements (OPEN, FETCH, CLOSE,
// DEALLOCATE), RAISERROR with its WITH options and DBCC at the cursor, each
// ending where its grammar does; nothing when the words there take no such
// form.
std::optional<ParseResult<Expression>> parse_tsql_body_statement(Parser& p);

// One past a list `item [, item ...]` whose first item is token `at`, each
// item one token that `item` accepts; nothing when an item is missing.
template <typename Item>
std::optional<std::size_t> comma_list_end(const Parser& p, std::size_t at, Item item) {
  for (;;) {
    if (!p.holds(at) || !item(p.tokens[at])) return std::nullopt;
    ++at;
    if (!p.holds(at) || p.tokens[at].token_type != TokenType::Comma) return at;
    ++at;
  }
}
ParseResult<Expression> parse_get(Parser& p);
// CACHE [LAZY] TABLE ... (cursor on CACHE).
ParseResult<Expression> parse_cache(Parser& p);

// SET ... (cursor on SET): a SetStatement, a QueryBand, or the T-SQL SET
// STATISTICS form as a command.
ParseResult<Expression> parse_set_statement(Parser& p);

// SHOW ... (cursor on SHOW).
ParseResult<Expression> parse_show_statement(Parser& p);

// EXECUTE ... (cursor on EXECUTE; not EXECUTE IMMEDIATE).
ParseResult<Expression> parse_execute(Parser& p);

// EXPORT DATA ... (cursor on EXPORT).
ParseResult<Expression> parse_export_data(Parser& p);
// INSTALL name [FROM source] (cursor after INSTALL); `force` for FORCE
// INSTALL.
ParseResult<Expression> parse_install_statement(Parser& p, bool force);
// FORCE INSTALL ..., or any other FORCE statement as written (cursor after
// FORCE).
ParseResult<Expression> parse_force_statement(Parser& p);

// COMMENT ON (cursor on COMMENT).
ParseResult<Expression> parse_comment_on(Parser& p);

// COMMIT / ROLLBACK / BEGIN (cursor on the keyword).
ParseResult<Expression> parse_commit_statement(Parser& p);
// PostgreSQL END [WORK | TRANSACTION] [AND [NO] CHAIN] (cursor on END).
ParseResult<Expression> parse_end_transaction(Parser& p);
ParseResult<Expression> parse_rollback_statement(Parser& p);
ParseResult<Expression> parse_begin_statement(Parser& p);
// A TRANSACTION token or the word TRAN or WORK at the cursor.
bool transaction_word(const Parser& p);
// The token at the cursor (consumed) as a transaction or savepoint name; a
// quoted name keeps its flag.
Expression token_name(Parser& p);
// The word after END that closes an IF, FOR, LOOP, CASE, WHILE or REPEAT
// rather than a block.
bool is_compound_end_word(const Token& t);

// SUMMARIZE [TABLE] what (cursor after SUMMARIZE).
ParseResult<Expression> parse_summarize(Parser& p);

// [DELTA] STATISTICS [...] (cursor after COMPUTE); nothing (cursor back
// after COMPUTE) when STATISTICS does not follow.
ParseResult<std::optional<Expression>> parse_compute_statistics(Parser& p);

// ANALYZE ... (cursor after ANALYZE): an Analyze, or the statement as
// written when it holds words the node cannot keep.
ParseResult<Expression> parse_analyze_statement(Parser& p);
// Teradata LOCKING ... SELECT / WITH ... (cursor on the LOCK token), and its
// lock clause (cursor after LOCKING; nothing when no object kind follows).
ParseResult<Expression> parse_locking_statement(Parser& p);
ParseResult<std::optional<Expression>> parse_locking_clause(Parser& p);
// ALTER SESSION SET ... / UNSET ... (cursor after SESSION); nothing when
// neither SET nor UNSET follows. One assignment of the SET list; nothing
// (cursor back) when none starts here.
ParseResult<std::optional<Expression>> parse_alter_session_body(Parser& p);
ParseResult<std::optional<Expression>> parse_alter_session_set_item(Parser& p);
// The inner clauses of ANALYZE, after their leading word; nothing when the
// clause does not follow. `lost` is set when a word is read that the node
// cannot keep.
ParseResult<std::optional<Expression>> parse_analyze_histogram(Parser& p, bool& lost);
ParseResult<std::optional<Expression>> parse_analyze_validate(Parser& p, bool& lost);
// The text of a number Literal; empty for any other node (a typed number).
std::string number_literal_text(const Expression& number);

}  // namespace varilex
