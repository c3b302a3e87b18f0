// velmctl's device and space tables against the library's operation list:
// every single-register row has its device, every burst read its space, and
// each is bound to the export that makes the row's firmware call.
#include "devices.h"
#include "operations/operation_list.h"
#include "spaces.h"
#include "velmsim.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Converts character by character, which is right only for ASCII text; the names compared here
// need no more.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Matches by the export name velmctl builds from the verb and the device, so a wrong name in the
// table shows up as a missing device. Returns null when nothing matches.
const Device* DeviceOf(const OperationView& row)
{
    const wchar_t* verb = row.reads ? L"read" : L"write";
    for (const Device& device : Devices())
        if (Narrow(ExportName(verb, device, false)) == row.exportName) return &device;
    return nullptr;
}

const Space* SpaceOf(const OperationView& row)
{
    for (const Space& space : Spaces())
        if (Narrow(BurstExportName(space, false)) == row.exportName) return &space;
    return nullptr;
}

// Whether a request through the device reaches the row's method: any
// answer counts, the firmware may refuse the values.
bool ReachesMethod(const OperationView& row, const Device& device, bool threaded)
{
    // All selectors are 0 except a byte width, which is set to 1, and a write sends zeros.
    Numbers at{}, values{};
    for (size_t i = 0; i < device.at.size(); ++i)
        if (device.at[i].isByteWidth) at[i] = 1;
    const unsigned before = VelmSim_Calls(VELMSIM_EXEC_METHOD, row.method);
    if (row.reads)
        (threaded ? device.readThreaded : device.read)(at, values);
    else
        (threaded ? device.writeThreaded : device.write)(at, values);
    // Exactly one more call of this row's method is required. A function bound to another method
    // leaves the count unchanged, and a repeated call overshoots it.
    return VelmSim_Calls(VELMSIM_EXEC_METHOD, row.method) == before + 1;
}

// The null checks on the device and its function must come before ReachesMethod, which calls the
// pointer unchecked. An ordinal of 0 marks a row without a _thread twin, and the device must then
// have none either.
TEST(VelmctlDevices, EverySingleRegisterRowHasItsDevice)
{
    for (const OperationView& row : kOperations) {
        if (row.burst) continue;
        const Device* device = DeviceOf(row);
        ASSERT_NE(device, nullptr) << row.exportName << ": no device in tools/velmctl/devices.cpp";
        const bool bound = row.reads ? device->read != nullptr : device->write != nullptr;
        const bool threaded = row.reads ? device->readThreaded != nullptr : device->writeThreaded != nullptr;
        ASSERT_TRUE(bound) << row.exportName;
        EXPECT_EQ(threaded, row.threadedOrdinal != 0) << row.exportName << ": its _thread twin";
        EXPECT_TRUE(ReachesMethod(row, *device, false)) << row.exportName;
        if (threaded) {
            EXPECT_TRUE(ReachesMethod(row, *device, true)) << row.exportName << "_thread";
        }
    }
}

TEST(VelmctlDevices, EveryBurstReadHasItsSpace)
{
    // Burst writes are skipped, as only reads need a space.
    for (const OperationView& row : kOperations) {
        if (!row.burst || !row.reads) continue;
        const Space* space = SpaceOf(row);
        ASSERT_NE(space, nullptr) << row.exportName << ": no space in tools/velmctl/spaces.cpp";
        ASSERT_NE(space->burst, nullptr) << row.exportName;
        EXPECT_EQ(space->burstThreaded != nullptr, row.threadedOrdinal != 0) << row.exportName << ": its _thread twin";
        // The threaded pointer may be null here: the check above has already compared its presence
        // with the row.
        for (const BurstReadFn burst : {space->burst, space->burstThreaded}) {
            if (!burst) continue;
            // A count of 1 keeps the one-byte buffer large enough.
            uint8_t zero = 0, data = 0;
            const unsigned before = VelmSim_Calls(VELMSIM_EXEC_METHOD, row.method);
            burst(&zero, &zero, 1, &data);
            EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, row.method), before + 1) << row.exportName;
        }
    }
}

}  // namespace
