// The MySQL table options after the column list: keys in their stored form,
// values as written, and where an incomplete option leaves the cursor.
#include "sql/parser/ddl/ddl.h"
#include "sql/parser/ddl/tests/ddl_fixture.h"

namespace varilex::testing {
namespace {

ParseResult<std::vector<std::pair<std::string, std::string>>> options(Parser& p) {
  auto r = parse_mysql_table_options(p);
  if (!r.ok()) return std::move(r).take_error();
  return std::move(r->options);
}

TEST(MysqlTableOptions, KeysAndValues) {
  const std::string four = R"([["ENGINE","InnoDB"],["AUTO_INCREMENT","10"],["DEFAULT CHARACTER SET","utf8mb4"],["COMMENT","'t'"]] @END)";
  const ClauseCase cases[] = {
      {"mysql", "ENGINE=InnoDB AUTO_INCREMENT=10 DEFAULT CHARSET=utf8mb4 COMMENT='t'", four},
      {"mysql", "ENGINE=InnoDB, AUTO_INCREMENT=10, DEFAULT CHARSET=utf8mb4, COMMENT='t'", four},
      {"mysql", "engine = innodb", R"([["ENGINE","innodb"]] @END)"},
      {"mysql", "DEFAULT CHARACTER SET = latin1", R"([["DEFAULT CHARACTER SET","latin1"]] @END)"},
      {"mysql", "DEFAULT CHARACTER = latin1", R"([["DEFAULT CHARACTER SET","latin1"]] @END)"},
      {"mysql", "CHARSET = latin1 COLLATE = utf8mb4_bin", R"([["CHARACTER SET","latin1"],["COLLATE","utf8mb4_bin"]] @END)"},
      {"mysql", "COMMENT 'x' STATS_PERSISTENT = DEFAULT", R"([["COMMENT","'x'"],["STATS_PERSISTENT","DEFAULT"]] @END)"},
      // Strings and quoted names keep their quotes as written.
      {"mysql", "COMMENT = 'it''s \\\\ \"q\"' CONNECTION = `a``b`",
       R"([["COMMENT","'it''s \\\\ \"q\"'"],["CONNECTION","`a``b`"]] @END)"},
      {"mysql", ",", "[] @END"},
  };
  expect_clauses(options, cases);
}

// An option that is not complete is left whole for the caller.
TEST(MysqlTableOptions, IncompleteOptionsAreGivenBack) {
  const ClauseCase cases[] = {
      {"mysql", "ENGINE InnoDB", "[] @ENGINE"},
      {"mysql", "KEY_BLOCK_SIZE = (", "[] @KEY_BLOCK_SIZE"},
      {"mysql", "ENGINE=a DEFAULT CHARSET latin1", R"([["ENGINE","a"]] @DEFAULT)"},
      {"mysql", "CHARACTER SET utf8", "[] @CHARACTER"},
      {"mysql", "CHARACTER = utf8", "[] @CHARACTER"},
      {"mysql", "COMMENT = x", "[] @COMMENT"},
      {"mysql", "SHARD_ROW_ID_BITS = 4", "[] @SHARD_ROW_ID_BITS"},
  };
  expect_clauses(options, cases);
}

}  // namespace
}  // namespace varilex::testing
