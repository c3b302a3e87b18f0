# cmake -DSTATUS=n -DOUTPUT=regex [-DERRORS=regex] -P expect_exit.cmake PROGRAM [ARGS...]
# Runs the program; fails unless it exits with STATUS, its standard output
# matches OUTPUT and its standard error matches ERRORS.
set(command)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 6 ${last})
  list(APPEND command "${CMAKE_ARGV${i}}")
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS OR NOT out MATCHES "${OUTPUT}" OR NOT err MATCHES "${ERRORS}")
  message(FATAL_ERROR "${command}\nexit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
