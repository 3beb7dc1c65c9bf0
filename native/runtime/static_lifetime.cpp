// Nothing of the module is destroyed at exit. Python stops a daemon thread
// inside a call only when it next takes the interpreter lock, so the thread
// may still run our code while exit() runs the destructors of static objects
// it reads (function catalogues, dialect tables, request descriptions, the
// C++ runtime's own objects, the allocator's exit hook); the process crashed.
//
// Static destructors and atexit() handlers all reach the runtime through
// __cxa_atexit: this hidden definition stands in for libc's within the module
// and forgets the registration. No exit work is lost: files are written and
// closed within their call, and the module is never unloaded.
extern "C" __attribute__((visibility("hidden"))) int __cxa_atexit(void (*)(void*), void*, void*) noexcept {
  return 0;
}
