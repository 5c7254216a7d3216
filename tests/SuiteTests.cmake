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
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(count_${suite} 0)
  elseif(suite AND line MATCHES "^  [^ ]")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()

set(quoted_prefix)
foreach(part IN LISTS prefix)
  string(APPEND quoted_prefix " [==[${part}]==]")
endforeach()
set(content "# Written by SuiteTests.cmake from ${EXE} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  set(test "${LABEL}/${suite}")
  # A suite runs its tests one after another: a long one (the city's
  # deliveries, each minutes of game under the sanitizers) gets a share of
  # the limit per test, so a busy machine does not time it out.
  math(EXPR limit "${count_${suite}} * ${TIMEOUT} / 3")
  if(limit LESS TIMEOUT)
    set(limit ${TIMEOUT})
  endif()
  string(APPEND content
    "add_test([==[${test}]==]${quoted_prefix} [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
    "LABELS [==[${LABEL}]==] TIMEOUT ${limit})\n")
endforeach()
file(WRITE ${OUT} "${content}")
