# Profiles: the program in tmux with a profiles file of its own. Included by
# tests/e2e/CMakeLists.txt.
quirno_e2e_cases(profiles_e2e profiles_e2e_test.py
                 ARGS --quirno $<TARGET_FILE:quirno> --sim $<TARGET_FILE:quirno-sim>)
