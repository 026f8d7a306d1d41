# SPDX-License-Identifier: MIT
# Fails the configure step unless the version macros of include/graphopt.h
# are the project's version: GRAPHOPT_VERSION_MAJOR, _MINOR and _PATCH equal
# PROJECT_VERSION_MAJOR, _MINOR and _PATCH, and GRAPHOPT_VERSION is the
# string "MAJOR.MINOR.PATCH". A change of the header configures anew.
set(graphopt_header "${PROJECT_SOURCE_DIR}/include/graphopt.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${graphopt_header}")
file(STRINGS "${graphopt_header}" graphopt_version_lines
  REGEX "^#define GRAPHOPT_VERSION(_MAJOR|_MINOR|_PATCH)? ")
set(graphopt_header_version "")
foreach(part MAJOR MINOR PATCH)
  set(graphopt_version_${part} "")
  foreach(line IN LISTS graphopt_version_lines)
    if(line MATCHES "^#define GRAPHOPT_VERSION_${part} +([0-9]+)$")
      set(graphopt_version_${part} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT graphopt_version_${part} STREQUAL "${PROJECT_VERSION_${part}}")
    message(FATAL_ERROR "${graphopt_header}: GRAPHOPT_VERSION_${part} is "
      "'${graphopt_version_${part}}', the project version ${PROJECT_VERSION} "
      "says ${PROJECT_VERSION_${part}}")
  endif()
endforeach()
set(graphopt_version_string "")
foreach(line IN LISTS graphopt_version_lines)
  if(line MATCHES "^#define GRAPHOPT_VERSION +\"([^\"]*)\"$")
    set(graphopt_version_string "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT graphopt_version_string STREQUAL "${PROJECT_VERSION}")
  message(FATAL_ERROR "${graphopt_header}: GRAPHOPT_VERSION is "
    "\"${graphopt_version_string}\", the project version is \"${PROJECT_VERSION}\"")
endif()

# the man page names the same version
set(graphopt_man_page "${PROJECT_SOURCE_DIR}/docs/graphopt.1")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${graphopt_man_page}")
file(STRINGS "${graphopt_man_page}" graphopt_man_title REGEX "^\\.TH ")
if(NOT graphopt_man_title MATCHES "\"graphopt ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "${graphopt_man_page}: the title line '${graphopt_man_title}' "
    "does not name \"graphopt ${PROJECT_VERSION}\"")
endif()
