// ICU's static archive holds one object (its platform layer) built to reach
// libc's time-zone variables directly, which a shared object cannot do. Only
// ICU's time-zone detection reads them, and the module links no part of ICU
// that calls it: these hidden definitions satisfy the link and are never read.
extern "C" {
__attribute__((visibility("hidden"))) long __timezone = 0;
__attribute__((visibility("hidden"))) char* tzname[2] = {nullptr, nullptr};
__attribute__((visibility("hidden"))) char* __tzname[2] = {nullptr, nullptr};
}
