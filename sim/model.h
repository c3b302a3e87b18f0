// The board behind the firmware methods: every register space the methods
// reach, starting from fixed contents.  Not thread-safe by itself; callers go
// through withModel, which holds the model's lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace velmsim {

constexpr unsigned kSioDevices = 0x20;
constexpr unsigned kHwmBanks = 16;
constexpr unsigned kEcBanks = 256;
constexpr unsigned kPciConfigSize = 0x1000;

using RegisterFile = std::array<uint8_t, 256>;

constexpr uint32_t pciFunction(unsigned bus, unsigned dev, unsigned func) {
    return bus << 8 | dev << 3 | func;
}

class Model {
public:
    Model() { reset(); }
    void reset();

    uint8_t &io(uint16_t port) { return io_[port]; }
    uint32_t readIo(uint16_t port, unsigned width);
    void writeIo(uint16_t port, unsigned width, uint32_t value);

    // Index/data pairs: 0x70 is CMOS, 0x2E and 0x4E reach the Super I/O
    // (its register 0x07 selects the device), any other port a file of 0xFF.
    uint8_t &indexed(uint16_t port, uint8_t index);

    uint8_t mem(uint32_t address) const;
    void setMem(uint32_t address, uint8_t value) { mem_[address] = value; }
    uint32_t readMem(uint32_t address, unsigned width) const;
    void writeMem(uint32_t address, unsigned width, uint32_t value);

    // function: pciFunction(bus, dev, func); absent functions read all-ones
    // and ignore writes.
    uint8_t pci(uint32_t function, unsigned reg) const;
    void setPci(uint32_t function, unsigned reg, uint8_t value);
    uint32_t readPci(uint32_t function, unsigned reg, unsigned width) const;
    void writePci(uint32_t function, unsigned reg, unsigned width, uint32_t value);

    // Unknown MSRs read 0 and become known when written.
    uint64_t msr(uint32_t index) const;
    void setMsr(uint32_t index, uint64_t value) { msr_[index] = value; }

    uint32_t cpuid(uint32_t leaf, unsigned reg) const;
    void setCpuid(uint32_t leaf, unsigned reg, uint32_t value) { cpuid_[leaf][reg & 3] = value; }

    // Registers below 0x30 are the chip's global ones, shared by all devices.
    uint8_t &sio(uint8_t device, uint8_t index);
    uint8_t &hwm(unsigned bank, uint8_t index) { return hwm_[(bank % kHwmBanks) * 256 + index]; }
    uint8_t &ec(uint8_t bank, uint8_t index) { return ec_[bank * 256u + index]; }

private:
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
};

// The one board, reached only while holding its lock.
class LockedModel {
public:
    LockedModel();
    ~LockedModel();
    LockedModel(const LockedModel &) = delete;
    LockedModel &operator=(const LockedModel &) = delete;
    Model &operator*() const;
    Model *operator->() const { return &**this; }
};

} // namespace velmsim
