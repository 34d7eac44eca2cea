# libFuzzer targets for the command-line parser and every escaper of untrusted text, each in
# fuzz/<name>/ with its seed corpus (corpus/) and dictionary (<name>.dict); ./dev.sh fuzz runs them.
# A fuzz build is a build of its own: the runner library is instrumented for the fuzzer's coverage
# and for ASan+UBSan, so nothing else can link it.
if(TAVU_BUILD_TESTS OR TAVU_BUILD_SUITE OR NOT TAVU_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TAVU_BUILD_FUZZ is a build of its own: configure it with -DTAVU_BUILD_TESTS=OFF "
                      "-DTAVU_BUILD_SUITE=OFF and without TAVU_SANITIZE")
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
]] TAVU_COMPILER_HAS_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT TAVU_COMPILER_HAS_LIBFUZZER)
  message(FATAL_ERROR "TAVU_BUILD_FUZZ needs a compiler that brings libFuzzer (-fsanitize=fuzzer), such as clang")
endif()

find_package(nlohmann_json 3 REQUIRED)
find_package(LibXml2 REQUIRED)

set(TAVU_FUZZ_INSTRUMENTATION
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_compile_options(tavu_test PRIVATE ${TAVU_FUZZ_INSTRUMENTATION})

# What the targets share: reporting a property that fails, and a UTF-8 decoder of their own.
add_library(tavu_fuzz_support STATIC
  ${PROJECT_SOURCE_DIR}/fuzz/support/property.cpp
  ${PROJECT_SOURCE_DIR}/fuzz/support/utf8_reference.cpp)
target_include_directories(tavu_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(tavu_fuzz_support PRIVATE ${TAVU_FUZZ_INSTRUMENTATION})

# fuzz/<name>/<name>_fuzz.cpp, built as fuzz/<name>_fuzz in the build tree. The target
# tavu_fuzz_targets builds them all and the library they link.
add_custom_target(tavu_fuzz_targets)
function(tavu_fuzz_target name)
  set(target ${name}_fuzz)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/fuzz/${name}/${name}_fuzz.cpp)
  target_link_libraries(${target} PRIVATE tavu_fuzz_support ${ARGN})
  target_compile_options(${target} PRIVATE ${TAVU_FUZZ_INSTRUMENTATION})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(tavu_fuzz_targets ${target})
endfunction()

tavu_fuzz_target(command_line tavu_test)
tavu_fuzz_target(quoted_text tavu_test)
tavu_fuzz_target(json_text tavu_test nlohmann_json::nlohmann_json)
tavu_fuzz_target(xml_text tavu_test LibXml2::LibXml2)
tavu_fuzz_target(junit_case_names tavu_test)
