// The board behind the firmware methods: every register space the methods
// reach, starting from fixed contents, with the living part (board.h) on the
// board clock.  Not thread-safe by itself; callers go through LockedModel,
// which holds the model's lock.
#pragma once

#include "board/board_clock.h"
#include "board/living_board.h"
#include "board/replay.h"
#include "board/spaces.h"
#include "velmsim.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmsim {

static_assert(unsigned(SpaceId::Io) == VELMSIM_IO && unsigned(SpaceId::IndexIo) == VELMSIM_INDEX_IO &&
              unsigned(SpaceId::Mem) == VELMSIM_MEM && unsigned(SpaceId::Pci) == VELMSIM_PCI &&
              unsigned(SpaceId::Msr) == VELMSIM_MSR && unsigned(SpaceId::Cpuid) == VELMSIM_CPUID &&
              unsigned(SpaceId::Sio) == VELMSIM_SIO && unsigned(SpaceId::Hwm) == VELMSIM_HWM &&
              unsigned(SpaceId::Ec) == VELMSIM_EC);

constexpr uint8_t kSioFirstDeviceRegister = 0x30;

using RegisterFile = std::array<uint8_t, 256>;

// The profile every new model takes: VELMSIM_BOARD's, VelmSim_LoadBoard's or
// the default.  Called only while holding the model's lock.
std::shared_ptr<const BoardProfile> CurrentBoardProfile();
void SetCurrentBoardProfile(std::shared_ptr<const BoardProfile> profile);

class Model {
public:
    Model() : board_(CurrentBoardProfile()) { Reset(kDefaultSeed); }
    // Initial contents, board time 0; the clock keeps its mode.
    void Reset(uint32_t seed);
    // Another board: its initial contents, board time 0.
    void SetProfile(std::shared_ptr<const BoardProfile> profile, uint32_t seed);

    BoardClock& Clock() { return clock_; }
    const BoardClock& Clock() const { return clock_; }
    Board& board() { return board_; }
    const Board& board() const { return board_; }
    // Brings the living registers, and those a recording replays, up to the board clock.
    void Advance();
    void replay(Replay recording)
    {
        replay_ = std::move(recording);
        replay_.Restart();
    }
    Replay TakeReplay() { return std::move(replay_); }
    // Whether a recording gives the register (as forEachRegister names it) its value.
    bool Replays(VelmSimSpace space, uint32_t a, uint32_t b) const { return replay_.Holds({SpaceId(space), a, b}); }

    uint8_t& Io(uint16_t port) { return io_[port]; }
    uint32_t ReadIo(uint16_t port, unsigned width);
    void WriteIo(uint16_t port, unsigned width, uint32_t value);

    // Index/data pairs: 0x70 is CMOS, 0x2E and 0x4E reach the Super I/O
    // (its register 0x07 selects the device), any other port a file of 0xFF.
    uint8_t& Indexed(uint16_t port, uint8_t index);
    void SetIndexed(uint16_t port, uint8_t index, uint8_t value);

    uint8_t Mem(uint32_t address) const;
    void SetMem(uint32_t address, uint8_t value);
    uint32_t ReadMem(uint32_t address, unsigned width) const;
    void WriteMem(uint32_t address, unsigned width, uint32_t value);

    // function: PciFunction(bus, dev, func); absent functions read all-ones
    // and ignore writes.
    uint8_t Pci(uint32_t function, unsigned reg) const;
    void SetPci(uint32_t function, unsigned reg, uint8_t value);
    uint32_t ReadPci(uint32_t function, unsigned reg, unsigned width) const;
    void WritePci(uint32_t function, unsigned reg, unsigned width, uint32_t value);

    // Unknown MSRs read 0 and become known when written.
    uint64_t Msr(uint32_t index) const;
    void SetMsr(uint32_t index, uint64_t value) { msr_[index] = value; }

    uint32_t Cpuid(uint32_t leaf, unsigned reg) const;
    void SetCpuid(uint32_t leaf, unsigned reg, uint32_t value) { cpuid_[leaf][reg & 3] = value; }

    // Registers below kSioFirstDeviceRegister are the chip's global ones, shared by all devices.
    uint8_t& Sio(uint8_t device, uint8_t index);
    void SetSio(uint8_t device, uint8_t index, uint8_t value);
    // Writes hold a modelled register at the written value.
    uint8_t Hwm(unsigned bank, uint8_t index) const { return hwm_[HwmSlot(bank, index)]; }
    void SetHwm(unsigned bank, uint8_t index, uint8_t value);
    uint8_t Ec(uint8_t bank, uint8_t index) const { return ec_[EcSlot(bank, index)]; }
    void SetEc(uint8_t bank, uint8_t index, uint8_t value);

    // Any register by space, as VelmSim_Peek and VelmSim_Poke take it;
    // arguments beyond a space's range wrap to it.
    uint64_t Peek(VelmSimSpace space, uint32_t a, uint32_t b);
    void Poke(VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value);
    // Calls visit(space, a, b, value) for every register the model stores.
    template <class Visit>
    void ForEachRegister(Visit visit) const;

private:
    // Where a register lives in hwm_ and ec_; banks beyond the monitor's wrap.
    static size_t HwmSlot(unsigned bank, uint8_t index) { return (bank % kHwmBanks) * 256 + index; }
    static size_t EcSlot(uint8_t bank, uint8_t index) { return bank * 256u + index; }
    // Gives a register a value as it is, holding nothing and replaying nothing.
    void Store(const RegisterKey& r, uint64_t value);
    // After a write: a register the recording holds keeps the recorded value.
    void KeepReplayed(const RegisterKey& r);
    void ApplyProfile();

    std::vector<uint8_t> io_;
    std::map<uint16_t, RegisterFile> indexed_;
    std::unordered_map<uint32_t, uint8_t> mem_;
    std::map<uint32_t, std::vector<uint8_t>> pci_;
    std::unordered_map<uint32_t, uint64_t> msr_;
    std::map<uint32_t, std::array<uint32_t, 4>> cpuid_;
    RegisterFile sioGlobal_;
    std::vector<RegisterFile> sioDevice_;
    std::vector<uint8_t> hwm_;
    std::vector<uint8_t> ec_;
    Board board_;
    BoardClock clock_;
    Replay replay_;
};

template <class Visit>
void Model::ForEachRegister(Visit visit) const
{
    for (uint32_t port = 0; port < io_.size(); ++port) visit(VELMSIM_IO, port, 0, io_[port]);
    for (const auto& [port, file] : indexed_)
        for (uint32_t index = 0; index < file.size(); ++index) visit(VELMSIM_INDEX_IO, port, index, file[index]);
    for (const auto& [address, value] : mem_) visit(VELMSIM_MEM, address, 0, value);
    for (const auto& [function, config] : pci_)
        for (uint32_t reg = 0; reg < config.size(); ++reg) visit(VELMSIM_PCI, function, reg, config[reg]);
    for (const auto& [index, value] : msr_) visit(VELMSIM_MSR, index, 0, value);
    for (const auto& [leaf, registers] : cpuid_)
        for (uint32_t reg = 0; reg < registers.size(); ++reg) visit(VELMSIM_CPUID, leaf, reg, registers[reg]);
    for (uint32_t index = 0; index < kSioFirstDeviceRegister; ++index) visit(VELMSIM_SIO, 0, index, sioGlobal_[index]);
    for (uint32_t device = 0; device < sioDevice_.size(); ++device)
        for (uint32_t index = kSioFirstDeviceRegister; index < 256; ++index)
            visit(VELMSIM_SIO, device, index, sioDevice_[device][index]);
    for (uint32_t i = 0; i < hwm_.size(); ++i) visit(VELMSIM_HWM, i / 256, i % 256, hwm_[i]);
    for (uint32_t i = 0; i < ec_.size(); ++i) visit(VELMSIM_EC, i / 256, i % 256, ec_[i]);
}

// The one board, reached only while holding its lock, and brought up to the
// board clock (and to the state file, when there is one) on the way in.
class LockedModel {
public:
    LockedModel();
    ~LockedModel();
    LockedModel(const LockedModel&) = delete;
    LockedModel& operator=(const LockedModel&) = delete;
    Model& operator*() const;
    Model* operator->() const { return &**this; }
    // The board was written: saved to the state file on the way out.
    void Changed() { changed_ = true; }
    // Whether the call can go on: false when the state file's lock was not
    // had in time (stateProblem says so).
    bool Usable() const;
    // Whether a write now would last (see SharedState::durable).
    bool Durable() const;
    // Saves a write now; false when it did not last (stateProblem says why).
    bool Commit();
    // What went wrong with the state file, empty when nothing did.
    const std::wstring& StateProblem() const;
    // What went wrong with the recording to replay, empty when nothing did.
    const std::wstring& ReplayProblem() const;
    // The profile the process started with: VELMSIM_BOARD's or the default.
    const std::shared_ptr<const BoardProfile>& StartProfile() const;
    // What went wrong with the last board profile named, empty when nothing did.
    std::wstring& BoardProblem() const;

private:
    bool changed_ = false;
    bool committed_ = false;
};

}  // namespace velmsim
