# Data logging and the command buffer, end to end: the terminal in tmux against quirno-sim or a
# pseudo-terminal of the test's own. Included by tests/e2e/CMakeLists.txt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(TARGET quirno AND TARGET quirno-sim)
  foreach(case flood_ascii flood_hex flood_starts_logging sigterm hangup alt_x resend)
    add_test(NAME log_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/log_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>
                     --case ${case})
    set_tests_properties(log_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 300)
  endforeach()
endif()
