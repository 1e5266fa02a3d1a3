# Runs one runner script and compares the trace lines it is about with the expected ones, byte for byte.
#   cmake -DSIM=<vorlune-sim> -DFILTER=<scenario-filter> -DSCRIPT=<x.vsim> -DEXPECTED=<x.trace> -DWORK=<dir>
#         [-DUPDATE=1] -P run_scenario.cmake
# SIM and FILTER may be lists, an emulator and its arguments before the program (the WebAssembly build).
# A script starts with a comment line that says what it shows, and says in "# checks: ..." lines which trace lines
# it is about (see trace_filter.h); only those are compared, so a change elsewhere in the game leaves its expected
# trace alone. It may say which exit status it expects with a line "# exit: N" (default 0), and a text that
# standard error must hold with a line "# error: TEXT". With UPDATE set (or VORLUNE_UPDATE_SCENARIOS in the
# environment), the expected trace is written instead of compared.
get_filename_component(name "${SCRIPT}" NAME_WE)
file(STRINGS "${SCRIPT}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^# " OR first_line MATCHES "^# (checks|exit|error):")
  message(FATAL_ERROR "${SCRIPT}: the first line must be a comment that says what the scenario shows")
endif()

file(READ "${SCRIPT}" script_text)
set(expected_exit 0)
if(script_text MATCHES "# exit: ([0-9]+)")
  set(expected_exit "${CMAKE_MATCH_1}")
endif()
set(expected_error "")
if(script_text MATCHES "# error: ([^\n]+)")
  set(expected_error "${CMAKE_MATCH_1}")
endif()

get_filename_component(script_dir "${SCRIPT}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK}")
set(full_trace "${WORK}/${name}.full.trace")
execute_process(
  COMMAND ${SIM} "${SCRIPT}"
  WORKING_DIRECTORY "${script_dir}"
  OUTPUT_FILE "${full_trace}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE exit_code)

if(NOT exit_code STREQUAL expected_exit)
  message(FATAL_ERROR "${SCRIPT}: exit status ${exit_code}, expected ${expected_exit}\n${errors}")
endif()
if(expected_error)
  string(FIND "${errors}" "${expected_error}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SCRIPT}: standard error does not hold \"${expected_error}\":\n${errors}")
  endif()
endif()

execute_process(
  COMMAND ${FILTER} "${SCRIPT}"
  INPUT_FILE "${full_trace}"
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE filter_errors
  RESULT_VARIABLE filter_exit)
if(NOT filter_exit EQUAL 0)
  message(FATAL_ERROR "${filter_errors}")
endif()

if(UPDATE OR DEFINED ENV{VORLUNE_UPDATE_SCENARIOS})
  file(WRITE "${EXPECTED}" "${actual}")
  return()
endif()

if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "${EXPECTED} is missing")
endif()
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  set(actual_file "${WORK}/${name}.trace")
  file(WRITE "${actual_file}" "${actual}")
  # The diff goes straight to the output: a message would rewrap its lines.
  execute_process(COMMAND diff -u --label "${EXPECTED}" --label "${actual_file}" "${EXPECTED}" "${actual_file}")
  message(FATAL_ERROR "${SCRIPT}: the checked lines differ from the expected ones (diff above; the whole trace "
                      "is in ${full_trace})")
endif()
