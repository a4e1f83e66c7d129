# The popups of the real program in tmux against quirno-sim. Included by tests/e2e/CMakeLists.txt.
if(TARGET quirno AND TARGET quirno-sim)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(case setup_baud help_key first_start)
    add_test(NAME ui_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/ui_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim> --case ${case})
    set_tests_properties(ui_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 60)
  endforeach()
endif()
