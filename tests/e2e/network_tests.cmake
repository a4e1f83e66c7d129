# Network ports end to end against ser2net: raw TCP and RFC 2217. Included by
# tests/e2e/CMakeLists.txt.
quirno_e2e_cases(network_e2e network_e2e_test.py ARGS --quirno $<TARGET_FILE:quirno> TIMEOUT 120)
