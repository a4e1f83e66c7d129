# Reliability end to end: unplug and reopen, the terminal going away, signals, resize under a
# popup, two terminals on one line. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(reliability_e2e reliability_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>
                 TIMEOUT 300)
