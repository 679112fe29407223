# Test helpers. Each test runs with its own settings and runtime folders
# (made by the test support library), and Qt always offscreen.
include(GoogleTest)

set(ORVEK_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ORVEK_MESSAGEBOX=stderr"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/qt_tsan.supp")

# orvek_add_gtest(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT s])
function(orvek_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvek_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ORVEK_TEST_ENV}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
  orvek_register_tsan(${name} "${ARG_LABELS}")
endfunction()

# Qt 5.15's offscreen platform plug-in never frees its screen and cursor.
set(ORVEK_QT_LEAK_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/qt_offscreen.supp)

# orvek_add_qtest(name SOURCES a.cpp LIBS lib1 [LABELS ...] [TIMEOUT s]) for QtTest-based tests.
function(orvek_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvek_testsupport Qt5::Test Qt5::Widgets)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ORVEK_TEST_ENV};LSAN_OPTIONS=suppressions=${ORVEK_QT_LEAK_SUPPRESSIONS}"
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}")
  orvek_register_tsan(${name} "${ARG_LABELS}")
endfunction()

# Tests labelled "tsan" are also built and run in the ThreadSanitizer tree;
# this target builds just those.
add_custom_target(tsan_tests)
function(orvek_register_tsan name labels)
  if("tsan" IN_LIST labels)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()

# orvek_add_export_test(name TARGET lib PATTERN regex): the shared library's
# dynamic symbol table defines nothing but names that match the pattern.
function(orvek_add_export_test name)
  cmake_parse_arguments(ARG "" "TARGET;PATTERN" "" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${ARG_TARGET}> "-DPATTERN=${ARG_PATTERN}"
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckExports.cmake)
endfunction()
