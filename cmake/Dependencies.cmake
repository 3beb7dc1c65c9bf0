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

# The shared benchmark corpus (public TPC-DS, TPC-H and ClickBench queries)
# lives beside the repository on the development machines; clones elsewhere
# fall back to its fixed location there.
if(NOT DEFINED VANTREL_CORPUS_DIR)
  if(EXISTS ${PROJECT_SOURCE_DIR}/../shared/corpus)
    get_filename_component(VANTREL_CORPUS_DIR ${PROJECT_SOURCE_DIR}/../shared/corpus ABSOLUTE)
  else()
    set(VANTREL_CORPUS_DIR /work/shared/corpus)
  endif()
endif()
