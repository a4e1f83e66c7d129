# The program in short windows, with its output redirected, with TERM=dumb and in 8-bit locales,
# in tmux. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(terminals_e2e terminals_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)
# In xterm under Xvfb, keys pressed with xdotool; skipped where Xvfb cannot start.
quirno_e2e_cases(xterm_e2e xterm_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> TIMEOUT 120)
# The program on a pseudo-terminal the test plays as its terminal: its answers at start come
# late, split, endless or 100 KB long, or the terminal goes away.
quirno_e2e_cases(fake_terminal_e2e fake_terminal_e2e_test.py ARGS --quirno $<TARGET_FILE:quirno>)
