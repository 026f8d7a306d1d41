# Runs the graphopt tool once and checks its exit code, standard output and
# standard error. Called by CTest as cmake -P with:
#   TOOL       the built tool; EMULATOR runs it when cross-compiling
#   ARGS       its arguments, separated by '|'
#   WORKDIR    where it runs; INPUT a file for its standard input
#   CODE       the expected exit code
#   STDOUT     a file whose text standard output must equal, or
#   STDOUT_MATCH a regular expression it must match
#   STDERR     the exact text of standard error (without the final newline);
#              empty when not given
#   STDERR_MATCH instead, a regular expression it must match
string(REPLACE "|" ";" arguments "${ARGS}")
set(input_option)
if(INPUT)
  set(input_option INPUT_FILE "${INPUT}")
endif()
execute_process(
  COMMAND ${EMULATOR} "${TOOL}" ${arguments}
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
endif()
if(DEFINED STDOUT_MATCH AND NOT out MATCHES "${STDOUT_MATCH}")
  list(APPEND problems "standard output does not match '${STDOUT_MATCH}'")
endif()
if(DEFINED STDERR_MATCH)
  if(NOT err MATCHES "${STDERR_MATCH}")
    list(APPEND problems "standard error does not match '${STDERR_MATCH}'")
  endif()
elseif(NOT err_line STREQUAL "${STDERR}")
  list(APPEND problems "standard error is not '${STDERR}'")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "graphopt ${ARGS}:\n  ${text}\n"
          "--- standard output:\n${out}--- standard error:\n${err}")
endif()
