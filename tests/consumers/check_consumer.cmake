# Builds and runs a project that brings the runner in one of the ways a C++ team does, outside this
# tree, and checks what a user of it would see.
#
#   cmake -DWAY=<way> -DSOURCE_DIR=<runner source> -DWORK_DIR=<scratch dir> -DGENERATOR=<generator>
#         -DCXX_COMPILER=<compiler> [-DINSTALL_DIR=<prefix>] [-DBUILD_DIR=<runner build>] -P check_consumer.cmake
#
# WAY is one of
#   install           `cmake --install BUILD_DIR` into INSTALL_DIR, afresh (what find_package uses)
#   add_subdirectory  the runner's source tree added as a subdirectory
#   fetch_content     FetchContent from a git repository made of this tree's files as they are now
#                     (uncommitted and untracked ones included)
#   find_package      find_package(tavu_test) from INSTALL_DIR
#
# A consumer is the folder <way>/ (its CMakeLists.txt) with tests/, copied to WORK_DIR/source. Its
# run must print expected_output.txt (thread ids and times masked) and exit with 101 (one test
# fails on purpose, to show its panic location relative to the consumer's root). The runner must
# leave the consumer's source tree as it was and put no setting of its own build into the
# consumer's cache.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require_variables(check_consumer.cmake WAY SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER)
set(CONSUMERS_DIR ${CMAKE_CURRENT_LIST_DIR})

# Every file under DIR with its hash, one per line.
function(tree_fingerprint dir out_var)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(result "")
  foreach(file IN LISTS files)
    if(IS_DIRECTORY ${dir}/${file})
      string(APPEND result "${file}/\n")
    else()
      file(SHA256 ${dir}/${file} hash)
      string(APPEND result "${file} ${hash}\n")
    endif()
  endforeach()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

if(WAY STREQUAL "install")
  require_variables("WAY=install" BUILD_DIR INSTALL_DIR)
  file(REMOVE_RECURSE ${INSTALL_DIR})
  run_checked("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${INSTALL_DIR})
  # The library and nothing of this project's own programs and tests.
  file(GLOB_RECURSE installed RELATIVE ${INSTALL_DIR} ${INSTALL_DIR}/*)
  list(FILTER installed EXCLUDE REGEX "^(include/tavu_test/.*\\.hpp|lib/libtavu_test(_main)?\\.a|lib/cmake/tavu_test/.*\\.cmake)$")
  if(installed)
    message(FATAL_ERROR "installed besides the library: ${installed}")
  endif()
  foreach(file include/tavu_test/tavu/test.hpp lib/libtavu_test.a lib/libtavu_test_main.a lib/cmake/tavu_test/tavu_testConfig.cmake)
    if(NOT EXISTS ${INSTALL_DIR}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # A package that names the tree it was built from breaks once that tree moves, and hands its
  # settings (its root's prefix map) to every consumer.
  file(GLOB package_files ${INSTALL_DIR}/lib/cmake/tavu_test/*.cmake)
  foreach(file IN LISTS package_files)
    file(READ ${file} content)
    foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
      string(FIND "${content}" "${tree}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${file} names ${tree}")
      endif()
    endforeach()
  endforeach()
  return()
endif()

set(consumer ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${CONSUMERS_DIR}/${WAY}/CMakeLists.txt ${CONSUMERS_DIR}/tests DESTINATION ${consumer})

if(WAY STREQUAL "add_subdirectory")
  set(way_args -DTAVU_TEST_SOURCE_DIR=${SOURCE_DIR})
elseif(WAY STREQUAL "fetch_content")
  set(repository ${WORK_DIR}/repository)
  execute_process(COMMAND git ls-files --cached --others --exclude-standard
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE listed ERROR_VARIABLE listed
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files in ${SOURCE_DIR} failed:\n${listed}")
  endif()
  string(REPLACE "\n" ";" listed "${listed}")
  foreach(file IN LISTS listed)
    # Files deleted in the work tree but not yet in the index are listed too. Only files are
    # copied: a directory here (a nested repository) would bring this build directory along.
    if(file STREQUAL "" OR IS_DIRECTORY ${SOURCE_DIR}/${file} OR NOT EXISTS ${SOURCE_DIR}/${file})
      continue()
    endif()
    get_filename_component(dir ${repository}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SOURCE_DIR}/${file} ${repository}/${file})
  endforeach()
  # An identity of its own: the machine may have none configured.
  set(git git -C ${repository} -c user.name=consumer-check -c user.email=consumer-check@localhost
      -c commit.gpgsign=false)
  run_checked("git init" ${git} init --quiet)
  run_checked("git add" ${git} add --all)
  run_checked("git commit" ${git} commit --quiet --message "The runner as it is in ${SOURCE_DIR}")
  execute_process(COMMAND ${git} rev-parse HEAD OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(way_args -DTAVU_TEST_GIT_REPOSITORY=file://${repository} -DTAVU_TEST_GIT_TAG=${commit})
elseif(WAY STREQUAL "find_package")
  require_variables("WAY=find_package" INSTALL_DIR)
  set(way_args -DCMAKE_PREFIX_PATH=${INSTALL_DIR})
else()
  message(FATAL_ERROR "unknown WAY ${WAY}")
endif()

tree_fingerprint(${consumer} before)
# The consumer's own choices only: no build type unless it picks one.
unset(ENV{CMAKE_BUILD_TYPE})
run_checked("configuring the ${WAY} consumer" ${CMAKE_COMMAND} -S ${consumer} -B ${build} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${way_args})
run_checked("building the ${WAY} consumer" ${CMAKE_COMMAND} --build ${build})

# Only the library: none of the runner's own programs and tests.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target help OUTPUT_VARIABLE targets)
foreach(own hardware_e2e suite_tests runner_tests fixture_suite runner_bench k7q5_stand_in gtest)
  if(targets MATCHES "(^|\n)${own}[:\n]")
    message(FATAL_ERROR "the ${WAY} consumer's build has the runner's own target ${own}")
  endif()
endforeach()
# Nothing of the runner's own build settings forced on the consumer.
file(STRINGS ${build}/CMakeCache.txt cache REGEX "^(CMAKE_BUILD_TYPE|CMAKE_CXX_STANDARD|CMAKE_CXX_FLAGS|TAVU_SANITIZE|INSTALL_GTEST|BUILD_GMOCK)[:=]")
list(FILTER cache EXCLUDE REGEX "^(CMAKE_BUILD_TYPE|CMAKE_CXX_FLAGS):STRING=$")
if(cache)
  message(FATAL_ERROR "the runner set in the ${WAY} consumer's cache: ${cache}")
endif()

# An empty environment: no backtrace, capture or thread setting of the caller's.
execute_process(COMMAND env -i ${build}/smoke_tests --test-threads=1
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
tree_fingerprint(${consumer} after)
if(NOT before STREQUAL after)
  message(FATAL_ERROR "the ${WAY} consumer's source tree changed.\nbefore:\n${before}\nafter:\n${after}")
endif()

string(REGEX REPLACE "(thread '[^'\n]*' )\\([0-9]+\\)" "\\1(<tid>)" out "${out}")
string(REGEX REPLACE "finished in [0-9]+\\.[0-9][0-9]s" "finished in <time>s" out "${out}")
file(READ ${CONSUMERS_DIR}/expected_output.txt expected)
if(NOT status EQUAL 101 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
  file(WRITE ${WORK_DIR}/actual_output.txt "${out}")
  message(FATAL_ERROR "the ${WAY} consumer's run differs: exit ${status} (expected 101)\n"
    "standard error:\n${err}\nstandard output (masked, in ${WORK_DIR}/actual_output.txt):\n${out}\n"
    "expected (${CONSUMERS_DIR}/expected_output.txt):\n${expected}")
endif()
message(STATUS "the ${WAY} consumer built and ran as expected")
