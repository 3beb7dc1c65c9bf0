// The class ProjectCatalog: a project's relation catalog kept alive across
// calls. Each instance owns one catalog and a borrow flag: methods that read
// it take a shared borrow, methods that change it an exclusive one, and a
// borrow that conflicts is refused at once (RuntimeError), never waited
// for, so a change cannot run while another thread reads without the lock.
#pragma once

#include "native/bindings/python.h"

namespace vantrel::py {

// The type object, built once (a borrowed reference).
PyObject* project_catalog_type();

}  // namespace vantrel::py
