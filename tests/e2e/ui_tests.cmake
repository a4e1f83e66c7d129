# The popups of the real program in tmux against quirno-sim. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(ui_e2e ui_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)

# The scrollback view in tmux while a line of the test's own keeps sending.
quirno_e2e_cases(scrollback_e2e scrollback_e2e_test.py ARGS --quirno $<TARGET_FILE:quirno>)
