// The object that carries the C++ tests' shared precompiled header (see
// add_vantrel_test): it has nothing of its own, and its executable is never run.
