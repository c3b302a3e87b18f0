// The register spaces that dump and monitor read byte by byte, one row each:
// the 256-register files behind a selector (hwm, ec and sio by burst,
// index-io and pci one request at a time) and the flat spaces io and mem,
// of which a range is read.
#pragma once

#include "devices.h"
#include "session.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using BurstReadFn = bool(__stdcall*)(const uint8_t* first, const uint8_t* indexes, uint32_t count, uint8_t* data);

struct Space {
    const wchar_t* name = nullptr;
    std::vector<Field> selectors{};  // bank, logical device, port, PCI function; none for io and mem
    bool selectorOptional = false;   // the one selector defaults to 0 (ec)
    uint64_t size = 0;               // addresses 0 to size-1
    uint32_t extendedSize = 0;       // with --extended (pci); 0: no such option
    bool rangeIsArgument = false;    // io, mem: FIRST-LAST stands among the arguments
    BurstReadFn burst = nullptr;     // null: one request at a time only
    BurstReadFn burstThreaded = nullptr;
    const wchar_t* singleDevice = nullptr;  // the read device of one register (a width of 4 reads dwords)
    const wchar_t* singleVariant = L"";
    bool singleReachesSelectorZeroOnly = false;  // ec: single requests reach bank 0 only
    const wchar_t* summary = nullptr;
};

std::span<const Space> Spaces();
// Null when there is no such space.
const Space* FindSpace(std::wstring_view name);
// A space velmctl's own code names; one missing from the table is a fault
// of velmctl, thrown as std::logic_error with the name.
const Space& SpaceNamed(std::wstring_view name);

// The io and mem ranges read at once, at most.
inline constexpr uint32_t kMaxFlatRange = 0x1000;

struct SpaceRequest {
    const Space* space;
    std::vector<uint32_t> selectors;
    uint32_t first;
    uint32_t last;
};

// One value per address from first to last; nothing where the read failed.
using Sample = std::vector<std::optional<uint8_t>>;

// SPACE SELECTORS... or SPACE FIRST-LAST, with --range and --extended.
SpaceRequest ParseSpaceRequest(Args args, const Options& options, const wchar_t* command);
std::wstring SpaceSynopsis(const Space& space);
// "hwm BANK=0x02" or "io".
std::wstring SpaceWords(const SpaceRequest& request);
// The hex digits of the space's highest address, at least 2.
unsigned AddressDigits(const SpaceRequest& request);

std::wstring BurstExportName(const Space& space, bool threaded);
bool UsesThreadedBurst(const Session& session, const Space& space);

// One burst over the range; false, sample untouched, when it failed.
bool ReadBurst(const Session& session, const SpaceRequest& request, Sample& sample);
// A burst where the space has one; where there is none or it failed, every
// register on its own, unreadable ones left empty.  A failed burst is said
// on stderr once: burstFailureSaid keeps track.
Sample ReadSpace(const Session& session, const SpaceRequest& request, bool& burstFailureSaid);
