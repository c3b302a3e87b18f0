/*
 * Holds the contents of the simulated board's register spaces and hands them out under one
 * process-wide lock. A reset lays down the fixed tables, then the profile's blocks, then the
 * living board's readings; a later layer wins over an earlier one. Writes to byte registers store
 * the value, hold it when it belongs to a living register, and then let a running recording put
 * its own value back. LockedModel is the way in: it takes the lock, enters the shared state and
 * advances the model to the board clock, and on the way out it saves what changed before it lets
 * go.
 */
#include "board/register_model.h"

#include "board/board_file.h"
#include "board/sensor_values.h"
#include "board/spaces.h"
#include "board/state_file.h"

#include <windows.h>

#include <cstring>
#include <string_view>

namespace velmsim {
namespace {

constexpr uint16_t kCmosPort = 0x70;
constexpr uint16_t kSioPorts[] = {0x2E, 0x4E};
constexpr uint8_t kSioDeviceSelect = 0x07;

struct RegisterValue {
    uint32_t index;
    uint8_t value;
};

constexpr RegisterValue kIoPorts[] = {
    {0x60, 0x00},  {0x61, 0x20},  {0x64, 0x1C},  {0x80, 0xA0},  {0x92, 0x02},
    {0xCF8, 0x00}, {0xCF9, 0x00}, {0xCFA, 0x00}, {0xCFB, 0x00},
};

// RTC in BCD: 2024-01-15 12:15:30, a Monday; status registers of a running clock.
constexpr RegisterValue kCmos[] = {
    {0x00, 0x30}, {0x02, 0x15}, {0x04, 0x12}, {0x06, 0x02}, {0x07, 0x15}, {0x08, 0x01}, {0x09, 0x24},
    {0x0A, 0x26}, {0x0B, 0x02}, {0x0C, 0x00}, {0x0D, 0x80}, {0x14, 0x06}, {0x32, 0x20},
};

// Reset vector jmp far F000:E05B, BIOS date and model byte at the top of the
// legacy BIOS area.
// The length is given: the text holds NUL bytes.
constexpr char kBiosTopBytes[] = "\xEA\x5B\xE0\x00\xF0"
                                 "01/15/24"
                                 "\x00\xFC";
// sizeof counts the terminating NUL, so one is taken off: 5 + 8 + 2 = 15 bytes. The literals are
// split so that the escape \xF0 does not swallow the digits of the date.
constexpr std::string_view kBiosTop(kBiosTopBytes, sizeof(kBiosTopBytes) - 1);
constexpr uint32_t kBiosTopAddress = 0xFFFF0;

constexpr RegisterValue kSioGlobals[] = {
    {0x07, 0x00}, {0x20, 0x56}, {0x21, 0x31}, {0x22, 0x01}, {0x26, 0x40}, {0x27, 0x10}, {0x2C, 0x01},
};

struct DeviceRegister {
    uint8_t device;
    uint8_t index;
    uint8_t value;
};

// Registers 0x60 and 0x61 hold a base port, high byte first: 0x03 and 0xF8 make 0x3F8. Reset
// writes this table straight into the per-device files, so an index here must not be below
// kSioFirstDeviceRegister.
constexpr DeviceRegister kSioDeviceRegisters[] = {
    {0x02, 0x30, 0x01}, {0x02, 0x60, 0x03}, {0x02, 0x61, 0xF8}, {0x02, 0x70, 0x04},  // UART A
    {0x03, 0x30, 0x01}, {0x03, 0x60, 0x02}, {0x03, 0x61, 0xF8}, {0x03, 0x70, 0x03},  // UART B
    {0x05, 0x30, 0x01}, {0x05, 0x61, 0x60}, {0x05, 0x63, 0x64}, {0x05, 0x70, 0x01},  // keyboard
    {0x07, 0x30, 0x01}, {0x0A, 0x30, 0x01},                                          // GPIO, ACPI
    {0x0B, 0x30, 0x01}, {0x0B, 0x60, 0x02}, {0x0B, 0x61, 0x90},                      // HWM at 0x290
};

struct PciDevice {
    uint8_t bus, dev, func;
    uint16_t deviceId;
    // Base class, subclass and programming interface from the top byte down: 0x0C0330 is class
    // 0x0C, subclass 0x03, interface 0x30.
    uint32_t classCode;
    uint8_t revision, headerType;
};

constexpr uint16_t kPciVendor = 0x1EAF;
constexpr PciDevice kPciDevices[] = {
    {0x00, 0x00, 0, 0x0100, 0x060000, 0x02, 0x00},  // host bridge
    {0x00, 0x02, 0, 0x0200, 0x030000, 0x02, 0x00},  // VGA
    {0x00, 0x14, 0, 0x1400, 0x0C0330, 0x01, 0x00},  // xHCI
    {0x00, 0x1C, 0, 0x1C00, 0x060400, 0x01, 0x01},  // PCIe root port to bus 1
    {0x00, 0x1F, 0, 0x1F00, 0x060100, 0x01, 0x80},  // LPC/ISA bridge, multi-function
    {0x00, 0x1F, 4, 0x1F04, 0x0C0500, 0x01, 0x00},  // SMBus
    {0x01, 0x00, 0, 0x0E00, 0x020000, 0x03, 0x00},  // Ethernet
};
// Bit 0 marks the bar as one of I/O ports, so the ports themselves start at 0xEFA0.
constexpr uint32_t kSmbusIoBar = 0xEFA1;

struct MsrValue {
    uint32_t index;
    uint64_t value;
};

// The two temperature registers belong together: 0x64 in the target less 0x37 in the status is 100
// - 55 = 45 °C, so changing one moves the temperature a reader works out.
constexpr MsrValue kMsrs[] = {
    {0x10, 0x000000E8D4A51000ull},   // TSC
    {0x17, 0x0004000000000000ull},   // platform ID
    {0x1B, 0x00000000FEE00900ull},   // APIC base, enabled, BSP
    {0x198, 0x00001B5800002000ull},  // perf status: ratio 32
    {0x199, 0x0000000000002000ull},  // perf control
    {0x19C, 0x0000000088370000ull},  // therm status: valid, 55 below TjMax
    {0x1A0, 0x0000000000850089ull},  // misc enable
    {0x1A2, 0x0000000000640000ull},  // temperature target: TjMax 100 °C
};

constexpr char kCpuVendor[] = "VelmSimCPU!!";
constexpr char kCpuBrand[] = "VELM Simulated Processor @ 3.20GHz";

uint32_t FourChars(const char* text)
{
    // Copied rather than cast, as the text need not be aligned. The first character lands in the
    // low byte: "Velm" becomes 0x6D6C6556.
    uint32_t value;
    std::memcpy(&value, text, 4);
    return value;
}

void FillCpuid(std::map<uint32_t, std::array<uint32_t, 4>>& cpuid)
{
    // The four values are EAX, EBX, ECX and EDX, but the vendor text runs through EBX, EDX, ECX;
    // hence characters 8 to 11 come before 4 to 7. The 7 is the highest basic leaf and has to grow
    // with any leaf added above it.
    cpuid[0] = {0x7, FourChars(kCpuVendor), FourChars(kCpuVendor + 8), FourChars(kCpuVendor + 4)};
    cpuid[1] = {0x000A0671, 0x00080800, 0x7FFAFBFF, 0xBFEBFBFF};
    cpuid[7] = {0, 0x029C67AF, 0, 0};
    cpuid[0x80000000] = {0x80000008, 0, 0, 0};
    cpuid[0x80000001] = {0, 0, 0x00000121, 0x2C100800};
    // Three leaves of 16 bytes carry the text. It must fit in 48 bytes with its NUL; what it
    // leaves over stays zero.
    char brand[48] = {};
    std::memcpy(brand, kCpuBrand, sizeof kCpuBrand);
    // Leaf 0x80000003, register 1, for example, takes the characters from 16 + 4 = 20 on: "ssor".
    for (uint32_t leaf = 0; leaf < 3; ++leaf)
        for (unsigned reg = 0; reg < 4; ++reg) cpuid[0x80000002 + leaf][reg] = FourChars(brand + leaf * 16 + reg * 4);
    cpuid[0x80000008] = {0x00003027, 0, 0, 0};
}

std::vector<uint8_t> PciConfig(const PciDevice& d)
{
    std::vector<uint8_t> config(kPciConfigSize, 0);
    auto put16 = [&](unsigned reg, uint16_t v) {
        config[reg] = uint8_t(v);
        config[reg + 1] = uint8_t(v >> 8);
    };
    put16(0x00, kPciVendor);
    put16(0x02, d.deviceId);
    put16(0x04, 0x0007);
    // The revision and the three class bytes share one dword, with the class stored lowest byte
    // first.
    config[0x08] = d.revision;
    config[0x09] = uint8_t(d.classCode);
    config[0x0A] = uint8_t(d.classCode >> 8);
    config[0x0B] = uint8_t(d.classCode >> 16);
    config[0x0E] = d.headerType;
    // Bit 7 only says that the device has several functions, so it is masked off: 0x80 still gets
    // the ordinary layout, 0x01 the bridge's.
    if ((d.headerType & 0x7F) == 1) {
        // The bus the bridge sits on, the one behind it and the last one reachable through it.
        // With d.bus 0 that gives 0, 1, 1: a single bus behind the bridge.
        config[0x18] = d.bus;
        config[0x19] = d.bus + 1;
        config[0x1A] = d.bus + 1;
    } else {
        put16(0x2C, kPciVendor);
        put16(0x2E, 0x0001);
    }
    return config;
}

// Little-endian access of width bytes through a byte accessor.
template <class ByteAt>
uint32_t GatherLe(unsigned width, ByteAt byteAt)
{
    uint32_t value = 0;
    // Goes from the highest byte down, so that byte 0 ends up lowest: 0x34 at 0 and 0x12 at 1 give
    // 0x1234. A width above 4 would push the upper bytes out of the result.
    for (unsigned i = width; i-- > 0;) value = value << 8 | byteAt(i);
    return value;
}

bool IsSioPort(uint16_t port)
{
    return port == kSioPorts[0] || port == kSioPorts[1];
}

// Guards the simulation and currentProfile. An SRW lock is not recursive: a thread that holds it
// and asks again waits for itself.
SRWLOCK modelLock = SRWLOCK_INIT;
// Set at the start from VELMSIM_BOARD and by VelmSim_LoadBoard, under the model's lock.
std::shared_ptr<const BoardProfile> currentProfile;

// Where a fixed block's register i stands, as poke takes it.
uint32_t FixedA(const FixedBlock& block, size_t i)
{
    const uint64_t at = block.first + i;
    const std::vector<uint32_t>& s = block.selectors;
    // The three selectors of a PCI block are packed into one function number; elsewhere the single
    // selector is a, and without selectors the address itself is.
    if (block.space == "pci") return PciFunction(s[0], s[1], s[2]);
    return s.empty() ? uint32_t(at) : s[0];
}

uint32_t FixedB(const FixedBlock& block, size_t i)
{
    // Without selectors the address already went into a, so b has nothing to carry.
    return block.selectors.empty() ? 0 : uint32_t(block.first + i);
}

}  // namespace

std::shared_ptr<const BoardProfile> CurrentBoardProfile()
{
    // The default is built only when it is first asked for, so a profile set before that costs no
    // default. Setting null brings the default back at the next call.
    if (!currentProfile) currentProfile = std::make_shared<const BoardProfile>(DefaultBoardProfile());
    return currentProfile;
}

void SetCurrentBoardProfile(std::shared_ptr<const BoardProfile> profile)
{
    currentProfile = std::move(profile);
}

void Model::Reset(uint32_t seed)
{
    // Ports without an entry in the table read 0xFF, as an unanswered port does.
    io_.assign(0x10000, 0xFF);
    for (auto [port, value] : kIoPorts) io_[port] = value;

    indexed_.clear();
    RegisterFile& cmos = indexed_[kCmosPort];
    // The CMOS file is made here and starts at 0, so Indexed finds it present and does not fill it
    // with 0xFF as it does for other ports.
    cmos.fill(0);
    for (auto [index, value] : kCmos) cmos[index] = value;

    mem_.clear();
    for (size_t i = 0; i < kBiosTop.size(); ++i) mem_[kBiosTopAddress + i] = uint8_t(kBiosTop[i]);

    pci_.clear();
    for (const PciDevice& d : kPciDevices) pci_[PciFunction(d.bus, d.dev, d.func)] = PciConfig(d);
    // Has to follow the loop above: SetPci ignores a function that is not there yet, and the bar
    // would be lost.
    WritePci(PciFunction(0, 0x1F, 4), 0x20, 4, kSmbusIoBar);

    msr_.clear();
    for (auto [index, value] : kMsrs) msr_[index] = value;

    cpuid_.clear();
    FillCpuid(cpuid_);

    sioGlobal_.fill(0);
    for (auto [index, value] : kSioGlobals) sioGlobal_[index] = value;
    sioDevice_.assign(256, RegisterFile{});
    for (auto [device, index, value] : kSioDeviceRegisters) sioDevice_[device][index] = value;

    // resize keeps old bytes, but the loops overwrite each one. The pattern tells banks and
    // registers apart: bank 1, register 0x35 gets 0x10 ^ 0x35 = 0x25.
    hwm_.resize(kHwmBanks * 256);
    for (unsigned bank = 0; bank < kHwmBanks; ++bank)
        for (unsigned index = 0; index < 256; ++index) hwm_[bank * 256 + index] = uint8_t(bank << 4 ^ index);

    // The sum is cut to a byte: bank 1, register 0x50 gets 80 * 7 + 13 = 573, which is stored as
    // 0x3D.
    ec_.resize(kEcBanks * 256);
    for (unsigned bank = 0; bank < kEcBanks; ++bank)
        for (unsigned index = 0; index < 256; ++index) ec_[bank * 256 + index] = uint8_t(index * 7 + bank * 13);
    // After the base contents, which it overlays, and before Publish, whose readings then win
    // where a fixed block covers a modelled register.
    ApplyProfile();

    clock_.SetTo(0);
    board_.Reset(seed);
    board_.Publish(&hwm_[0], &ec_[0]);
    replay_.Restart();
}

// The profile's fixed contents over the base ones, and the fans' initial duties and modes.
void Model::ApplyProfile()
{
    const BoardProfile& profile = board_.Profile();
    for (const FixedBlock& block : profile.registers) {
        const SpaceRow* row = FindSpace(block.space);
        for (size_t i = 0; i < block.values.size(); ++i) {
            // An entry without a value leaves the base content of that register as it is.
            if (!block.values[i]) continue;
            // Contents, not a host's write: nothing is held.
            Store({row->space, FixedA(block, i), FixedB(block, i)}, *block.values[i]);
        }
    }
    // Comes after the blocks, so a fan's initial duty and mode win over a block that covers them.
    // The index alone is the slot, because bank 0 starts at 0 in both arrays; writing there
    // directly holds nothing.
    for (const Fan& fan : profile.fans)
        for (const RegisterWrite& w : InitialWrites(fan))
            (w.at.space == LivingSpace::Hwm ? hwm_ : ec_)[w.at.index] = w.value;
}

void Model::SetProfile(std::shared_ptr<const BoardProfile> profile, uint32_t seed)
{
    // The board takes its profile only when constructed, so it is replaced whole. Its state has no
    // rows yet, which is why Reset must follow at once.
    board_ = Board(std::move(profile));
    Reset(seed);
}

void Model::Advance()
{
    // Kept to see below whether AdvanceTo moved the board at all; the readings change only with a
    // tick.
    const uint64_t ticks = board_.State().ticks;
    const uint64_t nowMs = clock_.NowMs();
    board_.AdvanceTo(nowMs, &hwm_[0], &ec_[0]);
    if (board_.State().ticks != ticks) board_.Publish(&hwm_[0], &ec_[0]);
    // Applied over the board's own values, a replayed value needs no hold;
    // unlike a host's write it leaves nothing frozen behind, in this process
    // or in a state file.
    auto set = [this](const RegisterKey& r, uint8_t value) { Store(r, value); };
    // Publish has just written over bank 0 of both spaces, so the recorded values there go back on
    // top. When no tick passed, they are still in place.
    if (board_.State().ticks != ticks) {
        replay_.Reapply(SpaceId::Hwm, 0, set);
        replay_.Reapply(SpaceId::Ec, 0, set);
    }
    // Comes last, so that what the recording brings at the present time wins over the values put
    // back above.
    replay_.Apply(nowMs, set);
}

// Bypasses the Set functions on purpose: they would hold living registers, and their call to
// KeepReplayed leads back here.
void Model::Store(const RegisterKey& r, uint64_t value)
{
    switch (r.space) {
    case SpaceId::Io:
        io_[uint16_t(r.a)] = uint8_t(value);
        break;
    case SpaceId::IndexIo:
        // At a Super I/O port this reaches the device selected at the moment of the call, not a
        // fixed one.
        Indexed(uint16_t(r.a), uint8_t(r.b)) = uint8_t(value);
        break;
    case SpaceId::Mem:
        mem_[r.a] = uint8_t(value);
        break;
    case SpaceId::Pci: {
        auto device = pci_.find(r.a);
        if (device != pci_.end() && r.b < kPciConfigSize) device->second[r.b] = uint8_t(value);
        break;
    }
    case SpaceId::Msr:
        msr_[r.a] = value;
        break;
    case SpaceId::Cpuid:
        cpuid_[r.a][r.b & 3] = uint32_t(value);
        break;
    case SpaceId::Sio:
        Sio(uint8_t(r.a), uint8_t(r.b)) = uint8_t(value);
        break;
    case SpaceId::Hwm:
        hwm_[HwmSlot(r.a, uint8_t(r.b))] = uint8_t(value);
        break;
    case SpaceId::Ec:
        ec_[EcSlot(uint8_t(r.a), uint8_t(r.b))] = uint8_t(value);
        break;
    }
}

void Model::KeepReplayed(const RegisterKey& r)
{
    // Spares each write the lookup when no recording is loaded.
    if (replay_.empty()) return;
    if (std::optional<uint8_t> value = replay_.Current(r)) Store(r, *value);
}

void Model::SetHwm(unsigned bank, uint8_t index, uint8_t value)
{
    hwm_[HwmSlot(bank, index)] = value;
    // Tests the wrapped bank, as HwmSlot does: bank number kHwmBanks lands in bank 0 too and must
    // hold the register just the same. Without the hold the next Publish would overwrite the
    // value.
    if (bank % kHwmBanks == 0) board_.Hold(Bank0::Hwm, index);
    KeepReplayed({SpaceId::Hwm, bank, index});
}

void Model::SetEc(uint8_t bank, uint8_t index, uint8_t value)
{
    ec_[EcSlot(bank, index)] = value;
    if (bank == 0) board_.Hold(Bank0::Ec, index);
    KeepReplayed({SpaceId::Ec, bank, index});
}

void Model::SetIndexed(uint16_t port, uint8_t index, uint8_t value)
{
    // Passed on by device rather than by port, so both ports share one set of registers and the
    // recording is asked for the device. After 0x0B is written to index 0x07, index 0x60 is that
    // device's.
    if (IsSioPort(port)) return SetSio(sioGlobal_[kSioDeviceSelect], index, value);
    Indexed(port, index) = value;
    KeepReplayed({SpaceId::IndexIo, port, index});
}

void Model::SetSio(uint8_t device, uint8_t index, uint8_t value)
{
    Sio(device, index) = value;
    KeepReplayed({SpaceId::Sio, device, index});
}

void Model::SetMem(uint32_t address, uint8_t value)
{
    mem_[address] = value;
    KeepReplayed({SpaceId::Mem, address, 0});
}

// Not const, because reading an index port for the first time creates its file.
uint64_t Model::Peek(VelmSimSpace space, uint32_t a, uint32_t b)
{
    switch (space) {
    case VELMSIM_IO:
        return Io(uint16_t(a));
    case VELMSIM_INDEX_IO:
        return Indexed(uint16_t(a), uint8_t(b));
    case VELMSIM_MEM:
        return Mem(a);
    case VELMSIM_PCI:
        return Pci(a, b);
    case VELMSIM_MSR:
        return Msr(a);
    case VELMSIM_CPUID:
        return Cpuid(a, b);
    case VELMSIM_SIO:
        return Sio(uint8_t(a), uint8_t(b));
    case VELMSIM_HWM:
        return Hwm(a, uint8_t(b));
    case VELMSIM_EC:
        return Ec(uint8_t(a), uint8_t(b));
    }
    // Reached only with a value outside the enumeration, which a caller can still pass as a
    // number.
    return 0;
}

// Takes the same path as a host's write, so a poked living register is held and a replayed one
// returns to its recorded value. MSRs and CPUID leaves are simply stored.
void Model::Poke(VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value)
{
    switch (space) {
    case VELMSIM_IO:
        WriteIo(uint16_t(a), 1, uint8_t(value));
        break;
    case VELMSIM_INDEX_IO:
        SetIndexed(uint16_t(a), uint8_t(b), uint8_t(value));
        break;
    case VELMSIM_MEM:
        SetMem(a, uint8_t(value));
        break;
    case VELMSIM_PCI:
        SetPci(a, b, uint8_t(value));
        break;
    case VELMSIM_MSR:
        SetMsr(a, value);
        break;
    case VELMSIM_CPUID:
        SetCpuid(a, b, uint32_t(value));
        break;
    case VELMSIM_SIO:
        SetSio(uint8_t(a), uint8_t(b), uint8_t(value));
        break;
    case VELMSIM_HWM:
        SetHwm(a, uint8_t(b), uint8_t(value));
        break;
    case VELMSIM_EC:
        SetEc(uint8_t(a), uint8_t(b), uint8_t(value));
        break;
    }
}

uint32_t Model::ReadIo(uint16_t port, unsigned width)
{
    // The port wraps at 16 bits: two bytes from 0xFFFF are those of ports 0xFFFF and 0.
    return GatherLe(width, [&](unsigned i) { return io_[uint16_t(port + i)]; });
}

void Model::WriteIo(uint16_t port, unsigned width, uint32_t value)
{
    for (unsigned i = 0; i < width; ++i) {
        // Ports are plain bytes here: writing 0x70 or 0x2E selects nothing, since index/data pairs
        // are kept apart and reached through Indexed.
        io_[uint16_t(port + i)] = uint8_t(value >> 8 * i);
        KeepReplayed({SpaceId::Io, uint16_t(port + i), 0});
    }
}

uint8_t& Model::Sio(uint8_t device, uint8_t index)
{
    // There are 256 device files, so any device number is in range. For an index below the limit
    // the device does not matter.
    return index < kSioFirstDeviceRegister ? sioGlobal_[index] : sioDevice_[device][index];
}

uint8_t& Model::Indexed(uint16_t port, uint8_t index)
{
    if (IsSioPort(port)) return Sio(sioGlobal_[kSioDeviceSelect], index);
    // A new file starts as zeros and is filled at once, so an unknown port reads 0xFF. The
    // reference stays good when other ports are added, as map entries do not move.
    auto [file, added] = indexed_.try_emplace(port);
    if (added) file->second.fill(0xFF);
    return file->second[index];
}

uint8_t Model::Mem(uint32_t address) const
{
    auto written = mem_.find(address);
    if (written != mem_.end()) return written->second;
    // Memory nobody wrote gets a value from its address, the same at each read and without an
    // entry in the map: 0x000F1234 gives 0x34 ^ 0x12 ^ 0x0F ^ 0x00 = 0x29.
    return uint8_t(address ^ address >> 8 ^ address >> 16 ^ address >> 24);
}

uint32_t Model::ReadMem(uint32_t address, unsigned width) const
{
    return GatherLe(width, [&](unsigned i) { return Mem(address + i); });
}

void Model::WriteMem(uint32_t address, unsigned width, uint32_t value)
{
    for (unsigned i = 0; i < width; ++i) SetMem(address + i, uint8_t(value >> 8 * i));
}

uint8_t Model::Pci(uint32_t function, unsigned reg) const
{
    auto device = pci_.find(function);
    return device == pci_.end() || reg >= kPciConfigSize ? 0xFF : device->second[reg];
}

void Model::SetPci(uint32_t function, unsigned reg, uint8_t value)
{
    auto device = pci_.find(function);
    if (device != pci_.end() && reg < kPciConfigSize) device->second[reg] = value;
    KeepReplayed({SpaceId::Pci, function, reg});
}

uint32_t Model::ReadPci(uint32_t function, unsigned reg, unsigned width) const
{
    return GatherLe(width, [&](unsigned i) { return Pci(function, reg + i); });
}

void Model::WritePci(uint32_t function, unsigned reg, unsigned width, uint32_t value)
{
    for (unsigned i = 0; i < width; ++i) SetPci(function, reg + i, uint8_t(value >> 8 * i));
}

uint64_t Model::Msr(uint32_t index) const
{
    auto found = msr_.find(index);
    return found == msr_.end() ? 0 : found->second;
}

uint32_t Model::Cpuid(uint32_t leaf, unsigned reg) const
{
    auto found = cpuid_.find(leaf);
    return found == cpuid_.end() ? 0 : found->second[reg & 3];
}

namespace {

// VELMSIM_REPLAY: what went wrong with the recording, empty when nothing did.
std::wstring StartReplay(Model& model)
{
    // Takes the name of the current profile, so StartBoard must have run before.
    ReplayLoad load = LoadReplayFromEnvironment(CurrentBoardProfile()->name);
    model.replay(std::move(load.replay));
    return load.problem;
}

// VELMSIM_BOARD: the profile every model of the process takes, or what went wrong with it.
std::wstring StartBoard()
{
    BoardFileLoad load = LoadBoardFromEnvironment();
    // When no profile was loaded, the current one is left alone and CurrentBoardProfile falls back
    // to the default.
    if (load.profile) SetCurrentBoardProfile(std::move(load.profile));
    return load.problem;
}

// The order of the members matters, as they are initialised from top to bottom: the profile is
// loaded, then remembered, then taken by the model's constructor, and only then can the recording
// go into the model.
struct Simulation {
    std::wstring boardProblem = StartBoard();
    std::shared_ptr<const BoardProfile> startProfile = CurrentBoardProfile();
    Model model;
    SharedState state;
    std::wstring replayProblem = StartReplay(model);
};

Simulation& simulation()
{
    // Never destroyed: objects the library holds until the process ends use it.
    static Simulation& simulation = *new Simulation;
    return simulation;
}

}  // namespace

LockedModel::LockedModel()
{
    // Comes before simulation(), whose first call builds everything and touches currentProfile.
    // Enter precedes Advance, so that the clock moves the shared state on and not what this
    // process had last.
    AcquireSRWLockExclusive(&modelLock);
    Simulation& s = simulation();
    s.state.Enter(s.model);
    s.model.Advance();
}

LockedModel::~LockedModel()
{
    Simulation& s = simulation();
    // Saved while both the shared state and the lock are still held, so no other caller comes
    // between the write and its saving. After Commit there is nothing left to save here.
    if (changed_ && !committed_) s.state.Save(s.model);
    s.state.Leave();
    ReleaseSRWLockExclusive(&modelLock);
}

bool LockedModel::Usable() const
{
    return simulation().state.Usable();
}

bool LockedModel::Durable() const
{
    return simulation().state.Durable();
}

bool LockedModel::Commit()
{
    // Set whether or not the save succeeds, so the destructor does not try again. The last write
    // therefore has to come before this call.
    committed_ = true;
    return simulation().state.Save(simulation().model);
}

Model& LockedModel::operator*() const
{
    return simulation().model;
}

const std::wstring& LockedModel::StateProblem() const
{
    return simulation().state.Problem();
}

const std::shared_ptr<const BoardProfile>& LockedModel::StartProfile() const
{
    return simulation().startProfile;
}

std::wstring& LockedModel::BoardProblem() const
{
    return simulation().boardProblem;
}

const std::wstring& LockedModel::ReplayProblem() const
{
    return simulation().replayProblem;
}

}  // namespace velmsim
