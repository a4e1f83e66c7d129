# What goes out (line mode, echo, paced sends) against quirno-sim in tmux. Included by
# tests/e2e/CMakeLists.txt.
quirno_e2e_cases(outgoing_e2e outgoing_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)
