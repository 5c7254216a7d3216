# Fails when a link line of the build lists one of our static libraries twice:
# CMake repeats an archive only to break a dependency cycle, so a repeat means
# a library reaches upward. Run as `cmake -DBUILD_FILE=... -P LinkLines.cmake`.
cmake_policy(VERSION 3.25)
file(STRINGS "${BUILD_FILE}" lines REGEX "^  LINK_LIBRARIES = ")
set(faults 0)
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "[^ ]*libdc_[a-z_]*\\.a" libs "${line}")
  set(seen)
  foreach(lib IN LISTS libs)
    if(lib IN_LIST seen)
      message(SEND_ERROR "listed twice on one link line: ${lib}")
      math(EXPR faults "${faults} + 1")
    endif()
    list(APPEND seen ${lib})
  endforeach()
endforeach()
list(LENGTH lines count)
message(STATUS "${count} link lines, ${faults} repeated libraries")
