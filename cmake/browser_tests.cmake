# HTML reports of real runs loaded in a real browser (Debian's chromium, headless; ./dev.sh installs
# it). Only in the plain build: the pages are the same bytes in every build, and the writers that
# make them are tested in each build by runner_tests. Label `browser`.
option(TAVU_BUILD_BROWSER_TESTS "With the tests: load HTML reports in headless Chromium" ON)
if(NOT TAVU_SANITIZE STREQUAL "" OR NOT TAVU_BUILD_BROWSER_TESTS)
  return()
endif()

find_program(TAVU_BROWSER NAMES chromium chromium-browser)
if(NOT TAVU_BROWSER)
  # A test that fails and says why, rather than a build that cannot be configured.
  set(missing "the browser tests need chromium: ./dev.sh installs it; -DTAVU_BUILD_BROWSER_TESTS=OFF leaves them out")
  message(WARNING "${missing}")
  add_test(NAME browser_tests_need_chromium COMMAND ${CMAKE_COMMAND} -E echo "${missing}")
  set_tests_properties(browser_tests_need_chromium PROPERTIES LABELS browser FAIL_REGULAR_EXPRESSION ".")
  return()
endif()

# The runs whose pages the browser loads.
add_executable(html_suite ${PROJECT_SOURCE_DIR}/runner/tests/fixture_suite/html_suite.cpp)
target_link_libraries(html_suite PRIVATE tavu_test)

add_executable(browser_tests
  ${PROJECT_SOURCE_DIR}/runner/tests/browser/browser_page.cpp
  ${PROJECT_SOURCE_DIR}/runner/tests/browser/html_report_browser_test.cpp)
target_link_libraries(browser_tests PRIVATE tavu_test_support GTest::gtest_main)
add_dependencies(browser_tests html_suite)
target_compile_definitions(browser_tests PRIVATE TAVU_BROWSER="${TAVU_BROWSER}"
  TAVU_FIXTURE_SUITE="$<TARGET_FILE:html_suite>")
gtest_discover_tests(browser_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS browser)
