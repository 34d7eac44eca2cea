# Runs `bazel test` on examples/bazel (three shards of a small suite) against the installed runner,
# and checks the shards' test.xml files: valid JUnit, together every test of the suite exactly once,
# its failures as failures and its ignored test as skipped, as a run of the whole suite reports them;
# then with `--test_filter`, only the tests it names; then a suite with a test that hangs, whose
# test.xml names that test.
#
#   cmake -DSOURCE_DIR=<runner source> -DWORK_DIR=<scratch dir> -DINSTALL_DIR=<prefix> -P check_bazel.cmake
#
# Bazel runs offline, in batch mode (no server stays behind), with everything it writes under WORK_DIR.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require_variables(check_bazel.cmake SOURCE_DIR WORK_DIR INSTALL_DIR)

set(workspace ${WORK_DIR}/workspace)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/examples/bazel/ DESTINATION ${workspace})
file(CREATE_LINK ${INSTALL_DIR} ${workspace}/tavu_test_install SYMBOLIC)

string(TIMESTAMP started "%s")
# One test fails on request, so that the files show a failure; `bazel test` then ends with 3.
execute_process(
  COMMAND bazel --batch --output_user_root=${WORK_DIR}/root test //:suite_test --symlink_prefix=/
          --test_env=TAVU_EXAMPLE_FAIL=1
  WORKING_DIRECTORY ${workspace} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(TIMESTAMP finished "%s")
math(EXPR seconds "${finished} - ${started}")
if(NOT status EQUAL 3)
  message(FATAL_ERROR "bazel test ended with ${status}, not 3 (a test failed):\n${output}")
endif()

file(GLOB shard_files ${WORK_DIR}/root/*/execroot/tavu_bazel_example/bazel-out/*/testlogs/suite_test/shard_*_of_3/test.xml)
list(LENGTH shard_files shards)
if(NOT shards EQUAL 3)
  message(FATAL_ERROR "bazel kept ${shards} test.xml files, not 3:\n${shard_files}\n${output}")
endif()

# Each test case of `file` as "classname name", and those that failed and were skipped, sorted. The
# suite is named after the program: suite_test unless a third argument names another.
function(read_cases file prefix)
  set(program suite_test)
  if(ARGC GREATER 2)
    set(program ${ARGV2})
  endif()
  run_checked("validating ${file}" xmllint --noout --schema ${SOURCE_DIR}/tests/schemas/junit-10.xsd ${file})
  execute_process(COMMAND xmllint --xpath "string(//testsuite/@name)" ${file} OUTPUT_VARIABLE suite
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT suite STREQUAL program)
    message(FATAL_ERROR "${file} names its suite `${suite}`, not after the program")
  endif()
  foreach(part "" failure skipped)
    set(selector "//testcase")
    if(part)
      set(selector "//testcase[${part}]")
    endif()
    # One attribute a line, a case's class name before its name; none at all is an empty set.
    execute_process(COMMAND xmllint --xpath "${selector}/@classname | ${selector}/@name" ${file}
      OUTPUT_VARIABLE attributes ERROR_QUIET)
    string(REPLACE "\n" "" attributes "${attributes}")
    string(REGEX MATCHALL "classname=\"[^\"]*\" name=\"[^\"]*\"" cases "${attributes}")
    list(APPEND ${prefix}_${part} ${cases})
    list(SORT ${prefix}_${part})
    set(${prefix}_${part} "${${prefix}_${part}}" PARENT_SCOPE)
  endforeach()
endfunction()

foreach(file IN LISTS shard_files)
  read_cases(${file} shard)  # adds to what earlier shards gave
endforeach()

# The whole suite in one run, not sharded, as the reference.
file(GLOB program ${WORK_DIR}/root/*/execroot/tavu_bazel_example/bazel-out/*/bin/suite_test)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TEST_TOTAL_SHARDS --unset=TEST_SHARD_INDEX
                        TAVU_EXAMPLE_FAIL=1 TAVU_TEST_JUNIT_FILE=${WORK_DIR}/whole.xml ${program}
  OUTPUT_QUIET RESULT_VARIABLE status)
read_cases(${WORK_DIR}/whole.xml whole)
list(LENGTH whole_ tests)
list(LENGTH whole_failure failures)
if(NOT status EQUAL 101 OR tests LESS 5 OR NOT failures EQUAL 1)
  message(FATAL_ERROR "the whole suite ended with ${status} after ${tests} tests, ${failures} failed")
endif()
foreach(part "" failure skipped)
  if(NOT shard_${part} STREQUAL whole_${part})
    message(FATAL_ERROR "the shards' ${part} test cases differ from the whole suite's:\n"
      "shards: ${shard_${part}}\nwhole:  ${whole_${part}}")
  endif()
endforeach()

# Bazel's test filter reaches the runner as TESTBRIDGE_TEST_ONLY: the shards together hold exactly the
# tests whose names contain it. Only the test actions run again.
execute_process(
  COMMAND bazel --batch --output_user_root=${WORK_DIR}/root test //:suite_test --symlink_prefix=/
          --test_filter=example::adds
  WORKING_DIRECTORY ${workspace} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "bazel test --test_filter=example::adds ended with ${status}, not 0:\n${output}")
endif()
foreach(file IN LISTS shard_files)
  read_cases(${file} filtered)
endforeach()
set(adding ${whole_})
list(FILTER adding INCLUDE REGEX "^classname=\"example\" name=\"adds")
list(LENGTH adding adding_tests)
if(NOT filtered_ STREQUAL adding OR NOT adding_tests EQUAL 3)
  message(FATAL_ERROR "with --test_filter=example::adds the shards ran:\n${filtered_}\nnot:\n${adding}")
endif()
# A test that hangs, under a time-out of 10 s: the run ends itself before Bazel would, so that Bazel
# keeps the runner's test.xml, where the test that hung has failed and the others passed.
execute_process(
  COMMAND bazel --batch --output_user_root=${WORK_DIR}/root test //:hang_test --symlink_prefix=/ --test_timeout=10
          --test_output=errors
  WORKING_DIRECTORY ${workspace} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 3 OR output MATCHES "TIMEOUT")
  message(FATAL_ERROR "bazel test //:hang_test ended with ${status}, not 3 with a failed test:\n${output}")
endif()
file(GLOB hang_file ${WORK_DIR}/root/*/execroot/tavu_bazel_example/bazel-out/*/testlogs/hang_test/test.xml)
read_cases(${hang_file} hang hang_test)
if(NOT hang_ STREQUAL "classname=\"hangs\" name=\"finishes\";classname=\"hangs\" name=\"waits_for_ever\""
   OR NOT hang_failure STREQUAL "classname=\"hangs\" name=\"waits_for_ever\"")
  message(FATAL_ERROR "the hung run's test.xml holds ${hang_}, failed ${hang_failure}")
endif()
file(READ ${hang_file} hang_document)
if(NOT hang_document MATCHES "test timed out: the run ended itself after 9s")
  message(FATAL_ERROR "the hung test's failure does not say it timed out:\n${hang_document}")
endif()
message(STATUS "bazel test ran ${tests} tests in 3 shards in ${seconds} s, each exactly once, and ${adding_tests} with a filter; "
  "the hung test was named in test.xml")
