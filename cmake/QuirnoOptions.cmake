# Compiler settings shared by every target of the project.
add_library(quirno_options INTERFACE)
target_compile_options(quirno_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                -Wno-sign-conversion)
if(QUIRNO_WERROR)
  target_compile_options(quirno_options INTERFACE -Werror)
endif()
if(QUIRNO_SANITIZE)
  target_compile_options(quirno_options INTERFACE -fsanitize=address,undefined
                                                  -fno-sanitize-recover=undefined
                                                  -fno-omit-frame-pointer)
  target_link_options(quirno_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(quirno_options INTERFACE ${PROJECT_SOURCE_DIR})
