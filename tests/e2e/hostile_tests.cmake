# Full disks and hostile senders: the terminal in tmux on a pseudo-terminal whose other end the
# test plays. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(hostile_e2e hostile_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno>
                 TIMEOUT 150)
