# Puts the freshly built stand-in at the runner path, unless a real runner is there.
# Usage: cmake -DSTAND_IN=<built stand-in> -DRUNNER_PATH=<absolute runner path> -P place_stand_in.cmake
# A file counts as an earlier stand-in when it carries the marker text that every stand-in embeds;
# anything else at the path is a real runner and is never touched.
foreach(required STAND_IN RUNNER_PATH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "place_stand_in.cmake needs -D${required}=...")
  endif()
endforeach()
set(MARKER "TAVU_K7Q5_RUNNER_STAND_IN_MARKER")

if(EXISTS "${RUNNER_PATH}" OR IS_SYMLINK "${RUNNER_PATH}")
  if(IS_DIRECTORY "${RUNNER_PATH}")
    message(STATUS "K7Q5 runner path ${RUNNER_PATH} is a directory; leaving it alone")
    return()
  endif()
  set(found "")
  if(EXISTS "${RUNNER_PATH}")
    file(STRINGS "${RUNNER_PATH}" found LIMIT_COUNT 1 REGEX "${MARKER}")
  endif()
  if(NOT found)
    message(STATUS "A K7Q5 runner that is not a stand-in is at ${RUNNER_PATH}; leaving it in place")
    return()
  endif()
  file(SHA256 "${RUNNER_PATH}" placed_hash)
  file(SHA256 "${STAND_IN}" built_hash)
  if(placed_hash STREQUAL built_hash)
    return()
  endif()
endif()

# Copy beside the target, then rename over it: a runner that is running keeps its old file, and a
# reader never sees half a program.
get_filename_component(runner_dir "${RUNNER_PATH}" DIRECTORY)
get_filename_component(stand_in_name "${STAND_IN}" NAME)
file(MAKE_DIRECTORY "${runner_dir}")
string(RANDOM LENGTH 12 suffix)
set(staging_dir "${runner_dir}/.stand-in-${suffix}")
file(COPY "${STAND_IN}" DESTINATION "${staging_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${staging_dir}/${stand_in_name}" "${RUNNER_PATH}")
file(REMOVE_RECURSE "${staging_dir}")
