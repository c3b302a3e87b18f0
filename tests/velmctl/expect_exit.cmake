# cmake -DSTATUS=n -DOUTPUT=regex -P expect_exit.cmake PROGRAM [ARGS...]
# Runs the program; fails unless it exits with STATUS and its standard
# output matches OUTPUT.
set(command)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 5 ${last})
  list(APPEND command "${CMAKE_ARGV${i}}")
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL STATUS OR NOT out MATCHES "${OUTPUT}")
  message(FATAL_ERROR "${command}\nexit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
