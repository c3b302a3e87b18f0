/*
 * Holds the table of register spaces and turns command-line words into samples of bytes.
 * ParseSpaceRequest looks up a row, checks selectors and range against it and yields a
 * SpaceRequest; ReadSpace takes that request, tries ReadBurst where the row has a burst export,
 * and otherwise or after a failure goes through ReadOneByOne. The row's fields, not the space's
 * name, decide which checks and which path apply. Requests point to rows of a static table, so
 * they stay valid for the whole run.
 */
#include "spaces.h"

#include "last_status.h"
#include "numbers.h"
#include "requests.h"
#include "velm_wmi.h"

#include <ostream>
#include <stdexcept>

namespace {

constexpr uint32_t k8 = 0xFF;
constexpr uint32_t kFileSize = 256;

// Selectors stand in the order of the single device's own fields, because ReadOneByOne copies them
// by position and puts the address after them. A row with a burst needs a selector, since
// ReadBurst takes selectors[0], and both that selector and the indexes must fit in a byte.
const Space kSpaces[] = {
    {.name = L"hwm",
     .selectors = {{.name = L"BANK", .max = k8}},
     .size = kFileSize,
     .burst = burst_read_hwm,
     .burstThreaded = burst_read_hwm_thread,
     .singleDevice = L"hwm",
     .summary = L"a hardware-monitor bank, in one burst"},
    {.name = L"ec",
     .selectors = {{.name = L"BANK", .max = k8}},
     .selectorOptional = true,
     .size = kFileSize,
     .burst = burst_read_ec,
     .burstThreaded = burst_read_ec_thread,
     .singleDevice = L"ec",
     .singleReachesSelectorZeroOnly = true,
     .summary = L"an embedded-controller bank (default 0), in one burst"},
    {.name = L"sio",
     .selectors = {{.name = L"LDN", .max = k8}},
     .size = kFileSize,
     .burst = burst_read_sio,
     .singleDevice = L"sio",
     .summary = L"a Super I/O logical device (below 0x30 the global registers), in one burst"},
    {.name = L"index-io",
     .selectors = {{.name = L"PORT", .max = 0xFFFE}},  // its data port, the next, is the last there is
     .size = kFileSize,
     .singleDevice = L"index-io",
     .summary = L"the 256 indexes of an index/data port pair"},
    {.name = L"pci",
     .selectors = {{.name = L"BUS", .max = k8}, {.name = L"DEV", .max = 31}, {.name = L"FUNC", .max = 7}},
     .size = kFileSize,
     .extendedSize = 0x1000,
     .singleDevice = L"pci",
     .summary = L"a PCI function's configuration space (--extended: 4096 bytes), by dwords"},
    {.name = L"io",
     .size = 0x10000,
     .rangeIsArgument = true,
     .singleDevice = L"io",
     .singleVariant = L"byte",
     .summary = L"I/O ports FIRST to LAST, at most 0x1000"},
    {.name = L"mem",
     .size = 0x100000000ull,
     .rangeIsArgument = true,
     .singleDevice = L"mem",
     .summary = L"physical memory FIRST to LAST, at most 0x1000 bytes, by dwords"},
};

const Space& NamedSpace(Args args, const wchar_t* command)
{
    if (args.empty()) throw UsageError{std::wstring(command) + L" what? (velmctl help " + command + L")"};
    if (const Space* space = FindSpace(args[0])) return *space;
    std::wstring names;
    for (const Space& space : kSpaces) names += (names.empty() ? L"" : L", ") + std::wstring(space.name);
    throw UsageError{L"cannot " + std::wstring(command) + L" \"" + args[0] + L"\": " + names};
}

uint64_t SizeOf(const Space& space, const Options& options)
{
    return options.extended ? space.extendedSize : space.size;
}

// FIRST-LAST within the space, from --range or the arguments.
NumberPair ParseSpaceRange(const std::wstring& text, const wchar_t* what, uint64_t size, bool flat)
{
    // The highest address is passed, not the size: for mem 0x100000000 no longer fits 32 bits, but
    // 0xFFFFFFFF does.
    return ParseRange(text, what, static_cast<uint32_t>(size - 1), flat ? kMaxFlatRange : 0);
}

const Device& SingleDevice(const Space& space)
{
    return DeviceNamed(space.singleDevice, space.singleVariant);
}

// Single requests read the dword around an address where the device takes a width.
unsigned SingleWidth(const Device& device)
{
    return device.at.back().isByteWidth ? 4 : 1;
}

// Fills the sample from single reads; entries that cannot be read stay empty. With a width of 4
// the loop starts at the dword that holds first: for 0x05 to 0x0A it reads 0x04 and 0x08 and drops
// the bytes at 0x04 and 0x0B. The 64-bit address lets the loop end when last is 0xFFFFFFFF, where
// a 32-bit one would wrap to 0.
void ReadOneByOne(const Session& session, const SpaceRequest& request, Sample& sample)
{
    const Space& space = *request.space;
    // These single requests carry no selector, so another bank would be given bank 0's values; the
    // sample stays empty instead.
    if (space.singleReachesSelectorZeroOnly && request.selectors[0] != 0) return;
    const Device& device = SingleDevice(space);
    const unsigned width = SingleWidth(device);
    for (uint64_t address = request.first & ~(width - 1); address <= request.last; address += width) {
        Request single{device};
        size_t field = 0;
        if (!space.singleReachesSelectorZeroOnly)
            for (uint32_t selector : request.selectors) single.at[field++] = selector;
        single.at[field++] = static_cast<uint32_t>(address);
        if (width > 1) single.at[field] = width;
        Numbers values{};
        if (!Read(session, single, values)) continue;
        for (unsigned byte = 0; byte < width; ++byte) {
            const uint64_t at = address + byte;
            if (at >= request.first && at <= request.last)
                sample[at - request.first] = uint8_t(values[0] >> (8 * byte));
        }
    }
}

}  // namespace

std::span<const Space> Spaces()
{
    return kSpaces;
}

const Space* FindSpace(std::wstring_view name)
{
    for (const Space& space : kSpaces)
        if (name == space.name) return &space;
    return nullptr;
}

const Space& SpaceNamed(std::wstring_view name)
{
    if (const Space* space = FindSpace(name)) return *space;
    throw std::logic_error("no space \"" + std::string(name.begin(), name.end()) + "\" in velmctl's table");
}

std::wstring SpaceSynopsis(const Space& space)
{
    if (space.rangeIsArgument) return std::wstring(space.name) + L" FIRST-LAST";
    std::wstring synopsis = space.name;
    for (const Field& field : space.selectors)
        synopsis += space.selectorOptional ? L" [" + std::wstring(field.name) + L"]" : L" " + std::wstring(field.name);
    return synopsis;
}

SpaceRequest ParseSpaceRequest(Args args, const Options& options, const wchar_t* command)
{
    const Space& space = NamedSpace(args, command);
    args = args.subspan(1);
    if (options.extended && !space.extendedSize) throw UsageError{L"--extended is for pci"};
    const uint64_t size = SizeOf(space, options);
    SpaceRequest request{&space, {}, 0, static_cast<uint32_t>(size - 1)};
    const std::wstring usage = L"usage: velmctl " + std::wstring(command) + L" " + SpaceSynopsis(space);
    if (space.rangeIsArgument) {
        // Exactly one source of the range is accepted: an argument together with --range makes 2,
        // neither makes 0.
        if (args.size() + (options.range ? 1 : 0) != 1) throw UsageError{usage + L" (or --range FIRST-LAST)"};
    } else {
        const bool complete = args.size() == space.selectors.size() || (space.selectorOptional && args.empty());
        if (!complete) throw UsageError{usage};
        // Only an optional selector can be missing here, and it becomes 0: ec alone asks for bank
        // 0.
        for (size_t i = 0; i < space.selectors.size(); ++i)
            request.selectors.push_back(
                i < args.size() ? ParseField(space.selectors[i], args[i], space.selectors[i].max) : 0);
        if (!options.range) return request;
    }
    const auto range = options.range ? ParseSpaceRange(*options.range, L"--range", size, space.rangeIsArgument)
                                     : ParseSpaceRange(args[0], L"the range", size, true);
    request.first = range.left;
    request.last = range.right;
    return request;
}

std::wstring SpaceWords(const SpaceRequest& request)
{
    return request.space->name + FieldsText(request.space->selectors, request.selectors);
}

// A flat space takes its width from its own end, 4 digits for io and 8 for mem, so it does not
// change with the range. The others go by the last address requested: 3 digits for 0xFFF, and 2
// for 0x0F because of the minimum.
unsigned AddressDigits(const SpaceRequest& request)
{
    return std::max(2u, HexDigits(request.space->rangeIsArgument ? request.space->size - 1 : request.last));
}

std::wstring BurstExportName(const Space& space, bool threaded)
{
    return std::wstring(L"burst_read_") + space.name + (threaded ? L"_thread" : L"");
}

bool UsesThreadedBurst(const Session& session, const Space& space)
{
    return UsesThreaded(session, space.burstThreaded);
}

// The export takes parallel arrays, one selector per index, so the selector is repeated count
// times: 0x10 to 0x1F sends 16 copies. The bytes land in a buffer of their own, and the sample is
// replaced only after success. The caller must have checked that the space has a burst.
bool ReadBurst(const Session& session, const SpaceRequest& request, Sample& sample)
{
    const uint32_t count = request.last - request.first + 1;
    const std::vector<uint8_t> selectors(count, static_cast<uint8_t>(request.selectors[0]));
    std::vector<uint8_t> indexes(count);
    for (uint32_t i = 0; i < count; ++i) indexes[i] = static_cast<uint8_t>(request.first + i);
    std::vector<uint8_t> data(count);
    const Space& space = *request.space;
    const BurstReadFn burst = UsesThreadedBurst(session, space) ? space.burstThreaded : space.burst;
    if (!burst(selectors.data(), indexes.data(), count, data.data())) return false;
    sample.assign(data.begin(), data.end());
    return true;
}

// The burst is tried again on each call, even after an earlier failure; only the message is held
// back, through a flag the caller keeps between calls. If an ec burst fails for a bank other than
// 0, the whole result is empty, since ReadOneByOne cannot reach that bank.
Sample ReadSpace(const Session& session, const SpaceRequest& request, bool& burstFailureSaid)
{
    Sample sample(request.last - request.first + 1);
    const Space& space = *request.space;
    if (space.burst) {
        if (ReadBurst(session, request, sample)) return sample;
        if (!burstFailureSaid)
            session.err << L"velmctl: " << BurstExportName(space, UsesThreadedBurst(session, space))
                        << L" failed; reading the registers one at a time\n"
                        << LastStatusLine();
        burstFailureSaid = true;
    }
    ReadOneByOne(session, request, sample);
    return sample;
}
