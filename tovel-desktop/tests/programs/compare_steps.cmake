# Runs the desktop's headless harness twice, in two processes, and checks that both runs
# print the same lines byte for byte; then checks the run against the kept lines, which
# names the first differing frame and its parts. The first run keeps its chosen frames as
# pictures.
execute_process(COMMAND ${PROGRAM} --frames 600 --png ${PNG} OUTPUT_VARIABLE first RESULT_VARIABLE first_rc)
execute_process(COMMAND ${PROGRAM} --frames 600 OUTPUT_VARIABLE second RESULT_VARIABLE second_rc)
if(NOT first_rc EQUAL 0 OR NOT second_rc EQUAL 0)
  message(FATAL_ERROR "tovel-desktop-steps failed: ${first_rc} ${second_rc}")
endif()
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs of tovel-desktop-steps differ")
endif()
execute_process(COMMAND ${PROGRAM} --frames 600 --check ${GOLDEN} ERROR_VARIABLE why RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  file(WRITE ${OUT} "${first}")
  message(FATAL_ERROR "tovel-desktop-steps differs from ${GOLDEN}:\n${why}this run's lines are in ${OUT}")
endif()
