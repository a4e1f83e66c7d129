# YMODEM receive against lrzsz's sb over a pseudo-terminal. Included by tests/e2e/CMakeLists.txt.
add_executable(ymodem_receive_tool ${CMAKE_CURRENT_LIST_DIR}/ymodem_receive_tool.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_pty.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_test_lines.cpp)
target_link_libraries(ymodem_receive_tool PRIVATE quirno_serial quirno_options)

quirno_e2e_cases(ymodem_interop ymodem_interop_test.py
                 ARGS --tool $<TARGET_FILE:ymodem_receive_tool>
                 TIMEOUT 120)
