# The hardware end-to-end suite and the stand-in for the K7Q5 runner it launches.
set(TAVU_RUNNER_PATH "${CMAKE_SOURCE_DIR}/target/debug/tavu-hardware-e2e")
