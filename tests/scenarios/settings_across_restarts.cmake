# The settings live in the store file: a first run of the runner retunes key 2 to a reading of 440 and gives
# button 2 the colour (51, 102, 153, 128) / 255; a second run on the same file sounds key 2 at 113.64 Hz (33
# half-cycles of 0.0044 s: 6403 samples) and shows button 2 opaque, 336699FF, on the game and colours screens;
# the symbols switched on in the first run show on the board from the start of the second.
#   cmake -DSIM=<vorlune-sim> -DWORK=<scratch folder> -P settings_across_restarts.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(store "${WORK}/prefs.db")
file(WRITE "${WORK}/change.vsim" "start\nwait 1\ncall ShowSound\nwait 0.1\nslider sldTone[2] 440\nwait 0.1\n"
           "call Close_screen_Sound\ncall ShowColors\nwait 0.1\ncall ChangeColor 2\nwait 0.1\n"
           "colour-dialog edit 33669980\nwait 0.1\ncolour-dialog done\nwait 0.1\n"
           "call SetButtonSymbols 1\nwait 0.1\n")
file(WRITE "${WORK}/check.vsim" "start\nwait 1\npress 2\nwait 0.1\ncall ShowColors\nwait 0.1\n")

function(run script)
  execute_process(COMMAND "${SIM}" --store "${store}" "${WORK}/${script}"
                  OUTPUT_VARIABLE trace ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${script}: exit status ${status}\n${errors}")
  endif()
  set(trace "${trace}" PARENT_SCOPE)
endfunction()

run(change.vsim)
foreach(line "store Button_2_Frequency 0.00439999998\n" "console info \"You chose color 33669980\"\n"
             "store Button_2_Color \"336699\"\n" "store ButtonSymbols 1\n")
  string(FIND "${trace}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "first run: no line ${line}\n${trace}")
  endif()
endforeach()

run(check.vsim)
foreach(line "tone 2 6403 1\n" "colour gameButtons[2] 336699FF\n" "colour colorButtons[2] 336699FF\n"
             "0.000 show gameButtons[3]_symbol\n")
  string(FIND "${trace}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "second run: no line ${line}\n${trace}")
  endif()
endforeach()
