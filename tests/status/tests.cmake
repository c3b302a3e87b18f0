# velm_wmi_last_status for every failure point of the simulated firmware:
# the connection's (one process each), the calls' (one connected process)
# and Wine's own WMI, which has no VELMHW.
velm_add_test(status_connection_test SOURCES status/status_connection_test.cpp)
velm_add_test(status_call_test SOURCES status/status_call_test.cpp)
velm_add_test(status_system_wmi_test SOURCES status/status_system_wmi_test.cpp SYSTEM_WMI)
