# Reliability end to end: unplug and reopen, the terminal going away, signals, resize under a
# popup, two terminals on one line. Included by tests/e2e/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(TARGET quirno AND TARGET quirno-sim)
  foreach(case unplug terminal_gone signals resize_popup two_instances)
    add_test(NAME reliability_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/reliability_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>
                     --case ${case})
    set_tests_properties(reliability_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 300)
  endforeach()
endif()
