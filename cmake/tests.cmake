# The project's own tests, on GoogleTest built from Debian's sources (so sanitizer builds instrument it too).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# runner/tests/<folder>/ tests the library's folder of that name; runner/tests/programs/ runs whole
# programs (the fixture suites) and judges what they print.
file(GLOB TAVU_RUNNER_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/runner/tests/*/*_test.cpp)
# browser/ is a program of its own (cmake/browser_tests.cmake).
list(FILTER TAVU_RUNNER_TEST_SOURCES EXCLUDE REGEX "/runner/tests/browser/")
add_executable(runner_tests ${TAVU_RUNNER_TEST_SOURCES})
target_link_libraries(runner_tests PRIVATE tavu_test GTest::gtest_main GTest::gmock)
# The Unicode database the table of printable characters is generated from (tools/printable-table/).
include(cmake/tavu_dependencies.cmake)
tavu_static_or_pkg_config(tavu::dep_utf8proc libutf8proc.a libutf8proc)
target_link_libraries(runner_tests PRIVATE tavu::dep_utf8proc)
# Test helpers are included by their path in the project (runner/tests/...).
target_include_directories(runner_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(runner_tests PRIVATE TAVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(runner_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# Helpers shared by the test programs (runner/tests/support/, the launcher apart), and the fixture
# suites that the whole-program tests run.
include(cmake/program_run.cmake)
file(GLOB TAVU_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/runner/tests/support/*.cpp)
list(REMOVE_ITEM TAVU_TEST_SUPPORT_SOURCES ${PROJECT_SOURCE_DIR}/runner/tests/support/program_run.cpp)
add_library(tavu_test_support STATIC ${TAVU_TEST_SUPPORT_SOURCES})
target_link_libraries(tavu_test_support PUBLIC tavu_test tavu_program_run)
target_include_directories(tavu_test_support PUBLIC ${PROJECT_SOURCE_DIR})
add_executable(fixture_suite ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/fixture_suite.cpp)
target_link_libraries(fixture_suite PRIVATE tavu_test)
# Every way of writing tests, failing where the messages are worth seeing.
add_executable(authoring_suite ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/authoring_suite.cpp)
target_link_libraries(authoring_suite PRIVATE tavu_test)
# Tests declared twice: the same name in two files, and a declaration in a header two files include.
add_executable(duplicate_names_suite
  ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/duplicate_names_a.cpp
  ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/duplicate_names_b.cpp)
target_link_libraries(duplicate_names_suite PRIVATE tavu_test_main)
target_include_directories(duplicate_names_suite PRIVATE ${PROJECT_SOURCE_DIR})
# Tests that end, crash or abort the process, or close and replace its standard streams.
add_executable(hostile_suite ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/hostile_suite.cpp)
target_link_libraries(hostile_suite PRIVATE tavu_test_main)
# Tests that end their process, hang or fail once, among ordinary ones: what a run must survive.
add_executable(survival_suite ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/survival_suite.cpp)
target_link_libraries(survival_suite PRIVATE tavu_test_main)
target_link_libraries(runner_tests PRIVATE tavu_test_support)
add_dependencies(runner_tests fixture_suite authoring_suite duplicate_names_suite hostile_suite survival_suite)
target_compile_definitions(runner_tests PRIVATE TAVU_FIXTURE_SUITE="$<TARGET_FILE:fixture_suite>"
  TAVU_AUTHORING_SUITE="$<TARGET_FILE:authoring_suite>" TAVU_DUPLICATE_NAMES_SUITE="$<TARGET_FILE:duplicate_names_suite>"
  TAVU_HOSTILE_SUITE="$<TARGET_FILE:hostile_suite>" TAVU_SURVIVAL_SUITE="$<TARGET_FILE:survival_suite>")
target_compile_definitions(tavu_test_support PRIVATE TAVU_JUNIT_SCHEMA="${PROJECT_SOURCE_DIR}/tests/schemas/junit-10.xsd")
if(TAVU_SANITIZE)
  # GCC 12 sees uninitialised members inside libstdc++'s <regex> once sanitizers instrument it
  # (a known false positive in the library's own code, not in the masking rules).
  set_source_files_properties(${PROJECT_SOURCE_DIR}/runner/tests/support/output_masks.cpp
    PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()

# The folder tree, the library's folders, the README's architecture table and every include agree;
# and the check fails on an include against the table, on one that names no file, and on a cycle.
add_test(NAME architecture_is_told_alike
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/tests/architecture_check.cmake)
# Every C++ file is formatted as .clang-format says.
find_program(TAVU_CLANG_FORMAT NAMES clang-format REQUIRED)
add_test(NAME sources_are_formatted
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCLANG_FORMAT=${TAVU_CLANG_FORMAT}
          -P ${PROJECT_SOURCE_DIR}/tests/format_check.cmake)
add_test(NAME architecture_check_rejects_bad_includes
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSCRATCH_DIR=${CMAKE_BINARY_DIR}/architecture_scratch
          -P ${PROJECT_SOURCE_DIR}/tests/architecture_check_rejects.cmake)
