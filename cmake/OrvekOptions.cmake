# Warnings and sanitizers for every target of the suite.
set(ORVEK_SANITIZE "none" CACHE STRING "Sanitizer build: none, address (ASan+UBSan) or thread")
set_property(CACHE ORVEK_SANITIZE PROPERTY STRINGS none address thread)

add_compile_options(-Wall -Wextra)
# GCC 12 reports -Wrestrict on ordinary std::string concatenation in
# optimised builds (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()

if(ORVEK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVEK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORVEK_SANITIZE STREQUAL "none")
  message(FATAL_ERROR "ORVEK_SANITIZE must be none, address or thread")
endif()

# CI builds with warnings as errors; a developer's build only shows them.
option(ORVEK_WERROR "Treat compiler warnings as errors" OFF)
if(ORVEK_WERROR)
  add_compile_options(-Werror)
endif()
