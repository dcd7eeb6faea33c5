# Runs tovel-battle-steps twice, in two processes, and checks that both runs print the
# same lines byte for byte; then checks the run against the kept lines, which names the
# first differing frame and its components. Given PROGRAM, SCENARIO, FRAMES, GOLDEN, OUT,
# and EXTRA (further flags, such as --transcript) when the run wants them.
set(args --scenario ${SCENARIO} --frames ${FRAMES} ${EXTRA})
execute_process(COMMAND ${PROGRAM} ${args} OUTPUT_VARIABLE first RESULT_VARIABLE first_rc)
execute_process(COMMAND ${PROGRAM} ${args} OUTPUT_VARIABLE second RESULT_VARIABLE second_rc)
if(NOT first_rc EQUAL 0 OR NOT second_rc EQUAL 0)
  message(FATAL_ERROR "tovel-battle-steps failed: ${first_rc} ${second_rc}")
endif()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs of tovel-battle-steps --scenario ${SCENARIO} differ")
endif()
execute_process(COMMAND ${PROGRAM} ${args} --check ${GOLDEN} ERROR_VARIABLE why RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  file(WRITE ${OUT} "${first}")
  message(FATAL_ERROR "tovel-battle-steps differs from ${GOLDEN}:\n${why}this run's lines are in ${OUT}")
endif()
