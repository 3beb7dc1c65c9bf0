// Column definitions: the column of CREATE TABLE and ALTER TABLE with its
// type rewrites, attributes, constraints (in source order, or one fixed
// order for trees built in code) and trailing options; TiDB's AUTO_RANDOM;
// the column node (name, type and PATH) and a column position.
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/records.h"
#include "sql/generator/data_types.h"
#include "sql/generator/ddl/constraints.h"
#include "sql/generator/ddl/ddl.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"

namespace varilex {

namespace {

using D = DialectType;
using CT = ast::ConstraintType;
using CC = ast::ColumnConstraint;

// The second argument picks which custom types match: true for those with an empty name, false for
// those with a name. A type that is not custom gives false either way.
bool is_custom_named(const ast::DataType& t, bool empty_name) {
  const auto* custom = t.get_if<ast::DataType::Custom>();
  return custom != nullptr && custom->name.empty() == empty_name;
}

// Returns a pointer into the column's own list, not a copy, because write_list_entry compares
// addresses to recognise the first CHECK. It stays valid only while the list is unchanged, and is
// null when no entry has the tag.
const CC* first_entry_of(const ast::ColumnDef& c, CC::Tag tag) {
  for (const auto& entry : c.constraints)
    if (entry.tag() == tag) return &entry;
  return nullptr;
}

// The SERIAL pseudo-types of PostgreSQL and Materialize, with the integer
// type that replaces each.
std::optional<std::string_view> serial_replacement(const Generator& g, const ast::DataType& type) {
  if (!targets_any(g, {D::PostgreSQL, D::Materialize})) return std::nullopt;
  const auto* custom = type.get_if<ast::DataType::Custom>();
  if (custom == nullptr) return std::nullopt;
  // The whole name must match, in any letter case. The result does double duty: write_type writes
  // it as the type, and its mere presence makes write_tail add the matching NOT NULL or identity
  // words.
  if (vantrel::ascii::iequals(custom->name, "serial")) return "INT";
  if (vantrel::ascii::iequals(custom->name, "bigserial")) return "BIGINT";
  if (vantrel::ascii::iequals(custom->name, "smallserial")) return "SMALLINT";
  return std::nullopt;
}

// An UNSIGNED integer column: DuckDB's unsigned types; the PostgreSQL
// family has none, and takes the signed type one step wider, which holds
// every value.
bool widens_unsigned(const Generator& g) {
  return g.targets(D::PostgreSQL) || g.targets(D::Redshift) || g.targets(D::Materialize) ||
         g.targets(D::RisingWave) || g.targets(D::CockroachDB);
}

// Gives the replacement type name for an unsigned integer column, or nothing when the column keeps
// its own type. write_type_attributes tests the same targets to drop the word UNSIGNED, so a
// target added here has to be excluded there too.
std::optional<std::string_view> unsigned_column_type_name(const Generator& g, const ast::ColumnDef& c) {
  if (!c.unsigned_) return std::nullopt;
  if (widens_unsigned(g)) {
    switch (c.data_type.tag()) {
      // Each step is the next signed type that holds the unsigned maximum: 255 fits SMALLINT,
      // 65535 needs a 32-bit integer and 4294967295 needs BIGINT.
      case ast::DataType::Tag::TinyInt: return "SMALLINT";
      case ast::DataType::Tag::SmallInt: return g.targets(D::Redshift) ? "INTEGER" : "INT";
      case ast::DataType::Tag::Int: return "BIGINT";
      // No wider integer is left here. The largest unsigned 64-bit value, 18446744073709551615,
      // has 20 digits, hence a precision of 20 with no decimals.
      case ast::DataType::Tag::BigInt: return "DECIMAL(20, 0)";
      default: return std::nullopt;
    }
  }
  // Other targets keep the plain type name and get the word UNSIGNED after it from
  // write_type_attributes.
  if (!g.targets(D::DuckDB)) return std::nullopt;
  switch (c.data_type.tag()) {
    case ast::DataType::Tag::TinyInt: return "UTINYINT";
    case ast::DataType::Tag::SmallInt: return "USMALLINT";
    case ast::DataType::Tag::Int: return "UINTEGER";
    case ast::DataType::Tag::BigInt: return "UBIGINT";
    default: return std::nullopt;
  }
}

// Decides whether a type follows the column name. On false write_type is not called at all, so its
// leading blank disappears together with the type.
bool type_written(const Generator& g, const ast::ColumnDef& c) {
  const bool computed = first_entry_of(c, CC::Tag::ComputedColumn) != nullptr;
  // A computed column takes its type from its expression, so the type is written only if the
  // target's configuration asks for one and the tree holds more than an unnamed custom type.
  if (computed && (!g.config().computed_column_type || is_custom_named(c.data_type, true))) return false;
  if (c.no_type || (is_custom_named(c.data_type, true) && c.constraints.empty())) return false;
  return c.data_type.tag() != ast::DataType::Tag::Unknown;
}

// The first match wins: the serial replacement, then the unsigned replacement, then the type as it
// stands. Call it only after type_written has agreed, since the blank goes out before anything
// else is decided.
GenStatus write_type(Generator& g, const ast::ColumnDef& c, std::optional<std::string_view> serial) {
  g.write(' ');
  if (serial.has_value()) {
    write_keyword(g, *serial);
    return gen_ok();
  }
  if (const auto name = unsigned_column_type_name(g, c)) {
    write_keyword(g, *name);
    return gen_ok();
  }
  if (!g.targets(D::ClickHouse)) return generate_data_type(g, c.data_type);
  // A column type carries no Nullable( wrapper.
  return bare_type(g, c.data_type);
}

// Three forms: an empty list gives the bare word, a single literal follows without parentheses,
// and anything else is put in parentheses. A lone literal 0 gives COMPRESS 0, while literals 0 and
// 1 give COMPRESS (0, 1).
GenStatus write_compress(Generator& g, const std::vector<Expression>& items) {
  write_keyword(g, " COMPRESS");
  if (items.empty()) return gen_ok();
  const Expression& only = items[0];
  if (items.size() == 1 && only.is(ExpressionKind::Literal)) {
    g.write(' ');
    return generate_subexpression(g, only);
  }
  g.write(" (");
  VANTREL_TRY(generate_list(g, items));
  g.write(')');
  return gen_ok();
}

// Writes what stands between the type and the constraints. Each part brings its own leading blank,
// so absent parts leave no gap.
GenStatus write_type_attributes(Generator& g, const ast::ColumnDef& c) {
  if (c.unsigned_ && !g.targets(D::DuckDB) && !widens_unsigned(g)) write_keyword(g, " UNSIGNED");
  if (c.zerofill) write_keyword(g, " ZEROFILL");
  if (c.character_set.has_value()) {
    write_keyword(g, " CHARACTER SET ");
    write_stored_word(g, *c.character_set);
  }
  if (c.uppercase) write_keyword(g, " UPPERCASE");
  // Three states: an unset value writes nothing, while false is an explicit NOT CASESPECIFIC.
  if (c.casespecific.has_value()) write_keyword(g, *c.casespecific ? " CASESPECIFIC" : " NOT CASESPECIFIC");
  if (c.format.has_value()) {
    write_keyword(g, " FORMAT ");
    write_string_literal(g, *c.format);
  }
  if (c.title.has_value()) {
    write_keyword(g, " TITLE ");
    write_string_literal(g, *c.title);
  }
  if (c.inline_length.has_value()) {
    write_keyword(g, " INLINE LENGTH ");
    g.write(std::to_string(*c.inline_length));
  }
  // A list that is present but empty still counts, and yields the bare COMPRESS; only an absent
  // list writes nothing.
  if (c.compress.has_value()) VANTREL_TRY(write_compress(g, *c.compress));
  return gen_ok();
}

// Writes nothing without a name, so callers need no test of their own. It must come directly
// before the constraint's keyword, which brings the next blank.
void write_constraint_name(Generator& g, const std::optional<std::string>& name) {
  if (!name.has_value()) return;
  write_keyword(g, " CONSTRAINT ");
  write_stored_name(g, *name);
}

// Tells whether the generator has listed this column as a key to be written inline. A column with
// its own primary_key flag is refused, because its constraint writer already puts out PRIMARY KEY
// and a second one would follow.
bool sqlite_inline_key(const Generator& g, const ast::ColumnDef& c) {
  if (c.primary_key) return false;
  // Only the column's side is lowered, so the names in inline_primary_key_columns have to be lower
  // case already to match.
  const std::string lower = vantrel::ascii::lower(c.name.name);
  for (const auto& name : g.inline_primary_key_columns)
    if (name == lower) return true;
  return false;
}

// The options of an identity held in the constraint list, in parentheses
// after AS IDENTITY (Redshift: IDENTITY(start, increment)).
GenStatus write_identity_entry(Generator& g, const ast::GeneratedAsIdentity& identity) {
  g.write(' ');
  if (g.targets(D::Redshift)) return generate_identity_seed(g, identity.start, identity.increment, true);
  generate_identity_head(g, identity);
  // The table holds pointers so that no expression is copied, and its order is the order of the
  // output.
  const std::pair<const std::optional<Expression>*, std::string_view> options[] = {
      {&identity.start, "START WITH "},
      {&identity.increment, "INCREMENT BY "},
      {&identity.minvalue, "MINVALUE "},
      {&identity.maxvalue, "MAXVALUE "}};
  bool open = false;
  // Opens the parenthesis at the first option present and puts a blank before each later one. A
  // start of 1 and an increment of 2 give (START WITH 1 INCREMENT BY 2); with no option at all, no
  // parentheses appear.
  const auto separate = [&] {
    g.write(open ? " " : " (");
    open = true;
  };
  for (const auto& [value, words] : options) {
    if (!value->has_value()) continue;
    separate();
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (identity.cycle.has_value()) {
    separate();
    write_keyword(g, *identity.cycle ? "CYCLE" : "NO CYCLE");
  }
  if (open) g.write(')');
  return gen_ok();
}

// One entry of the constraint list in its column form. The CHECK name of
// the column goes with its first CHECK, wherever that stands.
GenStatus write_list_entry(Generator& g, const ast::ColumnDef& c, const CC& entry) {
  using T = CC::Tag;
  switch (entry.tag()) {
    case T::Check:
      // Compares addresses, not contents, so of two equal CHECK entries only the first gets the
      // name. The entry passed in must therefore be a reference into the column's own list.
      if (&entry == first_entry_of(c, T::Check)) write_constraint_name(g, c.check_constraint_name);
      g.write(' ');
      return generate_column_constraint(g, entry);
    case T::References: {
      const auto& r = entry.get_if<CC::References>()->value;
      write_constraint_name(g, r.constraint_name);
      g.write(' ');
      VANTREL_TRY(generate_references_target(g, r));
      generate_foreign_key_reference(g, r);
      return gen_ok();
    }
    case T::GeneratedAsIdentity: return write_identity_entry(g, entry.get_if<CC::GeneratedAsIdentity>()->value);
    case T::Collate:
    case T::Comment:
    case T::Tags:
    case T::ComputedColumn:
    case T::GeneratedAsRow:
    case T::Path:
      g.write(' ');
      return generate_column_constraint(g, entry);
    default:
      // NOT NULL, NULL, UNIQUE, PRIMARY KEY and DEFAULT come from the
      // record's own fields.
      return gen_ok();
  }
}

GenStatus write_primary_key(Generator& g, const ast::ColumnDef& c) {
  write_constraint_name(g, c.primary_key_constraint_name);
  write_keyword(g, " PRIMARY KEY");
  if (c.primary_key_order.has_value()) write_keyword(g, *c.primary_key_order == ast::SortOrder::Desc ? " DESC" : " ASC");
  return gen_ok();
}

void write_unique(Generator& g, const ast::ColumnDef& c) {
  write_constraint_name(g, c.unique_constraint_name);
  write_keyword(g, " UNIQUE");
  if (c.unique_nulls_not_distinct) g.write(" NULLS NOT DISTINCT");
}

// Reads the default without a test; both callers check that it is present. The writers for ON
// UPDATE, ENCODE and AUTO_RANDOM rely on their callers in the same way.
GenStatus write_default(Generator& g, const ast::ColumnDef& c) {
  write_keyword(g, " DEFAULT ");
  return generate_subexpression(g, *c.default_);
}

GenStatus write_auto_increment(Generator& g, const ast::ColumnDef& c) {
  if (g.targets(D::DuckDB)) return gen_ok();
  if (g.targets(D::Materialize)) {
    // Materialize has no identity: the column is at least NOT NULL, unless
    // it already says what its nullability is.
    if (!c.nullable.has_value()) write_keyword(g, " NOT NULL");
    return gen_ok();
  }
  // SQLite accepts AUTOINCREMENT only after PRIMARY KEY. When the key is still to be written by
  // write_tail, the words wait and write_tail adds them behind it.
  if (g.targets(D::SQLite) && sqlite_inline_key(g, c)) return gen_ok();
  g.write(' ');
  return generate_generated_as_identity(g, c);
}

GenStatus write_auto_random(Generator& g, const ast::ColumnDef& c) {
  g.write(' ');
  return generate_auto_random(g, *c.auto_random);
}

// An unset nullability writes nothing, which differs from an explicit NULL. A constraint name is
// written only with NOT NULL.
void write_nullability(Generator& g, const ast::ColumnDef& c) {
  if (!c.nullable.has_value()) return;
  if (*c.nullable) {
    write_keyword(g, " NULL");
    return;
  }
  write_constraint_name(g, c.not_null_constraint_name);
  write_keyword(g, " NOT NULL");
}

GenStatus write_on_update(Generator& g, const ast::ColumnDef& c) {
  write_keyword(g, " ON UPDATE ");
  return generate_subexpression(g, *c.on_update);
}

void write_encoding(Generator& g, const ast::ColumnDef& c) {
  write_keyword(g, " ENCODE ");
  write_stored_word(g, *c.encoding);
}

// A column built without a source order: every present constraint in one
// fixed order.
GenStatus write_fixed_order(Generator& g, const ast::ColumnDef& c) {
  // This order is the output order for such trees. Each part depends on its own field, and the
  // list entries follow in the order they are stored.
  if (c.primary_key) VANTREL_TRY(write_primary_key(g, c));
  if (c.unique) write_unique(g, c);
  write_nullability(g, c);
  if (c.default_.has_value()) VANTREL_TRY(write_default(g, c));
  if (c.auto_increment) VANTREL_TRY(write_auto_increment(g, c));
  if (c.auto_random.has_value()) VANTREL_TRY(write_auto_random(g, c));
  for (const auto& entry : c.constraints) VANTREL_TRY(write_list_entry(g, c, entry));
  if (c.on_update.has_value()) VANTREL_TRY(write_on_update(g, c));
  if (c.encoding.has_value()) write_encoding(g, c);
  return gen_ok();
}

// Maps only the kinds that live in the constraint list. The default stands for Path, so a new list
// kind needs its own case here or it would be looked up as a Path entry.
CC::Tag list_tag(CT kind) {
  switch (kind) {
    case CT::Collate: return CC::Tag::Collate;
    case CT::Comment: return CC::Tag::Comment;
    case CT::References: return CC::Tag::References;
    case CT::Check: return CC::Tag::Check;
    case CT::GeneratedAsIdentity: return CC::Tag::GeneratedAsIdentity;
    case CT::Tags: return CC::Tag::Tags;
    case CT::ComputedColumn: return CC::Tag::ComputedColumn;
    case CT::GeneratedAsRow: return CC::Tag::GeneratedAsRow;
    default: return CC::Tag::Path;
  }
}

// The constraints in the order the source wrote them. The kinds that may
// stand more than once walk the list with a cursor each.
GenStatus write_source_order(Generator& g, const ast::ColumnDef& c) {
  std::size_t cursors[5] = {0, 0, 0, 0, 0};
  const auto next_entry = [&](CC::Tag tag, std::size_t& cursor) -> const CC* {
    while (cursor < c.constraints.size()) {
      // The cursor moves past the entry before the test, so a returned entry is never found again.
      // With a list of CHECK a, COMMENT x, CHECK b, the first Check returns a and leaves its
      // cursor at 1; the second skips x and returns b.
      const CC& entry = c.constraints[cursor++];
      if (entry.tag() == tag) return &entry;
    }
    return nullptr;
  };
  // The order decides what is written, the fields supply the content. A field set on the column
  // without its kind in constraint_order is not written by this loop, so code that adds a
  // constraint to such a column must extend both.
  for (const CT kind : c.constraint_order) {
    switch (kind) {
      case CT::NotNull:
        // The optional is compared with a value on purpose: an unset nullability equals neither
        // false nor true, so neither case writes anything for it.
        if (c.nullable == false) write_nullability(g, c);
        break;
      case CT::Null:
        if (c.nullable == true) write_nullability(g, c);
        break;
      case CT::PrimaryKey:
        if (c.primary_key && !g.targets(D::Materialize)) VANTREL_TRY(write_primary_key(g, c));
        break;
      case CT::Unique:
        if (c.unique) write_unique(g, c);
        break;
      case CT::Default:
        if (c.default_.has_value()) VANTREL_TRY(write_default(g, c));
        break;
      case CT::AutoIncrement:
        if (c.auto_increment) VANTREL_TRY(write_auto_increment(g, c));
        break;
      case CT::AutoRandom:
        if (c.auto_random.has_value()) VANTREL_TRY(write_auto_random(g, c));
        break;
      case CT::Collate:
      case CT::Comment:
      case CT::References:
      case CT::Check:
      case CT::GeneratedAsIdentity: {
        // Collate, Comment, References and Check must stay next to each other in the enum, with
        // Collate first, so that the difference falls in 0 to 3. Reordering them could index past
        // the five cursors. Identity ignores the difference and takes the fixed slot 4.
        const auto slot = static_cast<std::size_t>(kind) - static_cast<std::size_t>(CT::Collate);
        const std::size_t index = kind == CT::GeneratedAsIdentity ? 4 : slot;
        if (const CC* entry = next_entry(list_tag(kind), cursors[index])) VANTREL_TRY(write_list_entry(g, c, *entry));
        break;
      }
      case CT::Tags:
      case CT::ComputedColumn:
      case CT::GeneratedAsRow:
      case CT::Path:
        // These kinds have no cursor: the first entry of the tag is used each time.
        if (const CC* entry = first_entry_of(c, list_tag(kind))) VANTREL_TRY(write_list_entry(g, c, *entry));
        break;
      case CT::OnUpdate:
        if (c.on_update.has_value()) VANTREL_TRY(write_on_update(g, c));
        break;
      case CT::Encode:
        if (c.encoding.has_value()) write_encoding(g, c);
        break;
    }
  }
  return gen_ok();
}

// Writes what follows the constraints, whichever order those took. The serial flag must come from
// the same lookup that replaced the type, or the type and the words added at the end would
// disagree.
GenStatus write_tail(Generator& g, const ast::ColumnDef& c, bool serial) {
  if (c.codec.has_value()) {
    write_keyword(g, " CODEC");
    g.write('(');
    g.write(*c.codec);
    g.write(')');
  }
  if (c.visible.has_value()) write_keyword(g, *c.visible ? " VISIBLE" : " INVISIBLE");
  if (c.ephemeral.has_value()) {
    write_keyword(g, " EPHEMERAL");
    // The outer optional says that EPHEMERAL is present, the inner one whether an expression
    // follows it.
    if (c.ephemeral->has_value()) {
      g.write(' ');
      VANTREL_TRY(generate_subexpression(g, **c.ephemeral));
    }
  }
  const std::pair<const std::optional<Expression>*, std::string_view> trailing[] = {
      {&c.materialized_expr, " MATERIALIZED "}, {&c.alias_expr, " ALIAS "}, {&c.ttl_expr, " TTL "}};
  for (const auto& [value, words] : trailing) {
    if (!value->has_value()) continue;
    write_keyword(g, words);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  if (c.not_for_replication && targets_any(g, {D::TSQL, D::Fabric})) write_keyword(g, " NOT FOR REPLICATION");
  if (!c.options.empty()) {
    g.write(' ');
    VANTREL_TRY(generate_options_clause(g, c.options));
  }
  // The key comes before the auto-increment words that write_auto_increment held back for SQLite;
  // swapping the two would break the statement there.
  if (sqlite_inline_key(g, c)) {
    write_keyword(g, " PRIMARY KEY");
    if (g.targets(D::SQLite) && c.auto_increment) {
      g.write(' ');
      VANTREL_TRY(generate_generated_as_identity(g, c));
    }
  }
  // Restores what the replaced pseudo-type implied. For PostgreSQL a bare bigserial column becomes
  // BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL.
  if (serial) {
    if (g.targets(D::Materialize)) write_keyword(g, " NOT NULL");
    if (g.targets(D::PostgreSQL)) write_keyword(g, " GENERATED BY DEFAULT AS IDENTITY NOT NULL");
  }
  return gen_ok();
}

}  // namespace

GenStatus generate_column_definition(Generator& g, const ast::ColumnDef& c) {
  // Looked up once and handed to both the type writer and the tail, which keeps the two halves of
  // the serial rewrite together.
  const auto serial = serial_replacement(g, c.data_type);
  VANTREL_TRY(generate_identifier(g, c.name));
  if (type_written(g, c)) VANTREL_TRY(write_type(g, c, serial));
  VANTREL_TRY(write_type_attributes(g, c));
  if (c.constraint_order.empty()) {
    VANTREL_TRY(write_fixed_order(g, c));
  } else {
    VANTREL_TRY(write_source_order(g, c));
  }
  return write_tail(g, c, serial.has_value());
}

GenStatus generate_auto_random(Generator& g, const ast::TiDBAutoRandom& r) {
  // The bits are positional, so the range is written only behind a shard count: 5 and 64 give
  // AUTO_RANDOM(5, 64), and a range without a shard count is left out.
  const auto plain = [&] {
    write_keyword(g, "AUTO_RANDOM");
    if (!r.shard_bits.has_value()) return;
    g.write('(');
    g.write(std::to_string(*r.shard_bits));
    if (r.range_bits.has_value()) {
      g.write(", ");
      g.write(std::to_string(*r.range_bits));
    }
    g.write(')');
  };
  // TiDB runs the content of this special comment, while MySQL reads it as an ordinary comment and
  // skips it.
  const auto comment_form = [&] {
    g.write("/*T![auto_rand] ");
    plain();
    g.write(" */");
  };
  if (g.targets(D::MySQL)) {
    VANTREL_TRY(report_unsupported(g, "MySQL ignores TiDB AUTO_RANDOM executable comments"));
    comment_form();
    return gen_ok();
  }
  if (g.targets(D::TiDB)) {
    if (r.executable_comment) {
      comment_form();
    } else {
      plain();
    }
    return gen_ok();
  }
  return report_unsupported_inline(g, "AUTO_RANDOM is only supported by the TiDB dialect");
}

// The plain form of a column: no serial or unsigned rewrite, and constraints other than PATH are
// passed over. An Unknown type is left out with its blank.
GenStatus generate_column_def(Generator& g, const ast::ColumnDef& c) {
  VANTREL_TRY(generate_identifier(g, c.name));
  if (c.data_type.tag() != ast::DataType::Tag::Unknown) {
    g.write(' ');
    VANTREL_TRY(generate_data_type(g, c.data_type));
  }
  for (const ast::ColumnConstraint& constraint : c.constraints) {
    const auto* path = constraint.get_if<ast::ColumnConstraint::Path>();
    if (path == nullptr) continue;
    write_keyword(g, " PATH ");
    VANTREL_TRY(generate_subexpression(g, path->value));
  }
  return gen_ok();
}

// Any position other than After is written as FIRST. No leading blank is written, so the caller
// has to supply it.
GenStatus generate_column_position(Generator& g, const ast::ColumnPosition& p) {
  if (const auto* after = p.get_if<ast::ColumnPosition::After>()) {
    write_keyword(g, "AFTER ");
    return generate_identifier(g, after->value);
  }
  write_keyword(g, "FIRST");
  return gen_ok();
}

}  // namespace varilex
