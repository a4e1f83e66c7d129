# The popups of the real program in tmux against quirno-sim. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(ui_e2e ui_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)
