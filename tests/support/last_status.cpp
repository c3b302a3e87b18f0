/*
 * Reads the calling thread's status into a Status and prints one for failed expectations.
 */
#include "support/last_status.h"

#include "support/sim_records.h"

#include <iomanip>

Status LastStatus()
{
    // Starts at -1, so an HRESULT left unwritten cannot pass for 0.
    int32_t hr = -1;
    wchar_t line[VELM_WMI_STATUS_LINE_MAX];
    const velm_wmi_status status = velm_wmi_last_status(&hr, line, VELM_WMI_STATUS_LINE_MAX);
    return {status, static_cast<uint32_t>(hr), Narrow(line)};
}

std::ostream& operator<<(std::ostream& out, const Status& status)
{
    return out << "status " << status.status << ", HRESULT 0x" << std::hex << std::setw(8) << std::setfill('0')
               << status.hr << std::dec << ", line \"" << status.line << "\"";
}
