// A minimal WMI client of its own, making the same calls on VELMHW as the
// library does for read_ec and write_ec: the yardstick of the library's cost.
#pragma once

#include "wmi/core.h"
#include "wmi/holders.h"

#include <windows.h>

#include <wbemidl.h>

#include <cstdint>
#include <initializer_list>

class RawClient {
public:
    RawClient();
    // Its own locator, services and class definition; false when any step fails.
    bool Connect();
    bool ReadEc(uint8_t index, uint8_t& data);
    bool WriteEc(uint8_t index, uint8_t data);
    // The EC bursts as the firmware takes them: the text encoded into the
    // in-parameter's BSTR, the result decoded from the DataArray BSTR.
    bool ReadEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
    bool WriteEcBurst(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);

    // The floor of an EC burst: its request text, built beforehand by
    // EcBurstText, sent as it is; a read's DataArray fetched, not decoded.
    static BstrHolder EcBurstText(const uint8_t* banks, const uint8_t* indexes, uint32_t count, const uint8_t* data);
    bool SendEcBurst(BSTR text, uint32_t count, bool read);

private:
    struct Input {
        const wchar_t* name;
        uint8_t value;
    };
    // The method's in-parameter object, as GetMethod and SpawnInstance give it.
    bool Spawn(BSTR method, Core::ComPtr<IWbemClassObject>& inParams);
    bool Execute(BSTR method, std::initializer_list<Input> inputs, IWbemClassObject** outParams);
    bool ExecuteText(BSTR method, const wchar_t* name, BSTR text, IWbemClassObject** outParams);

    Core::ComPtr<IWbemServices> services_;
    Core::ComPtr<IWbemClassObject> class_;
    BstrHolder path_;
    BstrHolder readMethod_;
    BstrHolder writeMethod_;
    BstrHolder burstReadMethod_;
    BstrHolder burstWriteMethod_;
};
