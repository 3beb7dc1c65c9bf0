/*
 * Turns the two error values into text: the kind picks a fixed prefix and the stored strings
 * complete it.
 */
#include "sql/optimizer/resolve/errors.h"

namespace varilex::optimizer {

std::string QualifyError::message() const {
  switch (kind) {
    case Kind::UnknownTable:
      return "Unknown table: " + text;
    case Kind::AmbiguousColumn:
      return "Ambiguous column: " + text + " appears in multiple sources: " + sources;
    case Kind::ColumnNotFound:
      return "Column not found: " + text;
    case Kind::UnknownSetOperation:
      return "Unknown set operation: " + text;
    case Kind::InvalidSetOperation:
      return "Invalid set operation: " + text;
  }
  // Reached only for a value outside the enumerators, since the switch returns for every one of
  // them.
  return text;
}

std::string ResolverError::message() const {
  switch (kind) {
    case Kind::UnknownTable:
      return "Unknown table: " + text;
    case Kind::UnknownColumn:
      return "Unknown column: " + text;
    case Kind::AmbiguousColumn:
      return "Ambiguous column: " + text;
    case Kind::CannotAutoJoin:
      return "Cannot automatically join: " + text;
    case Kind::UnknownOutputColumn:
      return "Unknown output column: " + text;
    case Kind::UnresolvedColumn:
      // The two texts are joined with no separator, so text2 must bring its own.
      return "Column could not be resolved: " + text + text2;
    case Kind::Qualify:
      // An inner UnknownTable for t reads "Resolver error: Unknown table: t"; the outer text is
      // not used.
      return "Resolver error: " + inner.message();
    case Kind::AstBudgetExceeded:
      return text;
  }
  return text;
}

}  // namespace varilex::optimizer
