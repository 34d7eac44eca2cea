# Compiler settings of this project's own build (never applied when another project includes it).
set(TAVU_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")

add_compile_options(-Wall -Wextra)
# Packed relative relocations: far fewer relocation pages to read at start-up, which every run pays.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" TAVU_LINKER_PACKS_RELOCATIONS)
if(TAVU_LINKER_PACKS_RELOCATIONS)
  add_link_options("-Wl,-z,pack-relative-relocs")
endif()

# A sanitizer build is for finding faults, not for timing: -O1 keeps the sanitizers' reports exact and
# builds in half the time -O2 -g takes; -g1's line tables are all that reports and backtraces read.
if(NOT TAVU_SANITIZE STREQUAL "")
  add_compile_options(-O1 -g1)
endif()
if(TAVU_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TAVU_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TAVU_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TAVU_SANITIZE must be empty, address or thread")
endif()
