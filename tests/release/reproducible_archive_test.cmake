# The archive step: two folders with the same files, made at different
# paths, in a different order, at different times and with different
# modes, give the same zip; its entries come sorted, dated SOURCE_DATE_EPOCH
# and with the modes 0755 (folders, executables) and 0644.
#   cmake -DSOURCE=dir -DWORK=dir -DPYTHON=program -P reproducible_archive_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

file(REMOVE_RECURSE ${WORK})
set(ENV{SOURCE_DATE_EPOCH} 1798124563)  # 2026-12-24 15:02:43 UTC
set(names bin/velmctl.exe include/velm_wmi.h README.md lib/cmake/VELM_WMI/VELM_WMIConfig.cmake)
foreach(place first second)
  set(kit ${WORK}/${place}/velm_wmi-kit)
  if(place STREQUAL second)
    list(REVERSE names)
  endif()
  foreach(name ${names})
    get_filename_component(folder ${kit}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(WRITE ${kit}/${name} "the text of ${name}\n")
    if(place STREQUAL second)
      file(TOUCH ${kit}/${name})
      file(CHMOD ${kit}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE)
    endif()
  endforeach()
  file(CHMOD ${kit}/bin/velmctl.exe PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
  run(${PYTHON} ${SOURCE}/packaging/make_zip.py ${WORK}/${place}.zip ${kit})
endforeach()

file(SHA256 ${WORK}/first.zip first_hash)
file(SHA256 ${WORK}/second.zip second_hash)
if(NOT first_hash STREQUAL second_hash)
  message(FATAL_ERROR "the same files gave two different archives")
endif()
run(${PYTHON} -c "import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename, i.date_time, oct(i.external_attr >> 16))"
    ${WORK}/first.zip)
set(when "(2026, 12, 24, 15, 2, 42)")  # zip times go by two seconds
set(expected
  "velm_wmi-kit/ ${when} 0o40755"
  "velm_wmi-kit/README.md ${when} 0o100644"
  "velm_wmi-kit/bin/ ${when} 0o40755"
  "velm_wmi-kit/bin/velmctl.exe ${when} 0o100755"
  "velm_wmi-kit/include/ ${when} 0o40755"
  "velm_wmi-kit/include/velm_wmi.h ${when} 0o100644"
  "velm_wmi-kit/lib/ ${when} 0o40755"
  "velm_wmi-kit/lib/cmake/ ${when} 0o40755"
  "velm_wmi-kit/lib/cmake/VELM_WMI/ ${when} 0o40755"
  "velm_wmi-kit/lib/cmake/VELM_WMI/VELM_WMIConfig.cmake ${when} 0o100644")
string(REPLACE ";" "\n" expected "${expected}")
if(NOT out STREQUAL "${expected}\n")
  message(FATAL_ERROR "the archive's entries:\n${out}\nexpected:\n${expected}")
endif()
