# Install rules: the terminal and the simulated instrument, the manual page and the README.
include(GNUInstallDirs)

install(TARGETS quirno quirno-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are kept compressed; gzip -n leaves out the time stamp, so that the same
# source always gives the same file.
set(quirno_man_page ${PROJECT_SOURCE_DIR}/docs/quirno.1)
find_program(QUIRNO_GZIP gzip)
if(QUIRNO_GZIP)
  set(quirno_man_build ${PROJECT_BINARY_DIR}/man/quirno.1)
  add_custom_command(
    OUTPUT ${quirno_man_build}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${quirno_man_page} ${quirno_man_build}
    COMMAND ${QUIRNO_GZIP} -9nf ${quirno_man_build}
    DEPENDS ${quirno_man_page}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(quirno_man_page ALL DEPENDS ${quirno_man_build}.gz)
  install(FILES ${quirno_man_build}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${quirno_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian keeps the licence of a package as its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
