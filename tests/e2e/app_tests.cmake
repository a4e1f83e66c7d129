# The terminal against quirno-sim in tmux. Included by tests/e2e/CMakeLists.txt.
quirno_e2e_cases(app_e2e app_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)
