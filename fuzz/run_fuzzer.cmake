# Runs one fuzz target on a fresh copy of its seed corpus, so what it finds
# stays in the build tree; fails on any finding (a crash, a sanitizer report,
# a broken round trip, a time-out), whose input it keeps in WORK/findings/.
# With VELM_FUZZ_KEEP=1 in the environment the entries that add coverage are
# merged into the seed corpus afterwards.
#   cmake -DFUZZER=program -DSEEDS=dir -DWORK=dir -DSECONDS=n -P run_fuzzer.cmake
# $VELM_FUZZ_SECONDS, when set, overrides SECONDS.
if(DEFINED ENV{VELM_FUZZ_SECONDS})
  set(SECONDS $ENV{VELM_FUZZ_SECONDS})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
file(GLOB seeds ${SEEDS}/*)
if(seeds)
  file(COPY ${seeds} DESTINATION ${WORK}/corpus)
endif()
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -print_final_stats=1
                        -artifact_prefix=${WORK}/findings/ ${WORK}/corpus
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the input that did it is in ${WORK}/findings/")
endif()
if("$ENV{VELM_FUZZ_KEEP}" STREQUAL "1")
  file(MAKE_DIRECTORY ${SEEDS})
  execute_process(COMMAND ${FUZZER} -merge=1 ${SEEDS} ${WORK}/corpus RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "merging the new entries into ${SEEDS} failed (${status})")
  endif()
endif()
