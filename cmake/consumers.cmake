# Other projects using the runner, checked the way their builds meet it: a consumer project brought
# in by add_subdirectory, by FetchContent and by find_package from one install tree, and the
# README's C++ examples built against that tree. Each builds outside this tree (in this build
# directory) with its own settings: no sanitizers, so only in builds without them (a sanitizer
# build's installed archives need a runtime the consumers do not link). Label `consumer`.
if(NOT TAVU_SANITIZE STREQUAL "" OR NOT TAVU_BUILD_CONSUMER_TESTS)
  return()
endif()

set(TAVU_CONSUMER_WORK ${PROJECT_BINARY_DIR}/consumers)
set(TAVU_CONSUMER_INSTALL ${TAVU_CONSUMER_WORK}/install)
set(TAVU_CONSUMER_ARGS -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DGENERATOR=${CMAKE_GENERATOR}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DINSTALL_DIR=${TAVU_CONSUMER_INSTALL})
set(TAVU_CONSUMER_CHECK ${PROJECT_SOURCE_DIR}/tests/consumers/check_consumer.cmake)
# The runner's library compiled from source at -O0 took 4 minutes on 2 cores that other builds
# shared; the limit only catches a hang.
set(TAVU_CONSUMER_TIMEOUT 1200)

function(tavu_consumer_test way)
  add_test(NAME consumer_${way}
    COMMAND ${CMAKE_COMMAND} -DWAY=${way} -DWORK_DIR=${TAVU_CONSUMER_WORK}/${way} ${TAVU_CONSUMER_ARGS}
            -P ${TAVU_CONSUMER_CHECK})
  set_tests_properties(consumer_${way} PROPERTIES LABELS consumer TIMEOUT ${TAVU_CONSUMER_TIMEOUT} ${ARGN})
endfunction()

# These two compile the runner's library from source, at the machine's width: ctest runs nothing
# beside them.
cmake_host_system_information(RESULT TAVU_HOST_CORES QUERY NUMBER_OF_LOGICAL_CORES)
tavu_consumer_test(add_subdirectory PROCESSORS ${TAVU_HOST_CORES})
tavu_consumer_test(fetch_content PROCESSORS ${TAVU_HOST_CORES})

# tavu_discover_tests over the fixture suite this build makes: nothing to compile.
add_test(NAME discovery_fixture
  COMMAND ${CMAKE_COMMAND} -DWAY=fixture -DWORK_DIR=${TAVU_CONSUMER_WORK}/discovery_fixture
          -DFIXTURE_SUITE=$<TARGET_FILE:fixture_suite> ${TAVU_CONSUMER_ARGS}
          -P ${PROJECT_SOURCE_DIR}/tests/consumers/check_discovery.cmake)
set_tests_properties(discovery_fixture PROPERTIES LABELS consumer TIMEOUT ${TAVU_CONSUMER_TIMEOUT})

if(TAVU_INSTALL)
  tavu_consumer_test(install FIXTURES_SETUP tavu_installed)
  tavu_consumer_test(find_package FIXTURES_REQUIRED tavu_installed)
  add_test(NAME consumer_discover_tests
    COMMAND ${CMAKE_COMMAND} -DWAY=consumer -DWORK_DIR=${TAVU_CONSUMER_WORK}/discover_tests ${TAVU_CONSUMER_ARGS}
            -P ${PROJECT_SOURCE_DIR}/tests/consumers/check_discovery.cmake)
  set_tests_properties(consumer_discover_tests PROPERTIES
    LABELS consumer TIMEOUT ${TAVU_CONSUMER_TIMEOUT} FIXTURES_REQUIRED tavu_installed)
  # `bazel test` over examples/bazel, whose BUILD imports the installed archives.
  add_test(NAME bazel_example
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DWORK_DIR=${TAVU_CONSUMER_WORK}/bazel
            -DINSTALL_DIR=${TAVU_CONSUMER_INSTALL} -P ${PROJECT_SOURCE_DIR}/tests/consumers/check_bazel.cmake)
  set_tests_properties(bazel_example PROPERTIES
    LABELS consumer TIMEOUT ${TAVU_CONSUMER_TIMEOUT} FIXTURES_REQUIRED tavu_installed)
  add_test(NAME readme_examples
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DWORK_DIR=${TAVU_CONSUMER_WORK}/readme
            ${TAVU_CONSUMER_ARGS} -P ${PROJECT_SOURCE_DIR}/tests/consumers/check_readme_examples.cmake)
  set_tests_properties(readme_examples PROPERTIES LABELS consumer TIMEOUT ${TAVU_CONSUMER_TIMEOUT} FIXTURES_REQUIRED tavu_installed)
endif()
