# Checks that a program neither needs nor carries the system libraries the runner loads when first
# needed (base/shared_library.hpp): either would cost every test program its start-up or its size.
# Usage: cmake -DPROGRAM=<program> -DREADELF=<readelf> -DNM=<nm> -P loaded_libraries_check.cmake
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed")
endif()
if(dynamic MATCHES "NEEDED[^\n]*\\[(libtinfo|libdw)[^]]*\\]")
  message(FATAL_ERROR "${PROGRAM} needs ${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} ${PROGRAM} failed")
endif()
# One function of each, defined (linked in) or undefined (bound at start-up).
foreach(symbol setupterm dwfl_begin)
  if(symbols MATCHES "[ \t]${symbol}(@|\n)")
    message(FATAL_ERROR "${PROGRAM} links ${symbol}")
  endif()
endforeach()
