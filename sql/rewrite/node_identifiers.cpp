// The per-node step of the rewrite: the only place that changes names.
#include <cstdio>

#include "sql/ast/records.h"
#include "sql/dialects/dialect_type.h"
#include "sql/optimizer/schema/names.h"
#include "sql/rewrite/identifier_rewrite.h"
#include "sql/rewrite/rewrite_parts.h"

namespace varilex::rewrite {

namespace {

// Starts each name made under a dialect. Hex digits follow it, so the whole placeholder consists
// of ASCII letters, digits and underscores.
constexpr std::string_view kPlaceholderPrefix = "__VNT_ID_";

// Changes a to z and nothing else, independent of locale. Bytes above 0x7F pass through, so
// multi-byte UTF-8 characters stay intact.
void upper_ascii_in_place(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void normalize_in_place(ast::Identifier& id, IdentifierNormalizationContext& ctx) {
  id = normalize_identifier(std::move(id), ctx);
}

// Takes any holder that tests as bool and dereferences to an Identifier; an absent name stays
// absent and records nothing.
template <class Opt>
void normalize_optional(Opt& id, IdentifierNormalizationContext& ctx) {
  if (id) normalize_in_place(*id, ctx);
}

void normalize_list(std::vector<ast::Identifier>& ids, IdentifierNormalizationContext& ctx) {
  for (ast::Identifier& id : ids) normalize_in_place(id, ctx);
}

// Alias first, then columns, CTE by CTE. The query in `this_` is a child and is not touched here.
void normalize_ctes(std::vector<ast::Cte>& ctes, IdentifierNormalizationContext& ctx) {
  for (ast::Cte& cte : ctes) {
    normalize_in_place(cte.alias, ctx);
    normalize_list(cte.columns, ctx);
  }
}

template <class Opt>
void normalize_with(Opt& with, IdentifierNormalizationContext& ctx) {
  if (with) normalize_ctes(with->ctes, ctx);
}

// A LATERAL alias is a plain text with a quoted flag, not an identifier: a
// quoted one is upper-cased and recorded without a span, and its column
// aliases are upper-cased unrecorded, whatever the dialect.
void normalize_lateral(ast::Lateral& r, IdentifierNormalizationContext& ctx) {
  // An unquoted alias is kept and not recorded. A quoted `ab` becomes `AB`, with the pair AB, ab
  // pushed to the renames.
  if (r.alias_quoted && r.alias) {
    std::string before = *r.alias;
    upper_ascii_in_place(*r.alias);
    ctx.renames.push_back({*r.alias, std::move(before), std::nullopt});
  }
  for (std::string& a : r.column_aliases) upper_ascii_in_place(a);
}

}  // namespace

// Gives rewrite_statement_with_clause access to the CTE names. Call it once per WITH: under a
// dialect a second call would encode the placeholders again.
void normalize_cte_names(ast::With& with, IdentifierNormalizationContext& ctx) { normalize_ctes(with.ctes, ctx); }

// Without a dialect, an unquoted name returns unrecorded, and a quoted one is upper-cased, stays
// quoted and is recorded even if nothing changed. With a dialect, quoted or not, the name is
// folded by that dialect's strategy and replaced by a hex placeholder, so two names end up equal
// exactly when their folded bytes are equal.
ast::Identifier normalize_identifier(ast::Identifier id, IdentifierNormalizationContext& ctx) {
  if (ctx.normalization_dialect == kNoNormalizationDialect) {
    if (!id.quoted) return id;
    std::string before = id.name;
    upper_ascii_in_place(id.name);
    ctx.renames.push_back({id.name, std::move(before), id.span});
    return id;
  }
  auto dialect = static_cast<DialectType>(ctx.normalization_dialect);
  // The folding consumes its argument, so it gets a probe with just the name and the quoted flag.
  // `id` keeps the written name and the span for the rename record.
  ast::Identifier probe;
  probe.name = id.name;
  probe.quoted = id.quoted;
  std::string folded =
      optimizer::apply_normalization_strategy(std::move(probe), optimizer::normalization_strategy(dialect)).name;
  std::string placeholder(kPlaceholderPrefix);
  placeholder.reserve(kPlaceholderPrefix.size() + 2 * folded.size());
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Two digits per byte, high half first: a folded name `ab` has bytes 61 and 62 and gives
  // __VNT_ID_6162. The loop variable is unsigned so that bytes from 0x80 up still give indexes 0
  // to 15.
  for (unsigned char b : folded) {
    placeholder.push_back(kHex[b >> 4]);
    placeholder.push_back(kHex[b & 0xF]);
  }
  // Must come before the next line: the written name is moved into the record here, and then
  // `id.name` is overwritten.
  ctx.renames.push_back({placeholder, std::move(id.name), id.span});
  id.name = std::move(placeholder);
  id.quoted = false;
  return id;
}

// Edits the record in place and returns the same node. Each node should pass once, after its
// children. The order of calls within a case fixes the order of the renames.
vantrel::Result<Expression, SqlError> normalize_node_identifiers(Expression node, IdentifierNormalizationContext& ctx) {
  switch (node.kind()) {
    case ExpressionKind::Identifier:
      normalize_in_place(node.as<ast::Identifier>(), ctx);
      break;
    case ExpressionKind::Column: {
      auto& r = node.as<ast::Column>();
      // For `t.c` the rename of c is recorded before that of t.
      normalize_in_place(r.name, ctx);
      normalize_optional(r.table, ctx);
      break;
    }
    case ExpressionKind::Table: {
      auto& r = node.as<ast::TableRef>();
      normalize_in_place(r.name, ctx);
      normalize_optional(r.schema, ctx);
      normalize_optional(r.catalog, ctx);
      normalize_optional(r.alias, ctx);
      normalize_list(r.column_aliases, ctx);
      break;
    }
    case ExpressionKind::Star: {
      auto& r = node.as<ast::Star>();
      normalize_optional(r.table, ctx);
      if (r.except) normalize_list(*r.except, ctx);
      // Each entry is itself a list of identifiers, the parts of one name, and all parts are
      // normalised.
      for (auto& parts : r.except_tables) normalize_list(parts, ctx);
      for (auto& parts : r.replace_tables) normalize_list(parts, ctx);
      for (auto& parts : r.rename_tables) normalize_list(parts, ctx);
      if (r.rename) {
        // Both sides of a RENAME pair are changed, the old name first.
        for (auto& [from, to] : *r.rename) {
          normalize_in_place(from, ctx);
          normalize_in_place(to, ctx);
        }
      }
      break;
    }
    case ExpressionKind::Select: {
      // The USING lists of the joins were normalised when each join passed
      // here as a `join` node; doing it again would encode them twice.
      auto& r = node.as<ast::Select>();
      normalize_with(r.with, ctx);
      // Window names alone; the expressions inside a window definition are not handled by this
      // step.
      if (r.windows)
        for (ast::NamedWindow& w : *r.windows) normalize_in_place(w.name, ctx);
      break;
    }
    case ExpressionKind::Union:
      normalize_with(node.as<ast::Union>().with, ctx);
      break;
    case ExpressionKind::Intersect:
      normalize_with(node.as<ast::Intersect>().with, ctx);
      break;
    case ExpressionKind::Except:
      normalize_with(node.as<ast::Except>().with, ctx);
      break;
    case ExpressionKind::Subquery: {
      // The alias and its column list belong to this record. The inner query is a child and has
      // had its own pass.
      auto& r = node.as<ast::Subquery>();
      normalize_optional(r.alias, ctx);
      normalize_list(r.column_aliases, ctx);
      break;
    }
    case ExpressionKind::Pivot: {
      auto& r = node.as<ast::Pivot>();
      normalize_optional(r.alias, ctx);
      normalize_list(r.alias_columns, ctx);
      normalize_with(r.with, ctx);
      break;
    }
    case ExpressionKind::Unpivot: {
      auto& r = node.as<ast::Unpivot>();
      normalize_in_place(r.value_column, ctx);
      normalize_in_place(r.name_column, ctx);
      normalize_optional(r.alias, ctx);
      normalize_list(r.alias_columns, ctx);
      normalize_list(r.extra_value_columns, ctx);
      break;
    }
    case ExpressionKind::Values: {
      auto& r = node.as<ast::Values>();
      normalize_optional(r.alias, ctx);
      normalize_list(r.column_aliases, ctx);
      break;
    }
    case ExpressionKind::Alias:
      normalize_in_place(node.as<ast::Alias>().alias, ctx);
      break;
    case ExpressionKind::Join:
      // USING columns are bare identifiers in the join record, not child expressions, so this is
      // where they get normalised.
      normalize_list(node.as<ast::Join>().using_, ctx);
      break;
    case ExpressionKind::With:
      normalize_ctes(node.as<ast::With>().ctes, ctx);
      break;
    case ExpressionKind::Cte: {
      auto& r = node.as<ast::Cte>();
      normalize_in_place(r.alias, ctx);
      normalize_list(r.columns, ctx);
      break;
    }
    case ExpressionKind::Unnest: {
      // The offset alias is a second, separate name and is handled after the main alias.
      auto& r = node.as<ast::UnnestFunc>();
      normalize_optional(r.alias, ctx);
      normalize_optional(r.offset_alias, ctx);
      break;
    }
    case ExpressionKind::Lateral:
      normalize_lateral(node.as<ast::Lateral>(), ctx);
      break;
    // Kinds without a case, such as DataType and Ordered, return unchanged, which the wrapping
    // rewriters count on.
    default:
      break;
  }
  return node;
}

}  // namespace varilex::rewrite
