#include "library_board.h"

#include "board/sensor_values.h"
#include "velm_wmi.h"

#include <vector>

namespace velmd {

using velmsim::LivingRegister;
using velmsim::LivingSpace;

namespace {

bool ReadRegister(const LivingRegister& at, uint8_t& value)
{
    return at.space == LivingSpace::Hwm ? read_hwm(0, at.index, &value) : read_ec(at.index, &value);
}

bool WriteRegister(const LivingRegister& at, uint8_t value)
{
    return at.space == LivingSpace::Hwm ? write_hwm(0, at.index, value) : write_ec(at.index, value);
}

bool ReadRaw(const velmsim::Fan& fan, uint32_t& raw)
{
    uint8_t byte = 0;
    if (!ReadRegister(fan.duty, byte)) return false;
    raw = byte;
    return true;
}

bool WriteRaw(const velmsim::Fan& fan, uint32_t raw)
{
    return WriteRegister(fan.duty, uint8_t(raw));
}

}  // namespace

DutyRange DutyRangeOf(const velmsim::Fan& fan)
{
    return {0, fan.dutyMax, fan.dutyInverted, 1};
}

bool LibraryBoard::Usable()
{
    return IsSupportVELMWMI();
}

void LibraryBoard::Read()
{
    bytes_.clear();
    for (const velmsim::RegisterGroup& group : velmsim::SensorRegisters(profile_)) {
        // One burst from the group's first register to its last.
        std::vector<uint8_t> indexes;
        for (unsigned i = group.indices.front(); i <= group.indices.back(); ++i) indexes.push_back(uint8_t(i));
        const std::vector<uint8_t> banks(indexes.size(), group.bank);
        std::vector<uint8_t> data(indexes.size());
        const bool read = group.space == LivingSpace::Hwm
                              ? burst_read_hwm(banks.data(), indexes.data(), uint32_t(indexes.size()), data.data())
                              : burst_read_ec(banks.data(), indexes.data(), uint32_t(indexes.size()), data.data());
        if (!read) continue;
        for (size_t i = 0; i < indexes.size(); ++i) bytes_[{group.space, indexes[i]}] = data[i];
    }
}

std::optional<uint8_t> LibraryBoard::Byte(const LivingRegister& at) const
{
    const auto found = bytes_.find({at.space, at.index});
    return found == bytes_.end() ? std::nullopt : std::optional<uint8_t>(found->second);
}

std::optional<double> LibraryBoard::Celsius(size_t temperature)
{
    return velmsim::CelsiusOf(profile_.temperatures[temperature],
                              [this](const LivingRegister& at) { return Byte(at); });
}

std::optional<double> LibraryBoard::Rpm(size_t fan)
{
    const velmsim::Fan& f = profile_.fans[fan];
    if (f.speeds.empty()) return std::nullopt;
    return velmsim::RpmOf(f.speeds.front(), [this](const LivingRegister& at) { return Byte(at); });
}

std::optional<double> LibraryBoard::Duty(size_t fan)
{
    uint32_t raw = 0;
    if (!ReadRaw(profile_.fans[fan], raw)) return std::nullopt;
    return PercentOfRaw(DutyRangeOf(profile_.fans[fan]), raw);
}

WriteOutcome LibraryBoard::WriteDuty(size_t fan, double percent)
{
    const velmsim::Fan& f = profile_.fans[fan];
    const uint32_t raw = RawOfPercent(DutyRangeOf(f), percent);
    if (!WriteRaw(f, raw)) return WriteOutcome::kFailed;
    uint32_t back = 0;
    return ReadRaw(f, back) && back == raw ? WriteOutcome::kWritten : WriteOutcome::kReadBackDiffers;
}

bool LibraryBoard::HandBack(size_t fan)
{
    const velmsim::Fan& f = profile_.fans[fan];
    return WriteRaw(f, f.initialDuty);
}

}  // namespace velmd
