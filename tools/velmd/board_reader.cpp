#include "board_reader.h"

#include "velm_wmi.h"

#include <windows.h>

#include <objbase.h>

#include <chrono>
#include <numeric>

using velmsim::LivingRegister;
using velmsim::LivingSpace;

namespace {

using BurstRead = bool(VELM_WMI_CALL*)(const uint8_t*, const uint8_t*, uint32_t, uint8_t*);

struct BurstExport {
    LivingSpace space;
    const char* name;
    BurstRead read;
};
const BurstExport kBurstExports[] = {
    {LivingSpace::Hwm, "burst_read_hwm", burst_read_hwm},
    {LivingSpace::Ec, "burst_read_ec", burst_read_ec},
};

const BurstExport& ExportOf(LivingSpace space)
{
    for (const BurstExport& e : kBurstExports)
        if (e.space == space) return e;
    return kBurstExports[0];
}

// The library's calls need the thread in the multithreaded apartment the
// connection made; the reader's thread joins it once.
void JoinMultithreadedApartment()
{
    thread_local const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    (void)joined;
}

int64_t UnixMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

BoardReader::BoardReader(Board board) : board_(std::move(board)), map_(MapSensors(board_.profile)) {}

Reading BoardReader::Read()
{
    JoinMultithreadedApartment();
    const auto start = std::chrono::steady_clock::now();
    Reading reading;
    reading.sequence = ++sequence_;
    reading.unixMs = UnixMs();
    // What was read, by space and index; a failed burst leaves its registers out.
    std::map<std::pair<LivingSpace, uint8_t>, uint8_t> bytes;
    for (const RegisterSpan& span : map_.bursts) {
        const BurstExport& burst = ExportOf(span.space);
        const uint32_t count = uint32_t(span.last - span.first + 1);
        std::vector<uint8_t> banks(count, span.bank), indexes(count), data(count);
        std::iota(indexes.begin(), indexes.end(), span.first);
        const bool ok = burst.read(banks.data(), indexes.data(), count, data.data());
        {
            std::lock_guard lock(countsMutex_);
            ++counts_.calls[burst.name];
            if (!ok) ++counts_.errors[burst.name];
        }
        if (!ok) {
            reading.failedExports.push_back(burst.name);
            continue;
        }
        for (uint32_t i = 0; i < count; ++i) bytes[{span.space, indexes[i]}] = data[i];
    }
    const RegisterBytes lookup = [&](const LivingRegister& at) -> std::optional<uint8_t> {
        const auto found = bytes.find({at.space, at.index});
        return found == bytes.end() ? std::nullopt : std::optional<uint8_t>(found->second);
    };
    reading.values = SensorValues(board_.profile, lookup);
    for (const PwmInfo& pwm : map_.pwms) reading.pwms.push_back(PwmValue(pwm, lookup));
    reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reading;
}

CallCounts BoardReader::Counts() const
{
    std::lock_guard lock(countsMutex_);
    return counts_;
}
