# SPDX-License-Identifier: MIT
# Checks the symbol tables of the built library file against the public header.
#
#   cmake -DHEADER=include/graphopt.h -DLIBRARY=<file> -DFORMAT=pe|elf
#         -DTOOL=<objdump for pe, nm for elf> -P check_exports.cmake
#
# It reads a DLL with `objdump -p`, an ELF shared library with
# `nm -D --defined-only`.
#
# Exports: the functions declared with GRAPHOPT_API at the start of a line in
# HEADER are the whole expected list, so a function added to the header is
# checked without touching this script. The library must export each of them
# under its plain name, and nothing else.
#
# Imports (pe only): the DLL may import only from DLLs that every Windows
# installation has; a mingw runtime DLL among them means it would not load on
# a plain system.

cmake_minimum_required(VERSION 3.25)

foreach(variable HEADER LIBRARY FORMAT TOOL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "check_exports: ${variable} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/exported_names.cmake)
graphopt_exported_names("${HEADER}" expected)

if(FORMAT STREQUAL "pe")
  set(tool_arguments -p "${LIBRARY}")
else()
  set(tool_arguments -D --defined-only "${LIBRARY}")
endif()
execute_process(
  COMMAND "${TOOL}" ${tool_arguments}
  RESULT_VARIABLE tool_status
  OUTPUT_VARIABLE tool_output
  ERROR_VARIABLE tool_error)
if(NOT tool_status EQUAL 0)
  message(FATAL_ERROR "check_exports: ${TOOL} ${tool_arguments} failed "
                      "(${tool_status}): ${tool_error}")
endif()

set(actual "")
set(imports "")
if(FORMAT STREQUAL "pe")
  # objdump -p prints the export names after "[Ordinal/Name Pointer] Table"
  # as "\t[   0] Name", and the imported DLLs as "\tDLL Name: X.dll"
  string(FIND "${tool_output}" "[Ordinal/Name Pointer] Table" table_start)
  if(table_start GREATER_EQUAL 0)
    string(SUBSTRING "${tool_output}" ${table_start} -1 export_table)
    string(REGEX REPLACE "\n[ \t]*\n.*" "" export_table "${export_table}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]*" entries "${export_table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
      string(STRIP "${name}" name)
      list(APPEND actual "${name}")
    endforeach()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]*" dll_lines "${tool_output}")
  foreach(line IN LISTS dll_lines)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND imports "${dll}")
  endforeach()
elseif(FORMAT STREQUAL "elf")
  # nm -D --defined-only prints "address type name" per symbol
  string(REGEX MATCHALL "[^\n]+" lines "${tool_output}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
      list(APPEND actual "${CMAKE_MATCH_1}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "check_exports: FORMAT must be pe or elf, not ${FORMAT}")
endif()

set(failures "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST actual)
    string(APPEND failures "\n  missing export: ${name}")
  endif()
endforeach()
foreach(name IN LISTS actual)
  if(NOT name IN_LIST expected)
    string(APPEND failures "\n  unexpected export: ${name}")
  endif()
endforeach()
list(LENGTH actual actual_count)
list(REMOVE_DUPLICATES actual)
list(LENGTH actual distinct_count)
if(NOT actual_count EQUAL distinct_count)
  string(APPEND failures "\n  an export name appears more than once")
endif()

foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES
     "^(kernel32|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
    string(APPEND failures "\n  imports from a non-system DLL: ${dll}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "check_exports: ${LIBRARY} does not match ${HEADER}:"
                      "${failures}\n  expected exports: ${expected}"
                      "\n  found exports: ${actual}\n  imports: ${imports}")
endif()
message(STATUS "${LIBRARY}: exports ${actual}; imports ${imports}")
