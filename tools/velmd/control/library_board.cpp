/*
 * Carries out the fan control's board operations through the library's exports, with the profile
 * naming the registers. Read fetches the sensors in bursts, and Celsius and Rpm only decode what
 * it fetched, so they follow a Read. Duty and the check after a write go to the registers
 * directly. A failure leaves its text in a variable of the calling thread, so LastProblem belongs
 * on the thread whose call failed.
 */
#include "library_board.h"

#include "board/sensor_values.h"
#include "velm_wmi.h"
#include "wide_text.h"

#include <vector>

namespace velmd {

using velmsim::LivingRegister;
using velmsim::LivingSpace;
using velmsim::RegisterWrite;

namespace {

// Like the library's status, the calling thread's.
thread_local std::string lastProblem;

// The library's own line for the call that just failed.
void NoteFailure()
{
    wchar_t line[VELM_WMI_STATUS_LINE_MAX];
    int32_t hresult = 0;
    const velm_wmi_status status = velm_wmi_last_status(&hresult, line, VELM_WMI_STATUS_LINE_MAX);
    // The status number stands in when the library gives no text.
    lastProblem = line[0] ? Utf8Of(line) : "status " + std::to_string(int(status));
}

std::optional<uint8_t> ReadRegister(const LivingRegister& at)
{
    uint8_t value = 0;
    const bool read = at.space == LivingSpace::Hwm ? read_hwm(0, at.index, &value) : read_ec(at.index, &value);
    if (!read) NoteFailure();
    return read ? std::optional<uint8_t>(value) : std::nullopt;
}

bool WriteAll(const std::vector<RegisterWrite>& writes)
{
    // Writes go out in list order and stop at the first failure; those already made stay in
    // effect.
    for (const RegisterWrite& w : writes)
        if (!(w.at.space == LivingSpace::Hwm ? write_hwm(0, w.at.index, w.value) : write_ec(w.at.index, w.value))) {
            NoteFailure();
            return false;
        }
    return true;
}

std::optional<unsigned> ReadRawDuty(const velmsim::Fan& fan)
{
    return velmsim::RawDutyOf(fan, ReadRegister);
}

}  // namespace

bool LibraryBoard::Usable()
{
    // Keeps a problem from an earlier round from being reported for this one.
    lastProblem.clear();
    const bool usable = IsSupportVELMWMI();
    if (!usable) NoteFailure();
    return usable;
}

void LibraryBoard::Read()
{
    bursts_.Read(NoteFailure);
}

std::optional<double> LibraryBoard::Celsius(size_t temperature)
{
    return velmsim::CelsiusOf(profile_.temperatures[temperature], bursts_.Lookup());
}

std::optional<double> LibraryBoard::Rpm(size_t fan)
{
    const velmsim::Fan& f = profile_.fans[fan];
    // No reading here means the controller does not watch this fan for a stall.
    if (f.speeds.empty()) return std::nullopt;
    return velmsim::RpmOf(f.speeds.front(), bursts_.Lookup());
}

std::optional<double> LibraryBoard::Duty(size_t fan)
{
    const std::optional<unsigned> raw = ReadRawDuty(profile_.fans[fan]);
    return raw ? std::optional<double>(velmsim::DutyShare(profile_.fans[fan], *raw) * 100) : std::nullopt;
}

// The fan is taken from the firmware at every write: whoever handed it back
// meanwhile, the controller holds it while it runs.
WriteOutcome LibraryBoard::WriteDuty(size_t fan, double percent)
{
    const velmsim::Fan& f = profile_.fans[fan];
    const unsigned raw = velmsim::ManualRawDuty(f, percent / 100);
    // Manual mode comes before the duty, and a failure there leaves the duty unwritten.
    if (!WriteAll(velmsim::ManualWrites(f)) || !WriteAll(velmsim::DutyWrites(f, raw))) return WriteOutcome::kFailed;
    // A failed read-back is empty and equals no raw value, so it too counts as a difference.
    return ReadRawDuty(f) == raw ? WriteOutcome::kWritten : WriteOutcome::kReadBackDiffers;
}

std::string LibraryBoard::LastProblem() const
{
    return lastProblem;
}

bool LibraryBoard::HandBack(size_t fan)
{
    const std::vector<RegisterWrite> writes = velmsim::HandBackWrites(profile_.fans[fan]);
    // WriteAll succeeds on an empty list, so a fan without hand-back writes has to be told apart
    // here.
    return !writes.empty() && WriteAll(writes);
}

}  // namespace velmd
