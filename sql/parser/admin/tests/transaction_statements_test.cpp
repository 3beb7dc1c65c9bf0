// COMMIT, ROLLBACK and BEGIN from the statement entry.
#include <gtest/gtest.h>

#include "sql/parser/admin/admin.h"
#include "sql/parser/core/tests/statement_fixture.h"
#include "sql/parser/core/tests/token_fixture.h"
#include "sql/parser/core/tests/tree_writers.h"

namespace varilex::testing {
namespace {

using namespace trees;

std::string qident(const char* n) { return R"({"identifier":)" + qname(n) + "}"; }
std::string node(const char* kind, const std::string& fields) { return std::string("{\"") + kind + "\":{" + fields + "}}"; }
const std::string kTransaction = ident("TRANSACTION");

TEST(TransactionStatements, CommitAndRollback) {
  run({
      {"COMMIT", "", node("commit", "")},
      {"COMMIT WORK", "", node("commit", R"("this":)" + kTransaction)},
      {"COMMIT TRAN t1", "tsql", node("commit", R"("this":)" + ident("t1"))},
      // a quoted name keeps its quotes
      {"COMMIT TRAN [my tx]", "tsql", node("commit", R"("this":)" + qident("my tx"))},
      {"COMMIT TRANSACTION AND CHAIN", "", node("commit", R"("chain":)" + boolean(true) + R"(,"this":)" + kTransaction)},
      {"COMMIT AND NO CHAIN", "", node("commit", R"("chain":)" + boolean(false))},
      {"COMMIT TRAN WITH (DELAYED_DURABILITY = ON)", "tsql",
       node("commit", R"("this":)" + kTransaction + R"(,"durability":)" + boolean(true))},
      {"COMMIT WITH (delayed_durability = off)", "tsql", node("commit", R"("durability":)" + boolean(false))},
      {"COMMIT WITH (DELAYED_DURABILITY = 1)", "tsql", "ERR Expected RParen, got Number ('1') near [(DELAYED_DURABILITY = 1)]"},
      // an option the node has no field for keeps the statement as written
      {"COMMIT WITH (OTHER_OPTION = 5)", "tsql", command("COMMIT WITH (OTHER_OPTION = 5)")},
      {"COMMIT WITH WAIT", "", command("COMMIT WITH WAIT")},
      {"ROLLBACK", "", node("rollback", "")},
      {"ROLLBACK TO SAVEPOINT sp", "", node("rollback", R"("savepoint":)" + ident("sp"))},
      {"ROLLBACK TRANSACTION TO sp", "", node("rollback", R"("savepoint":)" + ident("sp"))},
      {"ROLLBACK TRAN", "tsql", node("rollback", R"("this":)" + kTransaction)},
      {"ROLLBACK WORK \"t2\"", "", node("rollback", R"("this":)" + qident("t2"))},
  });
}

TEST(TransactionStatements, Begin) {
  const std::string one = R"({"select":{"expressions":[)" + num("1") + "]}}";
  const std::string two = R"({"select":{"expressions":[)" + num("2") + "]}}";
  run({
      {"BEGIN", "", node("transaction", "")},
      {"BEGIN; SELECT 1", "", node("transaction", "") + " ; " + one},
      {"BEGIN WORK", "", node("transaction", R"("mark":)" + kTransaction)},
      {"BEGIN TRAN t1 WITH MARK 'nightly ''load'''", "tsql",
       node("transaction", R"("this":)" + ident("t1") + R"(,"mark":)" + str("nightly 'load'"))},
      {"BEGIN TRAN t1 WITH MARK", "tsql", node("transaction", R"("this":)" + ident("t1") + R"(,"mark":)" + str(""))},
      {"BEGIN IMMEDIATE", "sqlite", node("transaction", R"("this":)" + ident("IMMEDIATE"))},
      {"BEGIN IMMEDIATE TRANSACTION", "sqlite", node("transaction", R"("this":)" + ident("IMMEDIATE") + R"(,"mark":)" + kTransaction)},
      {"BEGIN DEFERRED TRANSACTION t", "sqlite", node("transaction", R"("this":)" + ident("t") + R"(,"mark":)" + kTransaction)},
      // Snowflake names the transaction after NAME; a named transaction
      // has its TRANSACTION word.
      {"BEGIN TRANSACTION NAME t", "snowflake", node("transaction", R"("this":)" + ident("t") + R"(,"mark":)" + kTransaction)},
      {"BEGIN NAME \"my tx\"", "snowflake", node("transaction", R"("this":)" + qident("my tx") + R"(,"mark":)" + kTransaction)},
      {"BEGIN TRANSACTION NAME", "snowflake", node("transaction", R"("this":)" + ident("NAME") + R"(,"mark":)" + kTransaction)},
      {"BEGIN TRANSACTION ISOLATION LEVEL SERIALIZABLE, READ ONLY", "",
       node("transaction", R"("this":)" + ident("ISOLATION") + R"(,"modes":)" + ident("LEVEL SERIALIZABLE, READ ONLY") +
                               R"(,"mark":)" + kTransaction)},
      {"BEGIN TRY SELECT 1; END TRY BEGIN CATCH SELECT 2; END CATCH", "tsql",
       node("try_catch", R"("try_body":[)" + one + R"(],"catch_body":[)" + two + "]")},
      {"BEGIN TRY BEGIN TRY SELECT 1; END TRY END TRY", "tsql",
       node("try_catch", R"("try_body":[)" + node("try_catch", R"("try_body":[)" + one + "]") + "]")},
      {"BEGIN CATCH SELECT 2; END CATCH", "tsql", node("try_catch", R"("catch_body":[)" + two + "]")},
      {"BEGIN TRY SELECT 1;", "tsql", "ERR Expected END TRY"},
      {"BEGIN SELECT 'a''b'; END", "", command("BEGIN SELECT 'a''b'") + " ; " + command("END")},
  });
}

// T-SQL: a BEGIN that starts no transaction and no TRY or CATCH block opens
// a block of statements up to its END; ";" before END may be left out.
TEST(TransactionStatements, TsqlStatementBlock) {
  const std::string one = R"({"select":{"expressions":[)" + num("1") + "]}}";
  const std::string two = R"({"select":{"expressions":[)" + num("2") + "]}}";
  auto block = [](const std::string& statements) {
    return node("try_catch", (statements.empty() ? "" : R"("try_body":[)" + statements + "],") + R"("plain":true)");
  };
  run({
      {"BEGIN SELECT 1; SELECT 2; END", "tsql", block(one + "," + two)},
      {"BEGIN SELECT 1 SELECT 2 END", "tsql", block(one + "," + two)},
      {"BEGIN SELECT 1;; SELECT 2;; END", "tsql", block(one + "," + two)},
      {"BEGIN END", "tsql", block("")},
      {"BEGIN BEGIN SELECT 1 END SELECT 2 END", "tsql", block(block(one) + "," + two)},
      {"BEGIN PRINT 'x' END", "tsql", block(command("PRINT 'x'"))},
      {"BEGIN SELECT 1 END; SELECT 2", "tsql", block(one) + " ; " + two},
      {"BEGIN SELECT 1 END", "fabric", block(one)},
      {"BEGIN SELECT 1;", "tsql", "ERR Expected End, got end of input ('') near [SELECT 1;]"},
      {"BEGIN PRINT 'x'", "tsql", "ERR Expected End, got end of input ('') near [BEGIN PRINT 'x']"},
      // Transactions are no blocks.
      {"BEGIN TRAN; SELECT 1", "tsql", node("transaction", R"("mark":)" + kTransaction) + " ; " + one},
      {"BEGIN DISTRIBUTED TRANSACTION", "tsql", command("BEGIN DISTRIBUTED TRANSACTION")},
      // Other dialects keep such a BEGIN as text (END is COMMIT there).
      {"BEGIN SELECT 1; END", "postgres", command("BEGIN SELECT 1") + " ; " + node("commit", "")},
      // END closes the block: it names no transaction.
      {"BEGIN COMMIT TRAN END", "tsql", block(node("commit", R"("this":)" + kTransaction))},
      {"BEGIN ROLLBACK TRAN END", "tsql", block(node("rollback", R"("this":)" + kTransaction))},
      {"BEGIN BEGIN TRAN END", "tsql", block(node("transaction", R"("mark":)" + kTransaction))},
      {"BEGIN SAVE TRAN s END", "tsql", block(command("SAVE TRAN s"))},
      // A block with a statement that does not read is its text, whole; an
      // unclosed one still fails.
      {"BEGIN THROW 50000, 'x', 1 END", "tsql", command("BEGIN THROW 50000, 'x', 1 END")},
      {"BEGIN THROW 50000, 'x', 1", "tsql", "ERR Unexpected token: Comma"},
      // BEGIN DIALOG is a statement up to its ";", no block.
      {"BEGIN DIALOG @h FROM SERVICE s TO SERVICE 't'; SELECT 1", "tsql",
       command("BEGIN DIALOG @h FROM SERVICE s TO SERVICE 't'") + " ; " + one},
      // After a block's END the next statement needs no ";". T-SQL needs
      // none after a CASE expression's END either; this reader still asks
      // for it there, so such a script is refused rather than misread.
      {"BEGIN SELECT 1 END SELECT 2", "tsql", block(one) + " ; " + two},
      {"SELECT CASE WHEN 1 = 1 THEN 1 END SELECT 2", "tsql", "ERR Invalid expression / Unexpected token"},
      // An END after a block's END closes nothing: no statement starts there
      // unless it is END CONVERSATION with its handle.
      {"BEGIN SELECT 1 END END", "tsql", "ERR Invalid expression / Unexpected token"},
      {"BEGIN SELECT 1 END END SELECT 2", "tsql", "ERR Invalid expression / Unexpected token"},
      {"BEGIN SELECT 1 END END CONVERSATION @h", "tsql", block(one) + " ; " + command("END CONVERSATION @h")},
      // A CASE's END before the alias `conversation` ends the CASE: the loop
      // kept as text ends at its block's END, before the ";".
      {"WHILE @a = 1 BEGIN SELECT CASE WHEN x = 1 THEN 'a' END conversation FROM t END; SELECT 2", "tsql",
       command("WHILE @a = 1 BEGIN SELECT CASE WHEN x = 1 THEN 'a' END conversation FROM t END") + " ; " + two},
      // An IF kept as text holds its ELSE branch after the block it governs.
      {"WHILE 1 = 1 IF @a = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END; SELECT 1", "tsql",
       command("WHILE 1 = 1 IF @a = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END") + " ; " + one},
      // A trigger's or procedure's body runs to the end of the batch: past
      // its block, up to a ";" outside every block.
      {"CREATE TRIGGER tr ON t AFTER INSERT AS BEGIN SELECT 1 END SELECT 2", "tsql",
       command("CREATE TRIGGER tr ON t AFTER INSERT AS BEGIN SELECT 1 END SELECT 2")},
      {"ALTER PROCEDURE p AS BEGIN SELECT 1 END SELECT 2; SELECT 1", "tsql",
       R"({"raw":{"sql":"ALTER PROCEDURE p AS BEGIN SELECT 1 END SELECT 2"}} ; )" + one},
      {"CREATE TRIGGER tr ON t AFTER INSERT AS IF 1 = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END; SELECT 1", "tsql",
       command("CREATE TRIGGER tr ON t AFTER INSERT AS IF 1 = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END") +
           " ; " + one},
      {"ALTER PROCEDURE p AS IF 1 = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END; SELECT 1", "tsql",
       R"({"raw":{"sql":"ALTER PROCEDURE p AS IF 1 = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END"}} ; )" + one},
      // Kept as text or not, a block that never closes is refused.
      {"CREATE TRIGGER tr ON t AFTER INSERT AS BEGIN SELECT 1; SELECT 2", "tsql", "ERR Expected End, got end of input"},
      {"ALTER PROCEDURE p AS BEGIN SELECT 1; SELECT 2", "tsql", "ERR Expected End, got end of input"},
      {"CREATE PROC p AS BEGIN ATOMIC WITH (LANGUAGE = N'x') SELECT 1", "tsql", "ERR Expected End, got end of input"},
      {"BEGIN ATOMIC WITH (LANGUAGE = N'x') SELECT 1", "tsql", "ERR Expected End, got end of input"},
      {"CREATE TRIGGER tr ON t AFTER INSERT AS SELECT CASE WHEN a = 1 THEN 1 END", "tsql",
       command("CREATE TRIGGER tr ON t AFTER INSERT AS SELECT CASE WHEN a = 1 THEN 1 END")},
  });
}

TEST(TransactionStatements, CompoundEndWords) {
  const std::pair<const char*, bool> cases[] = {{"loop", true}, {"Repeat", true}, {"while", true}, {"IF", true},
                                                {"CASE", true}, {"FOR", true}, {"END", false}, {"TRY", false},
                                                {"LOOPS", false}};
  for (const auto& [word, expected] : cases) {
    Parser p = parser_for(word, "");
    EXPECT_EQ(is_compound_end_word(p.tokens[0]), expected) << word;
  }
}

}  // namespace
}  // namespace varilex::testing
