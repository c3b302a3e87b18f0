/*
 * Holds what tests set and observe: a fault list, call counts, a bounded queue of records and the
 * instance's settings. A call that reaches Received is counted and then matched against the faults
 * VelmSim_InjectAfter queued; records enter through Record and are read back by index. This state
 * sits in one Control behind controlLock, except for two atomics read without it, while the board
 * functions take a LockedModel instead. VelmSim_Reset needs both locks and takes them one after
 * the other.
 */
#include "control/steering.h"

#include "board/board_file.h"
#include "board/register_model.h"
#include "control/fault_names.h"
#include "wbem/com_object.h"
#include "wbem/names.h"

#include <wbemcli.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <vector>

namespace velmsim {
namespace {

constexpr wchar_t kDefaultInstanceName[] = L"ACPI\\PNP0C14\\VELM_0";
constexpr wchar_t kKeyName[] = L"InstanceName";
constexpr size_t kMaxRecords = 4096;

struct InjectedFault {
    VelmSimCall call;
    std::optional<std::wstring> name;
    Fault fault;
    unsigned remaining;  // 0: for ever
    unsigned skip;       // matching calls still let through first
};

// The initial values are also the reset values: VelmSim_Reset assigns a fresh Control, so a field
// added here is reset with the rest.
struct Control {
    std::vector<InjectedFault> faults;
    std::array<std::map<std::wstring, unsigned, NoCaseLess>, VELMSIM_CALL_COUNT> calls;
    std::deque<ExecRecord> records;
    std::wstring instanceName = kDefaultInstanceName;
    // Empty text is an override as well; an absent value means none.
    std::optional<std::wstring> dataArray;
    std::wstring injectProblem;
};

SRWLOCK controlLock = SRWLOCK_INIT;
// Never destroyed: COM objects that outlive static destruction still report here.
Control& control = *new Control;
std::atomic<bool> recordingOn{true};
std::atomic<unsigned> delayMicroseconds{0};

// Holds controlLock for its lifetime. An SRW lock cannot be taken again by the thread that has it,
// so code holding a Locked must not call Received, Record or InstanceName. In Locked()->x the
// temporary lives to the end of the full expression, so a value returned that way is copied under
// the lock.
class Locked {
public:
    Locked() { AcquireSRWLockExclusive(&controlLock); }
    ~Locked() { ReleaseSRWLockExclusive(&controlLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Control& operator*() const { return control; }
    Control* operator->() const { return &control; }
};

// Faults are tried in the order they were injected. A matching one that still has skips uses one
// up and the search goes on, so several can count down on the same call; the first one ready is
// taken and those after it stay untouched. With skip 2 and times 1, two calls pass and the third
// gets the fault.
std::optional<Fault> TakeFault(std::vector<InjectedFault>& faults, VelmSimCall call, std::wstring_view name)
{
    for (auto f = faults.begin(); f != faults.end(); ++f) {
        if (f->call != call || (f->name && !SameName(*f->name, name))) continue;
        if (f->skip != 0) {
            --f->skip;
            continue;
        }
        Fault fault = f->fault;
        // The fault was copied first because erase destroys its entry. A remaining of 0 is not
        // counted down, so that fault stays until cleared.
        if (f->remaining != 0 && --f->remaining == 0) faults.erase(f);
        return fault;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Fault> Received(VelmSimCall call, std::wstring_view name)
{
    Locked c;
    auto& counts = c->calls[call];
    auto counted = counts.find(name);
    if (counted == counts.end()) counted = counts.emplace(std::wstring(name), 0).first;
    // Counted before the faults are searched, so a call that is made to fail counts too.
    ++counted->second;
    return TakeFault(c->faults, call, name);
}

bool Recording()
{
    return recordingOn;
}

void Record(ExecRecord record)
{
    Locked c;
    // Dropping the oldest shifts the indexes: after 4097 records, index 0 is the second one made.
    if (c->records.size() == kMaxRecords) c->records.pop_front();
    c->records.push_back(std::move(record));
}

std::wstring InstanceName()
{
    return Locked()->instanceName;
}

unsigned ExecDelayMicroseconds()
{
    return delayMicroseconds;
}

std::optional<std::wstring> DataArrayOverride()
{
    return Locked()->dataArray;
}

std::wstring InstancePathOf(std::wstring_view name)
{
    std::wstring path = std::wstring(kClassName) + L"." + kKeyName + L"=\"";
    for (wchar_t ch : name) {
        if (ch == L'\\' || ch == L'"') path += L'\\';
        path += ch;
    }
    return path + L'"';
}

std::optional<std::wstring> InstanceKeyOf(std::wstring_view path)
{
    const std::wstring prefix = std::wstring(kClassName) + L"." + kKeyName + L"=\"";
    // The extra character makes the closing quote a different one from the prefix's opening quote,
    // and keeps the length below from wrapping. An empty key is valid and comes back as an empty
    // string, not as nothing.
    if (path.size() < prefix.size() + 1 || !SameName(path.substr(0, prefix.size()), prefix) || path.back() != L'"')
        return std::nullopt;
    std::wstring_view quoted = path.substr(prefix.size(), path.size() - prefix.size() - 1);
    std::wstring key;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == L'"') return std::nullopt;
        if (quoted[i] == L'\\') {
            // A backslash at the very end would have escaped the closing quote, so the path is
            // malformed.
            if (++i == quoted.size() || (quoted[i] != L'\\' && quoted[i] != L'"')) return std::nullopt;
        }
        key += quoted[i];
    }
    return key;
}

}  // namespace velmsim

using namespace velmsim;

extern "C" {

void VelmSim_Reset(void)
{
    {
        LockedModel m;
        SetCurrentBoardProfile(m.StartProfile());
        m->SetProfile(m.StartProfile(), kDefaultSeed);
        m.Changed();
    }
    *Locked() = Control{};
    // The delay lives outside Control, so the assignment above does not cover it; recordingOn is
    // left as it stands.
    delayMicroseconds = 0;
}

BOOL VelmSim_Inject(VelmSimCall call, const wchar_t* name, VelmSimMode mode, HRESULT hr, unsigned times)
{
    return VelmSim_InjectAfter(call, name, mode, hr, 0, times);
}

BOOL VelmSim_InjectAfter(VelmSimCall call, const wchar_t* name, VelmSimMode mode, HRESULT hr, unsigned skip,
                         unsigned times)
{
    FaultName resolved = ResolveFaultName(call, name);
    Locked c;
    // Set on success too, where it is empty, so an earlier refusal does not linger.
    c->injectProblem = resolved.problem;
    if (!resolved.accepted) return FALSE;
    c->faults.push_back({call, std::move(resolved.name), {mode, hr ? hr : HRESULT(WBEM_E_FAILED)}, times, skip});
    return TRUE;
}

size_t VelmSim_InjectProblem(wchar_t* buffer, size_t capacity)
{
    Locked c;
    return CopyOut(c->injectProblem, buffer, capacity);
}

void VelmSim_ClearFaults(void)
{
    Locked()->faults.clear();
}

unsigned VelmSim_Calls(VelmSimCall call, const wchar_t* name)
{
    if (unsigned(call) >= VELMSIM_CALL_COUNT) return 0;
    Locked c;
    const auto& counts = c->calls[call];
    if (name) {
        // By an export's name too, as faults are injected.
        const FaultName resolved = ResolveFaultName(call, name);
        // read_ec is looked up as tova_hw_fun28. A name that would be refused for a fault is
        // looked up as given, and one never received counts 0.
        auto counted = counts.find(resolved.name ? std::wstring_view(*resolved.name) : std::wstring_view(name));
        return counted == counts.end() ? 0 : counted->second;
    }
    unsigned total = 0;
    for (const auto& [calledName, count] : counts) total += count;
    return total;
}

long VelmSim_LiveObjects(void)
{
    return LiveObjects();
}

void VelmSim_SetInstanceName(const wchar_t* name)
{
    Locked()->instanceName = ViewOf(name);
}

size_t VelmSim_InstancePath(wchar_t* buffer, size_t capacity)
{
    return CopyOut(InstancePathOf(InstanceName()), buffer, capacity);
}

void VelmSim_SetDelay(unsigned microseconds)
{
    delayMicroseconds = microseconds;
}

void VelmSim_SetDataArray(const wchar_t* text)
{
    Locked c;
    if (text)
        c->dataArray = text;
    else
        c->dataArray.reset();
}

void VelmSim_SetRecording(BOOL on)
{
    recordingOn = on != FALSE;
}

unsigned VelmSim_ExecCount(void)
{
    return unsigned(Locked()->records.size());
}

size_t VelmSim_ExecText(unsigned i, wchar_t* buffer, size_t capacity)
{
    Locked c;
    return CopyOut(i < c->records.size() ? std::wstring_view(c->records[i].text) : std::wstring_view(), buffer,
                   capacity);
}

size_t VelmSim_ExecPath(unsigned i, wchar_t* buffer, size_t capacity)
{
    Locked c;
    return CopyOut(i < c->records.size() ? std::wstring_view(c->records[i].path) : std::wstring_view(), buffer,
                   capacity);
}

BOOL VelmSim_ExecThread(unsigned i, DWORD* threadId, int* apartmentType)
{
    Locked c;
    if (i >= c->records.size()) return FALSE;
    if (threadId) *threadId = c->records[i].threadId;
    if (apartmentType) *apartmentType = c->records[i].apartmentType;
    return TRUE;
}

uint64_t VelmSim_Peek(VelmSimSpace space, uint32_t a, uint32_t b)
{
    return LockedModel()->Peek(space, a, b);
}

void VelmSim_Poke(VelmSimSpace space, uint32_t a, uint32_t b, uint64_t value)
{
    LockedModel m;
    m->Poke(space, a, b, value);
    m.Changed();
}

void VelmSim_SetSeed(uint32_t seed)
{
    LockedModel m;
    m->Reset(seed);
    m.Changed();
}

void VelmSim_FreezeClock(BOOL frozen)
{
    LockedModel()->Clock().Freeze(frozen != FALSE);
}

void VelmSim_AdvanceClock(uint32_t milliseconds)
{
    LockedModel m;
    m->Clock().Advance(milliseconds);
    m->Advance();
    m.Changed();
}

uint64_t VelmSim_ClockMs(void)
{
    return LockedModel()->Clock().NowMs();
}

size_t VelmSim_StateProblem(wchar_t* buffer, size_t capacity)
{
    LockedModel m;
    return CopyOut(m.StateProblem(), buffer, capacity);
}

BOOL VelmSim_LoadBoard(const wchar_t* path)
{
    // The file is loaded before the lock is taken, so other threads can use the board meanwhile.
    BoardFileLoad load = LoadBoardFile(std::wstring(ViewOf(path)));
    LockedModel m;
    m.BoardProblem() = load.problem;
    if (!load.profile) return FALSE;
    SetCurrentBoardProfile(load.profile);
    m->SetProfile(load.profile, m->board().State().seed);
    m.Changed();
    return TRUE;
}

size_t VelmSim_BoardProblem(wchar_t* buffer, size_t capacity)
{
    LockedModel m;
    return CopyOut(m.BoardProblem(), buffer, capacity);
}

size_t VelmSim_BoardName(wchar_t* buffer, size_t capacity)
{
    LockedModel m;
    return CopyOut(WideOf(m->board().Profile().name), buffer, capacity);
}

size_t VelmSim_BoardProfile(char* buffer, size_t capacity)
{
    std::string json;
    {
        LockedModel m;
        json = BoardProfileJson(m->board().Profile());
    }
    // A capacity of 0 would wrap in capacity - 1. With 20 bytes of text and a capacity of 5, 4
    // bytes and the terminator are written and 20 is returned, so a caller can ask for the size
    // first.
    if (buffer && capacity > 0) {
        const size_t n = std::min(json.size(), capacity - 1);
        json.copy(buffer, n);
        buffer[n] = '\0';
    }
    return json.size();
}

size_t VelmSim_ReplayProblem(wchar_t* buffer, size_t capacity)
{
    LockedModel m;
    return CopyOut(m.ReplayProblem(), buffer, capacity);
}

}  // extern "C"
