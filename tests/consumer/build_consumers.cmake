# SPDX-License-Identifier: MIT
# cmake -DMODE=find_package|build_tree|pkg_config -DSOURCE=... -DWORK=...
#       -DC_COMPILER=... -DCXX_COMPILER=... [-DPREFIX=... -DLIBDIR=...]
#       [-DGRAPHOPT_DIR=...] [-DGENERATOR=...] [-DPKG_CONFIG=...]
#       -P build_consumers.cmake
#
# Builds the C and the C++ consumer in SOURCE the way a user would and runs
# both:
#   find_package  a CMake project, graphopt found below CMAKE_PREFIX_PATH=PREFIX
#   build_tree    the same project with graphopt_DIR=GRAPHOPT_DIR (a build tree)
#   pkg_config    the compilers called with `pkg-config --cflags --libs graphopt`
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  list(JOIN ARGN " " command)
  message("$ ${command}\n${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

set(programs "${WORK}/consumer_c" "${WORK}/consumer_cpp")

if(MODE STREQUAL "find_package" OR MODE STREQUAL "build_tree")
  set(args -S "${SOURCE}" -B "${WORK}" -DCMAKE_BUILD_TYPE=Release
           "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
           -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${WORK})
  if(GENERATOR)
    list(APPEND args -G "${GENERATOR}")
  endif()
  if(MODE STREQUAL "find_package")
    list(APPEND args "-DCMAKE_PREFIX_PATH=${PREFIX}"
                     "-DEXPECTED_GRAPHOPT_DIR=${PREFIX}/${CMAKEDIR}")
  else()
    list(APPEND args "-Dgraphopt_DIR=${GRAPHOPT_DIR}"
                     "-DEXPECTED_GRAPHOPT_DIR=${GRAPHOPT_DIR}")
  endif()
  run("${CMAKE_COMMAND}" ${args})
  run("${CMAKE_COMMAND}" --build "${WORK}" --config Release)
elseif(MODE STREQUAL "pkg_config")
  # only this prefix's .pc files, never one installed on the system
  set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/${LIBDIR}/pkgconfig")
  unset(ENV{PKG_CONFIG_PATH})
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs graphopt
                  RESULT_VARIABLE status OUTPUT_VARIABLE flags
                  ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs graphopt failed: ${error}")
  endif()
  message(STATUS "pkg-config --cflags --libs graphopt: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(strict -Wall -Wextra -Wpedantic -Werror)
  run("${C_COMPILER}" -std=c99 ${strict} -o "${WORK}/consumer_c" "${SOURCE}/consumer.c" ${flags})
  run("${CXX_COMPILER}" -std=c++11 ${strict} -o "${WORK}/consumer_cpp" "${SOURCE}/consumer.cpp" ${flags})
  # the loader needs to be told where the prefix's library is
  set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

foreach(program IN LISTS programs)
  run("${program}")
endforeach()
