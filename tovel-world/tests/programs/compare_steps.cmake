# Runs a headless harness twice, in two processes, and checks that both runs print the
# same lines byte for byte; then checks the run against the kept lines, which names the
# first differing frame and its components. FRAMES is 300 unless a caller gives it; ARGS
# are the harness's own arguments, put before the frame count.
if(NOT FRAMES)
  set(FRAMES 300)
endif()
separate_arguments(ARGS)
get_filename_component(harness ${PROGRAM} NAME)
execute_process(COMMAND ${PROGRAM} ${ARGS} --frames ${FRAMES} OUTPUT_VARIABLE first RESULT_VARIABLE first_rc)
execute_process(COMMAND ${PROGRAM} ${ARGS} --frames ${FRAMES} OUTPUT_VARIABLE second RESULT_VARIABLE second_rc)
if(NOT first_rc EQUAL 0 OR NOT second_rc EQUAL 0)
  message(FATAL_ERROR "${harness} failed: ${first_rc} ${second_rc}")
endif()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs of ${harness} differ")
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} --frames ${FRAMES} --check ${GOLDEN} ERROR_VARIABLE why RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  file(WRITE ${OUT} "${first}")
  message(FATAL_ERROR "${harness} differs from ${GOLDEN}:\n${why}this run's lines are in ${OUT}")
endif()
