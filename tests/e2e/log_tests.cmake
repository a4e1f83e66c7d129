# Data logging and the command buffer, end to end: the terminal in tmux against quirno-sim or a
# pseudo-terminal of the test's own. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(log_e2e log_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>
                 TIMEOUT 300)
