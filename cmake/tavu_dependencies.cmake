# The libraries the runner links, as imported targets. Included by this project's build and by the
# installed package's configuration, so that both find them the same way.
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

# Terminal capability database access for coloured reports.
tavu_static_or_pkg_config(tavu::dep_tinfo libtinfo.a tinfo)
# Panic backtraces are symbolised with elfutils' libdw, loaded when the first one is written
# (failure/backtrace.cpp): only its headers are needed to build, and its shared library (libdw1) to
# show function names and lines.
