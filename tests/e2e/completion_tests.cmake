# The bash completion, run by bash against the built program. Included by
# tests/e2e/CMakeLists.txt.
add_test(NAME completion_bash
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/completion_test.py
                 --quirno $<TARGET_FILE:quirno> --script ${PROJECT_SOURCE_DIR}/completion/quirno.bash)
set_tests_properties(completion_bash PROPERTIES LABELS e2e TIMEOUT 120)
