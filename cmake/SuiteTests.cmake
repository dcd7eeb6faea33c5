# Run by a test program's build (see tovel_tests): lists the program's test suites and
# writes one ctest test per suite, which runs the whole suite in one process. A suite named
# in the SECONDS file (a suite and its seconds per line) gets them as its cost, so ctest
# starts the longest suites first and its jobs end together instead of one long suite
# running alone at the end.
#
#   cmake -DPROGRAM=... -DOUT=... -DENVIRONMENT=... -DTIMEOUT=... [-DSECONDS=...] -P SuiteTests.cmake
if(SECONDS AND EXISTS "${SECONDS}")
  file(STRINGS "${SECONDS}" cost_lines REGEX "^[A-Za-z_0-9/]+ [0-9.]+$")
  foreach(cost_line IN LISTS cost_lines)
    string(REPLACE " " ";" cost_pair "${cost_line}")
    list(GET cost_pair 0 cost_suite)
    list(GET cost_pair 1 cost_seconds)
    set("cost_of_${cost_suite}" "${cost_seconds}")
  endforeach()
endif()
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  TIMEOUT 60 OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests: ${result}\n${listing}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(text "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite's line starts at the left edge and ends with its dot (and, for a typed suite,
  # the type's comment); its tests' lines are indented.
  if(line STREQUAL "" OR line MATCHES "^ " OR line MATCHES "^Running main" OR NOT line MATCHES "\\.")
    continue()
  endif()
  string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  set(cost "")
  if(DEFINED "cost_of_${suite}")
    set(cost " COST ${cost_of_${suite}}")
  endif()
  string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}${cost})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
