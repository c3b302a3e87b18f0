# Two copies of the sources at two different paths, configured and built
# one after the other: the library and its import libraries come out the
# same byte for byte (no path, no time stamp in them), the simulated
# firmware too, and neither copy's path is in the DLL, debugging
# information included.
#   cmake -DSOURCE=dir -DWORK=dir -DGENERATOR=name -DTOOLCHAIN=file -DGIT=program
#         -P reproducible_build_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

file(REMOVE_RECURSE ${WORK})
# The tree's files, committed or not, without what git ignores (the builds).
run(${GIT} -C ${SOURCE} ls-files --cached --others --exclude-standard)
string(REPLACE "\n" ";" files "${out}")

get_filename_component(toolchain ${TOOLCHAIN} NAME)
set(places ${WORK}/one/velm_wmi ${WORK}/a/second/place/src)
foreach(place ${places})
  foreach(file ${files})
    if(EXISTS ${SOURCE}/${file})
      get_filename_component(folder ${place}/${file} DIRECTORY)
      file(COPY ${SOURCE}/${file} DESTINATION ${folder})
    endif()
  endforeach()
  run(${CMAKE_COMMAND} -S ${place} -B ${place}/build -G ${GENERATOR}
      -DCMAKE_TOOLCHAIN_FILE=${place}/cmake/${toolchain} -DVELM_BUILD_TESTS=OFF -DVELM_BUILD_BENCHMARKS=OFF
      -DVELM_BUILD_VELMD=OFF)
  run(${CMAKE_COMMAND} --build ${place}/build --target VELM_WMI velmsim --parallel 4)
endforeach()

list(GET places 0 first)
list(GET places 1 second)
foreach(file bin/VELM_WMI.dll lib/libVELM_WMI.dll.a lib/VELM_WMI.lib bin/velmsim.dll lib/libvelmsim.dll.a lib/velmsim.lib)
  file(SHA256 ${first}/build/${file} first_hash)
  file(SHA256 ${second}/build/${file} second_hash)
  if(NOT first_hash STREQUAL second_hash)
    message(FATAL_ERROR "${file} differs between the builds at ${first} and ${second}")
  endif()
endforeach()
file(STRINGS ${first}/build/bin/VELM_WMI.dll debug_paths REGEX "/velm_wmi/exports")
if(NOT debug_paths)
  message(FATAL_ERROR "VELM_WMI.dll carries no debugging information to look into")
endif()
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" work_pattern "${WORK}")
file(STRINGS ${first}/build/bin/VELM_WMI.dll leaks REGEX "${work_pattern}")
if(leaks)
  message(FATAL_ERROR "VELM_WMI.dll names the path it was built at: ${leaks}")
endif()
