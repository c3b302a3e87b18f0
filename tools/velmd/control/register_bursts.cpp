/*
 * Reads spans of registers with one library call each and answers single-byte lookups from the
 * buffers. The constructor prepares the request lists once, Read refills the data, and Byte looks
 * only at spans whose latest read succeeded.
 */
#include "register_bursts.h"

#include "velm_wmi.h"

#include <numeric>

namespace velmd {

using velmsim::LivingSpace;

namespace {

struct BurstExport {
    LivingSpace space;
    const char* name;
    bool(VELM_WMI_CALL* read)(const uint8_t* banks, const uint8_t* indexes, uint32_t count, uint8_t* data);
};
const BurstExport kBurstExports[] = {
    {LivingSpace::Hwm, "burst_read_hwm", burst_read_hwm},
    {LivingSpace::Ec, "burst_read_ec", burst_read_ec},
};

const BurstExport& ExportOf(LivingSpace space)
{
    // The index relies on the table's order, Hwm first.
    return kBurstExports[space == LivingSpace::Hwm ? 0 : 1];
}

}  // namespace

std::vector<RegisterSpan> SpansOf(const std::vector<velmsim::RegisterGroup>& groups)
{
    std::vector<RegisterSpan> spans;
    // Takes the ends from the first and last index, so a group must be in rising order and not
    // empty; registers in its gaps are read as well.
    for (const velmsim::RegisterGroup& group : groups)
        spans.push_back({group.space, group.bank, group.indices.front(), group.indices.back()});
    return spans;
}

RegisterBursts::RegisterBursts(std::vector<RegisterSpan> spans)
    : spans_(std::move(spans)), buffers_(spans_.size()), read_(spans_.size(), false)
{
    for (size_t i = 0; i < spans_.size(); ++i) {
        // Both ends count: 16 to 19 is four registers.
        const size_t count = size_t(spans_[i].last - spans_[i].first + 1);
        Buffers& b = buffers_[i];
        b.banks.assign(count, spans_[i].bank);
        b.indexes.resize(count);
        std::iota(b.indexes.begin(), b.indexes.end(), spans_[i].first);
        b.data.resize(count);
    }
}

const std::vector<bool>& RegisterBursts::Read(const std::function<void()>& failed)
{
    for (size_t i = 0; i < spans_.size(); ++i) {
        Buffers& b = buffers_[i];
        const uint32_t count = uint32_t(b.data.size());
        // A failed span does not stop the rest.
        read_[i] = ExportOf(spans_[i].space).read(b.banks.data(), b.indexes.data(), count, b.data.data());
        if (!read_[i] && failed) failed();
    }
    return read_;
}

std::optional<uint8_t> RegisterBursts::Byte(const velmsim::LivingRegister& at) const
{
    for (size_t i = 0; i < spans_.size(); ++i) {
        const RegisterSpan& s = spans_[i];
        // Without the read_ check, bytes from an earlier round could pass for current ones.
        if (read_[i] && s.space == at.space && at.index >= s.first && at.index <= s.last)
            return buffers_[i].data[at.index - s.first];
    }
    return std::nullopt;
}

const char* RegisterBursts::ExportName(LivingSpace space)
{
    return ExportOf(space).name;
}

}  // namespace velmd
