# Shows that the architecture check fails where it should: in scratch copies of runner/ and the
# README, each with one bad include, the check must fail and name it.
# Usage: cmake -DSOURCE_DIR=<project root> -DSCRATCH_DIR=<empty directory> -P architecture_check_rejects.cmake
set(cases
  # file to change | line to add | what the check must say
  "base/utf8.cpp|#include \"report/json_text.hpp\"|runner/base/utf8.cpp: includes report/json_text.hpp, but base/ does not use report/"
  "records/duration.cpp|#include \"records/no_such_record.hpp\"|runner/records/duration.cpp: #include \"records/no_such_record.hpp names no header below runner/"
  "base/numbers.hpp|#include \"base/utf8.hpp\"|files that include each other, directly or through others: base/numbers"
)
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  set(scratch ${SCRATCH_DIR}/case)
  file(REMOVE_RECURSE ${scratch})
  file(COPY ${SOURCE_DIR}/runner ${SOURCE_DIR}/README.md DESTINATION ${scratch} PATTERN tests EXCLUDE)
  file(COPY ${SOURCE_DIR}/tests/architecture_check.cmake DESTINATION ${scratch}/tests)
  if(file STREQUAL "base/numbers.hpp")
    # With the line below, each of the two includes the other.
    file(APPEND ${scratch}/runner/base/utf8.hpp "\n#include \"base/numbers.hpp\"\n")
  endif()
  file(APPEND ${scratch}/runner/${file} "\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${scratch} -P ${scratch}/tests/architecture_check.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  string(REGEX REPLACE "[ \n]+" " " expected "${expected}")
  if(result EQUAL 0)
    string(APPEND failures "${file} + ${line}: the check passed\n")
  elseif(NOT said MATCHES "The architecture is told differently")
    string(APPEND failures "${file} + ${line}: the check failed otherwise: ${said}\n")
  else()
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${file} + ${line}: expected «${expected}» in: ${said}\n")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR}/case)
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
