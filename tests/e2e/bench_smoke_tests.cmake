# A short run of the comparison benchmark: a few hundred kilobytes through every measure, quirno
# alone. It checks that the harness still drives the program and that every log and received file
# is byte-exact; it never judges speed. Included by tests/e2e/CMakeLists.txt.
add_test(NAME bench_smoke
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/bench/compare
                 --quirno $<TARGET_FILE:quirno> --size 0.3 --ymodem-size 0.3 --runs 1
                 --idle-seconds 1 --paced-seconds 1 --latency-samples 5 --peers none
                 --strict
                 --markdown ${CMAKE_CURRENT_BINARY_DIR}/bench_smoke.md)
set_tests_properties(bench_smoke PROPERTIES LABELS e2e TIMEOUT 120)
