# The terminal against quirno-sim in tmux. Included by tests/e2e/CMakeLists.txt.
if(TARGET quirno AND TARGET quirno-sim)
  foreach(case echo hex clear exit signal settings missing)
    add_test(NAME app_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/app_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim> --case ${case})
    set_tests_properties(app_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 60)
  endforeach()
endif()
