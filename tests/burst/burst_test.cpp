// The six bursts: request texts, decoding of DataArray, lines, failure
// paths and round trips through the register model.
#include "support/debug_lines.h"
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <gtest/gtest.h>
#include <wbemidl.h>

#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

namespace {

using BurstRead = bool(__stdcall*)(const uint8_t*, const uint8_t*, uint32_t, uint8_t*);
using BurstWrite = bool(__stdcall*)(const uint8_t*, const uint8_t*, uint32_t, const uint8_t*);

// Runs the burst reads and writes of three devices against the simulated firmware, mostly by
// looping over one table that holds each device's functions, request prefixes and expected debug
// lines. A test sets up registers, a DataArray override or a fault, calls the burst, then compares
// the data, the recorded request texts, the debug lines and the count of live objects. The fixture
// requires a connection and resets the simulator before each test. The unconnected case stands
// outside the fixture because it needs the connection to fail.
struct Device {
    const char* name;
    VelmSimSpace space;
    BurstRead read;
    BurstWrite write;
    // Kept as wide text because faults are injected by wide method name, while the recorded
    // requests are compared as narrow text.
    const wchar_t* readMethod;
    std::string readRequest;  // method and in-parameter, before the text
    std::string writeRequest;
    std::string readSuccess, readFailure, writeSuccess, writeFailure;
    bool logsTexts;     // the hardware-monitor pair adds params and results lines
    // The million-element test masks its bank numbers with this, so that they stay within what the
    // device has.
    uint8_t firstMask;  // banks or logical devices the board has
};

// The table is built at first use and shared by all tests. Entries are filled by position, so a
// new field in Device must be added at the same place in each row.
const std::vector<Device>& Devices()
{
    static const std::vector<Device> devices{
        {"hwm", VELMSIM_HWM, burst_read_hwm, burst_write_hwm, L"tova_hw_fun23", "tova_hw_fun23 BankIndexArray:8=",
         "tova_hw_fun24 BankIndexDataArray:8=", "[VELMWMIManager] [burst_read_hwm] ExecMethod successfully.",
         "[VELMWMIManager] [burst_read_hwm] ExecMethod failed.",
         "[VELMWMIManager] [burst_write_hwm] ExecMethod successfully.",
         "[VELMWMIManager] [burst_write_hwm] ExecMethod failed.", true, 0x0F},
        {"ec", VELMSIM_EC, burst_read_ec, burst_write_ec, L"tova_hw_fun25", "tova_hw_fun25 BankIndexArray:8=",
         "tova_hw_fun26 BankIndexDataArray:8=", "[VELMWMIManager] [BurstReadEC] ExecMethod Successful.",
         "[VELMWMIManager] [BurstReadEC] ExecMethod failed.", "[VELMWMIManager] [BurstWriteEC] ExecMethod Successful.",
         "[VELMWMIManager] [BurstWriteEC] ExecMethod failed.", false, 0xFF},
        {"sio", VELMSIM_SIO, burst_read_sio, burst_write_sio, L"tova_hw_fun46", "tova_hw_fun46 LdnIndexArray:8=",
         "tova_hw_fun47 LdnIndexDataArray:8=", "[VELMWMIManager] [BurstReadSIO] ExecMethod Successful.",
         "[VELMWMIManager] [BurstReadSIO] ExecMethod failed.",
         "[VELMWMIManager] [BurstWriteSIO] ExecMethod Successful.",
         "[VELMWMIManager] [BurstWriteSIO] ExecMethod failed.", false, 0x1F},
    };
    return devices;
}

// The hexadecimal text follows the colon directly, without a blank.
const std::string kParams = "[VELMWMIManager] [burst_read_hwm] params:";
const std::string kResults = "[VELMWMIManager] [burst_read_hwm] results:";
const std::string kWriteParams = "[VELMWMIManager] [burst_write_hwm] params:";

// Taken pairwise with the next array, these address registers 01/30 and 02/A5, so a read request
// for both carries the text 013002a5. For the third device the first number is a logical device
// instead of a bank.
const Bytes kFirst{0x01, 0x02};
const Bytes kIndexes{0x30, 0xA5};

class Burst : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. Connecting comes before the
        // clearing, so that lines it may write are not mistaken for those of the bursts.
        ASSERT_TRUE(IsSupportVELMWMI());
        DebugLines::Clear();
        VelmSim_Reset();
    }

    // A two-element read that must fail and leave the array as it was.
    void ExpectReadFails(const Device& device, const Lines& lines)
    {
        // The two marker values differ from each other and from zero, so a partial write, a
        // cleared array or a swap would show.
        Bytes data{0x11, 0x22};
        EXPECT_FALSE(device.read(kFirst.data(), kIndexes.data(), 2, data.data()));
        EXPECT_EQ(data, (Bytes{0x11, 0x22}));
        EXPECT_EQ(DebugLines::Take(), lines);
        // Nothing but the connection's own objects may be left, which proves that the failed call
        // released what it had acquired by then.
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
        // Callers set a fault or an override before each call, and both are removed here so that
        // the next step starts clean. Null takes the override away, whereas an empty text would
        // itself be an override.
        VelmSim_ClearFaults();
        VelmSim_SetDataArray(nullptr);
    }
};

}  // namespace

TEST_F(Burst, RequestTextsAndLinesOfEachDevice)
{
    const Bytes written{0xFF, 0x00};
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        // Records and registers of the previous device must be gone, since the request list below
        // is compared as a whole.
        VelmSim_Reset();
        EXPECT_TRUE(device.write(kFirst.data(), kIndexes.data(), 2, written.data())) << trace;
        EXPECT_EQ(VelmSim_Peek(device.space, 0x01, 0x30), 0xFFu) << trace;
        EXPECT_EQ(VelmSim_Peek(device.space, 0x02, 0xA5), 0x00u) << trace;
        // Changing one register behind the library's back proves that the read fetches the model's
        // present value: 5C comes from here, 00 from the write.
        VelmSim_Poke(device.space, 0x01, 0x30, 0x5C);
        // The filler differs from both expected values, so an element that was not stored is
        // noticed.
        Bytes data(2, 0xEE);
        EXPECT_TRUE(device.read(kFirst.data(), kIndexes.data(), 2, data.data())) << trace;
        EXPECT_EQ(data, (Bytes{0x5C, 0x00})) << trace;

        // A write sends bank, index and value per element, 01 30 ff and 02 a5 00, and a read sends
        // bank and index. The digits are lower case, and the write comes first because it was
        // called first.
        EXPECT_EQ(ExecTexts(),
                  (std::vector<std::string>{device.writeRequest + "0130ff02a500", device.readRequest + "013002a5"}))
            << trace;
        EXPECT_EQ(ExecPath(1), InstancePath()) << trace;
        // The hardware-monitor pair logs its request before the call, and its read also logs the
        // raw answer after the success line. The other devices log just the outcome.
        const Lines expected = device.logsTexts ? Lines{kWriteParams + "0130ff02a500", device.writeSuccess,
                                                        kParams + "013002a5", device.readSuccess, kResults + "5c00"}
                                                : Lines{device.writeSuccess, device.readSuccess};
        EXPECT_EQ(DebugLines::Take(), expected) << trace;
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects) << trace;
    }
}

TEST_F(Burst, CountZeroStillCallsTheFirmwareWithAnEmptyText)
{
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        VelmSim_Reset();
        uint8_t untouched = 0x77;
        // One variable serves as all three arrays, so a store through the output pointer would
        // change the marker.
        EXPECT_TRUE(device.read(&untouched, &untouched, 0, &untouched)) << trace;
        EXPECT_TRUE(device.write(&untouched, &untouched, 0, &untouched)) << trace;
        EXPECT_EQ(untouched, 0x77) << trace;
        // The requests end at the equals sign: the in-parameter is still put, with an empty text.
        EXPECT_EQ(ExecTexts(), (std::vector<std::string>{device.readRequest, device.writeRequest})) << trace;
        const Lines expected = device.logsTexts
                                   ? Lines{kParams, device.readSuccess, kResults, kWriteParams, device.writeSuccess}
                                   : Lines{device.readSuccess, device.writeSuccess};
        EXPECT_EQ(DebugLines::Take(), expected) << trace;
    }
}

TEST_F(Burst, DataArrayIsDecodedPieceByPiece)
{
    struct Case {
        const wchar_t* text;
        Bytes expected;
    };
    // Two elements need four characters, and each pair is converted by itself. In the fourth case
    // "zz" has no digit and gives 0, while "5z" stops after the 5. In the fifth, " 5" gives 5 and
    // "-1" becomes FF when cut to a byte. In the last, "+f" gives 0F and "0x" gives 0.
    const Case cases[] = {
        {L"0a1b", {0x0A, 0x1B}},         {L"0A1B", {0x0A, 0x1B}},  // upper case as lower
        {L"ffee99887766", {0xFF, 0xEE}},                           // surplus ignored
        {L"zz5z", {0x00, 0x05}},  // no digit gives 0; a digit stops at the first other character
        {L" 5-1", {0x05, 0xFF}},  // as the standard conversion: blanks skipped, a sign taken
        {L"+f0x", {0x0F, 0x00}},
    };
    for (const Device& device : Devices()) {
        for (const Case& c : cases) {
            const std::string trace = std::string(device.name) + " " + Narrow(c.text);
            // The override replaces the firmware's answer, which makes texts possible that the
            // register model would not produce.
            VelmSim_SetDataArray(c.text);
            Bytes data(2, 0xEE);
            EXPECT_TRUE(device.read(kFirst.data(), kIndexes.data(), 2, data.data())) << trace;
            EXPECT_EQ(data, c.expected) << trace;
        }
    }
}

TEST_F(Burst, AReadWithoutEveryValueFailsAndLeavesTheArray)
{
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        // Builds the expected lines from those common to all devices: for the hardware monitor,
        // the success line with "0a1" becomes the params line, the success line and the results
        // line ending in 0a1. For the others the middle part stays as it is.
        auto lines = [&](std::vector<std::string> middle, const char* result) {
            if (!device.logsTexts) return middle;
            middle.insert(middle.begin(), kParams + "013002a5");
            if (result) middle.push_back(kResults + result);
            return middle;
        };
        // Two elements need four characters and three are given. The first pair would be complete,
        // yet no element may be stored, so the length has to be checked before decoding.
        VelmSim_SetDataArray(L"0a1");  // one character short
        ExpectReadFails(device, lines({device.readSuccess}, "0a1"));
        VelmSim_SetDataArray(L"");
        ExpectReadFails(device, lines({device.readSuccess}, ""));
        // From here on the method itself succeeds, and what fails is fetching its answer. The
        // success line therefore still appears, and the hardware monitor logs an empty result.
        VelmSim_Inject(VELMSIM_GET, L"DataArray", VELMSIM_FAIL, WBEM_E_NOT_FOUND, 0);
        ExpectReadFails(device, lines({device.readSuccess}, ""));
        VelmSim_Inject(VELMSIM_GET, L"DataArray", VELMSIM_WRONG_TYPE, 0, 0);
        ExpectReadFails(device, lines({device.readSuccess}, ""));
        VelmSim_Inject(VELMSIM_GET, L"DataArray", VELMSIM_EMPTY, 0, 0);
        ExpectReadFails(device, lines({device.readSuccess}, ""));
        // The call succeeds but delivers no out-parameter object, which must end like a missing
        // DataArray and not in a null access.
        VelmSim_Inject(VELMSIM_EXEC_METHOD, device.readMethod, VELMSIM_EMPTY, 0, 0);
        ExpectReadFails(device, lines({device.readSuccess}, ""));
    }
}

TEST_F(Burst, EveryFailedStepLeavesTheArrayAndReleasesEverything)
{
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        const Lines params = device.logsTexts ? Lines{kParams + "013002a5"} : Lines{};
        // This fault and the next two strike while the request is being prepared, before
        // ExecMethod. They leave no failure line, at most the params line that was logged earlier.
        VelmSim_Inject(VELMSIM_GET_METHOD, device.readMethod, VELMSIM_FAIL, 0, 0);
        ExpectReadFails(device, params);
        VelmSim_Inject(VELMSIM_SPAWN_INSTANCE, device.readMethod, VELMSIM_FAIL, 0, 0);
        ExpectReadFails(device, params);
        VelmSim_Inject(VELMSIM_PUT, nullptr, VELMSIM_FAIL, 0, 0);
        ExpectReadFails(device, params);
        Lines failed = params;
        // Once ExecMethod has been called and has failed, the failure line is added.
        failed.push_back(device.readFailure);
        VelmSim_Inject(VELMSIM_EXEC_METHOD, device.readMethod, VELMSIM_FAIL, 0, 0);
        ExpectReadFails(device, failed);
    }
}

TEST_F(Burst, FailedWritesReportFalseWithTheirLines)
{
    const Bytes data{0x01, 0x02};
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        // The first write fails in ExecMethod and the second already while its in-parameter is
        // put, so the two ways of failing can be told apart by their lines.
        VelmSim_Inject(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 1);
        EXPECT_FALSE(device.write(kFirst.data(), kIndexes.data(), 2, data.data())) << trace;
        VelmSim_Inject(VELMSIM_PUT, nullptr, VELMSIM_FAIL, 0, 1);
        EXPECT_FALSE(device.write(kFirst.data(), kIndexes.data(), 2, data.data())) << trace;
        // Bank, index and value of both elements in turn: 01 30 01 and 02 a5 02.
        const Lines params = device.logsTexts ? Lines{kWriteParams + "01300102a502"} : Lines{};
        Lines expected = params;
        expected.push_back(device.writeFailure);
        // The second write adds its params line again but no failure line, because it never
        // reaches ExecMethod. For devices without text lines this adds nothing, and one failure
        // line remains in all.
        expected.insert(expected.end(), params.begin(), params.end());
        EXPECT_EQ(DebugLines::Take(), expected) << trace;
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects) << trace;
    }
}

// Bursts of one length in a row, as a polling host makes them: from the
// third on the request reuses the last one's memory, and each still sends
// its own text, for reads and writes alike.
TEST_F(Burst, RepeatedBurstsOfOneLengthEachSendTheirOwnText)
{
    const Bytes banks{0x01, 0x02};
    // Both indexes change with the round, 02 and F2 in round 2, so a text left over from an
    // earlier burst would differ at the start as well as at the end.
    auto indexesOf = [](uint8_t round) { return Bytes{round, static_cast<uint8_t>(0xF0 + round)}; };
    std::vector<std::string> expected;
    for (uint8_t round = 0; round < 4; ++round) {
        const Bytes indexes = indexesOf(round);
        Bytes data(2);
        ASSERT_TRUE(burst_read_ec(banks.data(), indexes.data(), 2, data.data()));
        // Eight digits for two elements and the terminator. Round 2 gives 010202f2.
        char text[9];
        std::snprintf(text, sizeof text, "01%02x02%02x", indexes[0], indexes[1]);
        expected.push_back(std::string("tova_hw_fun25 BankIndexArray:8=") + text);
    }
    for (uint8_t round = 0; round < 4; ++round) {
        const Bytes indexes = indexesOf(round);
        // The indexes double as the values, so each appears twice in the text: round 2 sends
        // 01020202f2f2.
        ASSERT_TRUE(burst_write_ec(banks.data(), indexes.data(), 2, indexes.data()));
        char text[13];
        std::snprintf(text, sizeof text, "01%02x%02x02%02x%02x", indexes[0], indexes[0], indexes[1], indexes[1]);
        expected.push_back(std::string("tova_hw_fun26 BankIndexDataArray:8=") + text);
    }
    // All eight requests are compared in order, the four reads before the four writes.
    EXPECT_EQ(ExecTexts(), expected);
    DebugLines::Clear();
}

TEST_F(Burst, BurstsAndSingleRequestsShareTheRegisters)
{
    // Two neighbouring registers of bank 0 and a distant one in bank 3, so that a mix-up of bank
    // and index would be noticed by the single reads.
    const Bytes banks{0, 0, 3}, indexes{0x20, 0x21, 0xFE}, values{0x12, 0x34, 0x56};
    ASSERT_TRUE(burst_write_hwm(banks.data(), indexes.data(), 3, values.data()));
    for (size_t i = 0; i < banks.size(); ++i) {
        uint8_t single = 0;
        EXPECT_TRUE(read_hwm(banks[i], indexes[i], &single));
        EXPECT_EQ(single, values[i]);
    }
    ASSERT_TRUE(write_ec(0x60, 0xA1));
    ASSERT_TRUE(write_ec(0x61, 0xB2));
    // The single-register calls above take a plain address, and the burst finds the same registers
    // under bank 0.
    const Bytes ecBanks{0, 0}, ecIndexes{0x60, 0x61};
    Bytes ec(2);
    ASSERT_TRUE(burst_read_ec(ecBanks.data(), ecIndexes.data(), 2, ec.data()));
    EXPECT_EQ(ec, (Bytes{0xA1, 0xB2}));
    ASSERT_TRUE(write_sio(0x0B, 0x60, 0x0A));
    Bytes sio(1);
    const uint8_t ldn = 0x0B, index = 0x60;
    // Single values are passed by address here, as arrays of one element.
    ASSERT_TRUE(burst_read_sio(&ldn, &index, 1, sio.data()));
    EXPECT_EQ(sio[0], 0x0A);
}

TEST_F(Burst, AMillionElementsRoundTrip)
{
    // Without this the simulator would record each of the very long requests.
    VelmSim_SetRecording(FALSE);
    constexpr uint32_t kCount = 1u << 20;
    Bytes banks(kCount), indexes(kCount), values(kCount), back(kCount);
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        // Registers repeat every 64 Ki elements at most; the values with them.
        for (uint32_t i = 0; i < kCount; ++i) {
            // The bits above the low eight choose the bank: for i = 0x1234 and a mask of 0x0F the
            // bank is 02 and the index 34. With 256 banks the registers repeat after 65,536
            // elements, with fewer banks sooner.
            banks[i] = static_cast<uint8_t>(i >> 8) & device.firstMask;
            indexes[i] = static_cast<uint8_t>(i);
            // The low byte of the result depends on the low byte of i alone, which is also the
            // index. Elements that hit the same register thus write the same value, 8F for i =
            // 0x1234, and the order of the writes does not matter when reading back.
            values[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        ASSERT_TRUE(device.write(banks.data(), indexes.data(), kCount, values.data())) << trace;
        ASSERT_TRUE(device.read(banks.data(), indexes.data(), kCount, back.data())) << trace;
        EXPECT_EQ(back, values) << trace;
    }
    DebugLines::Clear();
}

TEST(BurstUnconnected, EveryBurstReturnsFalseAndTouchesNothing)
{
    // The fault must be in place before the first use of the library in this test, so that the
    // connection attempt meets it.
    VelmSim_Inject(VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0);
    ASSERT_FALSE(IsSupportVELMWMI());
    DebugLines::Clear();
    for (const Device& device : Devices()) {
        Bytes data{0x11, 0x22};
        EXPECT_FALSE(device.read(kFirst.data(), kIndexes.data(), 2, data.data()));
        EXPECT_FALSE(device.write(kFirst.data(), kIndexes.data(), 2, data.data()));
        EXPECT_EQ(data, (Bytes{0x11, 0x22}));
    }
    // Not even the params line of the hardware monitor appears, so the missing connection is
    // noticed before any text is logged.
    EXPECT_EQ(DebugLines::Take(), Lines{});
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, nullptr), 0u);
}

// A request longer than one BSTR can hold is never sent: no call, no line,
// the array untouched. The arrays are far shorter than the count, which is
// safe only because nothing is read before the length is checked.
TEST_F(Burst, ARequestTooLongForOneCallIsNotSent)
{
    // A length computed in 32 bits would come out as 2 and pass a limit check, so this count fails
    // just when the length is computed in a wider type.
    constexpr uint32_t kWriteTooLong = 715'827'883;  // 6 characters each: 2^32 + 2, 2 when cut to 32 bits
    // At two bytes per character this makes 2^32 bytes, one more than the 32-bit byte length in
    // front of a BSTR can express.
    constexpr uint32_t kReadTooLong = 1u << 29;      // 4 characters each: 2^31
    for (const Device& device : Devices()) {
        const std::string trace = std::string(device.name);
        VelmSim_Reset();
        Bytes data{0x11, 0x22};
        EXPECT_FALSE(device.write(kFirst.data(), kIndexes.data(), kWriteTooLong, data.data())) << trace;
        EXPECT_FALSE(device.read(kFirst.data(), kIndexes.data(), kReadTooLong, data.data())) << trace;
        EXPECT_EQ(data, (Bytes{0x11, 0x22})) << trace;
        // No method was even looked up, so the length was refused before the request was begun.
        EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, nullptr), 0u) << trace;
        EXPECT_TRUE(DebugLines::Take().empty()) << trace;
    }
}
