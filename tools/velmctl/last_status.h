// Why the library's last call on this thread failed, as velmctl prints it.
#pragma once

#include <string>

// "velmctl: why: VELM_WMI_STATUS_..., HRESULT 0x...: LINE\n" for the calling
// thread's last status; empty after a call that succeeded.
std::wstring LastStatusLine();
