// The twelve threaded exports: the same firmware call as the plain twin, on
// a worker in the multithreaded apartment, one request at a time.
#include "support/debug_lines.h"
#include "support/pe_image.h"
#include "support/sim_records.h"
#include "velm_wmi.h"
#include "velmsim.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

namespace {

// A request made twice, through the threaded export and its plain twin.
struct Twins {
    // Only labels failed expectations.
    const char* name;
    std::function<bool(Bytes&)> threaded;
    std::function<bool(Bytes&)> plain;
};

// The first entry, bank 0x01 and index 0x20, is the HWM register that SetUp fills with 0x2D.
const Bytes kBanks{0x01, 0x00, 0x02};
const Bytes kIndexes{0x20, 0x21, 0xA5};
const Bytes kData{0x10, 0x20, 0x30};

// Wraps exports of different signatures into one shape, a function that fills a byte vector and
// returns the export's result, so that a single loop can compare every pair.
std::vector<Twins> AllTwins()
{
    // An output byte the export does not write stays 0xEE, so the vectors differ if just one of
    // the twins fills it.
    auto single = [](auto call) {
        return [call](Bytes& out) {
            uint8_t data = 0xEE;
            const bool ok = call(&data);
            out.assign(1, data);
            return ok;
        };
    };
    auto burstRead = [](auto call) {
        return [call](Bytes& out) {
            out.assign(kBanks.size(), 0xEE);
            return call(kBanks.data(), kIndexes.data(), uint32_t(kBanks.size()), out.data());
        };
    };
    // A write leaves the vector empty, so for writes the comparison rests on the recorded request
    // and the debugger lines.
    auto burstWrite = [](auto call) {
        return [call](Bytes&) { return call(kBanks.data(), kIndexes.data(), uint32_t(kBanks.size()), kData.data()); };
    };
    // The two calls of a pair run back to back with the same arguments. A write therefore changes
    // nothing for its own twin, even where it overwrites a register that SetUp filled.
    return {
        {"read_hwm", single([](uint8_t* d) { return read_hwm_thread(1, 0x20, d); }),
         single([](uint8_t* d) { return read_hwm(1, 0x20, d); })},
        {"write_hwm", [](Bytes&) { return write_hwm_thread(1, 0x21, 0x5A); },
         [](Bytes&) { return write_hwm(1, 0x21, 0x5A); }},
        {"burst_read_hwm", burstRead(burst_read_hwm_thread), burstRead(burst_read_hwm)},
        {"burst_write_hwm", burstWrite(burst_write_hwm_thread), burstWrite(burst_write_hwm)},
        {"read_ec", single([](uint8_t* d) { return read_ec_thread(0x50, d); }),
         single([](uint8_t* d) { return read_ec(0x50, d); })},
        {"write_ec", [](Bytes&) { return write_ec_thread(0x51, 0x64); }, [](Bytes&) { return write_ec(0x51, 0x64); }},
        {"burst_read_ec", burstRead(burst_read_ec_thread), burstRead(burst_read_ec)},
        {"burst_write_ec", burstWrite(burst_write_ec_thread), burstWrite(burst_write_ec)},
        {"read_sio", single([](uint8_t* d) { return read_sio_thread(0x0B, 0x60, d); }),
         single([](uint8_t* d) { return read_sio(0x0B, 0x60, d); })},
        {"write_sio", [](Bytes&) { return write_sio_thread(0x0B, 0x61, 0x90); },
         [](Bytes&) { return write_sio(0x0B, 0x61, 0x90); }},
        {"read_index_io", single([](uint8_t* d) { return read_index_io_thread(0x1234, 0x0E, d); }),
         single([](uint8_t* d) { return read_index_io(0x1234, 0x0E, d); })},
        {"write_index_io", [](Bytes&) { return write_index_io_thread(0x1234, 0x0F, 0x42); },
         [](Bytes&) { return write_index_io(0x1234, 0x0F, 0x42); }},
    };
}

// What the simulator recorded about one ExecMethod: the request text and where it ran.
struct Call {
    std::string request;
    DWORD thread;
    int apartment;
};

// Needs at least one recorded call: with none, the index wraps around and at() throws.
Call LastCall()
{
    const unsigned last = VelmSim_ExecCount() - 1;
    // The apartment starts at -2, which is no APTTYPE value, so a record that was not filled in
    // cannot look like a real apartment.
    Call call{ExecTexts().at(last), 0, -2};
    VelmSim_ExecThread(last, &call.thread, &call.apartment);
    return call;
}

// Gives each test a working connection, an empty line buffer and known registers. Tests of the
// connection itself use plain TEST instead, since SetUp would connect before they could interfere.
class Threaded : public testing::Test {
protected:
    void SetUp() override
    {
        // Connecting comes first, so that its debugger lines and simulator calls are cleared away
        // before the test body runs.
        ASSERT_TRUE(IsSupportVELMWMI());
        DebugLines::Clear();
        VelmSim_Reset();
        // The pokes follow the reset, which would otherwise undo them. They fill the four
        // registers that the single reads of AllTwins ask for, each with a different value.
        VelmSim_Poke(VELMSIM_HWM, 1, 0x20, 0x2D);
        VelmSim_Poke(VELMSIM_EC, 0, 0x50, 0x37);
        VelmSim_Poke(VELMSIM_SIO, 0x0B, 0x60, 0x0A);
        VelmSim_Poke(VELMSIM_INDEX_IO, 0x1234, 0x0E, 0x3C);
    }

    // Each threaded export equals its twin, but runs on a worker in the MTA.
    void ExpectTwinsAgree(DWORD callerThread)
    {
        for (const Twins& twins : AllTwins()) {
            const std::string trace = std::string(twins.name);
            Bytes viaWorker, direct;
            EXPECT_TRUE(twins.threaded(viaWorker)) << trace;
            // Has to be taken before the plain twin runs, as LastCall looks at the newest record.
            const Call worker = LastCall();
            // Take also empties the buffer, so the Take further down returns the plain twin's
            // lines alone.
            const Lines workerLines = DebugLines::Take();
            EXPECT_TRUE(twins.plain(direct)) << trace;
            const Call plain = LastCall();
            EXPECT_EQ(viaWorker, direct) << trace;
            EXPECT_EQ(worker.request, plain.request) << trace;
            EXPECT_EQ(workerLines, DebugLines::Take()) << trace;
            EXPECT_NE(worker.thread, callerThread) << trace;
            // Holds whatever apartment the caller is in, which is what the single-threaded test
            // below relies on.
            EXPECT_EQ(worker.apartment, APTTYPE_MTA) << trace;
        }
        // After 24 calls just the connection's own objects are alive, so no request has leaked
        // one.
        EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
    }
};

}  // namespace

TEST_F(Threaded, EachExportMakesItsTwinsCallOnAWorkerInTheMultithreadedApartment)
{
    ExpectTwinsAgree(GetCurrentThreadId());
}

TEST_F(Threaded, AlsoWhenTheCallingThreadIsInASingleThreadedApartment)
{
    // SetUp has already connected on the main thread. The apartment chosen on this new thread
    // therefore cannot spoil the connection, and the plain twins work from it too.
    std::thread([this] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ExpectTwinsAgree(GetCurrentThreadId());
        CoUninitialize();
    }).join();
}

TEST_F(Threaded, IndexPortKeepsAllSixteenBits)
{
    uint8_t data = 0;
    EXPECT_TRUE(read_index_io_thread(0x1234, 0x0E, &data));
    EXPECT_EQ(data, 0x3C);
    // 4660 is 0x1234; cut to a byte it would be 0x34, or 52. The number after the colon is the CIM
    // type, 18 for uint16 and 17 for uint8.
    EXPECT_EQ(LastCall().request, "tova_hw_fun13 wIndexPort:18=4660 Index:17=14");
    EXPECT_TRUE(write_index_io_thread(0xFFFF, 0x01, 0x02));
    // The largest port has to arrive as 65535, not sign-extended to -1.
    EXPECT_EQ(LastCall().request, "tova_hw_fun14 wIndexPort:18=65535 Index:17=1 Data:17=2");
}

TEST_F(Threaded, AFailedMethodGivesZeroForASingleReadAndKeepsABurstArray)
{
    // Stays in force for the four requests below, each of which fails and writes its line.
    VelmSim_Inject(VELMSIM_EXEC_METHOD, nullptr, VELMSIM_FAIL, 0, 0);
    uint8_t data = 0x77;
    EXPECT_FALSE(read_hwm_thread(1, 0x20, &data));
    // With a connection, a failed single read sets the byte to 0. Without a connection or a worker
    // the caller's value stays, as the later tests show.
    EXPECT_EQ(data, 0);
    Bytes array{0x11, 0x22, 0x33};
    EXPECT_FALSE(burst_read_ec_thread(kBanks.data(), kIndexes.data(), 3, array.data()));
    EXPECT_EQ(array, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_FALSE(write_hwm_thread(1, 0x20, 0x01));  // a failed write is reported
    EXPECT_FALSE(write_ec_thread(0x20, 0x01));
    EXPECT_EQ(DebugLines::Take(), (Lines{"[VELMWMIManager] [read_hwm] ExecMethod failed.",
                                         "[VELMWMIManager] [BurstReadEC] ExecMethod failed.",
                                         "[VELMWMIManager] [write_hwm] ExecMethod failed.",
                                         "[VELMWMIManager] [WriteEC] ExecMethod failed."}));
    // The failure path has to release its objects as well.
    EXPECT_EQ(VelmSim_LiveObjects(), kConnectionObjects);
}

namespace {

// Two bytes at the very end of a readable page: reading beyond them faults.
class BytesAtAPageEnd {
public:
    // Commits two pages and bars access to the second. With pages of 4096 bytes the data sits at
    // offsets 4094 and 4095, and touching a third byte faults at once.
    BytesAtAPageEnd()
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        pages_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD previous = 0;
        VirtualProtect(pages_ + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &previous);
        bytes_ = pages_ + system.dwPageSize - 2;
        bytes_[0] = 0x11;
        bytes_[1] = 0x22;
    }
    // MEM_RELEASE frees the whole reservation and demands a size of 0.
    ~BytesAtAPageEnd() { VirtualFree(pages_, 0, MEM_RELEASE); }
    // A copy would release the same pages twice.
    BytesAtAPageEnd(const BytesAtAPageEnd&) = delete;
    BytesAtAPageEnd& operator=(const BytesAtAPageEnd&) = delete;

    uint8_t* Get() const { return bytes_; }
    Bytes Contents() const { return {bytes_[0], bytes_[1]}; }

private:
    uint8_t* pages_ = nullptr;
    uint8_t* bytes_ = nullptr;
};

}  // namespace

// A count whose request would not fit one call fails at once, as on the
// plain path: nothing is copied (the arrays are far shorter than the
// count, and a read beyond them faults), no call, no line.
TEST_F(Threaded, ABurstTooLongForOneCallFailsBeforeAnythingIsCopied)
{
    using BurstRead = bool(__stdcall*)(const uint8_t*, const uint8_t*, uint32_t, uint8_t*);
    using BurstWrite = bool(__stdcall*)(const uint8_t*, const uint8_t*, uint32_t, const uint8_t*);
    // Each row fills either the two read pointers or the two write pointers; the null ones tell
    // the loop which signature to call.
    struct Case {
        const char* name;
        BurstRead threadedRead, plainRead;
        BurstWrite threadedWrite, plainWrite;
        uint32_t count;
    };
    // A read takes four characters an entry, such as 0120 for bank 1 and index 0x20, so 2^29
    // entries make 2^31. At six characters a write passes that mark with 357,913,942 entries,
    // giving 2,147,483,652.
    const Case cases[] = {
        {"burst_read_hwm", burst_read_hwm_thread, burst_read_hwm, nullptr, nullptr, UINT32_MAX},
        {"burst_read_ec", burst_read_ec_thread, burst_read_ec, nullptr, nullptr, 1u << 29},  // 2^31 characters
        {"burst_write_hwm", nullptr, nullptr, burst_write_hwm_thread, burst_write_hwm, 357'913'942},
        {"burst_write_ec", nullptr, nullptr, burst_write_ec_thread, burst_write_ec, UINT32_MAX},
    };
    const BytesAtAPageEnd bytes;
    for (const Case& c : cases) {
        for (bool threaded : {true, false}) {
            const std::string trace = std::string(c.name) + (threaded ? "_thread" : "");
            const BurstRead read = threaded ? c.threadedRead : c.plainRead;
            const BurstWrite write = threaded ? c.threadedWrite : c.plainWrite;
            // The same two bytes serve as banks, indexes and data, which works because the count
            // must be refused before any of them is read.
            EXPECT_FALSE(read ? read(bytes.Get(), bytes.Get(), c.count, bytes.Get())
                              : write(bytes.Get(), bytes.Get(), c.count, bytes.Get()))
                << trace;
            EXPECT_EQ(bytes.Contents(), (Bytes{0x11, 0x22})) << trace;
        }
    }
    // The refusal comes before the method is even looked up. Lookups made while connecting do not
    // count, because SetUp resets the simulator afterwards.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_GET_METHOD, nullptr), 0u);
    EXPECT_TRUE(DebugLines::Take().empty());
}

TEST_F(Threaded, BurstOfCountZeroCallsTheFirmwareAndCopiesNothing)
{
    uint8_t untouched = 0x77;
    // Zero entries are a valid request with an empty array text, unlike a count that is too large.
    // One variable can stand for all the arrays because no element is read or written.
    EXPECT_TRUE(burst_read_hwm_thread(&untouched, &untouched, 0, &untouched));
    EXPECT_TRUE(burst_write_ec_thread(&untouched, &untouched, 0, &untouched));
    EXPECT_EQ(untouched, 0x77);
    EXPECT_EQ(ExecTexts(),
              (std::vector<std::string>{"tova_hw_fun23 BankIndexArray:8=", "tova_hw_fun26 BankIndexDataArray:8="}));
}

TEST_F(Threaded, ConcurrentHostThreadsEachGetExactlyTheirOwnValues)
{
    // The threads make up to 1,440 calls (6 threads, 40 rounds, 6 calls each), and nothing below
    // looks at their records.
    VelmSim_SetRecording(FALSE);
    // Slower calls make the threads' requests more likely to overlap.
    VelmSim_SetDelay(100);
    constexpr int kThreads = 6;
    // One counter per thread, sized in advance, so the threads can count without a lock.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            // Each thread keeps to its own bank or logical device, so no thread legitimately
            // changes what another reads back.
            const uint8_t bank = static_cast<uint8_t>(t);
            for (int round = 0; round < 40; ++round) {
                const uint8_t index = static_cast<uint8_t>(round);
                // Unique for each thread and round, and at most 5 * 40 + 39 = 239, so it fits a
                // byte and a value from another request shows up as a mismatch.
                const uint8_t value = static_cast<uint8_t>(t * 40 + round);
                uint8_t single = 0;
                // Rounds run to 39, so the four indexes stay in separate ranges, the highest being
                // 39 + 192 = 231.
                Bytes banks(4, bank), indexes{index, uint8_t(index + 64), uint8_t(index + 128), uint8_t(index + 192)};
                Bytes values(4, value), back(4, 0);
                // Stops at the first call that fails. The last read uses the plain export, so
                // plain and threaded requests also compete with each other.
                const bool ok = write_hwm_thread(bank, index, value) && read_hwm_thread(bank, index, &single) &&
                                burst_write_hwm_thread(banks.data(), indexes.data(), 4, values.data()) &&
                                burst_read_hwm_thread(banks.data(), indexes.data(), 4, back.data()) &&
                                // Super I/O registers from 0x30 up belong to one logical device.
                                write_sio_thread(bank, uint8_t(0x40 + index), value) &&
                                read_sio(bank, uint8_t(0x40 + index), &single);
                if (!ok || single != value || back != values) ++mismatches[t];
            }
        });
    }
    // All threads must have finished before their counters are read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    DebugLines::Clear();
}

TEST_F(Threaded, SequentialRequestsFromDifferentThreadsSeeOnlyTheirOwnData)
{
    // 0xAB differs from the expected 0x2D, so an untouched array would be noticed.
    Bytes first(3, 0), second(1, 0xAB);
    // Joined at once, so the two requests follow each other and only data left over from the first
    // could disturb the second.
    std::thread([&] { EXPECT_TRUE(burst_read_hwm_thread(kBanks.data(), kIndexes.data(), 3, first.data())); }).join();
    const uint8_t bank = 1, index = 0x20;
    std::thread([&] { EXPECT_TRUE(burst_read_hwm_thread(&bank, &index, 1, second.data())); }).join();
    EXPECT_EQ(second, Bytes{0x2D});
    EXPECT_EQ(first[0], 0x2D);
    // Exactly one pair: nothing of the three-entry request before it remains in the text.
    EXPECT_EQ(ExecTexts().back(), "tova_hw_fun23 BankIndexArray:8=0120");
}

TEST(ThreadedUnconnected, ReadsHandBackTheCallersInput)
{
    // Must come before any library call, as the connection is tried once per process.
    VelmSim_Inject(VELMSIM_CONNECT_SERVER, nullptr, VELMSIM_FAIL, 0, 0);
    uint8_t data = 0x77;
    EXPECT_FALSE(read_hwm_thread(1, 0x20, &data));
    EXPECT_FALSE(read_ec_thread(0x20, &data));
    EXPECT_FALSE(read_sio_thread(0x0B, 0x20, &data));
    EXPECT_FALSE(read_index_io_thread(0x2E, 0x20, &data));
    // One check covers the four reads above, since they share the variable.
    EXPECT_EQ(data, 0x77);
    Bytes array{0x11, 0x22, 0x33};
    EXPECT_FALSE(burst_read_hwm_thread(kBanks.data(), kIndexes.data(), 3, array.data()));
    EXPECT_FALSE(burst_read_ec_thread(kBanks.data(), kIndexes.data(), 3, array.data()));
    EXPECT_EQ(array, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_FALSE(write_hwm_thread(1, 0x20, 0x01));
    // Seven calls but a single line: the later ones reuse the failed outcome instead of connecting
    // again.
    EXPECT_EQ(DebugLines::Take(), Lines{"[VELMWMIManager] [ConnectToServer] ConnectServer failed1"});
}

TEST(ThreadedFirstCall, ConnectsOnTheCallingThreadBeforeAnyWorker)
{
    uint8_t data = 0;
    EXPECT_TRUE(read_hwm_thread(0, 0x20, &data));
    // The order shows the connection complete, from ConnectToServer to OpenWMI, before the request
    // itself runs.
    EXPECT_EQ(DebugLines::Take(),
              (Lines{"[VELMWMIManager] [ConnectToServer] successfully.",
                     "[VELMWMIManager] [CheckACPIInterface] successfully.",
                     "[VELMWMIManager] [CheckSupport] successfully.", "[VELMWMIManager] [OpenWMI] successfully.",
                     "[VELMWMIManager] [read_hwm] ExecMethod successfully."}));
}

TEST(ThreadedFirstCall, FromASingleThreadedApartmentTheConnectionFailsForGood)
{
    // The worker would be in the MTA: the failure proves the connection ran
    // on the calling thread.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    uint8_t data = 0x77;
    EXPECT_FALSE(read_ec_thread(0x20, &data));
    EXPECT_EQ(data, 0x77);
    EXPECT_EQ(DebugLines::Take(), Lines{"[VELMWMIManager][CheckSupport] CoInitializeEx failed HRESULT= 0x80010106"});
    // A fresh thread is in no single-threaded apartment, yet it fails too: the first outcome is
    // kept for the whole process.
    std::thread([&] { EXPECT_FALSE(read_ec_thread(0x20, &data)); }).join();
    // The attempt ended at CoInitializeEx, and no later call got as far as creating a locator.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_CREATE_LOCATOR, nullptr), 0u);
}

namespace {

// Takes the place of CreateThread and fails as if memory had run out. It is called through the
// library's import slot, so its signature and calling convention must match exactly.
HANDLE WINAPI NoThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Points the library's import of CreateThread elsewhere; returns the old target.
void* ReplaceCreateThread(void* replacement)
{
    const HMODULE library = GetModuleHandleW(L"VELM_WMI.dll");
    for (const IMAGE_IMPORT_DESCRIPTOR* module = Imports(library); module->Name; ++module) {
        // Two parallel tables: the first still holds the imported names, the second the addresses
        // that the loader filled in. The entry found by name in one is the slot to change in the
        // other.
        const auto* names = At<const IMAGE_THUNK_DATA>(library, module->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(library, module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name, and its value must not be followed as an address.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* name = At<const IMAGE_IMPORT_BY_NAME>(library, names->u1.AddressOfData);
            if (std::string(reinterpret_cast<const char*>(name->Name)) != "CreateThread") continue;
            DWORD protection = 0;
            // The slot may lie in read-only memory, so it is made writable for the change and then
            // gets its old protection back.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            // VirtualProtect fails without a place for the previous protection, so the variable is
            // reused.
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return previous;
        }
    }
    // Null means that no import by that name was found; the test asserts on it before going on.
    return nullptr;
}

}  // namespace

TEST(ThreadedWithoutWorker, ReportsFalseAndHandsBackTheCallersInput)
{
    // Connecting beforehand leaves the missing worker as the only cause of the failures below.
    ASSERT_TRUE(IsSupportVELMWMI());
    void* createThread = ReplaceCreateThread(reinterpret_cast<void*>(NoThread));
    ASSERT_NE(createThread, nullptr);
    uint8_t data = 0x77;
    EXPECT_FALSE(read_hwm_thread(1, 0x20, &data));
    EXPECT_EQ(data, 0x77);
    Bytes array{0x11, 0x22, 0x33};
    EXPECT_FALSE(burst_read_ec_thread(kBanks.data(), kIndexes.data(), 3, array.data()));
    EXPECT_EQ(array, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_FALSE(write_ec_thread(0x20, 0x01));
    // Without a worker the request is dropped, not run on the calling thread instead.
    EXPECT_EQ(VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr), 0u);

    // The request lock was released on the way out.
    ReplaceCreateThread(createThread);
    // A lock still held would keep this call waiting, and its success also shows that the real
    // CreateThread is back in place.
    EXPECT_TRUE(read_hwm_thread(1, 0x20, &data));
}
