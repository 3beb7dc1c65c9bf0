// How much of a query a type annotation types: read by the statement
// annotation and carried by each annotator for the queries it meets.
#pragma once

#include <cstdint>

namespace varilex::optimizer {

// How much of a query an annotation types.
enum class AnnotationReach : std::uint8_t {
  // Every expression of every clause.
  Whole,
  // What the output columns of each query level read: its projection items
  // and its sources (CTEs, derived tables, UNNEST and table functions), with
  // the queries nested in those. WHERE, GROUP BY, HAVING, QUALIFY, ORDER BY
  // and join conditions stay untyped; every output column and every
  // projection item gets the type the whole annotation gives it.
  Projections,
  // As Projections, for a reader of the projection items' types alone:
  // only the items and their wrappers down to the core, or to the alias
  // that names it, get types written (the queries nested anywhere in them
  // are typed as with Projections).
  Items,
  // As Items, with the output columns of CTEs and derived tables typed only
  // where an item's type reads them: a query whose columns are looked up is
  // typed then, and only the items behind the columns looked up. For a
  // reader of the statement's own items' types alone.
  Demanded,
};

}  // namespace varilex::optimizer
