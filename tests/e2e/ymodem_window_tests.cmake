# The YMODEM receive window of the real program in tmux, against lrzsz's sb on pseudo-terminals.
# Included by tests/e2e/CMakeLists.txt.
if(TARGET quirno)
  foreach(case key script)
    add_test(NAME ymodem_window_e2e_${case}
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/ymodem_window_e2e_test.py
                     --quirno $<TARGET_FILE:quirno> --case ${case})
    set_tests_properties(ymodem_window_e2e_${case} PROPERTIES LABELS e2e TIMEOUT 120)
  endforeach()
endif()
