# All dependencies come from the system's packages; nothing is fetched at build time.
find_package(PkgConfig REQUIRED)
find_package(mimalloc REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS context)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ICU REQUIRED COMPONENTS uc)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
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

# add_vantrel_test(name sources... LIBS libs...)
function(add_vantrel_test name)
  if(NOT VANTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  # The test code itself is optimised only lightly: the libraries under test
  # keep the build's level, and the assertion-heavy test bodies compile at
  # nearly half the cost.
  target_compile_options(${name} PRIVATE -Og)
  target_link_libraries(${name} PRIVATE ${T_LIBS} vantrel_alloc GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

# The benchmark corpus (public TPC-DS, TPC-H and ClickBench queries) comes
# from the checkout: ../shared/corpus beside the repository, unless
# VANTREL_CORPUS_DIR names another folder (a cache variable, or the
# environment when configuring). The tests and benchmarks that read it link
# vantrel_corpus and include tools/dev/corpus_location.h, which also honours
# the environment variable at run time.
if(NOT VANTREL_CORPUS_DIR)
  if(NOT "$ENV{VANTREL_CORPUS_DIR}" STREQUAL "")
    set(VANTREL_CORPUS_DIR "$ENV{VANTREL_CORPUS_DIR}")
  else()
    get_filename_component(VANTREL_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
  endif()
endif()
add_library(vantrel_corpus INTERFACE)
target_include_directories(vantrel_corpus INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(vantrel_corpus INTERFACE VANTREL_CORPUS_DIR="${VANTREL_CORPUS_DIR}")
