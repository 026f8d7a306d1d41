# SPDX-License-Identifier: MIT
# Runs the graphopt tool once and checks its exit code, standard output and
# standard error. Called by CTest as cmake -P with:
#   TOOL         the built tool; EMULATOR runs it when cross-compiling
#   ARGS         its arguments, separated by '|'
#   WORKDIR      where it runs; INPUT a file for its standard input
#   CODE         the expected exit code
#   STDOUT       a file whose text standard output must equal, or
#   STDOUT_MATCH a regular expression it must match; empty when neither
#   STDERR       the exact text of standard error (without the final newline),
#   STDERR_MATCH or a regular expression it must match; empty when neither
#   MEMORY_LIMIT the address space the tool may use, in KiB (ulimit -v)
#   STDOUT_TO    where standard output goes instead of being read: full
#                (/dev/full, a full disk), closed (no standard output at
#                all, as after `>&-`), closed_pipe (a pipe whose reader
#                has closed it, SIGPIPE ignored as some callers do, so the
#                write fails with EPIPE) or closed_pipe_signal (the same with
#                SIGPIPE as it comes, which ends the tool: code 141)
#   PATH_COSTS   a TSPLIB full matrix: the printed path must be an order of
#                all its nodes ending at the last, and the printed path cost,
#                closing link cost and total the matrix sums along it
string(REPLACE "|" ";" arguments "${ARGS}")
set(input_option)
if(INPUT)
  set(input_option INPUT_FILE "${INPUT}")
endif()
set(command ${EMULATOR} "${TOOL}" ${arguments})
if(MEMORY_LIMIT)
  set(command sh -c "ulimit -v ${MEMORY_LIMIT} && exec \"$@\"" sh ${command})
endif()
if(STDOUT_TO STREQUAL "full")
  set(command sh -c "exec \"$@\" > /dev/full" sh ${command})
elseif(STDOUT_TO STREQUAL "closed")
  set(command sh -c "exec \"$@\" >&-" sh ${command})
elseif(STDOUT_TO MATCHES "^closed_pipe")
  # a FIFO opened for reading and writing, then for writing, then its only
  # reader closed: the tool writes into a pipe nobody reads, every time
  # (no ';' in the script: it would split the CMake list)
  set(trap "trap '' PIPE\n")
  if(STDOUT_TO STREQUAL "closed_pipe_signal")
    set(trap "")
  endif()
  set(command sh -c "${trap}d=$(mktemp -d) && mkfifo \"$d/f\" && exec 3<>\"$d/f\" 4>\"$d/f\" 3<&- && rm -r \"$d\" && \"$@\" >&4\nexit $?" sh ${command})
endif()
execute_process(
  COMMAND ${command}
  WORKING_DIRECTORY "${WORKDIR}"
  ${input_option}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
)
# Windows writes text with CR LF
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
# Wine's own diagnostics ("0048:err:winediag:...") are not the tool's
string(REGEX REPLACE "(^|\n)[0-9a-f]+:(err|fixme|warn|trace):[^\n]*" "" err "${err}")
string(REGEX REPLACE "^\n+" "" err "${err}")
string(REGEX REPLACE "\n$" "" err_line "${err}")

set(problems)
if(NOT "${code}" STREQUAL "${CODE}")
  list(APPEND problems "exit code ${code}, expected ${CODE}")
endif()
if(DEFINED STDOUT)
  file(READ "${STDOUT}" expected_out)
  if(NOT out STREQUAL expected_out)
    list(APPEND problems "standard output differs from ${STDOUT}")
  endif()
elseif(DEFINED STDOUT_MATCH)
  if(NOT out MATCHES "${STDOUT_MATCH}")
    list(APPEND problems "standard output does not match '${STDOUT_MATCH}'")
  endif()
elseif(NOT out STREQUAL "")
  list(APPEND problems "standard output is not empty")
endif()
if(DEFINED STDERR_MATCH)
  if(NOT err MATCHES "${STDERR_MATCH}")
    list(APPEND problems "standard error does not match '${STDERR_MATCH}'")
  endif()
elseif(NOT err_line STREQUAL "${STDERR}")
  list(APPEND problems "standard error is not '${STDERR}'")
endif()

if(PATH_COSTS)
  file(READ "${PATH_COSTS}" text)
  if(NOT text MATCHES "DIMENSION *: *([0-9]+)")
    message(FATAL_ERROR "${PATH_COSTS}: no DIMENSION")
  endif()
  set(n ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^.*EDGE_WEIGHT_SECTION" "" section "${text}")
  string(REGEX REPLACE "EOF.*$" "" section "${section}")
  string(REGEX MATCHALL "-?[0-9]+" entries "${section}")
  list(LENGTH entries entry_count)
  math(EXPR expected_count "${n} * ${n}")
  if(NOT entry_count EQUAL expected_count)
    message(FATAL_ERROR "${PATH_COSTS}: ${entry_count} entries, expected ${expected_count}")
  endif()
  if(NOT out MATCHES "^path ([0-9 ]+)\npath cost (-?[0-9]+)\nclosing link cost (-?[0-9]+)\ntotal cost (-?[0-9]+)\n(cost before improvement (-?[0-9]+|none)\n)?$")
    list(APPEND problems "the output is not a path with its costs")
  else()
    string(REPLACE " " ";" path "${CMAKE_MATCH_1}")
    set(printed_path_cost ${CMAKE_MATCH_2})
    set(printed_closing_cost ${CMAKE_MATCH_3})
    set(printed_total ${CMAKE_MATCH_4})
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
  endif()
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "graphopt ${ARGS}:\n  ${text}\n"
          "--- standard output:\n${out}--- standard error:\n${err}")
endif()
