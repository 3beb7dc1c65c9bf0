// Global operator new/delete for every binary of the project go to mimalloc.
// In the extension module these definitions stay local (version script), so
// the interpreter's own allocator is never touched.
#include <mimalloc-new-delete.h>
