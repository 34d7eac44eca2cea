# Builds every C++ example of the README against the installed runner, so that an example that
# stops compiling fails the tests.
#
#   cmake -DREADME=<README.md> -DWORK_DIR=<scratch dir> -DINSTALL_DIR=<installed runner>
#         -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -P check_readme_examples.cmake
#
# The rule, for whoever writes the README:
# - A block opened by a line that is exactly ```cpp is one translation unit, compiled as C++20
#   against tavu::test with nothing added (so it has its own #include lines).
# - A block that defines `int main(` is linked and run, and must exit with 0; a block that declares
#   tests (TAVU_TEST, TAVU_BENCH) is linked with tavu::test_main; any other block is only compiled.
# - A fragment that needs declarations from elsewhere carries the line
#   <!-- not compiled: REASON -->
#   as the last non-blank line before its fence; it is skipped and named in the output.
# Compiler messages point at README.md's own lines.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)
require_variables(check_readme_examples.cmake README WORK_DIR INSTALL_DIR GENERATOR CXX_COMPILER)

set(source ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/readme/CMakeLists.txt DESTINATION ${source})
file(MAKE_DIRECTORY ${source}/blocks)

# A line feed in front, so that a fence on the first line is found like any other.
file(READ ${README} text)
string(PREPEND text "\n")
set(fence "\n```cpp\n")
string(LENGTH "${fence}" fence_length)
set(consumed 0)  # characters of text before `rest`
set(rest "${text}")
set(compiled 0)
while(TRUE)
  string(FIND "${rest}" "${fence}" open)
  if(open EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${rest}" 0 ${open} before)
  math(EXPR body_start "${open} + ${fence_length}")
  string(SUBSTRING "${rest}" ${body_start} -1 rest)
  string(FIND "${rest}" "\n```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${README}: a ```cpp block is never closed")
  endif()
  string(SUBSTRING "${rest}" 0 ${close} body)
  math(EXPR fence_at "${consumed} + ${open}")
  math(EXPR consumed "${consumed} + ${body_start} + ${close}")
  string(SUBSTRING "${rest}" ${close} -1 rest)

  # The fence's line: one past the line feeds before it (the one put in front included).
  string(SUBSTRING "${text}" 0 ${fence_at} head)
  string(REGEX MATCHALL "\n" line_feeds "${head}")
  list(LENGTH line_feeds fence_line)
  math(EXPR fence_line "${fence_line} + 1")
  math(EXPR first_line "${fence_line} + 1")

  if(before MATCHES "<!-- not compiled:([^\n]*)-->[ \t\n]*$")
    message(STATUS "README.md:${fence_line}: not compiled:${CMAKE_MATCH_1}")
    continue()
  endif()
  file(WRITE ${source}/blocks/readme_line_${fence_line}.cpp "#line ${first_line} \"README.md\"\n${body}\n")
  math(EXPR compiled "${compiled} + 1")
endwhile()
if(compiled EQUAL 0)
  message(FATAL_ERROR "${README} has no ```cpp block to compile")
endif()

run_checked("configuring the README's examples" ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${INSTALL_DIR})
# Every block that fails, not only the first.
set(keep_going "")
if(GENERATOR MATCHES "Ninja")
  set(keep_going -- -k 0)
elseif(GENERATOR MATCHES "Makefiles")
  set(keep_going -- -k)
endif()
run_checked("building the README's examples" ${CMAKE_COMMAND} --build ${build} ${keep_going})

file(STRINGS ${build}/programs.txt programs)
foreach(program IN LISTS programs)
  run_checked("running ${program}" ${program})
endforeach()
message(STATUS "${compiled} C++ blocks of README.md compiled")
