# Scripts run by the terminal against quirno-sim in tmux. Included by tests/e2e/CMakeLists.txt.
if(TARGET quirno AND TARGET quirno-sim)
  foreach(case command_line alt_f1 prompt)
    add_test(NAME script_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/script_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim> --case ${case})
    set_tests_properties(script_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 60)
  endforeach()
endif()
