// velmctl against the simulated firmware, in-process: what each command
// prints, which exports it goes through, and how it fails.
#include "spaces.h"
#include "velmctl/run_velmctl.h"
#include "velmctl/tables.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Args = std::vector<std::wstring>;

// One simulated register, with the arguments VelmSim_Poke and VelmSim_Peek take. In the tables
// below the first number is a port, address, MSR, bank, logical device or packed PCI function, and
// the second is the register inside it, or 0 where there is none. For CPUID the first is the leaf
// and the second picks EAX, EBX, ECX or EDX as 0 to 3.
struct Register {
    VelmSimSpace space;
    uint32_t a;
    uint32_t b;
    uint64_t value;
};

// Sets the listed registers in order and leaves the others as they were; it does not reset the
// board first.
void Poke(const std::vector<Register>& registers)
{
    for (const Register& r : registers) VelmSim_Poke(r.space, r.a, r.b, r.value);
}

// Returns the id of the thread that made the most recent ExecMethod call. At least one call must
// have been recorded, because the index is the count minus one.
DWORD LastExecThread()
{
    DWORD thread = 0;
    VelmSim_ExecThread(VelmSim_ExecCount() - 1, &thread, nullptr);
    return thread;
}

// The values are put straight into the simulator and read back through velmctl, so each row checks
// both the route to the device and the number of digits printed.
TEST(VelmctlRead, PrintsEveryDeviceAtItsWidth)
{
    const uint32_t host = PciFunction(0, 0, 0);
    // Wide reads are poked a byte at a time, low byte first: 0x34 at port 0x80 and 0x12 at 0x81
    // read as 0x1234. Leading zeros stay, so a dword prints eight digits, as in 0x02345678. An MSR
    // splits into its upper and lower 32 bits. In the vendor row EDX 0x68006665 holds the bytes 65
    // 66 00 68, which print as "ef.h".
    const struct {
        Args args;
        std::vector<Register> registers;
        const char* out;
    } cases[] = {
        {{L"io", L"byte", L"0x80"}, {{VELMSIM_IO, 0x80, 0, 0x5A}}, "0x5a\n"},
        {{L"io", L"word", L"0x80"}, {{VELMSIM_IO, 0x80, 0, 0x34}, {VELMSIM_IO, 0x81, 0, 0x12}}, "0x1234\n"},
        {{L"io", L"dword", L"128"},
         {{VELMSIM_IO, 0x80, 0, 0x78},
          {VELMSIM_IO, 0x81, 0, 0x56},
          {VELMSIM_IO, 0x82, 0, 0x34},
          {VELMSIM_IO, 0x83, 0, 0x02}},
         "0x02345678\n"},
        {{L"index-io", L"0x70", L"0x09"}, {{VELMSIM_INDEX_IO, 0x70, 0x09, 0x24}}, "0x24\n"},
        {{L"mem", L"0x1000", L"1"}, {{VELMSIM_MEM, 0x1000, 0, 0x0D}}, "0x0d\n"},
        {{L"mem", L"0x1000", L"2"}, {{VELMSIM_MEM, 0x1000, 0, 0xCD}, {VELMSIM_MEM, 0x1001, 0, 0x0B}}, "0x0bcd\n"},
        {{L"pci", L"0", L"0", L"0", L"0x40", L"4"},
         {{VELMSIM_PCI, host, 0x40, 0x44},
          {VELMSIM_PCI, host, 0x41, 0x33},
          {VELMSIM_PCI, host, 0x42, 0x22},
          {VELMSIM_PCI, host, 0x43, 0x11}},
         "0x11223344\n"},
        {{L"msr", L"0x1A2"}, {{VELMSIM_MSR, 0x1A2, 0, 0x0000000100640000ull}}, "HI=0x00000001 LO=0x00640000\n"},
        {{L"cpuid", L"0x80000008"},
         {{VELMSIM_CPUID, 0x80000008, 0, 0x3027},
          {VELMSIM_CPUID, 0x80000008, 1, 1},
          {VELMSIM_CPUID, 0x80000008, 2, 2},
          {VELMSIM_CPUID, 0x80000008, 3, 0xFFFFFFFF}},
         "EAX=0x00003027 EBX=0x00000001 ECX=0x00000002 EDX=0xffffffff\n"},
        // The vendor reads EBX, EDX, ECX; unprintable bytes become dots.
        {{L"cpuid", L"0"},
         {{VELMSIM_CPUID, 0, 0, 7},
          {VELMSIM_CPUID, 0, 1, 0x64636261},
          {VELMSIM_CPUID, 0, 2, 0x6C6B6A69},
          {VELMSIM_CPUID, 0, 3, 0x68006665}},
         "EAX=0x00000007 EBX=0x64636261 ECX=0x6c6b6a69 EDX=0x68006665\nvendor: abcdef.hijkl\n"},
        {{L"sio", L"0x0B", L"0x60"}, {{VELMSIM_SIO, 0x0B, 0x60, 0x02}}, "0x02\n"},
        {{L"hwm", L"3", L"32"}, {{VELMSIM_HWM, 3, 0x20, 0x41}}, "0x41\n"},
        {{L"ec", L"0x51"}, {{VELMSIM_EC, 0, 0x51, 0x27}}, "0x27\n"},
    };
    // Rows share one board and reuse ports such as 0x80, so each row pokes its own registers just
    // before its read.
    for (const auto& c : cases) {
        Poke(c.registers);
        const VelmctlRun run = Velmctl(Prefixed({L"read"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.out, c.out) << run.err;
    }
}

// The table above expects hex text, while JSON has plain decimal numbers: index 0x10 becomes 16,
// and the 64-bit value splits into HI 2 and LO 3.
TEST(VelmctlRead, JsonCarriesTheValuesInDecimal)
{
    VelmSim_Poke(VELMSIM_MSR, 0x10, 0, 0x0000000200000003ull);
    // Here --json follows the command, while other tests put it in front; both places must work.
    const VelmctlRun run = Velmctl({L"read", L"--json", L"msr", L"0x10"});
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(run.out, "{\"device\":\"msr\",\"export\":\"read_msr\",\"at\":{\"INDEX\":16},\"supported\":true,"
                       "\"ok\":true,\"values\":{\"HI\":2,\"LO\":3}}\n");
}

// The reverse of the read test: velmctl writes, and the simulator is asked directly what arrived.
TEST(VelmctlWrite, ReachesEveryWritableDevice)
{
    const uint32_t host = PciFunction(0, 0, 0);
    // A wide write must land low byte first: 0x89abcdef at port 0x84 leaves EF, CD, AB and 89 in
    // ports 0x84 to 0x87. For the MSR, HI 0x1 and LO 0x2200 join into 0x0000000100002200. There is
    // no cpuid row because cpuid is read only.
    const struct {
        Args args;
        std::vector<Register> expected;
    } cases[] = {
        {{L"io", L"byte", L"0x80", L"0xA5"}, {{VELMSIM_IO, 0x80, 0, 0xA5}}},
        {{L"io", L"word", L"0x80", L"0x1234"}, {{VELMSIM_IO, 0x80, 0, 0x34}, {VELMSIM_IO, 0x81, 0, 0x12}}},
        {{L"io", L"dword", L"0x84", L"0x89abcdef"},
         {{VELMSIM_IO, 0x84, 0, 0xEF},
          {VELMSIM_IO, 0x85, 0, 0xCD},
          {VELMSIM_IO, 0x86, 0, 0xAB},
          {VELMSIM_IO, 0x87, 0, 0x89}}},
        {{L"index-io", L"0x70", L"0x40", L"0x77"}, {{VELMSIM_INDEX_IO, 0x70, 0x40, 0x77}}},
        {{L"mem", L"0x2000", L"2", L"0xBEEF"}, {{VELMSIM_MEM, 0x2000, 0, 0xEF}, {VELMSIM_MEM, 0x2001, 0, 0xBE}}},
        {{L"pci", L"0", L"0", L"0", L"0x44", L"1", L"0x5C"}, {{VELMSIM_PCI, host, 0x44, 0x5C}}},
        {{L"msr", L"0x199", L"0x1", L"0x2200"}, {{VELMSIM_MSR, 0x199, 0, 0x0000000100002200ull}}},
        {{L"sio", L"0x0B", L"0x61", L"0x95"}, {{VELMSIM_SIO, 0x0B, 0x61, 0x95}}},
        {{L"hwm", L"2", L"0x10", L"7"}, {{VELMSIM_HWM, 2, 0x10, 7}}},
        {{L"ec", L"0x60", L"0x50"}, {{VELMSIM_EC, 0, 0x60, 0x50}}},
    };
    for (const auto& c : cases) {
        // Without --yes these writes would be refused, since no console is there to confirm them.
        const VelmctlRun run = Velmctl(Prefixed({L"write", L"--yes"}, c.args));
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_EQ(run.out, "");
        // Looking with VelmSim_Peek and not with velmctl read means that a mistake shared by read
        // and write, such as swapped bytes, cannot cancel itself out.
        for (const Register& r : c.expected) EXPECT_EQ(VelmSim_Peek(r.space, r.a, r.b), r.value) << run.err;
    }
}

// A plain write prints nothing; with --read-back the register's value after the write is printed
// in the format of a read.
TEST(VelmctlWrite, ReadBackPrintsTheRegisterAfterwards)
{
    const VelmctlRun run = Velmctl({L"write", L"-y", L"--read-back", L"hwm", L"1", L"0x30", L"0x4c"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out, "0x4c\n");
    // One call for the write and one for the read back. The count is exact, so the test relies on
    // no earlier calls being counted when it starts.
    EXPECT_EQ(VelmSim_ExecCount(), 2u);
}

// Each command runs twice, without and with --threaded, and the thread of its last firmware call
// tells which way it went.
TEST(VelmctlThreaded, GoesThroughAWorkerWhereAThreadedExportExists)
{
    // False marks commands that accept --threaded but still make their call on the calling thread.
    // A single sio register has a threaded export, yet a sio dump does not go through one.
    const struct {
        Args args;
        bool hasThreadedExport;
    } cases[] = {
        {{L"read", L"index-io", L"0x70", L"0"}, true},
        {{L"write", L"-y", L"index-io", L"0x70", L"0x40", L"1"}, true},
        {{L"read", L"sio", L"0", L"0x20"}, true},
        {{L"write", L"-y", L"sio", L"0x0B", L"0x60", L"2"}, true},
        {{L"read", L"hwm", L"0", L"0x20"}, true},
        {{L"write", L"-y", L"hwm", L"0", L"0x10", L"1"}, true},
        {{L"read", L"ec", L"0x50"}, true},
        {{L"write", L"-y", L"ec", L"0x60", L"0x30"}, true},
        {{L"dump", L"hwm", L"0"}, true},
        {{L"dump", L"ec"}, true},
        {{L"dump", L"sio", L"0x0B"}, false},
        {{L"read", L"io", L"byte", L"0x80"}, false},
    };
    for (const auto& c : cases) {
        // The write rows store the same value in both runs, so running a command twice does not
        // change what the second run finds.
        const VelmctlRun plain = Velmctl(c.args);
        ASSERT_EQ(plain.status, kExitOk) << plain.err;
        EXPECT_EQ(LastExecThread(), GetCurrentThreadId());
        const VelmctlRun threaded = Velmctl(Prefixed({L"--threaded"}, c.args));
        ASSERT_EQ(threaded.status, kExitOk) << threaded.err;
        // Both sides are booleans: a different thread is required where a threaded export exists,
        // and the same thread where it does not.
        EXPECT_EQ(LastExecThread() != GetCurrentThreadId(), c.hasThreadedExport);
        // The thread must make no difference that a user can see in the output.
        EXPECT_EQ(threaded.out, plain.out);
    }
}

TEST(VelmctlProbe, SaysSupported)
{
    EXPECT_EQ(Velmctl({L"probe"}).out, "supported\n");
    EXPECT_EQ(Velmctl({L"--json", L"probe"}).out, "{\"supported\":true}\n");
    EXPECT_EQ(Velmctl({L"probe"}).status, kExitOk);
}

// A report is checked at the edges of what it reads: the last hwm bank, the ec bank, one sio
// device in full and the heading of the last one, followed by the diagnostic lines.
TEST(VelmctlReport, ReadsEveryRegisterClassWithTheDiagnosticLines)
{
    // This changes a register in the last hwm bank, 0x0f, so the table expected for that bank
    // includes a value set by this test.
    VelmSim_Poke(VELMSIM_HWM, 15, 0x00, 0x5F);
    const VelmctlRun run = Velmctl({L"report"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(Contains(run.out, "firmware interface: supported\n"));
    EXPECT_TRUE(Contains(run.out, "cpu vendor: VelmSimCPU!!\n"));
    EXPECT_TRUE(Contains(run.out, "cpuid 0x00000001: EAX="));
    EXPECT_TRUE(Contains(run.out, "hwm bank 0x0f:\n" + ModelTable(VELMSIM_HWM, 15)));
    EXPECT_TRUE(Contains(run.out, "ec bank 0x00:\n" + ModelTable(VELMSIM_EC, 0)));
    EXPECT_TRUE(Contains(run.out, "sio ldn 0x0b:\n" + ModelTable(VELMSIM_SIO, 0x0B)));
    EXPECT_TRUE(Contains(run.out, "sio ldn 0x1f:\n"));
    EXPECT_TRUE(Contains(run.out, "diagnostic lines:\n[VELMWMIManager] [ConnectToServer]"));
    // The diagnostic line names BurstReadEC, so the ec bank was read in bursts and not one
    // register at a time.
    EXPECT_TRUE(Contains(run.out, "[VELMWMIManager] [BurstReadEC] ExecMethod Successful.\n"));
    // The word must be missing from the whole text, diagnostic lines included, so one failed read
    // anywhere in the report is enough to fail here.
    EXPECT_FALSE(Contains(run.out, "failed"));
}

// Fragments are matched as exact text, so the order of the members counts as well. The last sio
// device, 0x1f in the text report, is 31 here.
TEST(VelmctlReport, JsonHasTheSameContent)
{
    const VelmctlRun run = Velmctl({L"--json", L"report"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    EXPECT_TRUE(Contains(run.out, "\"cpuid\":[{\"leaf\":0,\"ok\":true,"));
    EXPECT_TRUE(Contains(run.out, "\"vendor\":\"VelmSimCPU!!\""));
    EXPECT_TRUE(Contains(run.out, "{\"kind\":\"sio\",\"ldn\":31,\"ok\":true,\"registers\":["));
    EXPECT_TRUE(Contains(run.out, "\"diagnostics\":[\"[VELMWMIManager] [ConnectToServer]"));
}

TEST(VelmctlTrace, PrintsTheDiagnosticLinesAsTheyHappen)
{
    // Without --trace a successful read leaves the error stream empty. This run also reaches the
    // firmware before the traced one below.
    EXPECT_EQ(Velmctl({L"read", L"ec", L"0x50"}).err, "");
    const VelmctlRun plain = Velmctl({L"--trace", L"read", L"ec", L"0x50"});
    // The match is exact and allows one line only, so lines about connecting, like those a report
    // begins with, would fail it.
    EXPECT_EQ(plain.err, "trace: [VELMWMIManager] [ReadEC] ExecMethod read_ec Successful.\n");
    // A threaded request writes its lines on the worker thread.
    const VelmctlRun threaded = Velmctl({L"--trace", L"--threaded", L"dump", L"hwm", L"0"});
    // The lines come from another thread than the one running the command, and they must still
    // reach this run's error stream.
    EXPECT_TRUE(Contains(threaded.err, "trace: [VELMWMIManager]")) << threaded.err;
}

// While a fault makes the firmware call fail, a command must exit with the call-failed status,
// name the export it used and print no register value.
TEST(VelmctlFailure, AFailedCallPrintsNoValue)
{
    // The null method name ties the fault to no particular method, so one function serves reads
    // and writes of different devices alike.
    const std::function<void()> failExecMethod = [] {
        VelmSim_Inject(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 0);
    };
    // The whole of out is compared, but err is only a part that must appear. With --threaded the
    // message names the threaded export, read_ec_thread, while the reason names the method,
    // read_ec. In JSON a failed call has supported true and ok false, which sets it apart from a
    // missing interface, where both are false.
    const struct {
        // This is a reference to the std::function above and not a copy, so that function has to
        // outlive the table.
        const std::function<void()>& fault;
        Args args;
        const char* out;
        const char* err;
    } cases[] = {
        {failExecMethod,
         {L"read", L"hwm", L"0", L"0x20"},
         "",
         "read_hwm failed: the firmware did not carry out the request\nvelmctl: why: VELM_WMI_STATUS_METHOD_FAILED, "
         "HRESULT 0x80041001: [VELMWMIManager] [read_hwm] ExecMethod failed.\n"},
        {failExecMethod,
         {L"--threaded", L"read", L"ec", L"1"},
         "",
         "read_ec_thread failed: the firmware did not carry out the request\nvelmctl: why: "
         "VELM_WMI_STATUS_METHOD_FAILED, HRESULT 0x80041001: [VELMWMIManager] [ReadEC] ExecMethod read_ec failed.\n"},
        {failExecMethod, {L"write", L"-y", L"sio", L"0x0B", L"0x60", L"1"}, "", "write_sio failed"},
        {failExecMethod, {L"--threaded", L"-y", L"write", L"hwm", L"0", L"0x60", L"1"}, "", "write_hwm_thread failed"},
        {failExecMethod, {L"read", L"cpuid", L"0"}, "", "read_cpuid failed"},
        {failExecMethod,
         {L"--json", L"read", L"ec", L"1"},
         "{\"device\":\"ec\",\"export\":\"read_ec\",\"at\":{\"INDEX\":1},\"supported\":true,\"ok\":false}\n",
         "read_ec failed"},
    };
    // The probe succeeds before a fault is set, so the failures below belong to the requests
    // themselves and not to reaching the firmware.
    ASSERT_EQ(Velmctl({L"probe"}).status, kExitOk);
    for (const auto& c : cases) {
        c.fault();
        const VelmctlRun run = Velmctl(c.args);
        EXPECT_EQ(run.status, kExitCallFailed);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
        // The fault is removed before the next row sets its own, and none is left after the last.
        // The checks above are EXPECTs, which do not leave the loop; an ASSERT there could return
        // with the fault still set.
        VelmSim_ClearFaults();
    }
}

// One failed read must not cost the rest of the report, but it must show in the exit status.
TEST(VelmctlFailure, AReportNamesTheReadsThatFailed)
{
    ASSERT_EQ(Velmctl({L"probe"}).status, kExitOk);
    // The first hardware-monitor burst fails; the rest of the report stands.
    VelmSim_Inject(VELMSIM_EXEC_METHOD, L"tova_hw_fun23", VELMSIM_FAIL, 0, 1);
    const VelmctlRun run = Velmctl({L"--threaded", L"report"});
    EXPECT_EQ(run.status, kExitCallFailed);
    // The failure stands where the bank's table would have been, so a reader sees which bank is
    // missing; the next bank is printed in full.
    EXPECT_TRUE(Contains(run.out, "hwm bank 0x00: burst_read_hwm_thread failed\n")) << run.out;
    EXPECT_TRUE(Contains(run.out, "hwm bank 0x01:\n" + ModelTable(VELMSIM_HWM, 1)));
    EXPECT_TRUE(Contains(run.out, "cpu vendor: VelmSimCPU!!\n"));
}

// Arguments velmctl refuses, and the start of what it says to each.
struct RefusedArguments {
    // These are the arguments without the program's name; an empty list means velmctl was started
    // with none.
    Args args;
    const char* err;
};
// Limits are tried just past their edge. A 4-byte access at 0xfffffffe would end at 0x100000001,
// past 0xffffffff. The io range 0-0x1000 holds 0x1001 registers, one too many. An index-io port
// stops at 0xfffe because 0xffff already runs past the end. Bit numbers depend on the width, so a
// 2-byte mem read has bits 15 to 0. Rows with a bad VALUE but no --yes show that arguments are
// checked before confirmation; the last row is valid except for the missing confirmation.
const RefusedArguments kRefusedArguments[] = {
    {{}, "which command?"},
    {{L"frobnicate"}, "unknown command \"frobnicate\""},
    {{L"--frob", L"probe"}, "unknown option --frob"},
    {{L"probe", L"now"}, "probe takes no arguments"},
    {{L"report", L"all"}, "report takes no arguments"},
    {{L"help", L"nosuch"}, "no such command: nosuch"},
    {{L"read"}, "which device?"},
    {{L"read", L"gpu", L"0"}, "unknown device \"gpu\""},
    {{L"read", L"io", L"0x80"}, "io needs its width: byte, word or dword"},
    {{L"read", L"io", L"qword", L"0x80"}, "io needs its width"},
    {{L"read", L"hwm", L"0"}, "usage: velmctl read hwm BANK INDEX"},
    {{L"read", L"ec", L"1", L"2"}, "usage: velmctl read ec INDEX"},
    {{L"write", L"hwm", L"0", L"0"}, "usage: velmctl write hwm BANK INDEX VALUE"},
    {{L"write", L"msr", L"0x10", L"1"}, "usage: velmctl write msr INDEX HI LO"},
    {{L"write", L"cpuid", L"0", L"1"}, "cpuid is read only"},
    {{L"read", L"hwm", L"0x100", L"0"}, "BANK must be a number from 0 to 0xff (decimal or 0x-hex), not \"0x100\""},
    {{L"read", L"hwm", L"256", L"0"}, "BANK must be a number from 0 to 0xff"},
    {{L"read", L"ec", L"12z"}, "INDEX must be a number"},
    {{L"read", L"ec", L"0x"}, "INDEX must be a number"},
    {{L"read", L"ec", L""}, "INDEX must be a number"},
    {{L"read", L"msr", L"0x100000000"}, "INDEX must be a number from 0 to 0xffffffff"},
    {{L"read", L"io", L"word", L"0x10000"}, "PORT must be a number from 0 to 0xffff"},
    {{L"read", L"pci", L"0", L"32", L"0", L"0", L"4"}, "DEV must be a number from 0 to 0x1f"},
    {{L"read", L"pci", L"0", L"0", L"8", L"0", L"4"}, "FUNC must be a number from 0 to 0x7"},
    {{L"read", L"pci", L"0", L"0", L"0", L"0x1000", L"4"}, "REG must be a number from 0 to 0xfff"},
    {{L"read", L"mem", L"0", L"3"}, "WIDTH must be 1, 2 or 4 (bytes), not \"3\""},
    {{L"write", L"mem", L"0", L"1", L"0x100"}, "VALUE must be a number from 0 to 0xff"},
    {{L"write", L"pci", L"0", L"0", L"0", L"0x40", L"2", L"0x10000"}, "VALUE must be a number from 0 to 0xffff"},
    {{L"write", L"io", L"byte", L"0x80", L"256"}, "VALUE must be a number from 0 to 0xff"},
    {{L"read", L"mem", L"0xffffffff", L"4"}, "mem ADDR=0xffffffff WIDTH=4 runs past the end of its space, 0xffffffff"},
    {{L"write", L"-y", L"mem", L"0xfffffffe", L"4", L"1"}, "mem ADDR=0xfffffffe WIDTH=4 runs past the end"},
    {{L"read", L"io", L"word", L"0xffff"}, "io word PORT=0xffff runs past the end of its space, 0xffff"},
    {{L"write", L"-y", L"io", L"dword", L"0xfffd", L"1"}, "io dword PORT=0xfffd runs past the end"},
    {{L"read", L"index-io", L"0xffff", L"0"}, "index-io INDEXPORT=0xffff INDEX=0x00 runs past the end"},
    {{L"read", L"pci", L"0", L"0", L"0", L"0xffe", L"4"},
     "pci BUS=0x00 DEV=0x00 FUNC=0x0 REG=0xffe WIDTH=4 runs past the end of its space, 0xfff"},
    {{L"dump", L"index-io", L"0xffff"}, "PORT must be a number from 0 to 0xfffe"},
    {{L"dump"}, "dump what?"},
    {{L"dump", L"gpu"}, "cannot dump \"gpu\": hwm, ec, sio, index-io, pci, io, mem"},
    {{L"dump", L"hwm"}, "usage: velmctl dump hwm BANK"},
    {{L"dump", L"ec", L"1", L"2"}, "usage: velmctl dump ec [BANK]"},
    {{L"--json", L"help"}, "--json is for probe, read, write, dump, monitor, report, sensors and fan"},
    {{L"--read-back", L"read", L"ec", L"1"}, "--read-back is for write"},
    {{L"help", L"help", L"read"}, "usage: velmctl help [COMMAND]"},
    {{L"--version", L"probe"}, "--version takes no command"},
    {{L"--yes=1", L"write", L"ec", L"1", L"2"}, "--yes takes no value"},
    {{L"monitor", L"ec", L"--interval"}, "--interval needs a value: --interval MS"},
    {{L"--interval", L"10", L"dump", L"ec"}, "--interval is for monitor"},
    {{L"--csv", L"read", L"ec", L"1"}, "--csv is for dump and monitor"},
    {{L"--json", L"--csv", L"dump", L"ec"}, "--json and --csv exclude each other"},
    {{L"dump", L"hwm", L"0", L"--range", L"0x30-0x20"}, "--range 0x30-0x20 is reversed: FIRST must not be above LAST"},
    {{L"dump", L"hwm", L"0", L"--range", L"0-0x100"}, "--range 0-0x100 goes past the last register, 0xff"},
    {{L"dump", L"hwm", L"0", L"--range", L"0x20"}, "--range must be FIRST-LAST (decimal or 0x-hex), not \"0x20\""},
    {{L"dump", L"hwm", L"0", L"--range", L"-0x20"}, "--range must be FIRST-LAST"},
    {{L"dump", L"pci", L"0", L"0", L"0", L"--range", L"0-0x100"}, "--range 0-0x100 goes past the last register, 0xff"},
    {{L"dump", L"pci", L"0", L"0", L"0", L"--extended", L"--range", L"0-0x1000"},
     "--range 0-0x1000 goes past the last register, 0xfff"},
    {{L"dump", L"pci", L"0", L"32", L"0"}, "DEV must be a number from 0 to 0x1f"},
    {{L"dump", L"hwm", L"0", L"--extended"}, "--extended is for pci"},
    {{L"dump", L"io"}, "usage: velmctl dump io FIRST-LAST (or --range FIRST-LAST)"},
    {{L"dump", L"io", L"0-1", L"--range", L"0-1"}, "usage: velmctl dump io FIRST-LAST"},
    {{L"dump", L"io", L"0-0x1000"}, "the range 0-0x1000 is too long: at most 0x1000 registers at a time"},
    {{L"dump", L"io", L"0xfff0-0x10000"}, "the range 0xfff0-0x10000 goes past the last register, 0xffff"},
    {{L"dump", L"mem", L"0xfffff000-0x100000000"}, "the range must be FIRST-LAST"},
    {{L"monitor"}, "monitor what? (velmctl help monitor)"},
    {{L"monitor", L"gpu"}, "cannot monitor \"gpu\": hwm, ec, sio, index-io, pci, io, mem"},
    {{L"monitor", L"hwm", L"0", L"--interval", L"0"}, "--interval must be from 1 to 3600000 milliseconds, not \"0\""},
    {{L"monitor", L"hwm", L"0", L"--interval", L"3600001"}, "--interval must be from 1 to 3600000"},
    {{L"monitor", L"hwm", L"0", L"--count", L"0"}, "--count must be a number of samples from 1, not \"0\""},
    {{L"monitor", L"io", L"0x80-0x7f"}, "the range 0x80-0x7f is reversed"},
    {{L"read", L"--bits", L"4:7", L"ec", L"1"}, "--bits 4:7 is reversed: HIGH must not be below LOW"},
    {{L"read", L"--bits", L"8:0", L"ec", L"1"}, "--bits 8:0: ec values have bits 7 to 0"},
    {{L"read", L"--bits", L"16:0", L"mem", L"0", L"2"}, "--bits 16:0: mem values have bits 15 to 0"},
    {{L"read", L"--bits", L"64:0", L"msr", L"1"}, "--bits 64:0: msr values have bits 63 to 0"},
    {{L"read", L"--bits", L"7", L"ec", L"1"}, "--bits must be HIGH:LOW, not \"7\""},
    {{L"write", L"-y", L"--mask", L"0x100", L"ec", L"1", L"2"}, "--mask must be a number from 0 to 0xff"},
    {{L"write", L"-y", L"--mask", L"1", L"msr", L"1", L"2", L"3"}, "--mask is for registers of one value, not msr"},
    {{L"write", L"ec", L"1", L"2"},
     "write asks for confirmation at a console; with input or output redirected it needs --yes"},
};

// Refusals must come from the arguments alone: the usage status, nothing on standard output, and a
// message that starts with the program's name.
TEST(VelmctlArguments, AreRefusedBeforeAnyLibraryCall)
{
    for (const RefusedArguments& c : kRefusedArguments) {
        const VelmctlRun run = Velmctl(c.args);
        EXPECT_EQ(run.status, kExitUsage) << run.err;
        EXPECT_EQ(run.out, "");
        // The table leaves out the "velmctl: " prefix, and it is added here, so the listed text
        // must follow it directly.
        EXPECT_TRUE(Contains(run.err, std::string("velmctl: ") + c.err)) << run.err;
    }
    // Creating the locator is the first step of a WMI client, so a count of zero after all rows
    // shows that no refused command got as far as WMI.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 0u);
}

// The spaces read one register at a time through a device they name.
TEST(VelmctlTables, EverySpaceNamesADeviceOfTheTable)
{
    // A null result would mean that the space names a device and variant the table does not have,
    // leaving no way to read its registers one at a time.
    for (const Space& space : Spaces())
        EXPECT_NE(FindDevice(space.singleDevice, space.singleVariant), nullptr) << space.name;
}

// Help can be asked for with --help, -h or the help command, and for one command in either order:
// help read and read --help lead to the same usage line.
TEST(VelmctlHelp, AnswersOverallAndPerCommand)
{
    // Each row pairs arguments with pieces of text to look for, not the full output, so other
    // wording in the help can change without touching this table.
    const OutputParts cases[] = {
        {{L"--help"}, {"usage: velmctl [OPTIONS] COMMAND [ARGS...]", "  dump ", "--threaded", "Exit status: 0 done"}},
        {{L"-h"}, {"usage: velmctl [OPTIONS] COMMAND"}},
        {{L"help"}, {"usage: velmctl [OPTIONS] COMMAND", "  report "}},
        {{L"help", L"read"},
         {"usage: velmctl [OPTIONS] read DEVICE", "  io byte PORT ", "  pci BUS DEV FUNC REG WIDTH ", "  cpuid LEAF "}},
        {{L"read", L"--help"}, {"usage: velmctl [OPTIONS] read DEVICE"}},
        {{L"help", L"write"}, {"  msr INDEX HI LO ", "  ec INDEX VALUE "}},
        {{L"help", L"dump"}, {"  ec [BANK]", "  sio LDN"}},
        {{L"report", L"--help"}, {"usage: velmctl [OPTIONS] report"}},
    };
    ExpectOutputParts(cases);
    // Help for write must list only what can be written, and cpuid is read only.
    EXPECT_FALSE(Contains(Velmctl({L"help", L"write"}).out, "cpuid"));
    // Help must work where there is no firmware interface at all, so it may not even begin to
    // connect to WMI.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 0u);
}

}  // namespace
