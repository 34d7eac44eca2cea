# tavu_discover_tests: one CTest test per test of a runner program, found by asking the built program.
#
#   tavu_discover_tests(<target>
#                       [TEST_PREFIX <prefix>]
#                       [EXTRA_ARGS <arg>...]
#                       [PROPERTIES <name> <value>...]
#                       [WORKING_DIRECTORY <dir>]
#                       [DISCOVERY_TIMEOUT <seconds>]
#                       [DISCOVERY_MODE POST_BUILD|PRE_TEST]
#                       [SOURCE_ROOT <dir>])
#
# Each CTest test is named <prefix><test name>, with the test's name exactly as the program has it,
# and runs `<program> <extra args> --exact -- <test name>`. EXTRA_ARGS are options (never a format or
# name filters); the listing sees them too, so `--include-ignored` there enables ignored tests.
# Each test gets the label of its kind (unit, integration, doc, unclassified; benchmark for
# benchmarks, which run once as tests), its source file and line (the `backtrace` of
# `ctest --show-only=json-v1`, and DEF_SOURCE_LINE as FILE:LINE with the path absolute, which IDEs
# follow), and `PROPERTIES` (LABELS given there are added to the kind's). An ignored test is a
# disabled CTest test; its reason is in its environment as TAVU_TEST_IGNORE_REASON (`ctest -N -V`
# shows it). The tests are found after each build of the target (POST_BUILD, the default;
# CMAKE_TAVU_DISCOVER_TESTS_DISCOVERY_MODE changes it) or when ctest starts (PRE_TEST: for programs
# that cannot run on the build machine's build step, and for imported programs). The program records source paths relative to the top-level project's source
# directory; SOURCE_ROOT names another (for a program built by another project).
include_guard(GLOBAL)

# The lines of `text` as a list, one element per line. Three control bytes, which JSON lines never
# hold raw, stand in for the characters that would split or group list elements; _tavu_line_text
# gives an element back as its line.
function(_tavu_swap_list_characters out_var text to_stand_ins)
  set(characters_1 ";")
  set(characters_2 "[")
  set(characters_3 "]")
  foreach(code 1 2 3)
    string(ASCII ${code} stand_in)
    if(to_stand_ins)
      string(REPLACE "${characters_${code}}" "${stand_in}" text "${text}")
    else()
      string(REPLACE "${stand_in}" "${characters_${code}}" text "${text}")
    endif()
  endforeach()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_tavu_split_lines out_var text)
  _tavu_swap_list_characters(text "${text}" TRUE)
  string(REPLACE "\n" ";" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(_tavu_line_text out_var element)
  _tavu_swap_list_characters(element "${element}" FALSE)
  set(${out_var} "${element}" PARENT_SCOPE)
endfunction()

# `text` as one quoted CMake argument that reads back as exactly `text`: semicolons, brackets,
# quotes, `${`, control bytes and non-ASCII letters included.
function(_tavu_quoted_argument out_var text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out_var} "\"${text}\"" PARENT_SCOPE)
endfunction()

# `text` as a bracket argument whose closing bracket does not occur in it.
function(_tavu_bracket_argument out_var text)
  set(equals "=")
  while(TRUE)
    string(FIND "${text}]${equals}]" "]${equals}]" at)
    string(LENGTH "${text}" length)
    if(at EQUAL length)
      break()
    endif()
    string(APPEND equals "=")
  endwhile()
  set(${out_var} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

function(tavu_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "TEST_PREFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;DISCOVERY_MODE;SOURCE_ROOT" "EXTRA_ARGS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavu_discover_tests: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "tavu_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_SOURCE_ROOT)
    set(arg_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # Long enough for a program that registers many tests on a loaded machine; a hang still ends.
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 20)
  endif()
  if(NOT arg_DISCOVERY_MODE)
    if(CMAKE_TAVU_DISCOVER_TESTS_DISCOVERY_MODE)
      set(arg_DISCOVERY_MODE ${CMAKE_TAVU_DISCOVER_TESTS_DISCOVERY_MODE})
    else()
      set(arg_DISCOVERY_MODE POST_BUILD)
    endif()
  endif()
  if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
    message(FATAL_ERROR "tavu_discover_tests: DISCOVERY_MODE must be POST_BUILD or PRE_TEST, not ${arg_DISCOVERY_MODE}")
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported AND arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    message(FATAL_ERROR "tavu_discover_tests: ${target} is imported and never built here; use DISCOVERY_MODE PRE_TEST")
  endif()

  # Several calls for one target keep apart.
  get_property(calls TARGET ${target} PROPERTY TAVU_DISCOVER_TESTS_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY TAVU_DISCOVER_TESTS_CALLS ${calls})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}-tavu${calls}")

  # One list of tests per configuration of a multi-configuration generator.
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(generated_suffix "-$<CONFIG>")
    set(test_time_suffix "-\${CTEST_CONFIGURATION_TYPE}")
  else()
    set(generated_suffix "")
    set(test_time_suffix "")
  endif()

  # What the discovery script needs, as a file it includes: lists and odd characters survive.
  set(settings "")
  foreach(pair
      "PROGRAM;$<TARGET_FILE:${target}>" "TARGET;${target}" "TEST_PREFIX;${arg_TEST_PREFIX}"
      "WORKING_DIRECTORY;${arg_WORKING_DIRECTORY}" "DISCOVERY_TIMEOUT;${arg_DISCOVERY_TIMEOUT}"
      "SOURCE_ROOT;${arg_SOURCE_ROOT}" "TESTS_FILE;${base}-tests${generated_suffix}.cmake")
    list(POP_FRONT pair name)
    _tavu_bracket_argument(value "${pair}")
    string(APPEND settings "set(${name} ${value})\n")
  endforeach()
  foreach(name EXTRA_ARGS PROPERTIES)
    _tavu_bracket_argument(value "${arg_${name}}")
    string(APPEND settings "set(${name} ${value})\n")
  endforeach()
  file(GENERATE OUTPUT "${base}-settings${generated_suffix}.cmake" CONTENT "${settings}")

  # Beside this file, wherever the including project's scope is.
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tavu_discover_tests_script.cmake)
  set(discover ${CMAKE_COMMAND} "-DSETTINGS=${base}-settings${generated_suffix}.cmake"
      -P ${script})
  if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
    add_custom_command(TARGET ${target} POST_BUILD COMMAND ${discover}
      BYPRODUCTS "${base}-tests${generated_suffix}.cmake" VERBATIM)
    set(refresh "")
  else()
    # Found again whenever the program or the settings are newer than the list.
    set(refresh "\
if(NOT EXISTS \"\${tests}\" OR \"\${settings}\" IS_NEWER_THAN \"\${tests}\" OR \"\${program}\" IS_NEWER_THAN \"\${tests}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DSETTINGS=\${settings}\" -P \"${script}\"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"finding the tests of ${target} failed:\\n\${output}\")
  endif()
endif()
")
  endif()

  # Read by ctest: the list of tests once there is one, else a test that says why there is none.
  set(include_file "${base}-include.cmake")
  file(WRITE "${include_file}" "\
set(settings \"${base}-settings${test_time_suffix}.cmake\")
set(tests \"${base}-tests${test_time_suffix}.cmake\")
include(\"\${settings}\")
set(program \"\${PROGRAM}\")
${refresh}if(EXISTS \"\${tests}\")
  include(\"\${tests}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
