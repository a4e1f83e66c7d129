# Install rules: the terminal and the simulated instrument, their manual pages, the bash
# completion, the README, the licence and the changelog.
include(GNUInstallDirs)

install(TARGETS quirno quirno-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog are kept compressed; gzip -n leaves out the time stamp, so that
# the same source always gives the same file.
find_program(QUIRNO_GZIP gzip)
function(quirno_install_gzipped source name destination)
  if(NOT QUIRNO_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(built ${PROJECT_BINARY_DIR}/gzipped/${name})
  add_custom_command(
    OUTPUT ${built}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${built}
    COMMAND ${QUIRNO_GZIP} -9nf ${built}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(quirno_gzip_${target} ALL DEPENDS ${built}.gz)
  install(FILES ${built}.gz DESTINATION ${destination})
endfunction()

foreach(page quirno quirno-sim)
  quirno_install_gzipped(${PROJECT_SOURCE_DIR}/docs/${page}.1 ${page}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Where bash-completion looks for a command's completion when it is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/completion/quirno.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME quirno)
# Debian keeps the licence of a package as its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
