# Run by a test program's build (see tovel_tests): lists the program's test suites and
# writes one ctest test per suite, which runs the whole suite in one process. A suite named
# in the SECONDS file (a suite and its seconds per line) gets them as its cost, so ctest
# starts the longest suites first and its jobs end together instead of one long suite
# running alone at the end. The suites the file does not name, the short ones, run up to
# GROUP together in one process (default 8): a sanitized test program costs about 0.2 s of
# CPU to start and end, which the tree's eight hundred short suites paid one by one, and
# six libraries' suites took half the time on two cores run so. Such a test is named after
# its suites, joined by "+", so ctest -R still finds each.
#
#   cmake -DPROGRAM=... -DOUT=... -DENVIRONMENT=... -DTIMEOUT=... [-DSECONDS=...] [-DGROUP=...]
#     -P SuiteTests.cmake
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
set(group_size 8)
if(GROUP)
  set(group_size ${GROUP})
endif()
set(group "")
macro(add_suite_test name filter cost)
  string(APPEND text "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}${cost})\n")
endmacro()
macro(flush_group)
  if(group)
    list(JOIN group "+" group_name)
    list(TRANSFORM group APPEND ".*" OUTPUT_VARIABLE group_filters)
    list(JOIN group_filters ":" group_filter)
    add_suite_test("${group_name}" "${group_filter}" "")
    set(group "")
  endif()
endmacro()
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
  math(EXPR count "${count} + 1")
  if(DEFINED "cost_of_${suite}")
    add_suite_test("${suite}" "${suite}.*" " COST ${cost_of_${suite}}")
    continue()
  endif()
  list(APPEND group "${suite}")
  list(LENGTH group grouped)
  if(grouped EQUAL group_size)
    flush_group()
  endif()
endforeach()
flush_group()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUT}.part" "${text}")
file(RENAME "${OUT}.part" "${OUT}")
