# The YMODEM receive window of the real program in tmux, against lrzsz's sb on pseudo-terminals.
# Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(ymodem_window_e2e ymodem_window_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno>
                 TIMEOUT 120)

# The YMODEM send of the real program in tmux, against lrzsz's rb.
quirno_e2e_cases(ymodem_send_window_e2e ymodem_send_window_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno>
                 TIMEOUT 120)
