/*
 * Works out the output column names of a query from its syntax, and pairs the inputs of set
 * operations matched by name. Names are gathered by recursion through wrappers, subqueries and
 * CTEs down to a SELECT, whose items must all have static names. For a set operation the recursion
 * goes through set_operation_info, which gathers both sides first and then aligns them, so nested
 * name-matched operations are settled from the inside out. The first failure ends the work and is
 * passed up unchanged.
 */
#include "sql/optimizer/resolve/output_columns.h"

#include <unordered_map>
#include <unordered_set>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/optimizer/schema/names.h"
#include "sql/optimizer/scope/set_operations.h"
#include "sql/support/stack_growth.h"

namespace varilex::optimizer {

namespace {

using K = ExpressionKind;
using vantrel::make_err;
using Outputs = std::vector<ast::Identifier>;
using OutputsResult = vantrel::Result<Outputs, ByNameSetOperationError>;

ByNameSetOperationError message(std::string text) {
  return {ByNameSetOperationError::Kind::Message, std::move(text)};
}

// Renames by position and stops at the shorter list: outputs a, b with the alias x become x, b,
// and surplus aliases are ignored.
void rename_outputs_by_aliases(Outputs& outputs, const std::vector<ast::Identifier>& aliases) {
  for (std::size_t i = 0; i < outputs.size() && i < aliases.size(); ++i) outputs[i] = aliases[i];
}

// Maps each case-folded name to its position. Matching by name needs unique names, so a second a
// fails, and the error is that column's name as written.
vantrel::Result<std::unordered_map<std::string, std::size_t>, std::string> index_output_names(
    const Outputs& outputs, DialectType dialect) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < outputs.size(); ++i)
    if (!index.emplace(fold_identifier_case(outputs[i], dialect), i).second) return make_err(outputs[i].name);
  return index;
}

// Pairs the columns of both inputs; each result holds the output name and its position on either
// side, none where that side lacks it. Without an ON list the mode alone decides which columns
// stay. With one, the list sets the columns and their order, and the mode decides what a missing
// column means.
vantrel::Result<std::vector<NameAlignedColumn>, ByNameSetOperationError> align(const SetOperationView& op,
                                                                              NameAlignment mode,
                                                                              const Outputs& left,
                                                                              const Outputs& right,
                                                                              DialectType dialect) {
  using E = ByNameSetOperationError;
  auto li = index_output_names(left, dialect);
  if (!li.ok()) return make_err(E{E::Kind::DuplicateColumn, li.error()});
  auto ri = index_output_names(right, dialect);
  if (!ri.ok()) return make_err(E{E::Kind::DuplicateColumn, ri.error()});
  std::vector<NameAlignedColumn> out;
  auto right_pos = [&](const ast::Identifier& id) -> std::optional<std::size_t> {
    auto it = ri->find(fold_identifier_case(id, dialect));
    if (it == ri->end()) return std::nullopt;
    return it->second;
  };
  if (op.on_columns->empty()) {
    switch (mode) {
      case NameAlignment::Strict:
        // Names are unique on each side, so equal counts plus every left name found on the right
        // prove that the sets are equal. Left a, b and right b, a give a from 0 and 1, then b from
        // 1 and 0.
        if (li->size() != ri->size()) return make_err(E{E::Kind::ColumnSetMismatch, {}});
        for (std::size_t i = 0; i < left.size(); ++i) {
          auto r = right_pos(left[i]);
          if (!r) return make_err(E{E::Kind::ColumnSetMismatch, {}});
          out.push_back({left[i], i, r});
        }
        return out;
      case NameAlignment::Inner:
        for (std::size_t i = 0; i < left.size(); ++i)
          if (auto r = right_pos(left[i])) out.push_back({left[i], i, r});
        return out;
      case NameAlignment::Left:
      case NameAlignment::Full:
        for (std::size_t i = 0; i < left.size(); ++i) out.push_back({left[i], i, right_pos(left[i])});
        // Columns found only on the right follow all the left ones, in right order: left a, b and
        // right b, c give a (0, none), b (1, 0), c (none, 1).
        if (mode == NameAlignment::Full)
          for (std::size_t j = 0; j < right.size(); ++j)
            if (!li->contains(fold_identifier_case(right[j], dialect))) out.push_back({right[j], std::nullopt, j});
        return out;
      case NameAlignment::None:
        return out;
    }
  }
  std::unordered_set<std::string> seen;
  for (const Expression& item : *op.on_columns) {
    auto id = projection_output_identifier(item);
    if (!id) return make_err(message("BY NAME ON columns must be statically named"));
    std::string key = fold_identifier_case(*id, dialect);
    // The list is checked for repeats after case folding, like the inputs, so two spellings that
    // fold alike count as a duplicate.
    if (!seen.insert(key).second) return make_err(E{E::Kind::DuplicateColumn, id->name});
    auto l = li->find(key);
    auto r = ri->find(key);
    std::optional<std::size_t> lp = l == li->end() ? std::nullopt : std::optional<std::size_t>(l->second);
    std::optional<std::size_t> rp = r == ri->end() ? std::nullopt : std::optional<std::size_t>(r->second);
    bool keep = true;
    switch (mode) {
      case NameAlignment::Inner:
        // Inner drops a listed column that either side lacks, where the other modes report it as
        // missing when their condition fails.
        keep = lp && rp;
        break;
      case NameAlignment::Left:
        if (!lp) return make_err(E{E::Kind::MissingColumn, id->name});
        break;
      case NameAlignment::Full:
        if (!lp && !rp) return make_err(E{E::Kind::MissingColumn, id->name});
        break;
      case NameAlignment::Strict:
        if (!lp || !rp) return make_err(E{E::Kind::MissingColumn, id->name});
        break;
      case NameAlignment::None:
        break;
    }
    // The name is spelled as in the input, left first, not as in the ON list. In the modes
    // set_operation_info passes on, a kept column has at least one position, so right is read only
    // when it holds the column.
    if (keep) out.push_back({lp ? left[*lp] : right[*rp], lp, rp});
  }
  return out;
}

// Declared ahead because outputs_here and outputs_of call each other.
OutputsResult outputs_of(const Expression& query, DialectType dialect);

OutputsResult outputs_here(const Expression& raw, DialectType dialect) {
  const Expression* q = &ast::strip_paren_annotated(raw);
  switch (q->kind()) {
    case K::Select: {
      std::vector<const ast::Identifier*> names;
      // Anything but Named becomes an error: a star or unnamed item leaves the count or names of
      // the outputs unknown, and no partial list is returned.
      switch (select_output_names(*q, names)) {
        case SelectOutputNames::Named:
          break;
        case SelectOutputNames::Star:
          return make_err(message("name-aligned set operation contains an unresolved wildcard"));
        case SelectOutputNames::UnnamedAlias:
          return make_err(message("query output alias cannot be determined statically"));
        case SelectOutputNames::Unnamed:
          return make_err(message("name-aligned set operation contains an unnamed output"));
      }
      Outputs out;
      out.reserve(names.size());
      // The pointers lead into the query's tree; copying the identifiers lets the result outlive
      // it and be renamed.
      for (const ast::Identifier* id : names) out.push_back(*id);
      return out;
    }
    case K::Union:
    case K::Intersect:
    case K::Except: {
      VANTREL_ASSIGN_OR_RETURN(auto aligned, set_operation_info(*q, dialect));
      // A positional set operation takes its names from the left input: SELECT a UNION SELECT b
      // has the output a.
      if (!aligned) return outputs_of(*set_operation_view(*q).left, dialect);
      Outputs out;
      for (auto& c : *aligned) out.push_back(std::move(c.output));
      return out;
    }
    case K::Subquery: {
      VANTREL_ASSIGN_OR_RETURN(Outputs out, outputs_of(q->as<ast::Subquery>().this_, dialect));
      // Column aliases apply last, over the names found inside: (SELECT a, b) AS t(x, y) gives x,
      // y.
      rename_outputs_by_aliases(out, q->as<ast::Subquery>().column_aliases);
      return out;
    }
    case K::Alias: {
      VANTREL_ASSIGN_OR_RETURN(Outputs out, outputs_of(q->as<ast::Alias>().this_, dialect));
      rename_outputs_by_aliases(out, q->as<ast::Alias>().column_aliases);
      return out;
    }
    case K::Cte: {
      VANTREL_ASSIGN_OR_RETURN(Outputs out, outputs_of(q->as<ast::Cte>().this_, dialect));
      rename_outputs_by_aliases(out, q->as<ast::Cte>().columns);
      return out;
    }
    default:
      return make_err(message("query output columns cannot be determined statically"));
  }
}

// Nested queries come back through here rather than calling outputs_here directly, so each level
// of a deep chain of set operations runs under the stack growth helper.
OutputsResult outputs_of(const Expression& query, DialectType dialect) {
  return vantrel::with_stack_growth([&] { return outputs_here(query, dialect); });
}

}  // namespace

std::string ByNameSetOperationError::message() const {
  // The text is a whole message for Message, a column name for DuplicateColumn and MissingColumn,
  // and unused for ColumnSetMismatch.
  switch (kind) {
    case Kind::Message:
      return text;
    case Kind::DuplicateColumn:
      return "duplicate output column '" + text + "' in name-aligned set operation";
    case Kind::ColumnSetMismatch:
      return "BY NAME requires both inputs to expose the same set of output columns";
    case Kind::MissingColumn:
      return "column '" + text + "' required by the name-aligned set operation is missing";
  }
  return text;
}

// The pointers put in out lead into the SELECT and are good only while it lives unchanged. An
// empty item list counts as Named with no names.
SelectOutputNames select_output_names(const Expression& select, std::vector<const ast::Identifier*>& out) {
  out.clear();
  const auto& items = select.as<ast::Select>().expressions;
  out.reserve(items.size());
  auto fail = [&](SelectOutputNames why) {
    // Names gathered before the failing item are dropped, so a caller never sees a partial list.
    out.clear();
    return why;
  };
  for (const Expression& raw_item : items) {
    const Expression& item = ast::unwrap_annotated(raw_item);
    if (ast::is_star_item(item)) return fail(SelectOutputNames::Star);
    // One such item yields several outputs, one for each alias, so the number of names can exceed
    // the number of items.
    if (item.is(K::Aliases)) {
      for (const Expression& alias : item.as<ast::Aliases>().expressions) {
        const ast::Identifier* id = projection_output_name(alias);
        if (id == nullptr) return fail(SelectOutputNames::UnnamedAlias);
        out.push_back(id);
      }
      continue;
    }
    const ast::Identifier* id = projection_output_name(item);
    if (id == nullptr) return fail(SelectOutputNames::Unnamed);
    out.push_back(id);
  }
  return SelectOutputNames::Named;
}

// For t.a the name is a, for f(x) AS y it is y, and a bare f(x) has none. The result points into
// the projection.
const ast::Identifier* projection_output_name(const Expression& projection) {
  const Expression& p = ast::unwrap_annotated(projection);
  switch (p.kind()) {
    case K::Identifier:
      return &p.as<ast::Identifier>();
    case K::Column:
      return &p.as<ast::Column>().name;
    case K::Alias:
      return &p.as<ast::Alias>().alias;
    default:
      return nullptr;
  }
}

std::optional<ast::Identifier> projection_output_identifier(const Expression& projection) {
  if (const ast::Identifier* name = projection_output_name(projection)) return *name;
  return std::nullopt;
}

// None means that columns are matched by position. The same words differ by dialect: BY NAME alone
// is Strict in BigQuery, while a UNION BY NAME in Snowflake or DuckDB is Full.
NameAlignment name_alignment_mode(const Expression& node, DialectType dialect) {
  SetOperationView op = set_operation_view(node);
  if (!op.by_name && !op.corresponding) return NameAlignment::None;
  if (dialect == DialectType::BigQuery) {
    std::string side = *op.side ? ascii_upper(**op.side) : std::string();
    std::string kind = *op.kind ? ascii_upper(**op.kind) : std::string();
    // The order of the tests matters: the side is read first, so LEFT OUTER is Left, and OUTER
    // means Full only when no side is given. CORRESPONDING falls to Inner only after side and kind
    // have decided nothing, and with STRICT it ends as Strict.
    if (side == "FULL") return NameAlignment::Full;
    if (side == "LEFT") return NameAlignment::Left;
    if (side.empty() && kind == "OUTER") return NameAlignment::Full;
    if (kind == "INNER") return NameAlignment::Inner;
    if (op.corresponding && !op.strict) return NameAlignment::Inner;
    return NameAlignment::Strict;
  }
  if ((dialect == DialectType::Snowflake || dialect == DialectType::DuckDB) && node.is(K::Union) && op.by_name)
    return NameAlignment::Full;
  return NameAlignment::None;
}

// Has three outcomes: an error, an empty optional when there is nothing to align by name, or the
// aligned columns. An empty optional is not an empty list, which means that an alignment by name
// kept no column.
vantrel::Result<std::optional<std::vector<NameAlignedColumn>>, ByNameSetOperationError> set_operation_info(
    const Expression& node, DialectType dialect) {
  if (!is_set_operation(node)) return std::optional<std::vector<NameAlignedColumn>>();
  NameAlignment mode = name_alignment_mode(node, dialect);
  if (mode == NameAlignment::None) return std::optional<std::vector<NameAlignedColumn>>();
  SetOperationView op = set_operation_view(node);
  // Both inputs must have static names even if an ON list uses only some of them; if both fail,
  // the left error is the one reported.
  VANTREL_ASSIGN_OR_RETURN(Outputs left, outputs_of(*op.left, dialect));
  VANTREL_ASSIGN_OR_RETURN(Outputs right, outputs_of(*op.right, dialect));
  VANTREL_ASSIGN_OR_RETURN(auto aligned, align(op, mode, left, right, dialect));
  return std::optional<std::vector<NameAlignedColumn>>(std::move(aligned));
}

vantrel::Result<std::vector<ast::Identifier>, ByNameSetOperationError> query_output_columns(const Expression& query,
                                                                                           DialectType dialect) {
  return outputs_of(query, dialect);
}

}  // namespace varilex::optimizer
