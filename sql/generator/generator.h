// The generator: one syntax tree back to SQL text for a target dialect.
//
// A `Generator` is the state of one run: the output buffer every writer
// appends to, the messages about features the target cannot express, and a
// shared read-only `GeneratorConfig`. `generate` is the one entry; the
// library entries (sql/generator/entries.h) build the Generator from a
// dialect's settings.
//
// Writers. Every writer has the form
//     GenStatus generate_x(Generator& g, const ast::Record& record);
// (kinds without data: `(Generator&)`, kinds holding one node:
// `(Generator&, const Expression&)`). A writer starts at the current output
// position (its caller writes the separator before it), appends its text,
// writes children through `generate_subexpression` and returns the first
// error unchanged; text written before a failure stays.
// The central dispatch (sql/generator/dispatch.h) is generated from
// sql/generator/writers/*.toml, one line a kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/error.h"
#include "sql/dialects/generator_config.h"
#include "sql/support/result.h"

namespace varilex {

class Expression;
namespace ast {
struct Join;
}  // namespace ast

using GenStatus = vantrel::Status<SqlError>;

inline GenStatus gen_ok() { return vantrel::ok_unit(); }

// The count of relations the writers named in one run (the nameless UNNEST
// subqueries), so that no two of a statement share a name. A generator that
// writes a part of another's text (a scratch generator) counts in the other's
// count; one that only measures a text it then drops starts from it and
// leaves it as it was.
class RelationNames {
 public:
  RelationNames() = default;
  // A copy counts on its own from where the source stood.
  RelationNames(const RelationNames& o) : own_(*o.at_) {}
  RelationNames& operator=(const RelationNames& o) {
    if (this != &o) start_from(o);
    return *this;
  }
  // A moved generator counts where its source did: in its own count, or in
  // the run's that it shared.
  RelationNames(RelationNames&& o) noexcept : own_(o.own_), at_(o.at_ == &o.own_ ? &own_ : o.at_) {}
  RelationNames& operator=(RelationNames&& o) noexcept {
    own_ = o.own_;
    at_ = o.at_ == &o.own_ ? &own_ : o.at_;
    return *this;
  }
  ~RelationNames() = default;

  // The number of the next name; 0 for the first of the run.
  std::uint32_t take() { return (*at_)++; }
  std::uint32_t taken() const { return *at_; }
  // A run of its own, counted from 0.
  void restart() {
    own_ = 0;
    at_ = &own_;
  }
  // Counts in `run`'s count from now on; `run` must outlive this one.
  void share(const RelationNames& run) { at_ = run.at_; }
  // Counts on its own from where `run` stands.
  void start_from(const RelationNames& run) {
    own_ = *run.at_;
    at_ = &own_;
  }

 private:
  std::uint32_t own_ = 0;
  std::uint32_t* at_ = &own_;
};

// The FROM items and joins of the SELECT whose FROM is being written, and
// how many aliases the writers made there for rows that had none: no two
// items of one FROM share an alias.
struct FromScope {
  const Expression* items = nullptr;
  std::size_t item_count = 0;
  const std::vector<ast::Join>* joins = nullptr;
  std::uint32_t made_aliases = 0;
};

class Generator {
 public:
  explicit Generator(std::shared_ptr<const GeneratorConfig> config);

  const GeneratorConfig& config() const { return *config_; }
  const std::shared_ptr<const GeneratorConfig>& shared_config() const { return config_; }
  DialectType dialect() const { return config_->dialect; }
  bool targets(DialectType d) const { return config_->dialect == d; }
  // The settings for writing: on first use a private copy when they are
  // shared, so that no other holder ever sees the change.
  GeneratorConfig& make_config_mut();

  // Output primitives. Writers append through these so that the buffer's
  // representation stays in one place.
  void write(std::string_view text) { output.append(text); }
  void write(char c) { output.push_back(c); }
  void write_codepoint(char32_t c);
  // Clears what one run leaves behind (the output, its messages and the
  // writers' run state), as a fresh generator has it; the settings, the
  // caller's formatting flags and the output's room stay. Not for a run
  // nested in a writer, which leans on the state around it.
  void start_run() {
    output.clear();
    unsupported_messages.clear();
    merge_target_names.clear();
    inline_primary_key_columns.clear();
    indent_level = 0;
    nullable_wrapping = initial_nullable_wrapping();
    athena_ddl = false;
    query_depth = 0;
    lambda_argument = nullptr;
    from_scope = nullptr;
    relation_names.restart();
  }

  // The SQL written so far.
  std::string output;
  // Messages of report_unsupported / report_unsupported_inline, in order.
  std::vector<std::string> unsupported_messages;
  // Names a MERGE target is known by while its WHEN clauses are written for
  // the targets that forbid the qualifier in SET (postgresql, trino, ...).
  std::vector<std::string> merge_target_names;
  std::size_t indent_level = 0;
  // Negative while ClickHouse type names must not be wrapped in Nullable.
  std::int32_t nullable_wrapping = 0;
  // ClickHouse's own types stay as written: a cast to Int32 read from
  // ClickHouse is not nullable, and Nullable(Int32) would make it so.
  std::int32_t initial_nullable_wrapping() const {
    return targets(DialectType::ClickHouse) && config_->source_dialect == DialectType::ClickHouse ? -1 : 0;
  }
  // NULLS FIRST/LAST written even where it equals the target's default.
  bool keep_null_ordering = false;
  // Snowflake JSON extraction keeps the colon path form.
  bool snowflake_colon_paths = false;
  // Set while a DDL statement is written for athena: backquoted names and
  // backslash-escaped strings.
  bool athena_ddl = false;
  // Lower-cased names of the columns whose definitions write PRIMARY KEY,
  // for the one SQLite CREATE TABLE being written.
  std::vector<std::string> inline_primary_key_columns;
  // Relations named by the writers so far in this run.
  RelationNames relation_names;
  // Statements and queries whose head has been written around the writer
  // (see QueryBody): a WITH written while it is above zero does not start
  // its statement.
  std::uint32_t query_depth = 0;
  // The lambda being written as an argument of a DuckDB call that takes
  // lambdas (set by write_call_argument for that one argument).
  const Expression* lambda_argument = nullptr;
  // The whole tree of this run when it is a statement (set by generate, not
  // for parts written alone).
  const Expression* statement = nullptr;
  // The FROM being written (see FromScope); null outside one.
  FromScope* from_scope = nullptr;

 private:
  std::shared_ptr<const GeneratorConfig> config_;
  // The copy that make_config_mut made (held by config_).
  GeneratorConfig* own_config_ = nullptr;
};

// Held while a writer writes what follows a statement's or query's WITH
// (its body, a CTE's query, the inside of parentheses): a WITH met there is
// nested, which T-SQL cannot read.
class QueryBody {
 public:
  explicit QueryBody(Generator& g) : g_(g) { ++g_.query_depth; }
  ~QueryBody() { --g_.query_depth; }
  QueryBody(const QueryBody&) = delete;
  QueryBody& operator=(const QueryBody&) = delete;

 private:
  Generator& g_;
};

// Held while a SELECT's FROM and joins are written: the scope in which the
// writers' aliases for rows are unique.
class FromScopeEntry {
 public:
  FromScopeEntry(Generator& g, FromScope& scope) : g_(g), outer_(g.from_scope) { g.from_scope = &scope; }
  ~FromScopeEntry() { g_.from_scope = outer_; }
  FromScopeEntry(const FromScopeEntry&) = delete;
  FromScopeEntry& operator=(const FromScopeEntry&) = delete;

 private:
  Generator& g_;
  FromScope* outer_;
};

// A Generator over a fresh default configuration (no target dialect).
Generator new_generator();
Generator generator_with_config(std::shared_ptr<const GeneratorConfig> config);

// A Generator for printing a fragment inside a writer: default settings with
// the outer target dialect and the outer run's two formatting flags. It
// counts generated names in the outer run's count: its text is the run's.
Generator nested_generator(const Generator& outer);
// A Generator with `config` writing a part of `outer`'s text: the outer
// run's count of generated names, no formatting flags. It must not outlive
// `outer`.
Generator scratch_generator(const Generator& outer, std::shared_ptr<const GeneratorConfig> config);
// A scratch generator on `outer`'s own settings and its two formatting flags:
// a part written as `outer` would write it. It must not outlive `outer`.
Generator scratch_generator_like(const Generator& outer);

// Checks the syntax-tree limits, writes the tree and applies the
// unsupported-feature level. On success the text is moved out of `output`.
vantrel::Result<std::string, SqlError> generate(Generator& g, const Expression& tree);
// `generate` without the limit walk, for a part of a tree already measured
// within the limits of `g`'s settings (a part has no more nodes and no
// greater depth than its tree). Every other tree goes through `generate`.
vantrel::Result<std::string, SqlError> generate_measured(Generator& g, const Expression& tree);

// Records a feature the target cannot express; fails at once at level 3.
GenStatus report_unsupported(Generator& g, std::string_view message);
// The same, and leaves the message in the SQL as a block comment.
GenStatus report_unsupported_inline(Generator& g, std::string_view message);

}  // namespace varilex
