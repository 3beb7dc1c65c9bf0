# Whole-program optimization of the release build: link-time optimization and
# a profile of the benchmark corpus (profile-guided optimization with g++).
#
# VANTREL_LTO         compile every object for link-time optimization, so that
#                     the module, the tool and the benchmarks inline across the
#                     libraries they link. Off: with g++ 12 the parse of the
#                     benchmark corpus ran 7.5% more instructions and 6% slower
#                     with it, each binary took minutes to link, and the test
#                     executables would pay that link too.
# VANTREL_PGO_TRAIN   build an instrumented tree that writes its profile to
#                     VANTREL_PGO_DIR (tools/dev/pgo.sh, `make pgo`).
# VANTREL_PGO_DIR     where the profile lives (outside git); a build that is
#                     not instrumented uses it when it holds one and builds as
#                     usual when it does not (a fresh clone, CI).
# VANTREL_PGO_USE     set OFF to leave a present profile unused.
#
# The profile names each object by its path inside the build folder, so that
# an instrumented tree in build-pgo/ trains build/, build-wheel/ and any other
# folder configured from the same CMake files. A profile older than the sources
# only loses its effect on the functions that changed: mismatches are not
# reported, and code never seen in training is optimized as without a profile.
option(VANTREL_LTO "Link-time optimization of every binary" OFF)
option(VANTREL_PGO_TRAIN "Instrumented build that writes a profile to VANTREL_PGO_DIR" OFF)
option(VANTREL_PGO_USE "Use the profile in VANTREL_PGO_DIR when there is one" ON)
set(VANTREL_PGO_DIR "${PROJECT_SOURCE_DIR}/pgo-profile" CACHE PATH "The trained profile's folder (outside git)")

set(VANTREL_PGO_STATE "off")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The object paths a profile is keyed by, relative to the build folder.
  file(REAL_PATH "${CMAKE_BINARY_DIR}" vantrel_real_binary_dir)
  if(VANTREL_PGO_TRAIN)
    set(VANTREL_PGO_STATE "training")
    add_compile_options(-fprofile-generate=${VANTREL_PGO_DIR}/raw -fprofile-prefix-path=${vantrel_real_binary_dir}
                        -fprofile-update=prefer-atomic)
    add_link_options(-fprofile-generate=${VANTREL_PGO_DIR}/raw)
  elseif(VANTREL_PGO_USE AND EXISTS "${VANTREL_PGO_DIR}/current")
    # `current` names the folder of the last training; a new training is a new
    # folder, so the compile lines change and every object is built again.
    file(READ "${VANTREL_PGO_DIR}/current" vantrel_pgo_run)
    string(STRIP "${vantrel_pgo_run}" vantrel_pgo_run)
    set(vantrel_pgo_profile "${VANTREL_PGO_DIR}/${vantrel_pgo_run}")
    if(vantrel_pgo_run MATCHES "^[A-Za-z0-9._-]+$" AND IS_DIRECTORY "${vantrel_pgo_profile}")
      set(VANTREL_PGO_STATE "using ${vantrel_pgo_profile}")
      add_compile_options(-fprofile-use=${vantrel_pgo_profile} -fprofile-prefix-path=${vantrel_real_binary_dir}
                          -fprofile-partial-training -Wno-missing-profile -Wno-coverage-mismatch)
    endif()
  endif()
  # A new training configures again the folders that use the profile.
  if(EXISTS "${VANTREL_PGO_DIR}/current")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VANTREL_PGO_DIR}/current")
  endif()
endif()
message(STATUS "Profile-guided optimization: ${VANTREL_PGO_STATE}")

if(VANTREL_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT vantrel_ipo_ok OUTPUT vantrel_ipo_error LANGUAGES CXX)
  if(vantrel_ipo_ok)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(WARNING "Link-time optimization unavailable: ${vantrel_ipo_error}")
  endif()
endif()
message(STATUS "Link-time optimization: ${VANTREL_LTO}")
