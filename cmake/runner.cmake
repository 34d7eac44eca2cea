# The test runner library: every source under runner/ and runner/report/.
file(GLOB TAVU_RUNNER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/runner/*.cpp
  ${CMAKE_SOURCE_DIR}/runner/report/*.cpp)
add_library(tavu_test_runner STATIC ${TAVU_RUNNER_SOURCES})
target_include_directories(tavu_test_runner PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(tavu_test_runner PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
# Links the runner with a library's static archive where Debian installs one, else with the shared
# library that pkg-config names.
function(tavu_link_preferring_static archive pkg_module)
  string(MAKE_C_IDENTIFIER "TAVU_STATIC_${archive}" found_var)
  find_library(${found_var} NAMES ${archive})
  if(${found_var})
    target_link_libraries(tavu_test_runner PRIVATE ${${found_var}})
  else()
    pkg_check_modules(${pkg_module} REQUIRED IMPORTED_TARGET ${pkg_module})
    target_link_libraries(tavu_test_runner PRIVATE PkgConfig::${pkg_module})
  endif()
endfunction()

# Unicode categories for quoted texts. Static: every run starts the program, and mapping and
# relocating one more shared library is a measurable part of a short run's cost.
tavu_link_preferring_static(libutf8proc.a libutf8proc)
# Panic backtraces are symbolised with elfutils' libdw, linked statically with what it needs.
target_link_libraries(tavu_test_runner PRIVATE
  -l:libdw.a -l:libelf.a -l:libz.a -l:liblzma.a -l:libbz2.a ${CMAKE_DL_LIBS})
# Terminal capability database access for coloured reports; static for the same reason.
tavu_link_preferring_static(libtinfo.a tinfo)
