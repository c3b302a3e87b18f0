#include "commands.h"

#include "devices.h"
#include "numbers.h"
#include "output.h"
#include "velmctl.h"

#include "velm_wmi.h"

#include <windows.h>

#include <algorithm>
#include <ostream>

namespace {

using Args = std::span<const std::wstring>;

// ---- arguments -------------------------------------------------------------

uint32_t ParseField(const Field& field, const std::wstring& text, uint32_t max)
{
    const auto value = ParseNumber(text, max);
    if (field.isByteWidth) {
        if (!value || !(*value == 1 || *value == 2 || *value == 4))
            throw UsageError{std::wstring(field.name) + L" must be 1, 2 or 4 (bytes), not \"" + text + L"\""};
        return *value;
    }
    if (!value)
        throw UsageError{std::wstring(field.name) + L" must be a number from 0 to " + Hex(max, 1) +
                         L" (decimal or 0x-hex), not \"" + text + L"\""};
    return *value;
}

std::wstring FieldNames(const std::vector<Field>& fields)
{
    std::wstring names;
    for (const Field& field : fields) names += std::wstring(L" ") + field.name;
    return names;
}

std::wstring DeviceWords(const Device& device)
{
    return std::wstring(device.name) + (device.variant ? std::wstring(L" ") + device.variant : L"");
}

std::wstring DeviceSynopsis(const Device& device, bool write)
{
    return DeviceWords(device) + FieldNames(device.at) + (write ? FieldNames(device.values) : L"");
}

const Device& FindDevice(Args args, bool write)
{
    if (args.empty()) throw UsageError{L"which device? (velmctl help " + std::wstring(write ? L"write" : L"read") + L")"};
    bool named = false;
    for (const Device& device : Devices()) {
        if (args[0] != device.name) continue;
        named = true;
        if (!device.variant || (args.size() > 1 && args[1] == device.variant)) return device;
    }
    if (named) throw UsageError{args[0] + L" needs its width: byte, word or dword"};
    throw UsageError{L"unknown device \"" + args[0] + L"\""};
}

struct Request {
    const Device& device;
    Numbers at{};
    Numbers values{};
};

Request ParseRequest(Args args, bool write)
{
    Request request{FindDevice(args, write)};
    const Device& device = request.device;
    if (write && !device.write) throw UsageError{std::wstring(device.name) + L" is read only"};
    args = args.subspan(device.variant ? 2 : 1);
    const size_t valueCount = write ? device.values.size() : 0;
    if (args.size() != device.at.size() + valueCount)
        throw UsageError{L"usage: velmctl " + std::wstring(write ? L"write " : L"read ") + DeviceSynopsis(device, write)};
    for (size_t i = 0; i < device.at.size(); ++i)
        request.at[i] = ParseField(device.at[i], args[i], device.at[i].max);
    for (size_t i = 0; i < valueCount; ++i) {
        const Field& field = device.values[i];
        request.values[i] = ParseField(field, args[device.at.size() + i], ValueMax(device, field, request.at));
    }
    return request;
}

// ---- library calls ---------------------------------------------------------

// --threaded takes the _thread export where the device has one.
template <class Fn>
bool UsesThreaded(const Session& session, Fn threadedExport)
{
    return session.options.threaded && threadedExport != nullptr;
}

bool Read(const Session& session, const Request& request, Numbers& values)
{
    const Device& device = request.device;
    const ReadFn read = UsesThreaded(session, device.readThreaded) ? device.readThreaded : device.read;
    return read(request.at, values);
}

std::wstring ReadExport(const Session& session, const Device& device)
{
    return ExportName(L"read", device, UsesThreaded(session, device.readThreaded));
}

std::wstring CallFailed(const std::wstring& exportName)
{
    return L"velmctl: " + exportName + L" failed: the firmware did not carry out the request\n";
}

// ---- values out ------------------------------------------------------------

unsigned ValueDigits(const Device& device, const Field& field, const Numbers& at)
{
    return HexDigits(ValueMax(device, field, at));
}

std::wstring ValuesText(const Device& device, const Numbers& at, const Numbers& values)
{
    if (device.values.size() == 1) return Hex(values[0], ValueDigits(device, device.values[0], at));
    std::wstring text;
    for (size_t i = 0; i < device.values.size(); ++i) {
        const Field& field = device.values[i];
        text += (i ? L" " : L"") + std::wstring(field.name) + L"=" + Hex(values[i], ValueDigits(device, field, at));
    }
    return text;
}

std::wstring NoteText(const Device& device, const Numbers& at, const Numbers& values)
{
    return device.note ? device.note(at, values) : std::wstring();
}

std::wstring JsonFields(const std::vector<Field>& fields, const Numbers& numbers)
{
    std::wstring json = L"{";
    for (size_t i = 0; i < fields.size(); ++i)
        json += (i ? L"," : L"") + JsonString(fields[i].name) + L":" + std::to_wstring(numbers[i]);
    return json + L"}";
}

std::wstring JsonRead(const Session& session, const Request& request, bool supported, bool ok, const Numbers& values)
{
    const Device& device = request.device;
    std::wstring json = L"{\"device\":" + JsonString(DeviceWords(device)) +
                        L",\"export\":" + JsonString(ReadExport(session, device)) +
                        L",\"at\":" + JsonFields(device.at, request.at) + L",\"supported\":" + JsonBool(supported) +
                        L",\"ok\":" + JsonBool(ok);
    if (ok) {
        json += L",\"values\":" + JsonFields(device.values, values);
        const std::wstring note = NoteText(device, request.at, values);
        if (!note.empty()) json += L"," + JsonString(device.noteName) + L":" + JsonString(note);
    }
    return json + L"}\n";
}

void PrintRead(Session& session, const Request& request, const Numbers& values)
{
    session.out << ValuesText(request.device, request.at, values) << L'\n';
    const std::wstring note = NoteText(request.device, request.at, values);
    if (!note.empty()) session.out << request.device.noteName << L": " << note << L'\n';
}

// ---- commands --------------------------------------------------------------

int RunProbe(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"probe takes no arguments"};
    const int status = session.Connect(false);
    if (status == kExitCallFailed) return status;
    const bool supported = status == kExitOk;
    if (session.options.json)
        session.out << L"{\"supported\":" << JsonBool(supported) << L"}\n";
    else
        session.out << (supported ? L"supported\n" : L"not supported\n");
    return status;
}

int RunRead(Session& session, Args args)
{
    const Request request = ParseRequest(args, false);
    const int status = session.Connect(false);
    if (status != kExitOk) {
        if (session.options.json && status == kExitNotSupported)
            session.out << JsonRead(session, request, false, false, {});
        return status;
    }
    Numbers values{};
    const bool ok = Read(session, request, values);
    if (session.options.json) session.out << JsonRead(session, request, true, ok, values);
    if (!ok) {
        session.err << CallFailed(ReadExport(session, request.device));
        return kExitCallFailed;
    }
    if (!session.options.json) PrintRead(session, request, values);
    return kExitOk;
}

int ReadBack(Session& session, const Request& request)
{
    Numbers values{};
    if (!Read(session, request, values)) {
        session.err << CallFailed(ReadExport(session, request.device));
        return kExitCallFailed;
    }
    PrintRead(session, request, values);
    if (values != request.values)
        session.err << L"velmctl: read back " << ValuesText(request.device, request.at, values)
                    << L", not the " << ValuesText(request.device, request.at, request.values) << L" written\n";
    return kExitOk;
}

int RunWrite(Session& session, Args args)
{
    const Request request = ParseRequest(args, true);
    if (const int status = session.Connect(false); status != kExitOk) return status;
    const Device& device = request.device;
    const bool threaded = UsesThreaded(session, device.writeThreaded);
    const WriteFn write = threaded ? device.writeThreaded : device.write;
    if (!write(request.at, request.values)) {
        session.err << CallFailed(ExportName(L"write", device, threaded));
        return kExitCallFailed;
    }
    return session.options.readBack ? ReadBack(session, request) : kExitOk;
}

struct BlockRequest {
    const RegisterBlock& block;
    uint8_t selector;
};

BlockRequest ParseBlockRequest(Args args)
{
    if (args.empty()) throw UsageError{L"dump what? (velmctl help dump)"};
    const RegisterBlock* block = FindRegisterBlock(args[0]);
    if (!block) throw UsageError{L"cannot dump \"" + args[0] + L"\": hwm, ec or sio"};
    const size_t given = args.size() - 1;
    if (given > 1 || (given == 0 && !block->selectorOptional))
        throw UsageError{L"usage: velmctl dump " + std::wstring(block->name) + L" " + block->selector.name};
    const uint32_t selector = given ? ParseField(block->selector, args[1], block->selector.max) : 0;
    return {*block, static_cast<uint8_t>(selector)};
}

bool UsesThreadedBurst(const Session& session, const RegisterBlock& block)
{
    return UsesThreaded(session, block.burstThreaded);
}

int RunDump(Session& session, Args args)
{
    const BlockRequest request = ParseBlockRequest(args);
    if (const int status = session.Connect(false); status != kExitOk) return status;
    RegisterFile data{};
    if (!ReadRegisterFile(request.block, request.selector, session.options.threaded, data)) {
        session.err << CallFailed(BurstExportName(request.block, UsesThreadedBurst(session, request.block)));
        return kExitCallFailed;
    }
    session.out << RegisterTable(data);
    return kExitOk;
}

// ---- report ----------------------------------------------------------------

constexpr uint32_t kReportCpuidLeaves[] = {0, 1};
constexpr unsigned kReportHwmBanks = 16;
constexpr unsigned kReportSioDevices = 0x20;

struct CpuidResult {
    Request request;
    bool ok;
    Numbers values;
};

struct BlockResult {
    const RegisterBlock& block;
    uint8_t selector;
    bool ok;
    RegisterFile data;
};

struct ReportData {
    bool supported = false;
    std::vector<CpuidResult> cpuid;
    std::vector<BlockResult> blocks;
};

const Device& CpuidDevice()
{
    const std::wstring words[] = {L"cpuid"};
    return FindDevice(words, false);
}

void ReadBlocks(const Session& session, const wchar_t* name, unsigned count, ReportData& report)
{
    const RegisterBlock& block = *FindRegisterBlock(name);
    for (unsigned selector = 0; selector < count; ++selector) {
        BlockResult result{block, static_cast<uint8_t>(selector), false, {}};
        result.ok = ReadRegisterFile(block, result.selector, session.options.threaded, result.data);
        report.blocks.push_back(result);
    }
}

ReportData CollectReport(const Session& session)
{
    ReportData report;
    report.supported = true;
    for (uint32_t leaf : kReportCpuidLeaves) {
        CpuidResult result{{CpuidDevice(), {leaf}}, false, {}};
        result.ok = Read(session, result.request, result.values);
        report.cpuid.push_back(result);
    }
    ReadBlocks(session, L"hwm", kReportHwmBanks, report);
    ReadBlocks(session, L"ec", 1, report);
    ReadBlocks(session, L"sio", kReportSioDevices, report);
    return report;
}

bool AllSucceeded(const ReportData& report)
{
    for (const CpuidResult& result : report.cpuid)
        if (!result.ok) return false;
    for (const BlockResult& result : report.blocks)
        if (!result.ok) return false;
    return true;
}

std::wstring LibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    const HMODULE library = GetModuleHandleW(L"VELM_WMI.dll");
    return library && GetModuleFileNameW(library, path, MAX_PATH) ? path : L"(not loaded)";
}

std::wstring SelectorName(const BlockResult& result)
{
    return std::wstring(result.block.selector.name) == L"LDN" ? L"ldn" : L"bank";
}

void PrintTextReport(Session& session, const ReportData& report)
{
    std::wostream& out = session.out;
    out << L"velmctl report\nlibrary: " << LibraryPath() << L"\nfirmware interface: "
        << (report.supported ? L"supported" : L"not supported") << L'\n';
    for (const CpuidResult& result : report.cpuid) {
        out << L"cpuid " << Hex(result.request.at[0], 8) << L": ";
        if (!result.ok) {
            out << L"read_cpuid failed\n";
            continue;
        }
        out << ValuesText(result.request.device, result.request.at, result.values) << L'\n';
        const std::wstring note = NoteText(result.request.device, result.request.at, result.values);
        if (!note.empty()) out << L"cpu " << result.request.device.noteName << L": " << note << L'\n';
    }
    for (const BlockResult& result : report.blocks) {
        out << L'\n' << result.block.name << L' ' << SelectorName(result) << L' ' << Hex(result.selector, 2) << L":";
        if (result.ok)
            out << L'\n' << RegisterTable(result.data);
        else
            out << L' ' << BurstExportName(result.block, UsesThreadedBurst(session, result.block)) << L" failed\n";
    }
    out << L"\ndiagnostic lines:\n";
    for (const std::wstring& line : session.diagnostics) out << line << L'\n';
}

std::wstring JsonRegisters(const RegisterFile& data)
{
    std::wstring json = L"[";
    for (size_t i = 0; i < data.size(); ++i) json += (i ? L"," : L"") + std::to_wstring(data[i]);
    return json + L"]";
}

void PrintJsonReport(Session& session, const ReportData& report)
{
    std::wostream& out = session.out;
    out << L"{\"library\":" << JsonString(LibraryPath()) << L",\"supported\":" << JsonBool(report.supported)
        << L",\"cpuid\":[";
    for (size_t i = 0; i < report.cpuid.size(); ++i) {
        const CpuidResult& result = report.cpuid[i];
        out << (i ? L"," : L"") << L"{\"leaf\":" << result.request.at[0] << L",\"ok\":" << JsonBool(result.ok);
        if (result.ok) {
            out << L",\"values\":" << JsonFields(result.request.device.values, result.values);
            const std::wstring note = NoteText(result.request.device, result.request.at, result.values);
            if (!note.empty()) out << L"," << JsonString(result.request.device.noteName) << L":" << JsonString(note);
        }
        out << L"}";
    }
    out << L"],\"blocks\":[";
    for (size_t i = 0; i < report.blocks.size(); ++i) {
        const BlockResult& result = report.blocks[i];
        out << (i ? L"," : L"") << L"{\"kind\":" << JsonString(result.block.name) << L"," << JsonString(SelectorName(result))
            << L":" << result.selector << L",\"ok\":" << JsonBool(result.ok);
        if (result.ok) out << L",\"registers\":" << JsonRegisters(result.data);
        out << L"}";
    }
    out << L"],\"diagnostics\":[";
    for (size_t i = 0; i < session.diagnostics.size(); ++i) out << (i ? L"," : L"") << JsonString(session.diagnostics[i]);
    out << L"]}\n";
}

int RunReport(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"report takes no arguments"};
    const int status = session.Connect(true);
    if (status == kExitCallFailed) return status;
    const ReportData report = status == kExitOk ? CollectReport(session) : ReportData{};
    if (session.options.json)
        PrintJsonReport(session, report);
    else
        PrintTextReport(session, report);
    if (status != kExitOk) return status;
    return AllSucceeded(report) ? kExitOk : kExitCallFailed;
}

// ---- help details ----------------------------------------------------------

std::wstring DeviceList(bool write)
{
    std::wstring list = L"devices:\n";
    for (const Device& device : Devices()) {
        if (write && !device.write) continue;
        std::wstring synopsis = L"  " + DeviceSynopsis(device, write);
        synopsis.resize(std::max<size_t>(synopsis.size() + 2, 34), L' ');
        list += synopsis + device.summary + L'\n';
    }
    return list;
}

std::wstring ReadDetails()
{
    return DeviceList(false) +
           L"--threaded uses the _thread exports of index-io, sio, hwm and ec.\n"
           L"--json prints one object: device, export, at, supported, ok, values.\n";
}

std::wstring WriteDetails()
{
    return DeviceList(true) +
           L"--threaded uses the _thread exports of index-io, sio, hwm and ec.\n"
           L"--read-back reads the register afterwards and prints it, warning when it differs.\n";
}

std::wstring DumpDetails()
{
    std::wstring list = L"register files (256 registers in one burst):\n";
    for (const RegisterBlock& block : RegisterBlocks()) {
        const std::wstring selector = block.selectorOptional ? L"[" + std::wstring(block.selector.name) + L"]"
                                                             : std::wstring(block.selector.name);
        list += L"  " + std::wstring(block.name) + L" " + selector + (block.selectorOptional ? L"  (default 0)" : L"") + L'\n';
    }
    return list + L"--threaded uses burst_read_hwm_thread and burst_read_ec_thread.\n";
}

std::wstring ReportDetails()
{
    return L"Reads the probe, CPUID leaves 0 and 1, hardware-monitor banks 0-15, embedded-controller\n"
           L"bank 0 and Super I/O logical devices 0x00-0x1f, then lists the library's diagnostic lines.\n"
           L"--threaded uses the _thread bursts of hwm and ec.\n"
           L"Exit status 1 when any read failed, 3 when the interface is not usable.\n";
}

const Command kCommands[] = {
    {L"probe", L"", L"is the firmware interface usable (exit status 0 yes, 3 no)", true, RunProbe, nullptr},
    {L"read", L"DEVICE ARGS...", L"read a register and print its value", true, RunRead, ReadDetails},
    {L"write", L"DEVICE ARGS... VALUE", L"write a register", false, RunWrite, WriteDetails},
    {L"dump", L"hwm|ec|sio SELECTOR", L"read 256 registers in one burst and print them as a table", false, RunDump,
     DumpDetails},
    {L"report", L"", L"read every register class once, for a bug report", true, RunReport, ReportDetails},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::wstring_view name)
{
    for (const Command& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}
