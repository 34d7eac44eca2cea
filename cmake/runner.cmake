# The test runner library: every source under runner/ and runner/report/.
file(GLOB TAVU_RUNNER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/runner/*.cpp
  ${CMAKE_SOURCE_DIR}/runner/report/*.cpp)
add_library(tavu_test_runner STATIC ${TAVU_RUNNER_SOURCES})
target_include_directories(tavu_test_runner PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tavu_test_runner PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
# Unicode categories for quoted texts. Linked statically: every run starts the program, and mapping
# and relocating one more shared library is a measurable part of a short run's cost.
find_library(TAVU_UTF8PROC_STATIC NAMES libutf8proc.a)
if(TAVU_UTF8PROC_STATIC)
  target_link_libraries(tavu_test_runner PRIVATE ${TAVU_UTF8PROC_STATIC})
else()
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  target_link_libraries(tavu_test_runner PRIVATE PkgConfig::UTF8PROC)
endif()
# Panic backtraces are symbolised with elfutils' libdw, linked statically with what it needs.
target_link_libraries(tavu_test_runner PRIVATE
  -l:libdw.a -l:libelf.a -l:libz.a -l:liblzma.a -l:libbz2.a ${CMAKE_DL_LIBS})
# Terminal capability database access for coloured reports; the static archive keeps the program
# free of a run-time dependency on it where the archive is installed.
find_library(TAVU_TINFO_STATIC NAMES libtinfo.a)
if(TAVU_TINFO_STATIC)
  target_link_libraries(tavu_test_runner PRIVATE ${TAVU_TINFO_STATIC})
else()
  pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
  target_link_libraries(tavu_test_runner PRIVATE PkgConfig::TINFO)
endif()
