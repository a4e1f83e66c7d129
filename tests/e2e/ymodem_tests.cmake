# YMODEM receive against lrzsz's sb over a pseudo-terminal. Included by tests/e2e/CMakeLists.txt.
add_executable(ymodem_receive_tool ${CMAKE_CURRENT_LIST_DIR}/ymodem_receive_tool.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_pty.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/ymodem_test_lines.cpp)
target_link_libraries(ymodem_receive_tool PRIVATE quirno_serial quirno_options)

quirno_e2e_cases(ymodem_interop ymodem_interop_test.py
                 ARGS --tool $<TARGET_FILE:ymodem_receive_tool>
                 TIMEOUT 120)

# YMODEM send against lrzsz's rb, and against our own receive, through ymodem_receive_tool.
add_executable(ymodem_send_tool ${CMAKE_CURRENT_LIST_DIR}/ymodem_send_tool.cpp)
target_link_libraries(ymodem_send_tool PRIVATE quirno_serial quirno_options)

quirno_e2e_cases(ymodem_send_interop ymodem_send_interop_test.py
                 ARGS --receive-tool $<TARGET_FILE:ymodem_receive_tool>
                      --send-tool $<TARGET_FILE:ymodem_send_tool>
                 TIMEOUT 120)
