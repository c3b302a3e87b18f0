// report: every register class once, for a bug report, headed by the date,
// the versions and the board's identification.
#include "board_map.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "requests.h"
#include "spaces.h"
#include "system_board.h"
#include "versions.h"
#include "wide_text.h"

#include <ostream>

namespace {

constexpr uint32_t kReportCpuidLeaves[] = {0, 1};
// Each leaf carries 16 characters of the brand string, so the order here is the order of the text.
constexpr uint32_t kBrandLeaves[] = {0x80000002, 0x80000003, 0x80000004};
constexpr uint32_t kHighestExtendedLeaf = 0x80000000;
// selectors is a count: each space is read for selectors 0 to selectors - 1, which makes 16 + 1 +
// 32 = 49 blocks.
constexpr struct {
    const wchar_t* space;
    unsigned selectors;
} kReportSpaces[] = {{L"hwm", 16}, {L"ec", 1}, {L"sio", 0x20}};
constexpr uint64_t kProgressAfterMs = 1000;

// values counts only when ok is true; the printers leave it out otherwise. Request holds a
// reference to its device, so results can be copied into a vector but not assigned to one another.
struct CpuidResult {
    Request request;
    bool ok;
    Numbers values;
};

struct BlockResult {
    SpaceRequest request;
    bool ok;
    Sample sample;
};

// Each member is filled on its own and stays empty when its source gave nothing, so one failed
// read does not hide the rest. The printers take a set profile as the mark of a simulated board.
struct Identification {
    std::optional<std::wstring> profile;  // the simulated board's profile
    std::optional<BoardIdentity> board;   // maker, product, BIOS
    std::optional<std::wstring> cpuVendor;
    std::optional<std::wstring> cpuBrand;
    std::optional<uint32_t> sioChipId;
};

// The default state is the report of an unusable interface: supported is false and both lists are
// empty, so the printers give only the header data and the diagnostics.
struct ReportData {
    bool supported = false;
    Identification board;
    std::vector<CpuidResult> cpuid;
    std::vector<BlockResult> blocks;
};

// Shown on a console's stderr once the report has taken a second, so a slow
// firmware does not look hung; never in redirected output.
class Progress {
public:
    Progress(Session& session, size_t total) : session_(session), total_(total), start_(session.clock.nowMs()) {}
    ~Progress()
    {
        // Overwrites the progress line with blanks and returns the cursor to the start.
        // CollectReport's object ends before anything is printed, so the report starts on a clean
        // line.
        if (shown_) session_.err << L'\r' << std::wstring(width_, L' ') << L'\r' << std::flush;
    }

    void Step(const std::wstring& what)
    {
        // Steps count even while nothing is shown, so the first visible line already has the right
        // number, such as 20/52.
        ++done_;
        if (!session_.console.errorIsConsole || session_.clock.nowMs() - start_ < kProgressAfterMs) return;
        std::wstring line = L"report: " + std::to_wstring(done_) + L"/" + std::to_wstring(total_) + L" " + what;
        // The width only grows, and each line is padded to it. Without that, a short step written
        // over a longer one would leave the old line's tail on the screen.
        width_ = std::max(width_, line.size());
        line.resize(width_, L' ');
        session_.err << L'\r' << line << std::flush;
        shown_ = true;
    }

private:
    Session& session_;
    size_t total_;
    uint64_t start_;
    size_t done_ = 0;
    size_t width_ = 0;
    bool shown_ = false;
};

Request CpuidRequest(uint32_t leaf)
{
    return {DeviceNamed(L"cpuid"), {leaf}};
}

// An empty result marks a failed call, so a caller cannot mistake the zeros in values for an
// answer.
std::optional<Numbers> ReadCpuid(const Session& session, uint32_t leaf)
{
    Numbers values{};
    if (!Read(session, CpuidRequest(leaf), values)) return std::nullopt;
    return values;
}

std::optional<std::wstring> CpuBrand(const Session& session)
{
    const auto highest = ReadCpuid(session, kHighestExtendedLeaf);
    // Leaf 0x80000000 returns the highest extended leaf in EAX, which is value 0. Below 0x80000004
    // the processor does not have all three brand leaves, and what they return would not be text.
    if (!highest || (*highest)[0] < kBrandLeaves[2]) return std::nullopt;
    std::wstring brand;
    for (uint32_t leaf : kBrandLeaves) {
        const auto values = ReadCpuid(session, leaf);
        // One failed leaf drops the whole brand, since a text with 16 characters missing would
        // mislead.
        if (!values) return std::nullopt;
        brand += CpuidText({(*values)[0], (*values)[1], (*values)[2], (*values)[3]}, true);
    }
    // A brand string can be padded with leading blanks. An empty or all-blank one is returned as
    // it is, because substr(npos) would throw.
    const size_t first = brand.find_first_not_of(L' ');
    return first == std::wstring::npos ? brand : brand.substr(first);
}

// The chip ID stands in the global registers 0x20 (high byte) and 0x21.
std::optional<uint32_t> SioChipId(const Session& session)
{
    const Device& sio = DeviceNamed(L"sio");
    Numbers high{};
    Numbers low{};
    // Either read failing leaves no ID at all. The shift binds tighter than the or: high 0x12 and
    // low 0x34 give 0x1234.
    if (!Read(session, {sio, {0, 0x20}}, high) || !Read(session, {sio, {0, 0x21}}, low)) return std::nullopt;
    return high[0] << 8 | low[0];
}

// The board's names come from the loaded profile when simulating and from the system otherwise;
// the CPU and chip ID reads go through the same device calls in both cases.
Identification Identify(Session& session)
{
    Identification board;
    if (session.options.simulate) {
        // LoadBoardMap needs a status to fill, but it is not passed on: without a map, profile and
        // board stay empty and the report continues.
        int status = kExitOk;
        if (const std::optional<BoardMap> map = LoadBoardMap(session, status)) {
            board.profile = WideOf(map->profile.name);
            board.board =
                BoardIdentity{WideOf(map->profile.maker), WideOf(map->profile.product), WideOf(map->profile.bios)};
        }
    } else {
        board.board = SystemBoardIdentity();
    }
    // The vendor text of leaf 0 lies in EBX, EDX, ECX, in that order, hence the values 1, 3, 2.
    if (const auto leaf0 = ReadCpuid(session, 0))
        board.cpuVendor = CpuidText({(*leaf0)[1], (*leaf0)[3], (*leaf0)[2]}, true);
    board.cpuBrand = CpuBrand(session);
    board.sioChipId = SioChipId(session);
    return board;
}

std::vector<SpaceRequest> ReportSpaces()
{
    std::vector<SpaceRequest> requests;
    for (const auto& row : kReportSpaces) {
        const Space* space = &SpaceNamed(row.space);
        // Each request has exactly one selector and starts at register 0. PrintTextReport depends
        // on both: it prints selectors[0] and numbers the table from 0.
        for (uint32_t selector = 0; selector < row.selectors; ++selector)
            requests.push_back({space, {selector}, 0, 0xFF});
    }
    return requests;
}

// Needs a connected session. A failed read is recorded in its result and the collection goes on,
// so one unreadable bank does not cost the others.
ReportData CollectReport(Session& session)
{
    const std::vector<SpaceRequest> spaces = ReportSpaces();
    // The total is the identification, 2 cpuid leaves and 49 blocks, 52 in all. It has to match
    // the number of Step calls below, or the count shown would not end at its total.
    Progress progress(session, 1 + std::size(kReportCpuidLeaves) + spaces.size());
    ReportData report;
    report.supported = true;
    report.board = Identify(session);
    progress.Step(L"identification");
    for (uint32_t leaf : kReportCpuidLeaves) {
        CpuidResult result{CpuidRequest(leaf), false, {}};
        result.ok = Read(session, result.request, result.values);
        report.cpuid.push_back(result);
        progress.Step(L"cpuid " + Hex(leaf, 8));
    }
    for (const SpaceRequest& request : spaces) {
        BlockResult result{request, false, {}};
        result.ok = ReadBurst(session, request, result.sample);
        report.blocks.push_back(result);
        progress.Step(SpaceWords(request));
    }
    return report;
}

// Looks at the register reads only: a missing CPU brand or board maker does not change the exit
// code.
bool AllSucceeded(const ReportData& report)
{
    for (const CpuidResult& result : report.cpuid)
        if (!result.ok) return false;
    for (const BlockResult& result : report.blocks)
        if (!result.ok) return false;
    return true;
}

// Any selector not named LDN is called a bank. The names are C strings, so one side is made a
// wstring to compare the text and not the pointers.
std::wstring SelectorName(const BlockResult& result)
{
    return std::wstring(result.request.space->selectors[0].name) == L"LDN" ? L"ldn" : L"bank";
}

void PrintTextHeader(Session& session, const ReportData& report)
{
    std::wostream& out = session.out;
    out << L"velmctl report\ndate: " << UtcTimestamp() << L"\nvelmctl: " << ToolVersion() << L"\nlibrary: "
        << LibraryPath() << L" (" << LibraryVersionText() << L")\nfirmware interface: "
        << (report.supported ? L"supported" : L"not supported") << L'\n';
    const Identification& board = report.board;
    const std::wstring unreadable = L"(could not be read)";
    // Without support no register was read, so the CPU and chip lines are left out. The board
    // lines then follow only if an identity was found.
    if (report.supported)
        out << L"cpu vendor: " << board.cpuVendor.value_or(unreadable) << L"\ncpu brand: "
            << board.cpuBrand.value_or(unreadable) << L"\nsuper i/o chip id: "
            << (board.sioChipId ? Hex(*board.sioChipId, 4) : unreadable) << L'\n';
    else if (!board.board)
        return;
    out << L"board: " << (board.profile ? L"simulated (velmsim.dll), profile " + *board.profile : L"real") << L'\n';
    if (board.board)
        out << L"board maker: " << board.board->maker << L"\nboard product: " << board.board->product << L"\nbios: "
            << board.board->bios << L'\n';
    else
        out << L"board maker: " << unreadable << L" (WMI's root\\cimv2 did not answer)\n";
}

void PrintTextReport(Session& session, const ReportData& report)
{
    std::wostream& out = session.out;
    PrintTextHeader(session, report);
    for (const CpuidResult& result : report.cpuid) {
        out << L"cpuid " << Hex(result.request.at[0], 8) << L": "
            << (result.ok ? ValuesText(result.request.device, result.request.at, result.values) : L"read_cpuid failed")
            << L'\n';
    }
    for (const BlockResult& result : report.blocks) {
        out << L'\n' << result.request.space->name << L' ' << SelectorName(result) << L' '
            << Hex(result.request.selectors[0], 2) << L":";
        // A failed block gives the name of the burst export chosen for it, threaded or plain, in
        // place of its table.
        if (result.ok)
            out << L'\n' << RegisterTable(0, result.sample, {});
        else
            out << L' ' << BurstExportName(*result.request.space, UsesThreadedBurst(session, *result.request.space))
                << L" failed\n";
    }
    // Printed last, so that lines captured while the registers were read are included along with
    // those from connecting.
    out << L"\ndiagnostic lines:\n";
    for (const std::wstring& line : session.diagnostics) out << line << L'\n';
}

// An empty optional becomes null, so its key stays in the object. Wide text has to go through
// JsonText, while the numbers used here convert to Json by themselves.
template <class T>
Json JsonOrNull(const std::optional<T>& value)
{
    if (!value) return nullptr;
    if constexpr (std::is_same_v<T, std::wstring>)
        return JsonText(*value);
    else
        return *value;
}

Json JsonBoard(const Identification& board)
{
    // Picks one string of the identity by member pointer; with no identity, maker, product and
    // BIOS all become null.
    const auto identity = [&](std::wstring BoardIdentity::*field) {
        return board.board ? JsonText(*board.board.*field) : Json(nullptr);
    };
    return {{"simulated", board.profile.has_value()},   {"profile", JsonOrNull(board.profile)},
            {"maker", identity(&BoardIdentity::maker)}, {"product", identity(&BoardIdentity::product)},
            {"bios", identity(&BoardIdentity::bios)},   {"cpu_vendor", JsonOrNull(board.cpuVendor)},
            {"cpu_brand", JsonOrNull(board.cpuBrand)},  {"sio_chip_id", JsonOrNull(board.sioChipId)}};
}

void PrintJsonReport(Session& session, const ReportData& report)
{
    Json json = {{"date", JsonText(UtcTimestamp())},
                 {"velmctl", JsonText(ToolVersion())},
                 {"library", JsonText(LibraryPath())},
                 {"library_version", JsonOrNull(LibraryFileVersion())},
                 {"supported", report.supported}};
    if (report.supported) json["board"] = JsonBoard(report.board);
    // Set to an array before the loop, so that a report with no results has an empty list and not
    // a missing key.
    json["cpuid"] = Json::array();
    for (const CpuidResult& result : report.cpuid) {
        Json leaf = {{"leaf", result.request.at[0]}, {"ok", result.ok}};
        if (result.ok) {
            leaf["values"] = JsonFields(result.request.device.values, result.values);
            AddJsonNote(leaf, result.request.device, result.request.at, result.values);
        }
        json["cpuid"].push_back(std::move(leaf));
    }
    json["blocks"] = Json::array();
    for (const BlockResult& result : report.blocks) {
        // Every element is a pair that starts with a string, which makes the JSON library build an
        // object. The selector's key varies, "ldn" or "bank", as SelectorName decides.
        Json block = {{"kind", JsonText(result.request.space->name)},
                      {Utf8Of(SelectorName(result)), result.request.selectors[0]},
                      {"ok", result.ok}};
        if (result.ok) block["registers"] = JsonSample(result.sample);
        json["blocks"].push_back(std::move(block));
    }
    json["diagnostics"] = Json::array();
    for (const std::wstring& line : session.diagnostics) json["diagnostics"].push_back(JsonText(line));
    session.out << JsonLine(json);
}

}  // namespace

int RunReport(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"report takes no arguments"};
    // Diagnostics are collected from here on, before the first firmware call, so the report can
    // also show why a connection failed.
    const int status = session.Connect(true);
    // An unusable interface is itself worth reporting, so kExitNotSupported goes on; any other
    // failure ends here without a report.
    if (status != kExitOk && status != kExitNotSupported) return status;
    ReportData report = status == kExitOk ? CollectReport(session) : ReportData{};
    // Without the interface a real board still says what it is.
    if (status != kExitOk && !session.options.simulate) report.board.board = SystemBoardIdentity();
    if (session.options.json)
        PrintJsonReport(session, report);
    else
        PrintTextReport(session, report);
    // The report has been printed in full by now. The connection's status takes precedence; only a
    // supported interface can end in kExitCallFailed, for one or more failed reads.
    if (status != kExitOk) return status;
    return AllSucceeded(report) ? kExitOk : kExitCallFailed;
}
