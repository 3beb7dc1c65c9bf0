// The class BindingPositions: positions in cleaned SQL mapped back to the
// authored file. Instances are read-only after construction.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

// The type object, built once (a borrowed reference).
PyObject* binding_positions_type();

}  // namespace vantrel::py
