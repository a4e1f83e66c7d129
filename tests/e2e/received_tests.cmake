# The received data's stamps, logs and highlighting, end to end: the terminal in tmux against
# quirno-sim. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(received_e2e received_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>
                 TIMEOUT 300)
