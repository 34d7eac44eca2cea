# Finds the tests of a runner program and writes the CTest file that adds them (see
# tavu_discover_tests.cmake). Run as `cmake -DSETTINGS=<settings file> -P tavu_discover_tests_script.cmake`.
cmake_minimum_required(VERSION 3.25)

include(${SETTINGS})
include(${CMAKE_CURRENT_LIST_DIR}/tavu_discover_tests.cmake)

# The elements of the list in `list_var`, each as a quoted argument, separated by spaces.
function(quoted_arguments out_var list_var)
  set(result "")
  foreach(element IN LISTS ${list_var})
    _tavu_quoted_argument(element "${element}")
    string(APPEND result " ${element}")
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

function(member out_var line key)
  string(JSON value ERROR_VARIABLE missing GET "${line}" ${key})
  if(missing)
    message(FATAL_ERROR "${PROGRAM} --list gave a line without \"${key}\": ${line}")
  endif()
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# The listing comes in JSON lines, with each test's kind; its format needs the unstable options,
# which this run may use whatever the tests' runs do.
set(listing_args ${EXTRA_ARGS} --list --format json)
if(NOT EXTRA_ARGS MATCHES "(^|;)-Z")
  list(APPEND listing_args -Z unstable-options)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TAVU_TEST_UNSTABLE=1 TAVU_TEST_LIST_KIND=1 ${PROGRAM} ${listing_args}
  WORKING_DIRECTORY ${WORKING_DIRECTORY}
  TIMEOUT ${DISCOVERY_TIMEOUT}
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  file(REMOVE "${TESTS_FILE}")
  message(FATAL_ERROR "finding the tests of ${TARGET}: ${PROGRAM} --list ended with ${status}\n${errors}${listing}")
endif()

_tavu_split_lines(lines "${listing}")

_tavu_quoted_argument(program "${PROGRAM}")
quoted_arguments(extra_args EXTRA_ARGS)
# A test's name follows `--`, so one that starts with a dash (or is empty) is still a name.
set(exact "--exact")
if(EXTRA_ARGS MATCHES "(^|;)--exact(;|$)")
  set(exact "")
endif()
_tavu_quoted_argument(working_directory "${WORKING_DIRECTORY}")

# LABELS given in PROPERTIES join the kind's label; the others are set as given.
set(extra_labels "")
set(other_properties "")
set(property "")
foreach(element IN LISTS PROPERTIES)
  if(property STREQUAL "")
    set(property "${element}")
    continue()
  endif()
  if(property STREQUAL "LABELS")
    string(APPEND extra_labels ";${element}")
  else()
    _tavu_quoted_argument(name_text "${property}")
    _tavu_quoted_argument(value_text "${element}")
    string(APPEND other_properties " ${name_text} ${value_text}")
  endif()
  set(property "")
endforeach()

set(content "# Written by tavu_discover_tests from `${PROGRAM} --list`.\n")
foreach(element IN LISTS lines)
  _tavu_line_text(line "${element}")
  if(line STREQUAL "")
    continue()
  endif()
  member(event "${line}" event)
  if(NOT event STREQUAL "discovered")
    continue()
  endif()
  member(type "${line}" type)
  member(name "${line}" name)
  member(ignored "${line}" ignore)
  member(reason "${line}" ignore_message)
  member(source "${line}" source_path)
  member(source_line "${line}" start_line)
  member(kind "${line}" kind)

  # Tests of one name are one exact selection, so they are one CTest test.
  string(MD5 key "${name}")
  if(DEFINED seen_${key})
    continue()
  endif()
  set(seen_${key} TRUE)

  _tavu_quoted_argument(test_name "${TEST_PREFIX}${name}")
  _tavu_quoted_argument(selected_name "${name}")
  if(type STREQUAL "benchmark")
    set(labels "benchmark${extra_labels}")
  else()
    set(labels "${kind}${extra_labels}")
  endif()
  _tavu_quoted_argument(labels "${labels}")
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${SOURCE_ROOT}" NORMALIZE)
  _tavu_quoted_argument(backtrace "${source};${source_line};${type}")
  # FILE:LINE, which IDEs read to jump to the test; one value, so a semicolon in the path is escaped.
  string(REPLACE ";" "\\;" source_path "${source}")
  _tavu_quoted_argument(definition "${source_path}:${source_line}")
  string(APPEND content "add_test(${test_name} ${program}${extra_args} ${exact} -- ${selected_name})\n")
  # The variables that split one run over several machines would leave a one-test run empty, and a
  # build system's filter would add tests to it.
  string(APPEND content "set_tests_properties(${test_name} PROPERTIES LABELS ${labels}"
    " WORKING_DIRECTORY ${working_directory} _BACKTRACE_TRIPLES ${backtrace} DEF_SOURCE_LINE ${definition}"
    " ENVIRONMENT_MODIFICATION \"TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:;TEST_SHARD_STATUS_FILE=unset:"
    ";TESTBRIDGE_TEST_ONLY=unset:\"")
  if(ignored)
    string(REPLACE ";" "\\;" reason "${reason}")
    _tavu_quoted_argument(reason "TAVU_TEST_IGNORE_REASON=${reason}")
    string(APPEND content " DISABLED TRUE ENVIRONMENT ${reason}")
  endif()
  string(APPEND content "${other_properties})\n")
endforeach()
file(WRITE "${TESTS_FILE}" "${content}")
