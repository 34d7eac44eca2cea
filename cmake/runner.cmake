# The test runner library: every source under runner/ and runner/report/.
file(GLOB TAVU_RUNNER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/runner/*.cpp
  ${CMAKE_SOURCE_DIR}/runner/report/*.cpp)
add_library(tavu_test_runner STATIC ${TAVU_RUNNER_SOURCES})
target_include_directories(tavu_test_runner PUBLIC ${CMAKE_SOURCE_DIR})
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# Panic backtraces are symbolised with elfutils' libdw, linked statically.
target_link_libraries(tavu_test_runner PUBLIC Threads::Threads PkgConfig::UTF8PROC
  -l:libdw.a -l:libelf.a -l:libz.a -l:liblzma.a -l:libbz2.a ${CMAKE_DL_LIBS})
