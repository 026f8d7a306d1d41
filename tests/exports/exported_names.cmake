# SPDX-License-Identifier: MIT
# graphopt_exported_names(HEADER OUT)
# Sets OUT to the names of the functions that HEADER declares with
# GRAPHOPT_API at the start of a line, in header order: the one list of the
# library's exports that the export checks compare the built library with.
function(graphopt_exported_names header out)
  file(READ "${header}" text)
  string(REGEX MATCHALL "\nGRAPHOPT_API[ \t\r\n][^;(]*\\(" declarations
               "\n${text}")
  set(names "")
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*\\($" name
                 "${declaration}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endforeach()
  # a header whose declarations this parser fails to see must not pass as a
  # library with nothing to export
  if(NOT "GetMagicNumber" IN_LIST names)
    message(FATAL_ERROR "found no GRAPHOPT_API declaration of GetMagicNumber "
                        "in ${header}; found: ${names}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
