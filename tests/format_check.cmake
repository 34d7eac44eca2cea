# Checks that every C++ file of the project is formatted as .clang-format says.
# Usage: cmake -DSOURCE_DIR=<project root> -DCLANG_FORMAT=<clang-format> -P format_check.cmake
set(folders bench crates examples fuzz runner tests tools)
set(files "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp)
  list(APPEND files ${found})
endforeach()
# Its lines and columns are the suite's contract: the test table and the panic reports point at
# them, so it keeps the layout that puts its test's name where the table says.
list(REMOVE_ITEM files ${SOURCE_DIR}/crates/tavu-runtime/tests/hardware_e2e.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result ERROR_VARIABLE said)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "not formatted as .clang-format says (clang-format -i FILE fixes it):\n${said}")
endif()
list(LENGTH files count)
message(STATUS "${count} files formatted")
