// The object that carries the library objects' shared precompiled header
// (see the top-level CMakeLists.txt): it has nothing of its own.
