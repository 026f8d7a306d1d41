# Runs `graphopt path` on a TSPLIB matrix and checks its answer against the
# matrix itself: the path names every node once and ends at the last one, and
# the printed path cost, closing link cost and total are the sums of the
# matrix entries along it. The output must also equal the recorded one, since
# the result is deterministic.
#   cmake -DTOOL=path [-DEMULATOR=list] -DMATRIX=file -DEXPECTED=file
#         -P check_path_costs.cmake
execute_process(
  COMMAND ${EMULATOR} ${TOOL} path ${MATRIX}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT code STREQUAL "0" OR NOT err STREQUAL "")
  message(FATAL_ERROR "graphopt path ${MATRIX}: exit code ${code}\n${err}")
endif()

file(READ ${MATRIX} text)
if(NOT text MATCHES "DIMENSION *: *([0-9]+)")
  message(FATAL_ERROR "${MATRIX}: no DIMENSION")
endif()
set(n ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*EDGE_WEIGHT_SECTION" "" section "${text}")
string(REGEX REPLACE "EOF.*$" "" section "${section}")
string(REGEX MATCHALL "-?[0-9]+" entries "${section}")
list(LENGTH entries entry_count)
math(EXPR expected_count "${n} * ${n}")
if(NOT entry_count EQUAL expected_count)
  message(FATAL_ERROR "${MATRIX}: ${entry_count} entries, expected ${expected_count}")
endif()

if(NOT out MATCHES "^path ([0-9 ]+)\npath cost (-?[0-9]+)\nclosing link cost (-?[0-9]+)\ntotal cost (-?[0-9]+)\n$")
  message(FATAL_ERROR "graphopt path ${MATRIX}: unexpected output\n${out}")
endif()
string(REPLACE " " ";" path "${CMAKE_MATCH_1}")
set(printed_path_cost ${CMAKE_MATCH_2})
set(printed_closing_cost ${CMAKE_MATCH_3})
set(printed_total ${CMAKE_MATCH_4})

set(problems)
list(LENGTH path length)
set(sorted ${path})
list(SORT sorted COMPARE NATURAL)
list(REMOVE_DUPLICATES sorted)
list(LENGTH sorted distinct)
list(GET path -1 last)
list(GET path 0 first)
list(GET sorted 0 lowest)
list(GET sorted -1 highest)
if(NOT length EQUAL n OR NOT distinct EQUAL n OR NOT lowest EQUAL 1
   OR NOT highest EQUAL n OR NOT last EQUAL n)
  list(APPEND problems "the path is not an order of 1 .. ${n} ending at ${n}")
endif()

# entry (a, b) of the 1-based nodes a and b
function(entry a b out_var)
  math(EXPR index "(${a} - 1) * ${n} + ${b} - 1")
  list(GET entries ${index} value)
  set(${out_var} ${value} PARENT_SCOPE)
endfunction()
set(path_cost 0)
set(previous "")
foreach(node IN LISTS path)
  if(previous)
    entry(${previous} ${node} cost)
    math(EXPR path_cost "${path_cost} + ${cost}")
  endif()
  set(previous ${node})
endforeach()
entry(${last} ${first} closing_cost)
math(EXPR total "${path_cost} + ${closing_cost}")
if(NOT path_cost EQUAL printed_path_cost)
  list(APPEND problems "path cost ${printed_path_cost}, the matrix gives ${path_cost}")
endif()
if(NOT closing_cost EQUAL printed_closing_cost)
  list(APPEND problems "closing link cost ${printed_closing_cost}, the matrix gives ${closing_cost}")
endif()
if(NOT total EQUAL printed_total)
  list(APPEND problems "total cost ${printed_total}, the matrix gives ${total}")
endif()

file(READ ${EXPECTED} expected_out)
if(NOT out STREQUAL expected_out)
  list(APPEND problems "the output differs from ${EXPECTED}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "graphopt path ${MATRIX}:\n  ${text}\n--- output:\n${out}")
endif()
