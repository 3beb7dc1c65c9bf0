# All dependencies come from the system's packages; nothing is fetched at build time.
#
# The extension module must import on a machine that has none of these
# libraries installed: the libraries it links are taken from their static
# archives (Boost.Context, libcrypto, PCRE2, ICU) or compiled from source (mimalloc, below),
# so that it needs no shared library beyond glibc. The other binaries link the
# same archives.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# A build folder configured before the archives were chosen forgets the
# shared libraries it found then.
foreach(var OPENSSL_CRYPTO_LIBRARY Boost_CONTEXT_LIBRARY_RELEASE Boost_CONTEXT_LIBRARY_DEBUG ICU_UC_LIBRARY_RELEASE
            ICU_DATA_LIBRARY_RELEASE)
  if("${${var}}" MATCHES "\\.so")
    unset(${var} CACHE)
  endif()
endforeach()
set(Boost_USE_STATIC_LIBS ON)
find_package(Boost 1.74 REQUIRED COMPONENTS context)
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# ICU's character tables from the static archives too (the module links the
# SQL library); the module supplies the one libc symbol the archive cannot
# reach from a shared object (native/runtime/icu_static.cpp).
find_library(ICU_UC_LIBRARY_RELEASE NAMES libicuuc.a)
find_library(ICU_DATA_LIBRARY_RELEASE NAMES libicudata.a)
find_package(ICU REQUIRED COMPONENTS uc data)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data ${CMAKE_DL_LIBS} Threads::Threads)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# PCRE2 from its static archive as well: the module links the SQL library.
find_library(VANTREL_PCRE2_ARCHIVE NAMES libpcre2-8.a HINTS ${PCRE2_LIBRARY_DIRS} REQUIRED)
set_property(TARGET PkgConfig::PCRE2 PROPERTY INTERFACE_LINK_LIBRARIES ${VANTREL_PCRE2_ARCHIVE})
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
find_package(Python 3.11 REQUIRED COMPONENTS Interpreter Development.SABIModule)
if(VANTREL_TESTS)
  find_package(GTest REQUIRED)
  enable_testing()
  include(GoogleTest)
endif()
if(VANTREL_BENCH)
  find_package(benchmark REQUIRED)
endif()

# mimalloc from the source of Debian's package (Debian ships no static archive
# of it): tools/dev/setup.sh unpacks it under /usr/local/src, or
# VANTREL_MIMALLOC_SOURCE names the folder. Compiled as the one translation
# unit the source provides, without replacing malloc (only operator new and
# delete go to it, native/runtime/allocator.cpp) and with hidden symbols.
if(VANTREL_MIMALLOC_NEW)
  if(NOT VANTREL_MIMALLOC_SOURCE)
    set(mimalloc_search "$ENV{VANTREL_DEPS_SRC}")
    if(mimalloc_search STREQUAL "")
      set(mimalloc_search /usr/local/src)
    endif()
    file(GLOB mimalloc_candidates LIST_DIRECTORIES true ${mimalloc_search}/mimalloc-*)
    list(SORT mimalloc_candidates)
    foreach(candidate IN LISTS mimalloc_candidates)
      if(EXISTS ${candidate}/src/static.c)
        set(VANTREL_MIMALLOC_SOURCE ${candidate})
      endif()
    endforeach()
  endif()
  if(NOT EXISTS "${VANTREL_MIMALLOC_SOURCE}/src/static.c")
    message(FATAL_ERROR "mimalloc's source was not found under ${mimalloc_search}: run tools/dev/setup.sh "
                        "(make setup), or set VANTREL_MIMALLOC_SOURCE to the unpacked source folder")
  endif()
  set(VANTREL_MIMALLOC_SOURCE ${VANTREL_MIMALLOC_SOURCE} CACHE PATH "mimalloc's unpacked source folder")
  enable_language(C)
  add_library(vantrel_mimalloc STATIC ${VANTREL_MIMALLOC_SOURCE}/src/static.c)
  target_include_directories(vantrel_mimalloc SYSTEM PUBLIC ${VANTREL_MIMALLOC_SOURCE}/include)
  # Its own build's flags; the level and NDEBUG of our Release build; no
  # warnings from code that is not ours.
  target_compile_options(vantrel_mimalloc PRIVATE -O2 -fvisibility=hidden -ftls-model=initial-exec
                                                  -fno-builtin-malloc -w)
  target_compile_definitions(vantrel_mimalloc PRIVATE $<$<NOT:$<CONFIG:Debug>>:NDEBUG>)
  set_target_properties(vantrel_mimalloc PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(vantrel_mimalloc PUBLIC Threads::Threads)
endif()

# add_vantrel_test(name sources... LIBS libs...)
# VANTREL_TESTS_LEFT_OUT names test executables a build leaves out (neither
# built nor run), and VANTREL_TEST_COMPILE_OPTIONS adds options for the test
# code alone: the sanitizer run's choices (tools/dev/test_sanitize.sh).
set(VANTREL_TESTS_LEFT_OUT "" CACHE STRING "Test executables this build leaves out")
set(VANTREL_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test code alone")
# The headers nearly every test object reads (the test framework, the
# standard library, the tree records, the parser's entries) are compiled once
# into a precompiled header that every test executable reuses: they were about
# two thirds of a test object's compile time, over 300 times a build. The
# prelude target compiles with the tests' own options, as GCC takes a
# precompiled header only with the options it was made with.
option(VANTREL_TEST_PRELUDE "Share one precompiled header among the C++ tests" ON)
if(VANTREL_TESTS AND VANTREL_TEST_PRELUDE)
  add_executable(vantrel_test_prelude ${PROJECT_SOURCE_DIR}/cmake/test_prelude.cpp)
  target_compile_options(vantrel_test_prelude PRIVATE -Og ${VANTREL_TEST_COMPILE_OPTIONS})
  target_link_libraries(vantrel_test_prelude PRIVATE varilex_parser vantrel_alloc GTest::gtest GTest::gtest_main)
  target_precompile_headers(vantrel_test_prelude PRIVATE
    <algorithm> <filesystem> <fstream> <map> <memory> <optional> <regex> <set> <sstream> <string>
    <string_view> <unordered_map> <utility> <vector> <gtest/gtest.h>
    ${PROJECT_SOURCE_DIR}/sql/ast/records.h ${PROJECT_SOURCE_DIR}/sql/dialects/dialect.h
    ${PROJECT_SOURCE_DIR}/sql/parser/core/entries.h)
endif()
function(add_vantrel_test name)
  if(NOT VANTREL_TESTS OR name IN_LIST VANTREL_TESTS_LEFT_OUT)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  # The test code itself is optimised only lightly: the libraries under test
  # keep the build's level, and the assertion-heavy test bodies compile at
  # nearly half the cost.
  target_compile_options(${name} PRIVATE -Og ${VANTREL_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vantrel_alloc GTest::gtest GTest::gtest_main)
  if(VANTREL_TEST_PRELUDE)
    target_precompile_headers(${name} REUSE_FROM vantrel_test_prelude)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# The benchmark corpus (public TPC-DS, TPC-H and ClickBench queries) is part
# of the repository: tests/corpus. The tests and benchmarks that read it link
# vantrel_corpus and include tools/dev/corpus_location.h; the folder's path
# is compiled into that library's one object alone.
add_library(vantrel_corpus STATIC ${PROJECT_SOURCE_DIR}/tools/dev/corpus_location.cpp)
target_include_directories(vantrel_corpus PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_definitions(vantrel_corpus PRIVATE VANTREL_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/corpus")
