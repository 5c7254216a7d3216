# Run after a test executable links (cmake -P): lists its tests and writes a
# CTest file with one entry per test suite, each running that suite alone in
# one process. Inputs: EXE, OUT, LABEL, WORKDIR, EMULATOR (a ;-list, may be
# empty), TIMEOUT.
set(prefix)
if(EMULATOR)
  set(prefix ${EMULATOR})
endif()
execute_process(COMMAND ${prefix} ${EXE} --gtest_list_tests
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE rc
                TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()

# A suite line starts in the first column and ends in '.', maybe followed by
# a comment ("  # TypeParam = ..."); test lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites ${CMAKE_MATCH_1})
  endif()
endforeach()

set(quoted_prefix)
foreach(part IN LISTS prefix)
  string(APPEND quoted_prefix " [==[${part}]==]")
endforeach()
set(content "# Written by SuiteTests.cmake from ${EXE} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  set(test "${LABEL}/${suite}")
  string(APPEND content
    "add_test([==[${test}]==]${quoted_prefix} [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
    "LABELS [==[${LABEL}]==] TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE ${OUT} "${content}")
