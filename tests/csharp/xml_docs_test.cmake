# The XML documentation of the C# assemblies: mcs -doc with warnings as
# errors fails on a public member without any, and xml_docs_check.py on a
# summary, parameter, result or exception left out.
#   cmake -DMCS=program -DPYTHON=program -DSOURCE=dir -DWORK=dir -P xml_docs_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

set(bindings ${SOURCE}/bindings)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(assembly "VelmWmi;VelmWmi.cs;Hardware.cs;HardwareBursts.cs" "VelmWmi.Simulator;VelmSim.cs")
  list(POP_FRONT assembly name)
  list(TRANSFORM assembly PREPEND ${bindings}/)
  run(${MCS} -nologo -warnaserror -target:library -doc:${WORK}/${name}.xml -out:${WORK}/${name}.dll ${assembly})
  run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/xml_docs_check.py ${WORK}/${name}.xml ${assembly})
endforeach()
