# Run by a test program's build (see tovel_tests): lists the program's test suites and
# writes one ctest test per suite, which runs the whole suite in one process.
#
#   cmake -DPROGRAM=... -DOUT=... -DENVIRONMENT=... -DTIMEOUT=... -P SuiteTests.cmake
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
  string(APPEND text "add_test([==[${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
