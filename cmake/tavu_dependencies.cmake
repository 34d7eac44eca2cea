# The system libraries this project's own tests link, as imported targets.
#
# Each is linked statically where Debian installs an archive: every test run starts the program, and
# mapping and relocating one more shared library is a measurable part of a short run's cost.
include_guard(GLOBAL)

function(tavu_static_or_pkg_config target archive pkg_module)
  if(TARGET ${target})
    return()
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  string(MAKE_C_IDENTIFIER "TAVU_STATIC_${archive}" found_var)
  find_library(${found_var} NAMES ${archive})
  if(${found_var})
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${${found_var}}")
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${pkg_module} REQUIRED IMPORTED_TARGET GLOBAL ${pkg_module})
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::${pkg_module})
  endif()
endfunction()

# The runner's library links none of them: it loads the system libraries it uses when first needed
# (base/shared_library.hpp), so that a test program neither carries nor maps them otherwise, and only
# their headers are needed to build.
# ncurses' libtinfo is loaded when the first terminal type is looked up, which a run does only with
# colour on (report/terminal_colors.cpp): without its shared library (libtinfo6) a run is uncoloured.
# Panic backtraces are symbolised with elfutils' libdw, loaded when the first one is written
# (failure/backtrace.cpp): without its shared library (libdw1) frames show their addresses only.
