# velm_wmi_connect_in_mta() from velm_wmi.h: a C host whose main thread is
# in a single-threaded apartment (or none, or the MTA, or none while another
# thread holds the MTA) connects and then reads through a threaded export.
# One process per apartment.
add_executable(velm_sta_host sta_host/sta_host.c)
set_target_properties(velm_sta_host PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(velm_sta_host PRIVATE velm_warnings VELM_WMI velmsim ole32)
foreach(apartment coinitialize coinitializeex-sta oleinitialize none mta implicit-mta)
  add_test(NAME sta_host.${apartment} COMMAND velm_sta_host ${apartment})
  velm_test_defaults(sta_host.${apartment})
endforeach()
