# The Debian package as a user gets it: made by cpack, unpacked into a scratch root, its programs
# and manual page tried there. Included by cmake/Package.cmake, once CPack is set up.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME pkg_e2e_deb
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/pkg_deb_test.py
                 --cpack ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
                 --version ${PROJECT_VERSION})
set_tests_properties(pkg_e2e_deb PROPERTIES LABELS e2e TIMEOUT 300)
