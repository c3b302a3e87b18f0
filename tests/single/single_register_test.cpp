// The single-register exports: what each sends the firmware, what it
// returns, its lines, and every failure row.
#include "support/debug_lines.h"
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using Lines = std::vector<std::string>;
using Values = std::vector<uint32_t>;

namespace {

// Preset for outputs before a read. Cast to the output's type it becomes 0xCC in a uint8_t and
// 0xCCCC in a uint16_t, so an output left alone, one set to zero and one holding a register value
// can be told apart.
constexpr uint32_t kUntouched = 0xCCCCCCCC;

// One row of the table that the tests loop over. A read row sets prepare and leaves observe null;
// a write row does the reverse. The expected field therefore means the outputs of a read but the
// model contents after a write, and a test has to ask IsRead before choosing what to compare it
// with.
struct Operation {
    const char* name;
    std::function<void()> prepare;      // model contents a read returns
    std::function<bool(Values&)> call;  // the export, outputs appended in order
    std::function<Values()> observe;    // model contents a write leaves
    std::string request;                // what the firmware receives
    Values expected;                    // outputs of a read, or what observe finds
    std::string success;
    std::string failure;
    const wchar_t* method;

    // Rests on the table's convention alone: a write row without observe would be taken for a
    // read, and its empty outputs compared with expected.
    bool IsRead() const { return !observe; }
};

// Calls a read export with outputs preset to kUntouched.
template <class... T, class Export>
std::function<bool(Values&)> Read(Export call)
{
    // T lists the export's output types in parameter order. The inner apply turns the locals into
    // a tuple of pointers, the outer one passes them to the export, and then each local is widened
    // to uint32_t and appended. For read_msr that gives {hi, lo}. The values are appended whatever
    // the export returned, so the failure tests can see what a failed read left behind.
    return [call](Values& outputs) {
        std::tuple<T...> locals{static_cast<T>(kUntouched)...};
        const bool ok = std::apply(call, std::apply([](T&... l) { return std::make_tuple(&l...); }, locals));
        std::apply([&](T&... l) { (outputs.push_back(l), ...); }, locals);
        return ok;
    };
}

// Stores a wide value as single-byte registers, lowest byte first: 0xBEEF with count 2 at 0x300
// puts 0xEF at 0x300 and 0xBE at 0x301. The third argument of the poke stays 0, so this suits the
// IO and memory spaces, which are addressed by one number.
void PokeBytes(VelmSimSpace space, uint32_t a, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) VelmSim_Poke(space, a + i, 0, (value >> (8 * i)) & 0xFF);
}

// The inverse of PokeBytes: the byte at a + i returns to bits 8 * i. Each byte is widened to
// uint32_t before the shift, so a top byte of 0x80 or more does not shift into the sign bit of an
// int.
uint32_t PeekBytes(VelmSimSpace space, uint32_t a, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint32_t(VelmSim_Peek(space, a + i, 0) & 0xFF) << (8 * i);
    return value;
}

// Bus 0, device 0x1F, function 0 packed into one number, 0xF8, by which the model keys a PCI
// function. It must name the same function as the separate arguments in the read_pci and write_pci
// rows, or those rows would look at different registers.
constexpr uint32_t kLpcBridge = 0 << 8 | 0x1F << 3 | 0;

// Builds the table anew on each call. A request is the method name followed by name:type=value for
// each argument, with the value in decimal, so port 0x80 reads 128. Types 17, 18 and 19 go with
// 8-, 16- and 32-bit arguments. The texts are compared whole, so argument order and type count as
// much as the values.
std::vector<Operation> Operations()
{
    // The text brings its own leading space because the lines differ there: the WritePCI failure
    // line has none after the tag. The hwm and ec rows also call this directly, as their wording
    // differs from what ok and failed produce.
    auto line = [](const char* tag, const char* text) { return std::string("[VELMWMIManager] [") + tag + "]" + text; };
    auto ok = [&](const char* tag) { return line(tag, " ExecMethod Successful."); };
    auto failed = [&](const char* tag) { return line(tag, " ExecMethod failed."); };
    return {
        {"read_io_byte",
         [] { VelmSim_Poke(VELMSIM_IO, 0x80, 0, 0x5A); },
         Read<uint8_t>([](uint8_t* d) { return read_io_byte(0x80, d); }),
         nullptr,
         "tova_hw_fun07 wPort:18=128",
         {0x5A},
         ok("ReadIO_BYTE"),
         failed("ReadIO_BYTE"),
         L"tova_hw_fun07"},
        {"write_io_byte",
         nullptr,
         [](Values&) { return write_io_byte(0x81, 0xA7); },
         [] { return Values{PeekBytes(VELMSIM_IO, 0x81, 1)}; },
         "tova_hw_fun08 wPort:18=129 bData:17=167",
         {0xA7},
         ok("WriteIO_BYTE"),
         failed("WriteIO_BYTE"),
         L"tova_hw_fun08"},
        {"read_io_word",
         [] { PokeBytes(VELMSIM_IO, 0x300, 0xBEEF, 2); },
         Read<uint16_t>([](uint16_t* d) { return read_io_word(0x300, d); }),
         nullptr,
         "tova_hw_fun42 wPort:18=768",
         {0xBEEF},
         ok("ReadIO_WORD"),
         failed("ReadIO_WORD"),
         L"tova_hw_fun42"},
        {"write_io_word",
         nullptr,
         [](Values&) { return write_io_word(0x302, 0xCAFE); },
         [] { return Values{PeekBytes(VELMSIM_IO, 0x302, 2)}; },
         "tova_hw_fun43 wPort:18=770 wData:18=51966",
         {0xCAFE},
         ok("WriteIO_WORD"),
         failed("WriteIO_WORD"),
         L"tova_hw_fun43"},
        {"read_io_dword",
         [] { PokeBytes(VELMSIM_IO, 0xCF8, 0x8000F800, 4); },
         Read<uint32_t>([](uint32_t* d) { return read_io_dword(0xCF8, d); }),
         nullptr,
         "tova_hw_fun44 wPort:18=3320",
         {0x8000F800},
         ok("ReadIO_DWORD"),
         failed("ReadIO_DWORD"),
         L"tova_hw_fun44"},
        {"write_io_dword",
         nullptr,
         [](Values&) { return write_io_dword(0x310, 0x12345678); },
         [] { return Values{PeekBytes(VELMSIM_IO, 0x310, 4)}; },
         "tova_hw_fun45 wPort:18=784 dwData:19=305419896",
         {0x12345678},
         ok("WriteIO_DWORD"),
         failed("WriteIO_DWORD"),
         L"tova_hw_fun45"},
        {"read_index_io",
         [] { VelmSim_Poke(VELMSIM_INDEX_IO, 0x70, 0x0E, 0x3C); },
         Read<uint8_t>([](uint8_t* d) { return read_index_io(0x70, 0x0E, d); }),
         nullptr,
         "tova_hw_fun13 wIndexPort:18=112 Index:17=14",
         {0x3C},
         ok("ReadIndexIO"),
         failed("ReadIndexIO"),
         L"tova_hw_fun13"},
        {"write_index_io",
         nullptr,
         [](Values&) { return write_index_io(0x70, 0x0F, 0x42); },
         [] { return Values{uint32_t(VelmSim_Peek(VELMSIM_INDEX_IO, 0x70, 0x0F))}; },
         "tova_hw_fun14 wIndexPort:18=112 Index:17=15 Data:17=66",
         {0x42},
         ok("WriteIndexIO"),
         failed("WriteIndexIO"),
         L"tova_hw_fun14"},
        {"read_mem",
         [] { PokeBytes(VELMSIM_MEM, 0xFED00000, 0x8086A701, 4); },
         Read<uint32_t>([](uint32_t* d) { return read_mem(0xFED00000, 4, d); }),
         nullptr,
         "tova_hw_fun09 dwAddr:19=4275044352 Width:17=4",
         {0x8086A701},
         ok("ReadMem"),
         failed("ReadMem"),
         L"tova_hw_fun09"},
        {"write_mem",
         nullptr,
         [](Values&) { return write_mem(0x000F0010, 4, 0xDEADBEEF); },
         [] { return Values{PeekBytes(VELMSIM_MEM, 0x000F0010, 4)}; },
         "tova_hw_fun10 dwAddr:19=983056 Width:17=4 dwData:19=3735928559",
         {0xDEADBEEF},
         ok("WriteMem"),
         failed("WriteMem"),
         L"tova_hw_fun10"},
        {"read_pci",
         [] {
             // PokeBytes does not fit here, since it steps the second argument, which for PCI is
             // the function. The register offset is the third: 0x40 receives 0x01, 0x41 receives
             // 0x0A, and 0x42 and 0x43 receive 0.
             for (uint32_t i = 0; i < 4; ++i)
                 VelmSim_Poke(VELMSIM_PCI, kLpcBridge, 0x40 + i, (0x00000A01u >> (8 * i)) & 0xFF);
         },
         Read<uint32_t>([](uint32_t* d) { return read_pci(0, 0x1F, 0, 0x40, 4, d); }),
         nullptr,
         "tova_hw_fun11 Bus:17=0 Dev:17=31 Func:17=0 Reg:18=64 Width:17=4",
         {0x00000A01},
         ok("ReadPCI"),
         failed("ReadPCI"),
         L"tova_hw_fun11"},
        {"write_pci",
         nullptr,
         [](Values&) { return write_pci(0, 0x1F, 0, 0x44, 1, 0x80); },
         [] { return Values{uint32_t(VelmSim_Peek(VELMSIM_PCI, kLpcBridge, 0x44))}; },
         "tova_hw_fun12 Bus:17=0 Dev:17=31 Func:17=0 Reg:18=68 Width:17=1 dwData:19=128",
         {0x80},
         ok("WritePCI"),
         line("WritePCI", "ExecMethod failed."),
         L"tova_hw_fun12"},
        {"read_msr",
         [] { VelmSim_Poke(VELMSIM_MSR, 0x1A2, 0, 0x0000000100640000ull); },
         Read<uint32_t, uint32_t>([](uint32_t* hi, uint32_t* lo) { return read_msr(0x1A2, hi, lo); }),
         nullptr,
         "tova_hw_fun15 Index:19=418",
         {0x00000001, 0x00640000},
         ok("ReadMSR"),
         failed("ReadMSR"),
         L"tova_hw_fun15"},
        {"write_msr",
         nullptr,
         [](Values&) { return write_msr(0xC0010015, 0x00000002, 0x01000010); },
         [] {
             // The model keeps an MSR as one 64-bit value, while the export takes two halves. The
             // high half goes first, to match the order in expected: 0x0000000201000010 gives {2,
             // 0x01000010}.
             const uint64_t value = VelmSim_Peek(VELMSIM_MSR, 0xC0010015, 0);
             return Values{uint32_t(value >> 32), uint32_t(value)};
         },
         "tova_hw_fun16 Index:19=3221291029 DataHi:19=2 DataLo:19=16777232",
         {2, 0x01000010},
         ok("WriteMSR"),
         failed("WriteMSR"),
         L"tova_hw_fun16"},
        {"read_cpuid",
         [] {
             // The third argument picks the result register, 0 to 3. Each holds a different value,
             // so two outputs exchanged by the export would show up as a mismatch.
             for (uint32_t r = 0; r < 4; ++r) VelmSim_Poke(VELMSIM_CPUID, 0x16, r, 0x1000 + r);
         },
         Read<uint32_t, uint32_t, uint32_t, uint32_t>(
             [](uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) { return read_cpuid(0x16, a, b, c, d); }),
         nullptr,
         "tova_hw_fun17 Index:19=22",
         {0x1000, 0x1001, 0x1002, 0x1003},
         ok("ReadCPUID"),
         failed("ReadCPUID"),
         L"tova_hw_fun17"},
        {"read_sio",
         [] { VelmSim_Poke(VELMSIM_SIO, 0x0B, 0x60, 0x0A); },
         Read<uint8_t>([](uint8_t* d) { return read_sio(0x0B, 0x60, d); }),
         nullptr,
         "tova_hw_fun19 LDN:17=11 Index:17=96",
         {0x0A},
         ok("ReadSIO"),
         failed("ReadSIO"),
         L"tova_hw_fun19"},
        {"write_sio",
         nullptr,
         [](Values&) { return write_sio(0x07, 0xF0, 0x3F); },
         [] { return Values{uint32_t(VelmSim_Peek(VELMSIM_SIO, 0x07, 0xF0))}; },
         "tova_hw_fun20 LDN:17=7 Index:17=240 Data:17=63",
         {0x3F},
         ok("WriteSIO"),
         failed("WriteSIO"),
         L"tova_hw_fun20"},
        {"read_hwm",
         [] { VelmSim_Poke(VELMSIM_HWM, 1, 0x20, 0x2D); },
         Read<uint8_t>([](uint8_t* d) { return read_hwm(1, 0x20, d); }),
         nullptr,
         "tova_hw_fun21 Bank:17=1 Index:17=32",
         {0x2D},
         line("read_hwm", " ExecMethod successfully."),
         failed("read_hwm"),
         L"tova_hw_fun21"},
        {"write_hwm",
         nullptr,
         [](Values&) { return write_hwm(2, 0x30, 0x99); },
         [] { return Values{uint32_t(VelmSim_Peek(VELMSIM_HWM, 2, 0x30))}; },
         "tova_hw_fun22 Bank:17=2 Index:17=48 Data:17=153",
         {0x99},
         line("write_hwm", " ExecMethod successfully."),
         failed("write_hwm"),
         L"tova_hw_fun22"},
        {"read_ec",
         [] { VelmSim_Poke(VELMSIM_EC, 0, 0x50, 0x37); },
         Read<uint8_t>([](uint8_t* d) { return read_ec(0x50, d); }),
         nullptr,
         "tova_hw_fun28 Index:17=80",
         {0x37},
         line("ReadEC", " ExecMethod read_ec Successful."),
         line("ReadEC", " ExecMethod read_ec failed."),
         L"tova_hw_fun28"},
        {"write_ec",
         nullptr,
         [](Values&) { return write_ec(0x51, 0x64); },
         [] { return Values{uint32_t(VelmSim_Peek(VELMSIM_EC, 0, 0x51))}; },
         "tova_hw_fun29 Index:17=81 Data:17=100",
         {0x64},
         ok("WriteEC"),
         failed("WriteEC"),
         L"tova_hw_fun29"},
    };
}

// What the Read helper finds in an output the export did not write.
bool Untouched(const Values& outputs)
{
    // Compares with the preset at all three widths, because Read has widened the outputs and their
    // types are no longer known here. A write row has no outputs and passes without a comparison.
    for (uint32_t value : outputs) {
        if (value != 0xCC && value != 0xCCCC && value != kUntouched) return false;
    }
    return true;
}

// One zero for each output the row expects, so two for read_msr and four for read_cpuid.
Values Zeros(const Operation& operation)
{
    return Values(operation.expected.size(), 0);
}

// Fixture for the tests that need a working connection. Each test starts connected, with no
// collected debug lines and with the simulator's records reset.
class SingleRegister : public testing::Test {
protected:
    void SetUp() override
    {
        // Connecting comes first, so that lines and firmware calls made while connecting are
        // cleared below and do not enter a test's exact comparisons.
        ASSERT_TRUE(IsSupportVELMWMI());
        DebugLines::Clear();
        VelmSim_Reset();
    }

    // Runs the operation with a fault injected; nothing may stay alive.
    void ExpectFailure(const Operation& operation, VelmSimCall call, const wchar_t* name, VelmSimMode mode,
                       const Lines& lines)
    {
        const std::string trace = std::string(operation.name);
        VelmSim_Inject(call, name, mode, 0, 0);
        Values outputs;
        EXPECT_FALSE(operation.call(outputs)) << trace;
        // On a connected library a failed read must set its outputs to zero, not leave the 0xCC
        // preset in them. The unconnected test further down expects the opposite.
        if (operation.IsRead()) {
            EXPECT_EQ(outputs, Zeros(operation)) << trace;
        }
        EXPECT_EQ(DebugLines::Take(), lines) << trace;
        // The objects that belong to the connection stay alive between calls. A higher count means
        // the failing path kept an object it had obtained for this call.
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects) << trace;
        // Faults outlast the call they were meant for unless they are cleared, and would then
        // spoil the next row or the next mode of the same row.
        VelmSim_ClearFaults();
    }
};

}  // namespace

TEST_F(SingleRegister, EachOperationSendsItsRequestAndReturnsItsValues)
{
    for (const Operation& operation : Operations()) {
        const std::string trace = std::string(operation.name);
        // Resetting for each row leaves one request in ExecTexts and makes ExecPath(0) refer to
        // this row's call. Without it the requests of earlier rows would pile up.
        VelmSim_Reset();
        if (operation.prepare) operation.prepare();
        Values outputs;
        EXPECT_TRUE(operation.call(outputs)) << trace;
        if (operation.IsRead()) {
            EXPECT_EQ(outputs, operation.expected) << trace;
        } else {
            // A write is judged by what the model holds afterwards, read past the export, so
            // returning true without storing the value is not enough.
            EXPECT_EQ(operation.observe(), operation.expected) << trace;
        }
        EXPECT_EQ(ExecTexts(), std::vector<std::string>{operation.request}) << trace;
        EXPECT_EQ(ExecPath(0), InstancePath()) << trace;
        EXPECT_EQ(DebugLines::Take(), Lines{operation.success}) << trace;
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects) << trace;
    }
}

TEST_F(SingleRegister, EveryFailureRowReturnsFalseWithItsLineAndReleasesEverything)
{
    for (const Operation& operation : Operations()) {
        // The first two faults stop the call before ExecMethod, where no line is written. The
        // third lets it get that far and expects the row's failure line.
        ExpectFailure(operation, VELMSIM_GET_METHOD, operation.method, VELMSIM_FAIL, {});
        ExpectFailure(operation, VELMSIM_SPAWN_INSTANCE, operation.method, VELMSIM_FAIL, {});
        ExpectFailure(operation, VELMSIM_EXEC_METHOD, operation.method, VELMSIM_FAIL, {operation.failure});
    }
    // The number equals the rows in Operations, and the records are reset in SetUp but not between
    // rows. A new row raises it by one.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 21u);  // only the ExecMethod failures got that far
}

TEST_F(SingleRegister, AFailedPutStillMakesTheOtherPutsButNoCall)
{
    // Starts at a nonzero value so that the zero checked below has to come from the export.
    uint8_t data = 0x11;
    // Bank is one of two arguments. Its failure must not keep Index from being put, but it must
    // keep the method from running, which is why no line is expected either.
    VelmSim_Inject(VELMSIM_PUT, L"Bank", VELMSIM_FAIL, 0, 1);
    EXPECT_FALSE(read_hwm(1, 0x20, &data));
    EXPECT_EQ(data, 0);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, L"Bank"), 1u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_PUT, L"Index"), 1u);
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 0u);
    EXPECT_EQ(DebugLines::Take(), Lines{});
    EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
}

TEST_F(SingleRegister, AValueThatDidNotComeBackIsNotReportedAsRead)
{
    for (const Operation& operation : Operations()) {
        if (!operation.IsRead()) continue;
        // The method ran, so the success line stands; the result is false.
        ExpectFailure(operation, VELMSIM_EXEC_METHOD, operation.method, VELMSIM_EMPTY, {operation.success});
        // A null name applies the fault to whichever output the row fetches, so the table needs no
        // output names. The three modes are a failing Get, a Get without a value and a value of
        // the wrong type; each must end in false and zeros.
        ExpectFailure(operation, VELMSIM_GET, nullptr, VELMSIM_FAIL, {operation.success});
        ExpectFailure(operation, VELMSIM_GET, nullptr, VELMSIM_EMPTY, {operation.success});
        ExpectFailure(operation, VELMSIM_GET, nullptr, VELMSIM_WRONG_TYPE, {operation.success});
    }
}

TEST_F(SingleRegister, OutputsThatWereReadKeepTheirValuesBesideOneThatWasNot)
{
    // The halves differ, 0x1234 and 0x5678, and the fault hits the low one alone. The result is
    // false with hi real and lo zero, so a caller can't tell from the zero itself whether the
    // register was read.
    VelmSim_Poke(VELMSIM_MSR, 0x10, 0, 0x0000123400005678ull);
    VelmSim_Inject(VELMSIM_GET, L"DataLo", VELMSIM_FAIL, 0, 0);
    uint32_t hi = kUntouched, lo = kUntouched;
    EXPECT_FALSE(read_msr(0x10, &hi, &lo));
    EXPECT_EQ(hi, 0x1234u);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(DebugLines::Take(), Lines{"[VELMWMIManager] [ReadMSR] ExecMethod Successful."});
}

TEST_F(SingleRegister, WriteHwmReportsAFailedWrite)
{
    // The last argument, 1, lets the fault strike one call. The same write then succeeds at the
    // end without the faults being cleared.
    VelmSim_Inject(VELMSIM_EXEC_METHOD, L"tova_hw_fun22", VELMSIM_FAIL, 0, 1);
    EXPECT_FALSE(write_hwm(0, 0x40, 1));
    EXPECT_EQ(DebugLines::Take(), Lines{"[VELMWMIManager] [write_hwm] ExecMethod failed."});
    EXPECT_TRUE(write_hwm(0, 0x40, 1));
}

TEST_F(SingleRegister, ArgumentsKeepTheBitsOfTheirWidthClass)
{
    // Whole 32-bit slots, as a host compiled with another prototype may pass them.
    using TwoSlots = bool(__stdcall*)(uint32_t, uint32_t);
    using SixSlots = bool(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    // The handle is borrowed from the already loaded library and adds no reference, so there is
    // nothing to free.
    const HMODULE library = GetModuleHandleW(L"VELM_WMI.dll");
    auto two = [&](const char* name) {
        return reinterpret_cast<TwoSlots>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    };
    auto six = reinterpret_cast<SixSlots>(reinterpret_cast<void*>(GetProcAddress(library, "write_pci")));

    // Port 0x12345 keeps its low 16 bits, 0x2345 or 9029, and data 0x1FF keeps its low 8, 255. In
    // the write_pci call below, bus 0x101 becomes 1 and width 0x104 becomes 4, while register
    // 0x100 stays 256 because that argument is 16 bits wide.
    EXPECT_TRUE(two("write_io_byte")(0x12345, 0x1FF));
    EXPECT_TRUE(two("write_io_word")(0xFFFF0000, 0x10000));
    EXPECT_TRUE(two("write_io_dword")(0x0, 0xFFFFFFFF));
    EXPECT_TRUE(two("write_ec")(0x1FF, 0x100));
    EXPECT_TRUE(six(0x101, 0x1F, 0x107, 0x100, 0x104, 0));
    EXPECT_EQ(ExecTexts(), (std::vector<std::string>{
                               "tova_hw_fun08 wPort:18=9029 bData:17=255",
                               "tova_hw_fun43 wPort:18=0 wData:18=0",
                               "tova_hw_fun45 wPort:18=0 dwData:19=4294967295",
                               "tova_hw_fun29 Index:17=255 Data:17=0",
                               "tova_hw_fun12 Bus:17=1 Dev:17=31 Func:17=7 Reg:18=256 Width:17=4 dwData:19=0",
                           }));
}

TEST(SingleRegisterUnconnected, EveryExportReturnsFalseAtOnceAndTouchesNothing)
{
    // A plain TEST, because the fixture's SetUp insists on a connection. The fault has to be in
    // place before IsSupportVELMWMI tries to connect.
    VelmSim_Inject(VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0);
    ASSERT_FALSE(IsSupportVELMWMI());
    DebugLines::Clear();
    // The counters are not reset here, so the total is taken before the loop and must be the same
    // after it.
    const unsigned calls = VelmSim_Calls(VELMSIM_GET_METHOD, nullptr) + VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr);
    for (const Operation& operation : Operations()) {
        const std::string trace = std::string(operation.name);
        Values outputs;
        EXPECT_FALSE(operation.call(outputs)) << trace;
        // Without a connection the exports return before they touch the outputs, so the presets
        // survive here where a connected failure would leave zeros.
        EXPECT_TRUE(Untouched(outputs)) << trace;
    }
    EXPECT_EQ(DebugLines::Take(), Lines{});
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, nullptr) + VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), calls);
}

TEST_F(SingleRegister, EightThreadsAtOnceEachGetTheirOwnValues)
{
    // The 1024 calls go unrecorded; nothing below asks for their texts. The delay gives the
    // threads more time to overlap inside the library.
    VelmSim_SetRecording(FALSE);
    VelmSim_SetDelay(200);
    // One slot for each thread, sized before they start, so they count without a lock. The slots
    // are read after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (uint8_t bank = 0; bank < 8; ++bank) {
        threads.emplace_back([bank, &mismatches] {
            for (uint8_t index = 0; index < 64; ++index) {
                // Wraps modulo 256: bank 7, index 63 gives 658, stored as 146. At one index the
                // eight banks have different values, and within one bank so do the 64 indexes, so
                // a result that strayed from another thread's call at the same index is noticed.
                const uint8_t value = static_cast<uint8_t>(bank * 31 + index * 7);
                uint8_t back = 0;
                if (!write_hwm(bank, index, value) || !read_hwm(bank, index, &back) || back != value)
                    ++mismatches[bank];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
    EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
}
