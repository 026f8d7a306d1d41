# Runs one graphopt command and checks its exit code, its standard output and
# its standard error.
#   cmake -DTOOL=path [-DEMULATOR=list] -DARGUMENTS=list [-DSTDIN=file]
#         -DEXPECTED_CODE=n [-DEXPECTED_STDOUT=file] [-DEXPECTED_STDERR=regex]
#         -P check_command.cmake
# Without EXPECTED_STDOUT the output must be empty; without EXPECTED_STDERR
# standard error must be empty.
set(input_option)
if(DEFINED STDIN)
  set(input_option INPUT_FILE ${STDIN})
endif()
execute_process(
  COMMAND ${EMULATOR} ${TOOL} ${ARGUMENTS}
  ${input_option}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
# text mode on Windows writes CR LF
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")

set(failures)
if(NOT code STREQUAL EXPECTED_CODE)
  list(APPEND failures "exit code ${code}, expected ${EXPECTED_CODE}")
endif()
set(expected_out "")
if(DEFINED EXPECTED_STDOUT)
  file(READ ${EXPECTED_STDOUT} expected_out)
endif()
if(NOT out STREQUAL expected_out)
  list(APPEND failures "standard output differs")
endif()
if(DEFINED EXPECTED_STDERR)
  if(NOT err MATCHES "${EXPECTED_STDERR}")
    list(APPEND failures "standard error does not match '${EXPECTED_STDERR}'")
  endif()
elseif(NOT err STREQUAL "")
  list(APPEND failures "unexpected standard error")
endif()

if(failures)
  list(JOIN ARGUMENTS " " shown)
  list(JOIN failures "\n  " reasons)
  message(FATAL_ERROR "graphopt ${shown}\n  ${reasons}\n"
    "--- standard output:\n${out}--- expected:\n${expected_out}"
    "--- standard error:\n${err}")
endif()
