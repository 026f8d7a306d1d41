# SPDX-License-Identifier: MIT
# Installs graphopt the way C libraries are installed, under the directories
# of GNUInstallDirs: the header, the shared library with its SONAME links (on
# Windows the DLL in bin and its import library in lib), a CMake package
# `graphopt` with the imported target graphopt::graphopt, and graphopt.pc for
# pkg-config. The build tree is exported as a package too, so that a project
# can use graphopt_DIR=<build directory> without installing.
#
# Only the shared library is installed: graphopt_internal exists for the
# tests and benchmarks of this project.
include(CMakePackageConfigHelpers)

# where the CMake package files go, below the prefix; renewed on every
# configure and seen by every directory (the consumer tests look there)
set(GRAPHOPT_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/graphopt" CACHE INTERNAL
    "Where the CMake package files are installed, relative to the prefix")

install(TARGETS graphopt EXPORT graphoptTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
)
install(FILES "${PROJECT_SOURCE_DIR}/include/graphopt.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
)

# the CMake package, installed ...
install(EXPORT graphoptTargets
  NAMESPACE graphopt::
  DESTINATION "${GRAPHOPT_INSTALL_CMAKEDIR}"
)
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/graphoptConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/package/graphoptConfig.cmake"
  INSTALL_DESTINATION "${GRAPHOPT_INSTALL_CMAKEDIR}"
)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/graphoptConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion
)
install(FILES
  "${PROJECT_BINARY_DIR}/package/graphoptConfig.cmake"
  "${PROJECT_BINARY_DIR}/graphoptConfigVersion.cmake"
  DESTINATION "${GRAPHOPT_INSTALL_CMAKEDIR}"
)

# ... and in the build tree, where the target points at the built library and
# the source tree's include directory
export(EXPORT graphoptTargets
  NAMESPACE graphopt::
  FILE "${PROJECT_BINARY_DIR}/graphoptTargets.cmake"
)
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/graphoptConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/graphoptConfig.cmake"
  INSTALL_DESTINATION "."
  INSTALL_PREFIX "${PROJECT_BINARY_DIR}"
)

# pkg-config: the prefix is the one given at install time (cmake --install
# --prefix), so the file is written while installing. Relative install
# directories are given below ${prefix}, as pkg-config users expect.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(GRAPHOPT_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(GRAPHOPT_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
# left as a placeholder for the second, install-time substitution
set(GRAPHOPT_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
configure_file("${PROJECT_SOURCE_DIR}/cmake/graphopt.pc.in"
  "${PROJECT_BINARY_DIR}/package/graphopt.pc.in" @ONLY
)
install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/package/graphopt.pc.in\" \"${PROJECT_BINARY_DIR}/package/graphopt.pc\" @ONLY)")
install(FILES "${PROJECT_BINARY_DIR}/package/graphopt.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
)
