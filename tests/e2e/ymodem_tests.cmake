# YMODEM receive against lrzsz's sb over a pseudo-terminal. Included by tests/e2e/CMakeLists.txt.
add_executable(ymodem_receive_tool ${CMAKE_CURRENT_LIST_DIR}/ymodem_receive_tool.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_pty.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_test_lines.cpp)
target_link_libraries(ymodem_receive_tool PRIVATE quirno_serial quirno_options)

foreach(case blocks128 blocks1k checksum batch large paths sender_cancelled escape)
  add_test(NAME ymodem_interop_${case}
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/ymodem_interop_test.py
                   --tool $<TARGET_FILE:ymodem_receive_tool> --case ${case})
  set_tests_properties(ymodem_interop_${case} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()
