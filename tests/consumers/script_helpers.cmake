# What the check scripts (cmake -P) share.
include_guard(GLOBAL)

# Stops unless every named variable was given with -D.
function(require_variables script)
  foreach(name IN LISTS ARGN)
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "${script} needs -D${name}=...")
    endif()
  endforeach()
endfunction()

# Runs a command; stops with its output when it fails.
function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()
