# Runs one runner script and compares its trace with the expected one, byte for byte.
#   cmake -DSIM=<vorlune-sim> -DSCRIPT=<x.vsim> -DEXPECTED=<x.trace> [-DUPDATE=1] -P run_scenario.cmake
# A script may say which exit status it expects with a line "# exit: N" (default 0). With UPDATE set, the expected
# trace is written instead of compared.
file(READ "${SCRIPT}" script_text)
set(expected_exit 0)
if(script_text MATCHES "# exit: ([0-9]+)")
  set(expected_exit "${CMAKE_MATCH_1}")
endif()

get_filename_component(script_dir "${SCRIPT}" DIRECTORY)
execute_process(
  COMMAND "${SIM}" "${SCRIPT}"
  WORKING_DIRECTORY "${script_dir}"
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE exit_code)

if(NOT exit_code STREQUAL expected_exit)
  message(FATAL_ERROR "${SCRIPT}: exit status ${exit_code}, expected ${expected_exit}\n${errors}")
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
  file(WRITE "${EXPECTED}.actual" "${actual}")
  execute_process(COMMAND diff -u "${EXPECTED}" "${EXPECTED}.actual" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${SCRIPT}: the trace differs from ${EXPECTED}:\n${difference}")
endif()
