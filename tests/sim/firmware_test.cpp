// velmsim.dll as VELM_WMI.dll sees it: what the firmware holds and answers,
// what it records of each call, its COM objects and its threads.
#include "sim/firmware_client.h"

#include <thread>

namespace {

// The empty class only names this suite. The connection c that the tests call through is not
// declared here, and each test needs it already connected to a board in its initial state.
class Firmware : public ConnectedFirmware {};

// One call and one of its out-parameters. A method that returns several values needs a row for
// each, as CPUID leaf 0 does for Ebx, Edx and Ecx.
struct InitialAnswer {
    const char* what;
    Call call;
    const wchar_t* outName;
    // Compared as text, so the format counts. Single values are upper-case hex after 0x with no
    // leading zeros (0x1001EAF, 0x0), while bursts are two lower-case digits per byte with no
    // prefix.
    std::wstring expected;
};

// What the initial board answers, register class by register class.
std::vector<InitialAnswer> InitialAnswers()
{
    // Multi-byte answers have the low byte first. The memory bytes 10 11 12 13 read as 0x13121110,
    // and the CPUID registers taken as EBX, EDX, ECX spell "VelmSimCPU!!". Addresses that hold
    // nothing answer all ones in the width read, 0xFF for a port and 0xFFFFFFFF for a PCI dword,
    // but an unknown CPUID leaf answers zero. The EC burst 00500060 asks for bank 0, indexes 0x50
    // and 0x60, and gets one byte for each, 30 and 23.
    return {
        {"POST code port 0x80", {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x80)}}}, L"bData", L"0xA0"},
        {"unpopulated port", {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x1234)}}}, L"bData", L"0xFF"},
        {"memory pattern",
         {L"tova_hw_fun09", {{L"dwAddr", U32, Decimal(0x1000)}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x13121110"},
        {"host bridge vendor/device",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"}, {L"Dev", U8, L"0"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x1001EAF"},
        {"LPC class code",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"},
           {L"Dev", U8, Decimal(0x1F)},
           {L"Func", U8, L"0"},
           {L"Reg", U16, Decimal(8)},
           {L"Width", U8, L"4"}}},
         L"dwData",
         L"0x6010001"},
        {"absent PCI function",
         {L"tova_hw_fun11",
          {{L"Bus", U8, L"0"}, {L"Dev", U8, L"5"}, {L"Func", U8, L"0"}, {L"Reg", U16, L"0"}, {L"Width", U8, L"4"}}},
         L"dwData",
         L"0xFFFFFFFF"},
        {"APIC base MSR", {L"tova_hw_fun15", {{L"Index", U32, Decimal(0x1B)}}}, L"DataLo", L"0xFEE00900"},
        {"CPUID vendor EBX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ebx", L"0x6D6C6556"},
        {"CPUID vendor EDX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Edx", L"0x436D6953"},
        {"CPUID vendor ECX", {L"tova_hw_fun17", {{L"Index", U32, L"0"}}}, L"Ecx", L"0x21215550"},
        {"unknown CPUID leaf", {L"tova_hw_fun17", {{L"Index", U32, Decimal(0x40000000)}}}, L"Eax", L"0x0"},
        {"Super I/O chip ID high",
         {L"tova_hw_fun19", {{L"LDN", U8, L"0"}, {L"Index", U8, Decimal(0x20)}}},
         L"Data",
         L"0x56"},
        {"chip ID through index port 0x2E",
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x2E)}, {L"Index", U8, Decimal(0x21)}}},
         L"Data",
         L"0x31"},
        {"HWM base address",
         {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x61)}}},
         L"Data",
         L"0x90"},
        {"CMOS century",
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x32)}}},
         L"Data",
         L"0x20"},
        {"HWM temperature 0x20",
         {L"tova_hw_fun21", {{L"Bank", U8, L"0"}, {L"Index", U8, Decimal(0x20)}}},
         L"Data",
         L"0x26"},
        {"HWM pattern bank 3",
         {L"tova_hw_fun21", {{L"Bank", U8, L"3"}, {L"Index", U8, Decimal(0x05)}}},
         L"Data",
         L"0x35"},
        {"EC CPU temperature", {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x50)}}}, L"Data", L"0x30"},
        {"EC burst", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00500060"}}}, L"DataArray", L"3023"},
    };
}

TEST_F(Firmware, AnswersWithTheInitialBoard)
{
    // No row writes, so the rows can stand in any order. EXPECT rather than ASSERT lets the rest
    // run after a mismatch, and the row's label says which one failed.
    for (const InitialAnswer& k : InitialAnswers()) EXPECT_EQ(Read(c, k.call, k.outName), k.expected) << k.what;
}

// The write and the read may use different methods, widths or addresses. That is how a row shows
// that two methods reach the same storage.
struct WriteAndReadBack {
    const char* what;
    Call write;
    Call read;
    const wchar_t* outName;
    std::wstring expected;
};

// A write and the read that sees it, across widths, spaces and bursts.
std::vector<WriteAndReadBack> WritesAndReadBacks()
{
    // Builds the five address arguments that PCI reads and writes share. A write passes its dwData
    // in more, which goes last, and a read leaves more empty. Reg is 16 bits wide because the
    // extended space row uses 0xFFE, which does not fit in a byte.
    auto pci = [](const wchar_t* method, unsigned dev, unsigned reg, unsigned width, std::vector<Arg> more = {}) {
        Call call{method,
                  {{L"Bus", U8, L"0"},
                   {L"Dev", U8, Decimal(dev)},
                   {L"Func", U8, L"0"},
                   {L"Reg", U16, Decimal(reg)},
                   {L"Width", U8, Decimal(width)}}};
        call.args.insert(call.args.end(), more.begin(), more.end());
        return call;
    };
    // The 64-bit value travels as two halves. Two rows share this write because each row checks
    // one out-parameter. The write therefore runs twice, with the same result.
    const Call msrWrite = {L"tova_hw_fun16",
                           {{L"Index", U32, Decimal(0xC0010000)},
                            {L"DataHi", U32, Decimal(0x89ABCDEF)},
                            {L"DataLo", U32, Decimal(0x01234567)}}};
    // The word puts 0xEF at port 0x310 and 0xBE at 0x311. The second row using it reads the upper
    // byte alone to prove that order.
    const Call ioWordWrite = {L"tova_hw_fun43", {{L"wPort", U16, Decimal(0x310)}, {L"wData", U16, Decimal(0xBEEF)}}};
    // Rows run in order on one board and are not independent. The burst read 04090230 expects a5
    // for bank 2, index 0x30, which only the earlier burst write 0230a5 leaves there, over the
    // 0x99 of the "hwm" row. A burst write takes six hex digits per element (bank or LDN, index,
    // data) in either case, and a burst read takes four. In the memory row, 0x12345678 is stored
    // as 78 56 34 12, so two bytes from offset 1 give 0x3456.
    return {
        {"io byte",
         {L"tova_hw_fun08", {{L"wPort", U16, Decimal(0x300)}, {L"bData", U8, Decimal(0x5A)}}},
         {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x300)}}},
         L"bData",
         L"0x5A"},
        {"io word", ioWordWrite, {L"tova_hw_fun42", {{L"wPort", U16, Decimal(0x310)}}}, L"wData", L"0xBEEF"},
        {"io word is little-endian",
         ioWordWrite,
         {L"tova_hw_fun07", {{L"wPort", U16, Decimal(0x311)}}},
         L"bData",
         L"0xBE"},
        {"io dword",
         {L"tova_hw_fun45", {{L"wPort", U16, Decimal(0x320)}, {L"dwData", U32, Decimal(0xDEADBEEF)}}},
         {L"tova_hw_fun44", {{L"wPort", U16, Decimal(0x320)}}},
         L"dwData",
         L"0xDEADBEEF"},
        {"memory",
         {L"tova_hw_fun10",
          {{L"dwAddr", U32, Decimal(0x100000)}, {L"Width", U8, L"4"}, {L"dwData", U32, Decimal(0x12345678)}}},
         {L"tova_hw_fun09", {{L"dwAddr", U32, Decimal(0x100001)}, {L"Width", U8, L"2"}}},
         L"dwData",
         L"0x3456"},
        {"pci", pci(L"tova_hw_fun12", 0x1F, 0x40, 4, {{L"dwData", U32, Decimal(0xCAFEF00D)}}),
         pci(L"tova_hw_fun11", 0x1F, 0x40, 4), L"dwData", L"0xCAFEF00D"},
        {"pci extended space", pci(L"tova_hw_fun12", 0, 0xFFE, 2, {{L"dwData", U32, Decimal(0xA55A)}}),
         pci(L"tova_hw_fun11", 0, 0xFFF, 1), L"dwData", L"0xA5"},
        {"index io",
         {L"tova_hw_fun14",
          {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x40)}, {L"Data", U8, Decimal(0x77)}}},
         {L"tova_hw_fun13", {{L"wIndexPort", U16, Decimal(0x70)}, {L"Index", U8, Decimal(0x40)}}},
         L"Data",
         L"0x77"},
        {"msr high", msrWrite, {L"tova_hw_fun15", {{L"Index", U32, Decimal(0xC0010000)}}}, L"DataHi", L"0x89ABCDEF"},
        {"msr low", msrWrite, {L"tova_hw_fun15", {{L"Index", U32, Decimal(0xC0010000)}}}, L"DataLo", L"0x1234567"},
        {"sio",
         {L"tova_hw_fun20", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x60)}, {L"Data", U8, Decimal(0x0A)}}},
         {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x0B)}, {L"Index", U8, Decimal(0x60)}}},
         L"Data",
         L"0xA"},
        {"hwm",
         {L"tova_hw_fun22", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}, {L"Data", U8, Decimal(0x99)}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}},
         L"Data",
         L"0x99"},
        {"ec",
         {L"tova_hw_fun29", {{L"Index", U8, Decimal(0x70)}, {L"Data", U8, Decimal(0x42)}}},
         {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x70)}}},
         L"Data",
         L"0x42"},
        {"burst hwm write, single read",
         {L"tova_hw_fun24",
          {{L"BankIndexDataArray", S,
            L"0230a5"
            L"0F01C3"}}},
         {L"tova_hw_fun21", {{L"Bank", U8, L"15"}, {L"Index", U8, L"1"}}},
         L"Data",
         L"0xC3"},
        {"single hwm write, burst read",
         {L"tova_hw_fun22", {{L"Bank", U8, L"4"}, {L"Index", U8, L"9"}, {L"Data", U8, Decimal(0xE1)}}},
         {L"tova_hw_fun23",
          {{L"BankIndexArray", S,
            L"0409"
            L"0230"}}},
         L"DataArray",
         L"e1a5"},
        {"burst ec write, single read",
         {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"007155"}}},
         {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x71)}}},
         L"Data",
         L"0x55"},
        {"burst ec high bank",
         {L"tova_hw_fun26", {{L"BankIndexDataArray", S, L"ff10ee"}}},
         {L"tova_hw_fun25", {{L"BankIndexArray", S, L"FF10"}}},
         L"DataArray",
         L"ee"},
        {"burst sio write, single read",
         {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"02f05b"}}},
         {L"tova_hw_fun19", {{L"LDN", U8, L"2"}, {L"Index", U8, Decimal(0xF0)}}},
         L"Data",
         L"0x5B"},
        {"single sio write, burst read",
         {L"tova_hw_fun20", {{L"LDN", U8, L"3"}, {L"Index", U8, Decimal(0xF1)}, {L"Data", U8, Decimal(0x6C)}}},
         {L"tova_hw_fun46", {{L"LdnIndexArray", S, L"03f1"}}},
         L"DataArray",
         L"6c"},
        {"empty burst",
         {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L""}}},
         {L"tova_hw_fun23", {{L"BankIndexArray", S, L""}}},
         L"DataArray",
         L""},
    };
}

TEST_F(Firmware, ReadsBackWhatWasWritten)
{
    for (const WriteAndReadBack& k : WritesAndReadBacks()) {
        const Outcome w = Exec(c, k.write);
        // A refused write is reported with its own description and the loop goes on. The read
        // below may then fail as well, and so may later rows that rely on this write.
        EXPECT_EQ(w.step, Step::Done) << k.what << ": " << w.Describe();
        EXPECT_EQ(Read(c, k.read, k.outName), k.expected) << k.what;
    }
}

// The connection is made before the reset and used again after it, so the reset must restore the
// values without invalidating COM objects a client still holds.
TEST_F(Firmware, ResetRestoresTheBoardThroughTheObjectsHeld)
{
    const Call hwm = {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}};
    // ASSERT, because unless the write changes the register, the check after the reset proves
    // nothing.
    ASSERT_EQ(Exec(c, {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230a5"}}}).step, Step::Done);
    EXPECT_EQ(Read(c, hwm, L"Data"), L"0xA5");
    VelmSim_Reset();
    // 0x10 is the initial value of bank 2, index 0x30. Both this and the 0x35 of bank 3, index 5
    // fit (bank << 4) ^ index.
    EXPECT_EQ(Read(c, hwm, L"Data"), L"0x10");
}

TEST_F(Firmware, PeekAndPokeReachTheSameBoard)
{
    // The arguments are the space, two address parts and the value. Bank 7, index 8 is the same
    // cell that the burst 0708 names, so a value set behind the client's back shows up in its next
    // call.
    VelmSim_Poke(VELMSIM_EC, 7, 8, 0x3C);
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0708"}}}, L"DataArray"), L"3c");
    EXPECT_EQ(VelmSim_Peek(VELMSIM_MSR, 0x1A2, 0), 0x640000u);
}

TEST_F(Firmware, RecordsEveryExecMethod)
{
    Exec(c, {L"tova_hw_fun21", {{L"Bank", U8, L"12"}, {L"Index", U8, L"5"}}});
    // Records are numbered from zero, so the latest is the count less one. With nothing recorded
    // this would wrap round, and at() below would throw.
    const unsigned last = VelmSim_ExecCount() - 1;
    // Each argument is recorded as name:type=value. 17 is CIM_UINT8, so the record also shows the
    // type in which the argument was passed.
    EXPECT_EQ(ExecTexts().at(last), "tova_hw_fun21 Bank:17=12 Index:17=5");
    DWORD thread = 0;
    // Neither starting value can pass for an answer: -2 is no APTTYPE and 0 is no thread ID, so
    // outputs left unfilled fail the checks.
    int apartment = -2;
    VelmSim_ExecThread(last, &thread, &apartment);
    // The call has to arrive on the caller's own thread, not on one that COM switched to.
    EXPECT_EQ(thread, GetCurrentThreadId());
    EXPECT_EQ(apartment, APTTYPE_MTA);
    EXPECT_EQ(ExecPath(last), InstancePath());

    // Room for seven characters and the terminator, exactly "tova_hw". The return value is still
    // 35, the length of the full record, so a caller can size a buffer from it.
    wchar_t small[8];
    EXPECT_EQ(VelmSim_ExecText(last, small, 8), 35u) << "the whole length, whatever the buffer holds";
    EXPECT_EQ(std::wstring(small), L"tova_hw") << "the text truncated to the buffer";

    // The switch belongs to the simulator, not to the connection, so it must be turned on again
    // before the huge call below, which reads its own record.
    VelmSim_SetRecording(FALSE);
    Exec(c, {L"tova_hw_fun28", {{L"Index", U8, L"1"}}});
    EXPECT_EQ(VelmSim_ExecCount(), last + 1) << "recording off records nothing";
    VelmSim_SetRecording(TRUE);

    constexpr size_t kRecordedTextLimit = 65536;  // characters of one call's text the firmware keeps
    const std::wstring hugeText(300000, L'0');
    // 300000 digits are well over the limit, so the record is cut. ExecText then reports the
    // length kept, not the length sent, and a null buffer of size 0 asks for that length alone.
    Exec(c, {L"tova_hw_fun23", {{L"BankIndexArray", S, hugeText}}});
    EXPECT_EQ(VelmSim_ExecText(VelmSim_ExecCount() - 1, nullptr, 0), kRecordedTextLimit);
}

TEST_F(Firmware, SetDataArrayOverridesTheBurstAnswerUntilCleared)
{
    // XYZ is not hex and does not match the one element asked for, so the override must come back
    // verbatim and not be built from the board.
    VelmSim_SetDataArray(L"XYZ");
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0000"}}}, L"DataArray"), L"XYZ");
    // Null removes the override, and the next burst answers from the board again.
    VelmSim_SetDataArray(nullptr);
    EXPECT_EQ(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, L"0001"}}}, L"DataArray"), L"05");
}

TEST_F(Firmware, EscapesTheInstanceNameInItsPath)
{
    // In the object path each backslash of the name is doubled and each quote gets a backslash.
    // The C++ literal escapes these once more, hence four backslashes for one in the name.
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_0\"") << "the default";
    VelmSim_SetInstanceName(L"A\\B\"C");
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"A\\\\B\\\"C\"");
    // c was connected under the old name. A new connection, made after the change, shows that an
    // instance whose name needs escaping can still be found and called.
    Connection renamed;
    ASSERT_EQ(Connect(renamed).step, Step::Done);
    EXPECT_EQ(Read(renamed, {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x50)}}}, L"Data"), L"0x30");
    VelmSim_Reset();
    EXPECT_EQ(InstancePath(), "VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_0\"") << "reset restores the default";
}

TEST_F(Firmware, KeepsOnlyTheServicesAndTheClassAliveAfterCalls)
{
    // The fixture's own connection is already counted here, so the test compares differences and
    // not absolute numbers.
    const long before = VelmSim_LiveObjects();
    {
        // The inner scope destroys this connection before the last check, which needs everything
        // it held to be released.
        Connection own;
        ASSERT_EQ(Connect(own).step, Step::Done);
        EXPECT_EQ(VelmSim_LiveObjects() - before, kConnectionObjects) << "connected";
        Read(own, kHwmRead, L"Data");
        Exec(own, {L"tova_hw_fun22", {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}, {L"Data", U8, L"0"}}});
        // Bank 99 is refused. The failing path has to release its parameter objects just as the
        // successful calls above do.
        Exec(own, {L"tova_hw_fun21", {{L"Bank", U8, L"99"}, {L"Index", U8, L"0"}}});
        EXPECT_EQ(VelmSim_LiveObjects() - before, kConnectionObjects) << "after calls, a refused one included";
    }
    EXPECT_EQ(VelmSim_LiveObjects(), before) << "all released";
}

TEST_F(Firmware, ServesEightThreadsOfRoundTripsWithADelay)
{
    constexpr unsigned kThreads = 8, kRoundTrips = 100;
    VelmSim_SetDelay(200);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and the vector never changes size while they run, so
    // no lock is needed. The slots are read after the joins.
    std::vector<int> wrong(kThreads, 0);
    // The lambda copies t because the loop changes it. All else is captured by reference and stays
    // alive because the threads are joined before the test ends.
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread joins the multithreaded apartment before it uses the shared connection
            // c, and leaves it with the matching CoUninitialize.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (unsigned i = 0; i < kRoundTrips; ++i) {
                // Each thread has its own EC index, 0x80 + t, so no other thread overwrites its
                // value. In the same round the threads' values differ, as 31 * t is distinct for t
                // from 0 to 7, so an answer that reached the wrong thread would be noticed. For t
                // = 7 and i = 99 the sum 316 wraps to 60.
                const unsigned value = (t * 31 + i) & 0xFF;
                Exec(c, {L"tova_hw_fun29", {{L"Index", U8, Decimal(0x80 + t)}, {L"Data", U8, Decimal(value)}}});
                if (Read(c, {L"tova_hw_fun28", {{L"Index", U8, Decimal(0x80 + t)}}}, L"Data") != WideHex(value))
                    ++wrong[t];
            }
            CoUninitialize();
        });
    for (std::thread& t : threads) t.join();
    VelmSim_SetDelay(0);
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0)) << "wrong read-backs per thread";
    // One write and one read per round trip, 2 * 8 * 100 = 1600. The count covers the whole test,
    // so any further method call added here changes it.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 2 * kThreads * kRoundTrips);
}

TEST_F(Firmware, CarriesAMillionElementBurstBothWays)
{
    // There are 65536 bank and index pairs, so this count writes each of them 16 times within one
    // burst.
    constexpr size_t kCount = 1048576;
    static const wchar_t digits[] = L"0123456789abcdef";
    std::vector<uint8_t> expected(256 * 256);
    std::wstring writes(kCount * 6, L'0'), reads(kCount * 4, L'0'), answer(kCount * 2, L'0');
    // Writes two lower-case digits, high nibble first. byte must not exceed 0xFF, or the first
    // lookup runs past the digits.
    auto putHex = [&](std::wstring& text, size_t at, unsigned byte) {
        text[at] = digits[byte >> 4];
        text[at + 1] = digits[byte & 15];
    };
    for (size_t i = 0; i < kCount; ++i) {
        // The low byte of i is the bank and the next one the index. Adding i >> 16 gives each of
        // the 16 passes a different value for the same cell. Without it they would all write the
        // same byte, and the order of writes would go untested. For i = 0x10203 the bank is 3, the
        // index 2 and the data 0x15 + 1 = 0x16, written as 030216.
        const unsigned bank = i & 0xFF, index = (i >> 8) & 0xFF, data = (i * 7 + (i >> 16)) & 0xFF;
        putHex(writes, i * 6, bank);
        putHex(writes, i * 6 + 2, index);
        putHex(writes, i * 6 + 4, data);
        putHex(reads, i * 4, bank);
        putHex(reads, i * 4 + 2, index);
        // Later passes overwrite earlier ones, so this keeps the last value, as the firmware must
        // when it applies the elements in order.
        expected[bank * 256 + index] = uint8_t(data);
    }
    // Needs a second loop because the read burst runs after all the writes and sees only final
    // values. Element 0 was written as 00 in the first pass, but must read 0f from the last.
    for (size_t i = 0; i < kCount; ++i) putHex(answer, i * 2, expected[(i & 0xFF) * 256 + ((i >> 8) & 0xFF)]);

    const Outcome w = Exec(c, {L"tova_hw_fun26", {{L"BankIndexDataArray", S, writes}}});
    EXPECT_EQ(w.step, Step::Done) << w.Describe();
    // Compared as a whole, but not printed: a failure shows a million digits otherwise.
    EXPECT_TRUE(Read(c, {L"tova_hw_fun25", {{L"BankIndexArray", S, reads}}}, L"DataArray") == answer)
        << "the burst read answers what the burst wrote";
}

}  // namespace
