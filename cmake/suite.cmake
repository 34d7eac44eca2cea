# The hardware end-to-end suite and the stand-in for the K7Q5 runner it launches.
set(TAVU_RUNNER_PATH "${PROJECT_SOURCE_DIR}/target/debug/tavu-hardware-e2e")
# Conventionally absent on Debian: the launch-failure variant of the suite points here.
set(TAVU_MISSING_RUNNER_PATH "/nonexistent/target/debug/tavu-hardware-e2e")

set(TAVU_SUITE_DIR ${PROJECT_SOURCE_DIR}/crates/tavu-runtime/tests)

add_library(hardware_e2e_support STATIC
  ${TAVU_SUITE_DIR}/support/runner_launch.cpp)
target_link_libraries(hardware_e2e_support PUBLIC tavu_test)
target_include_directories(hardware_e2e_support PUBLIC ${PROJECT_SOURCE_DIR})

# The suite, launching the runner at `runner_path`.
function(tavu_add_hardware_suite target runner_path)
  add_executable(${target} ${TAVU_SUITE_DIR}/hardware_e2e.cpp)
  target_link_libraries(${target} PRIVATE hardware_e2e_support tavu_test)
  target_compile_definitions(${target} PRIVATE TAVU_RUNNER_PATH="${runner_path}")
  if(TAVU_SANITIZE STREQUAL "")
    # CI jobs start this program on every invocation: with the C++ runtime linked in, there is no
    # libstdc++ to map and relocate, and a default run costs about what a minimal C++ program does.
    # (Sanitizer builds keep the shared runtime their interceptors expect.)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
tavu_add_hardware_suite(hardware_e2e "${TAVU_RUNNER_PATH}")
tavu_add_hardware_suite(hardware_e2e_missing_runner "${TAVU_MISSING_RUNNER_PATH}")

set(TAVU_STAND_IN_SCRIPT ${PROJECT_SOURCE_DIR}/tools/k7q5-stand-in/place_stand_in.cmake)
if(TAVU_BUILD_STAND_IN)
  add_executable(k7q5_stand_in ${PROJECT_SOURCE_DIR}/tools/k7q5-stand-in/stand_in.cpp)
  # It stands for a program built elsewhere: none of this build's sanitizers or prefix maps.
  set_target_properties(k7q5_stand_in PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
  add_custom_target(k7q5_stand_in_placed ALL
    COMMAND ${CMAKE_COMMAND} -DSTAND_IN=$<TARGET_FILE:k7q5_stand_in> -DRUNNER_PATH=${TAVU_RUNNER_PATH}
            -P ${TAVU_STAND_IN_SCRIPT}
    DEPENDS k7q5_stand_in ${TAVU_STAND_IN_SCRIPT}
    COMMENT "Placing the K7Q5 runner stand-in unless a real runner is there"
    VERBATIM)
  # Building the suite alone (`./dev.sh run`) leaves it something to launch.
  add_dependencies(hardware_e2e k7q5_stand_in_placed)
endif()

if(TAVU_BUILD_TESTS)
  file(GLOB TAVU_SUITE_TEST_SOURCES CONFIGURE_DEPENDS ${TAVU_SUITE_DIR}/checks/*_test.cpp)
  if(NOT TAVU_BUILD_STAND_IN)
    # These run hardware_e2e against the stand-in.
    list(FILTER TAVU_SUITE_TEST_SOURCES EXCLUDE REGEX "/(stand_in|hardware_e2e_output|hardware_e2e_color|runner_lifetime)_test\\.cpp$")
  endif()
  # A terminal capability library a run cannot use, found before the system's through LD_LIBRARY_PATH.
  add_library(incomplete_tinfo SHARED ${TAVU_SUITE_DIR}/support/incomplete_tinfo.cpp)
  set_target_properties(incomplete_tinfo PROPERTIES OUTPUT_NAME tinfo SUFFIX .so.6
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/incomplete_tinfo)
  add_executable(suite_tests ${TAVU_SUITE_TEST_SOURCES})
  target_link_libraries(suite_tests PRIVATE hardware_e2e_support tavu_test_support GTest::gtest_main GTest::gmock)
  add_dependencies(suite_tests hardware_e2e hardware_e2e_missing_runner incomplete_tinfo)
  target_compile_definitions(suite_tests PRIVATE
    TAVU_HARDWARE_E2E="$<TARGET_FILE:hardware_e2e>"
    TAVU_HARDWARE_E2E_MISSING_RUNNER="$<TARGET_FILE:hardware_e2e_missing_runner>"
    TAVU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVU_CMAKE_COMMAND="${CMAKE_COMMAND}"
    TAVU_STAND_IN_SCRIPT="${TAVU_STAND_IN_SCRIPT}"
    TAVU_INCOMPLETE_TINFO_DIR="$<TARGET_FILE_DIR:incomplete_tinfo>")
  if(TAVU_BUILD_STAND_IN)
    target_compile_definitions(suite_tests PRIVATE TAVU_STAND_IN_PATH="$<TARGET_FILE:k7q5_stand_in>")
    add_dependencies(suite_tests k7q5_stand_in_placed)
  endif()
  gtest_discover_tests(suite_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  add_test(NAME hardware_e2e_links_no_loaded_library
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:hardware_e2e> -DREADELF=${CMAKE_READELF} -DNM=${CMAKE_NM}
            -P ${PROJECT_SOURCE_DIR}/tests/loaded_libraries_check.cmake)
endif()
