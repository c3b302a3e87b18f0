// velmd_bench: figures of velmd on the simulated board, in one process
// under Wine (or Windows).  Prints them; it passes or fails nothing.
//   velmd_bench [--quick] [--velmd PATH]
// A read of the default board in calls per space and in time against one
// burst; /metrics latency at 1, 16 and 64 concurrent clients; the CPU use and
// working set of velmd.exe (PATH; by default the one beside the benchmark)
// at one dashboard and one scrape a second; what a full hour of history adds.
#include "bench/timing.h"
#include "velm_wmi.h"
#include "velmd.h"
#include "velmsim.h"

#include <windows.h>

#include <objbase.h>
#include <psapi.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <numeric>
#include <thread>
#include <utility>

namespace http = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Asks twice: the first call, given no buffer, yields the length, with one more byte added for the
// terminator; the second fills the string, and its result trims it to the text alone.
Board SimulatedBoard()
{
    std::string json(VelmSim_BoardProfile(nullptr, 0) + 1, '\0');
    json.resize(VelmSim_BoardProfile(json.data(), json.size()));
    return {*velmsim::ParseBoardProfile(json, "the simulated board").profile, true};
}

// Port 0 lets the system pick a free port, so callers must connect to velmd.Port() after Listen().
VelmdOptions Options(std::chrono::milliseconds minInterval)
{
    VelmdOptions options;
    options.simulate = true;
    options.listen = {"127.0.0.1", 0};
    options.minInterval = minInterval;
    return options;
}

double Micro(double seconds)
{
    return seconds * 1e6;
}

void ReadFigures(unsigned repetitions)
{
    BoardReader reader(SimulatedBoard());
    // The simulator's counters run on, so they are read before and after and the difference is
    // printed. Nothing else in the process may read the board in between, or its calls would count
    // as well.
    const unsigned hwm = VelmSim_Calls(VELMSIM_EXEC_METHOD, L"burst_read_hwm");
    const unsigned ec = VelmSim_Calls(VELMSIM_EXEC_METHOD, L"burst_read_ec");
    const unsigned all = VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr);
    reader.Read();
    std::printf("calls per read: %u burst_read_hwm (bank 0), %u burst_read_ec (bank 0), %u firmware calls in all\n",
                VelmSim_Calls(VELMSIM_EXEC_METHOD, L"burst_read_hwm") - hwm,
                VelmSim_Calls(VELMSIM_EXEC_METHOD, L"burst_read_ec") - ec,
                VelmSim_Calls(VELMSIM_EXEC_METHOD, nullptr) - all);
    const RegisterSpan span = reader.map().bursts.front();
    // Both ends belong to the span: registers 32 to 47 make 47 - 32 + 1 = 16.
    const uint32_t count = span.last - span.first + 1u;
    std::vector<uint8_t> banks(count, 0), indexes(count), data(count);
    std::iota(indexes.begin(), indexes.end(), span.first);
    // The order of the two batches matters: medians[0] is the full read and medians[1] the lone
    // burst, so 300 us against 200 us prints 1.50x.
    const std::vector<double> medians =
        MedianSeconds(repetitions, {
                                       [&] { reader.Read(); },
                                       [&] { burst_read_hwm(banks.data(), indexes.data(), count, data.data()); },
                                   });
    std::printf("a read of every sensor: %.1f us; one burst of the hwm's %u registers: %.1f us (%.2fx)\n",
                Micro(medians[0]), count, Micro(medians[1]), medians[0] / medians[1]);
}

// One blocking connection, kept open from request to request. The io_context must be declared
// before the socket built on it, and the buffer outlives each Get because a read may take in bytes
// past the end of one response.
struct Client {
    net::io_context io;
    tcp::socket socket{io};
    boost::beast::flat_buffer buffer;

    explicit Client(uint16_t port) { socket.connect({net::ip::make_address("127.0.0.1"), port}); }
    // Version 11 is HTTP/1.1, whose connections persist by default, so later calls time no
    // connect. A failed write or read throws; the status is not looked at, so any complete
    // response counts.
    void Get(const char* target)
    {
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, "127.0.0.1");
        http::write(socket, request);
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
    }
};

void LatencyFigures(unsigned requests, std::chrono::milliseconds minInterval, const char* what)
{
    Velmd velmd(SimulatedBoard(), Options(minInterval), {}, false);
    velmd.Listen();
    velmd.Start();
    for (const unsigned clients : {1u, 16u, 64u}) {
        // Sized before the threads start, and each thread appends only to its own series, so no
        // lock is needed; the merge waits for the joins.
        std::vector<std::vector<double>> latencies(clients);
        std::vector<std::thread> threads;
        // c is captured by value because the loop goes on changing it; what is captured by
        // reference outlives the threads, which are joined within the same round.
        for (unsigned c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                Client client(velmd.Port());
                for (unsigned i = 0; i <= requests; ++i) {
                    const double start = Now();
                    client.Get("/metrics");
                    if (i) latencies[c].push_back(Now() - start);  // the first warms up
                }
            });
        for (std::thread& thread : threads) thread.join();
        std::vector<double> all;
        for (const auto& series : latencies) all.insert(all.end(), series.begin(), series.end());
        // Sorted for the percentile, as Median sorts only its own copy. With 50 samples the index
        // is 50 * 99 / 100 = 49, the slowest one; with 32000 it is 31680.
        std::sort(all.begin(), all.end());
        std::printf("/metrics, %s, %2u clients: median %7.1f us, 99th percentile %7.1f us\n", what, clients,
                    Micro(Median(all)), Micro(all[all.size() * 99 / 100]));
    }
}

// Kernel plus user time over all threads of the process, so more than one busy core can exceed the
// wall time. FILETIME counts 100 ns units, hence the division by 1e7.
double CpuSeconds(HANDLE process)
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return 0;
    const auto seconds = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

size_t WorkingSet(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters.WorkingSetSize;
}

// velmd.exe as a process of its own (the kit's, stripped, when ./run bench
// names it), serving on port.
struct ServiceProcess {
    // Zeroed so that the destructor can tell a process that never started by its null handle.
    PROCESS_INFORMATION info{};
    bool Start(const std::wstring& exe, uint16_t port)
    {
        // The quotes keep a path with spaces in one argument. CreateProcessW may write to its
        // command line, so it gets the string's own mutable buffer.
        std::wstring command = L"\"" + exe + L"\" run --simulate --listen 127.0.0.1:" + std::to_wstring(port);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                              &startup, &info);
    }
    ~ServiceProcess()
    {
        if (!info.hProcess) return;
        TerminateProcess(info.hProcess, 0);
        // TerminateProcess returns before the process is gone, so its end is awaited, for ten
        // seconds at most.
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
};

// Tries a fresh connection each time until one request is answered. The pauses alone add up to 600
// * 100 ms, a minute, before it gives up.
bool Serving(uint16_t port)
{
    for (int attempt = 0; attempt < 600; ++attempt) {
        try {
            Client(port).Get("/metrics");
            return true;
        } catch (const std::exception&) {
            Sleep(100);
        }
    }
    return false;
}

// CPU and memory of velmd.exe itself: one dashboard and one scrape a
// second, then the whole hour of history asked for.
void ServiceFigures(const std::wstring& exe, unsigned seconds)
{
    constexpr uint16_t kPort = 19723;
    ServiceProcess velmd;
    if (!velmd.Start(exe, kPort) || !Serving(kPort)) {
        std::printf("velmd.exe could not be started from %ls\n", exe.c_str());
        return;
    }
    // Declared after velmd, so both connections close before the process is terminated.
    Client dashboard(kPort), prometheus(kPort);
    // Taken once the service answers, which leaves its startup out of the CPU figure.
    const double before = CpuSeconds(velmd.info.hProcess), start = Now();
    for (unsigned s = 0; s < seconds; ++s) {
        dashboard.Get("/api/sensors");
        prometheus.Get("/metrics");
        Sleep(1000);
    }
    // Each round lasts a second plus its two requests, so the share is taken of the measured time:
    // 0.3 s of CPU in 60 s is 0.5 %.
    const double wall = Now() - start, used = CpuSeconds(velmd.info.hProcess) - before;
    std::printf("velmd.exe CPU over %.0f s, one dashboard and one scrape a second: %.3f %% of a core\n", wall,
                100 * used / wall);
    for (int i = 0; i < 5; ++i) dashboard.Get("/api/history?seconds=3600");
    std::printf("velmd.exe working set: %.1f MB (its history ring is allocated whole at the start)\n",
                WorkingSet(velmd.info.hProcess) / 1048576.0);
}

// What filling the ring adds: an hour of readings into velmd in-process.
void HistoryGrowth()
{
    Velmd velmd(SimulatedBoard(), Options(std::chrono::milliseconds(0)), {}, false);
    velmd.Listen();
    velmd.Start();
    Client client(velmd.Port());
    // Asked once before the baseline, so that the cost of a first request is not charged to the
    // history.
    client.Get("/api/history?seconds=3600");
    const size_t before = WorkingSet(GetCurrentProcess());
    const size_t capacity = velmd.history().capacity();
    const auto nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Sixty more than the capacity, so the ring is filled and wraps. With a capacity of 3600 the
    // stamps would run from 3660 s ago to 1 s ago.
    for (size_t i = 0; i < capacity + 60; ++i) {
        Reading reading = velmd.reader().Read();
        // The loop runs faster than real time, so each reading gets a made-up stamp one second
        // after the last.
        reading.unixMs = nowMs - int64_t(capacity + 60 - i) * 1000;
        velmd.history().Add(reading);
    }
    for (int i = 0; i < 5; ++i) client.Get("/api/history?seconds=3600");
    // Converted to double before subtracting, since the working set may shrink and an unsigned
    // difference would wrap.
    std::printf("filling the history (%zu readings) and serving it whole: %+.2f MB of working set\n", capacity,
                (double(WorkingSet(GetCurrentProcess())) - double(before)) / 1048576.0);
}

// Keeps the folder with its separator: C:\kit\velmd_bench.exe gives C:\kit\velmd.exe. With no
// separator, npos + 1 is 0 and the bare name remains.
std::wstring BesideThis(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

}  // namespace

// Returns 2 for bad arguments, 1 if the simulator or the library is not available, else 0, even
// when velmd.exe could not be started.
int wmain(int argc, wchar_t** argv)
{
    bool quick = false;
    std::wstring velmd = BesideThis(L"velmd.exe");
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--quick") == 0) {
            quick = true;
        } else if (std::wcscmp(argv[i], L"--velmd") == 0 && i + 1 < argc) {
            velmd = argv[++i];
        } else {
            std::fprintf(stderr, "usage: velmd_bench [--quick] [--velmd PATH]\n");
            return 2;
        }
    }
    if (!VelmSim_Activate()) return 1;
    VelmSim_SetRecording(FALSE);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (!IsSupportVELMWMI()) return 1;
    std::printf("velmd_bench: velmd on the simulated board%s\n\n", quick ? " (--quick)" : "");
    ReadFigures(quick ? 200 : 2000);
    LatencyFigures(quick ? 100 : 500, std::chrono::milliseconds(1000), "shared reads (--min-interval 1)");
    LatencyFigures(quick ? 50 : 200, std::chrono::milliseconds(0), "a read each (--min-interval 0)");
    ServiceFigures(velmd, quick ? 10 : 60);
    HistoryGrowth();
    return 0;
}
