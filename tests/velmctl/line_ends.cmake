# Redirected output, as velmctl's help and the README say: every line of
# stdout and stderr ends in CR LF, with no bare LF or CR anywhere, whatever
# the command or the way it writes (tables, JSON, help, errors).
#   cmake -DEMULATOR=program -DVELMCTL=exe -DWORK=dir -P line_ends.cmake
file(MAKE_DIRECTORY ${WORK})
# "STREAM|ARGUMENTS": the stream that must hold lines, the command's arguments.
set(cases "out|--simulate read ec 0x60" "out|--simulate dump ec" "out|--simulate --csv dump hwm 0"
          "out|--simulate sensors" "out|--simulate --json report" "out|--simulate monitor ec --count 2 --interval 10"
          "out|help dump" "err|read ec 0x100" "err|--simulate --bogus probe")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 stream)
  list(GET case 1 arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  # Into files, read as bytes: CMake makes CR LF into LF in text it reads.
  execute_process(COMMAND ${EMULATOR} ${VELMCTL} ${arguments} OUTPUT_FILE ${WORK}/out ERROR_FILE ${WORK}/err)
  file(READ ${WORK}/${stream} bytes HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${bytes}")
  string(REPLACE " 0d 0a" " line-end" ends "${bytes}")
  if(bytes STREQUAL "" OR ends MATCHES " 0[ad]" OR NOT ends MATCHES " line-end$")
    file(READ ${WORK}/${stream} text)
    message(FATAL_ERROR "velmctl ${arguments}: the ${stream} lines do not all end in CR LF:\n${text}\n(bytes:${bytes})")
  endif()
endforeach()
