// The day of the week written so that it keeps the number the source's
// dialect gives (weekdays.cpp).
#pragma once

#include "sql/generator/generator.h"

namespace varilex {

// The day of the week of `date` as the source dialect numbers it, for its
// DAYOFWEEK function (`from_function`) or its EXTRACT part: the target's own
// form, with arithmetic where it counts otherwise. False when nothing was
// written: the source is not known, or it numbers no such form (the caller
// writes its usual form). A target with no form is reported.
vantrel::Result<bool, SqlError> write_kept_weekday(Generator& g, const Expression& date, bool from_function);

}  // namespace varilex
