# SPDX-License-Identifier: MIT
# cmake -DBUILD_DIR=... -DPREFIX=... -DCONFIG=... -DLIBDIR=... -DBINDIR=...
#       -DINCLUDEDIR=... -DCMAKEDIR=... [-DTOOL=name -DEXAMPLE=file]
#       [-DREADELF=path]
#       -DSOURCE_DIR=... -P install_prefix.cmake
#
# Installs the build tree BUILD_DIR into a fresh PREFIX with `cmake --install
# --prefix`, then checks what landed there: the header, the shared library
# with its SONAME links, the CMake package, graphopt.pc with this prefix, the
# tool (which must run from there, solving EXAMPLE), and nothing that points
# back into the source or build tree.
file(REMOVE_RECURSE "${PREFIX}")
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE status
)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(problems)
macro(expect_file path)
  if(NOT EXISTS "${PREFIX}/${path}")
    list(APPEND problems "missing ${path}")
  endif()
endmacro()

expect_file("${INCLUDEDIR}/graphopt.h")
expect_file("${CMAKEDIR}/graphoptConfig.cmake")
expect_file("${CMAKEDIR}/graphoptConfigVersion.cmake")
expect_file("${CMAKEDIR}/graphoptTargets.cmake")
expect_file("${LIBDIR}/pkgconfig/graphopt.pc")
if(TOOL)
  expect_file("${BINDIR}/${TOOL}")
  if(EXISTS "${PREFIX}/${BINDIR}/${TOOL}")
    # found its library on its own: no loader path points into the prefix
    unset(ENV{LD_LIBRARY_PATH})
    execute_process(COMMAND "${PREFIX}/${BINDIR}/${TOOL}" match "${EXAMPLE}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
      list(APPEND problems "the installed tool failed (${status}) on ${EXAMPLE}:\n${output}")
    endif()
  endif()
endif()

if(WIN32)
  expect_file("${BINDIR}/graphopt.dll")
  expect_file("${LIBDIR}/libgraphopt.dll.a")
else()
  # libgraphopt.so -> libgraphopt.so.1 -> libgraphopt.so.1.0.0
  set(lib "${PREFIX}/${LIBDIR}")
  foreach(link_and_target "libgraphopt.so:libgraphopt.so.${MAJOR}"
                          "libgraphopt.so.${MAJOR}:libgraphopt.so.${VERSION}")
    string(REPLACE ":" ";" pair "${link_and_target}")
    list(GET pair 0 link)
    list(GET pair 1 target)
    if(NOT IS_SYMLINK "${lib}/${link}")
      list(APPEND problems "${LIBDIR}/${link} is not a symbolic link")
    else()
      file(READ_SYMLINK "${lib}/${link}" points_to)
      if(NOT points_to STREQUAL target)
        list(APPEND problems "${LIBDIR}/${link} points to ${points_to}, not ${target}")
      endif()
    endif()
  endforeach()
  expect_file("${LIBDIR}/libgraphopt.so.${VERSION}")
  if(READELF AND EXISTS "${lib}/libgraphopt.so.${VERSION}")
    execute_process(COMMAND "${READELF}" -d "${lib}/libgraphopt.so.${VERSION}"
                    OUTPUT_VARIABLE dynamic)
    if(NOT dynamic MATCHES "soname: \\[libgraphopt\\.so\\.${MAJOR}\\]")
      list(APPEND problems "the library's SONAME is not libgraphopt.so.${MAJOR}:\n${dynamic}")
    endif()
  endif()
endif()

# the library for this project's own tests stays out of the install
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
foreach(path IN LISTS installed)
  if(path MATCHES "graphopt_internal|graphopt_objects")
    list(APPEND problems "installed a project-internal file: ${path}")
  endif()
endforeach()

# an installed tree works wherever it is: no path back into this checkout
foreach(path "${CMAKEDIR}/graphoptConfig.cmake" "${CMAKEDIR}/graphoptTargets.cmake"
             "${LIBDIR}/pkgconfig/graphopt.pc")
  if(EXISTS "${PREFIX}/${path}")
    file(READ "${PREFIX}/${path}" text)
    # the prefix itself may lie inside the build tree
    string(REPLACE "${PREFIX}" "<prefix>" text "${text}")
    foreach(tree "${SOURCE_DIR}" "${BUILD_DIR}")
      string(FIND "${text}" "${tree}" at)
      if(NOT at EQUAL -1)
        list(APPEND problems "${path} refers to ${tree}")
      endif()
    endforeach()
  endif()
endforeach()
if(EXISTS "${PREFIX}/${LIBDIR}/pkgconfig/graphopt.pc")
  file(STRINGS "${PREFIX}/${LIBDIR}/pkgconfig/graphopt.pc" prefix_line REGEX "^prefix=")
  if(NOT prefix_line STREQUAL "prefix=${PREFIX}")
    list(APPEND problems "graphopt.pc has '${prefix_line}', expected 'prefix=${PREFIX}'")
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "install into ${PREFIX}:\n  ${text}")
endif()
message(STATUS "installed into ${PREFIX}")
