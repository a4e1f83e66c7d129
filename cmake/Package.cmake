# The Debian package: `cpack -G DEB` in the build directory makes quirno_<version>-1_<arch>.deb,
# which `apt install ./quirno_*.deb` installs with what it needs.
set(CPACK_PACKAGE_NAME quirno)
set(CPACK_PACKAGE_VENDOR "QUIRNO developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen serial terminal for measuring instruments")
# The long description, below the summary line; Debian wants lines of at most 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "QUIRNO talks to a measuring instrument over an RS-232 or USB-serial line in\n"
       "an 80-column text screen: typed keys go to the instrument at once, its answers\n"
       "are shown as text or hex and can be logged byte for byte, scripts send lines,\n"
       "pause and wait for prompts, and files are received with YMODEM.\n"
       "The package also holds quirno-sim, a simulated instrument on a\n"
       "pseudo-terminal for trying the terminal out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QUIRNO developers <quirno@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (dpkg-dev) reads the libraries the programs link and names their packages at
# the versions they need; CPack finds the programs among the files with `file`. Without the two
# the C and C++ runtimes are named by hand, as dpkg-shlibdeps names them on Debian 12, the
# oldest system the package is built for.
find_program(QUIRNO_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QUIRNO_FILE_COMMAND file)
if(QUIRNO_DPKG_SHLIBDEPS AND QUIRNO_FILE_COMMAND)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()

# Debian wants the package's own changelog beside its copyright file.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in
               ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
quirno_install_gzipped(${PROJECT_BINARY_DIR}/packaging/changelog.Debian changelog.Debian
                       ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quirno)

include(CPack)

if(QUIRNO_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/e2e/pkg_tests.cmake)
endif()
