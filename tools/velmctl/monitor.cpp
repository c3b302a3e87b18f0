// monitor: samples a register space at an interval, marks what changed and
// sums up every register that moved.
#include "board_map.h"
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "recording.h"
#include "spaces.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr uint32_t kDefaultIntervalMs = 1000;
// One hour.
constexpr uint32_t kMaxIntervalMs = 3600000;

struct Schedule {
    uint32_t intervalMs = kDefaultIntervalMs;
    std::optional<uint32_t> count;  // none: until Ctrl-C
};

// Zero is refused for both options: an interval needs at least one millisecond, and a run takes
// its first sample before it looks at the count. An option not given keeps the default of
// Schedule.
Schedule ParseSchedule(const Options& options)
{
    Schedule schedule;
    if (options.interval) {
        const auto interval = ParseNumber(*options.interval, kMaxIntervalMs);
        if (!interval || *interval == 0)
            throw UsageError{L"--interval must be from 1 to " + std::to_wstring(kMaxIntervalMs) +
                             L" milliseconds, not \"" + *options.interval + L"\""};
        schedule.intervalMs = *interval;
    }
    if (options.count) {
        schedule.count = ParseNumber(*options.count, 0xFFFFFFFF);
        if (!schedule.count || *schedule.count == 0)
            throw UsageError{L"--count must be a number of samples from 1, not \"" + *options.count + L"\""};
    }
    return schedule;
}

// What one register did over the run.
struct History {
    // Empty until the register is read successfully for the first time; first and last are set
    // together from then on.
    std::optional<uint8_t> first;
    std::optional<uint8_t> last;
    // min and max start at opposite ends so that the first value read replaces both. They mean
    // nothing while first is empty.
    uint8_t min = 0xFF;
    uint8_t max = 0;
    unsigned changes = 0;
    bool everUnreadable = false;
};

class Monitor {
public:
    // Keeps references to all three arguments, so they must outlive the monitor. The range
    // includes last, hence the + 1: 0x10 to 0x1F makes 16 histories, and history_[i] belongs to
    // address first + i.
    Monitor(Session& session, const SpaceRequest& request, std::optional<Recording>& recording)
        : session_(session), request_(request), recording_(recording), history_(request.last - request.first + 1)
    {
    }

    // --labels: what the profile calls the registers of the range, shown under each table.
    void Label(std::map<uint32_t, std::wstring> labels) { labels_ = std::move(labels); }
    // The board profile the samples are taken on, named in each line.
    void Board(std::wstring name) { board_ = std::move(name); }

    // The order matters. The marks compare with previous_, so they are made before it is replaced.
    // Show takes an empty first_ as the sign of the first sample, and Heading adds 1 to samples_,
    // so both are updated after it.
    void Take(uint64_t timeMs)
    {
        const Sample sample = ReadSpace(session_, request_, burstFailureSaid_);
        const std::vector<Mark> marks = MarksOf(sample);
        for (size_t i = 0; i < sample.size(); ++i) Add(history_[i], sample[i]);
        // Built once and used twice: the recording and the --json output get the same line.
        const std::string line = SampleLine(request_, timeMs, sample, board_);
        if (recording_) recording_->Write(line);
        Show(timeMs, sample, marks, line);
        previous_ = sample;
        if (first_.empty()) first_ = sample;
        ++samples_;
        lastTimeMs_ = timeMs;
    }

    void PrintSummary() const
    {
        // Indexes into history_, not register addresses; both summaries add request_.first to
        // them.
        const std::vector<size_t> changed = ChangedByActivity();
        if (session_.options.json) {
            session_.out << JsonSummary(changed);
            return;
        }
        // CSV stays one table; its summary goes beside it.
        std::wostream& out = session_.options.csv ? session_.err : session_.out;
        out << TextSummary(changed);
    }

    bool AnyUnreadable() const
    {
        return std::any_of(history_.begin(), history_.end(), [](const History& h) { return h.everUnreadable; });
    }

private:
    // An unreadable sample sets its flag and leaves the rest alone, so the next value is compared
    // with the last one that was read. 0x20, unreadable, 0x20 counts no change; 0x20, unreadable,
    // 0x21 counts one.
    static void Add(History& history, const std::optional<uint8_t>& value)
    {
        if (!value) {
            history.everUnreadable = true;
            return;
        }
        if (!history.first) history.first = value;
        if (history.last && *history.last != *value) ++history.changes;
        history.last = value;
        history.min = std::min(history.min, *value);
        history.max = std::max(history.max, *value);
    }

    // A change since the previous sample outranks one since the first. For 0x10, 0x12, 0x12, 0x10
    // the marks are none, since previous, since first, since previous. Unreadable differs from any
    // value here, so losing or regaining a register is marked although Add does not count it as a
    // change.
    std::vector<Mark> MarksOf(const Sample& sample) const
    {
        std::vector<Mark> marks(sample.size(), Mark::kNone);
        // Before the first sample is stored previous_ is empty as well, and indexing it below
        // would run past its end.
        if (first_.empty()) return marks;
        for (size_t i = 0; i < sample.size(); ++i) {
            if (sample[i] != previous_[i])
                marks[i] = Mark::kSincePrevious;
            else if (sample[i] != first_[i])
                marks[i] = Mark::kSinceFirst;
        }
        return marks;
    }

    // Tables are drawn over each other just on a console that can move the cursor up; elsewhere
    // they follow one another, as JSON and CSV lines do.
    bool Redraws() const
    {
        return session_.console.outputIsConsole && session_.console.moveUp && !session_.options.json &&
               !session_.options.csv;
    }

    bool Colours() const { return session_.console.outputIsConsole && session_.console.colour; }

    std::wstring Heading(uint64_t timeMs) const
    {
        return SpaceWords(request_) + L", sample " + std::to_wstring(samples_ + 1) + L" at " + std::to_wstring(timeMs) +
               L" ms" +
               (Colours() ? L" (red: changed since the previous sample, yellow: since the first)"
                          : L" (*: changed since the previous sample, +: since the first)") +
               L"\n";
    }

    void Show(uint64_t timeMs, const Sample& sample, const std::vector<Mark>& marks, const std::string& line)
    {
        std::wostream& out = session_.out;
        if (session_.options.json) {
            out << WideOf(line) << L'\n';
        } else if (session_.options.csv) {
            // first_ is still empty during the first sample, so the header is written once, ahead
            // of the first row.
            if (first_.empty()) out << CsvHeader();
            out << CsvRow(timeMs, sample);
        } else {
            const TableStyle style{AddressDigits(request_), &marks, Colours()};
            const std::wstring text = Heading(timeMs) + RegisterTable(request_.first, sample, style) + Legend();
            const bool redraws = Redraws();
            // drawnLines_ is 0 until a table has been drawn, so the first one leaves the text
            // above it alone.
            if (redraws && drawnLines_) session_.console.moveUp(out, drawnLines_);
            // The blank line parts tables that follow one another. A redrawn table must not have
            // it: drawnLines_ counts the lines of text alone, so the next move up would stop one
            // line short.
            out << (redraws || first_.empty() ? L"" : L"\n") << text;
            drawnLines_ = static_cast<unsigned>(std::count(text.begin(), text.end(), L'\n'));
        }
        // The loop in RunMonitor waits after this, so without a flush a sample could sit in the
        // buffer for the whole interval. It also lets a failed write show in the stream state,
        // which that loop tests.
        out.flush();
    }

    // Labels outside the monitored range are left out; the rest come in address order, as the map
    // is sorted by its key.
    std::wstring Legend() const
    {
        std::wstring legend;
        for (const auto& [index, label] : labels_)
            if (index >= request_.first && index <= request_.last)
                legend += L"  " + Hex(index, AddressDigits(request_)) + L"  " + label + L"\n";
        return legend;
    }

    std::wstring CsvHeader() const
    {
        std::wstring header = L"time_ms";
        for (size_t i = 0; i < history_.size(); ++i) header += L"," + Hex(request_.first + i, AddressDigits(request_));
        return header + L"\n";
    }

    // An unreadable register leaves its cell empty, which keeps the later values under their own
    // addresses in the header.
    static std::wstring CsvRow(uint64_t timeMs, const Sample& sample)
    {
        std::wstring row = std::to_wstring(timeMs);
        for (const auto& value : sample) row += L"," + (value ? std::to_wstring(*value) : L"");
        return row + L"\n";
    }

    // The registers that changed, most changes first, then by address.
    std::vector<size_t> ChangedByActivity() const
    {
        std::vector<size_t> changed;
        for (size_t i = 0; i < history_.size(); ++i)
            if (history_[i].changes) changed.push_back(i);
        // The indexes were collected in ascending order and a stable sort keeps that order among
        // equals. Changes of 3, 5 and 3 at 0x10, 0x11 and 0x12 list 0x11, 0x10, 0x12.
        std::stable_sort(changed.begin(), changed.end(),
                         [this](size_t a, size_t b) { return history_[a].changes > history_[b].changes; });
        return changed;
    }

    std::wstring TextSummary(const std::vector<size_t>& changed) const
    {
        const std::wstring over = std::to_wstring(samples_) + L" samples over " + std::to_wstring(lastTimeMs_) + L" ms";
        if (changed.empty()) return L"\nno register of " + SpaceWords(request_) + L" changed in " + over + L"\n";
        const unsigned digits = AddressDigits(request_);
        std::wstring text = L"\n" + std::to_wstring(changed.size()) + L" of " + std::to_wstring(history_.size()) +
                            L" registers of " + SpaceWords(request_) + L" changed in " + over + L":\n";
        std::wstring heading = L"register";
        // At least 10 columns, for the eight letters of "register" and two spaces; addresses of
        // more than six digits widen it. The rows below are padded to the same size.
        heading.resize(std::max<size_t>(digits + 4, 10), L' ');
        text += heading + L"first min   max   last  changes\n";
        for (size_t i : changed) {
            const History& h = history_[i];
            std::wstring row = Hex(request_.first + i, digits);
            row.resize(heading.size(), L' ');
            // first and last can be dereferenced here because a register in changed has a change
            // counted, which takes two values read.
            for (uint8_t value : {*h.first, h.min, h.max, *h.last}) row += Hex(value, 2) + L"  ";
            text += row + std::to_wstring(h.changes) + L"\n";
        }
        return text;
    }

    std::wstring JsonSummary(const std::vector<size_t>& changed) const
    {
        Json summary = Json::object();
        summary["device"] = JsonText(request_.space->name);
        summary["selectors"] = JsonSelectors(request_);
        summary["samples"] = samples_;
        summary["time"] = lastTimeMs_;
        summary["changed"] = Json::array();
        for (size_t i : changed) {
            const History& h = history_[i];
            summary["changed"].push_back({{"register", request_.first + i},
                                          {"first", *h.first},
                                          {"min", h.min},
                                          {"max", h.max},
                                          {"last", *h.last},
                                          {"changes", h.changes}});
        }
        return JsonLine({{"summary", std::move(summary)}});
    }

    Session& session_;
    const SpaceRequest& request_;
    std::optional<Recording>& recording_;
    std::vector<History> history_;
    // Stays empty until the end of the first Take, and serves as the test for "no sample yet" in
    // MarksOf and Show.
    Sample first_;
    Sample previous_;
    unsigned samples_ = 0;
    // Counted from the start of the run, not a time of day, so the summaries can give it as the
    // length of the run.
    uint64_t lastTimeMs_ = 0;
    unsigned drawnLines_ = 0;
    // Kept for the whole run and handed to every ReadSpace call, so what one sample sets there the
    // next one sees.
    bool burstFailureSaid_ = false;
    std::map<uint32_t, std::wstring> labels_;
    std::optional<std::wstring> board_;
};

// The profile's names of the registers of bank 0 of hwm and ec; other spaces have none.
std::map<uint32_t, std::wstring> LabelsOf(const BoardMap& map, const SpaceRequest& request)
{
    const std::wstring name = request.space->name;
    if ((name != L"hwm" && name != L"ec") || request.selectors.empty() || request.selectors[0] != 0) return {};
    return RegisterLabels(map.profile, name == L"hwm" ? velmsim::LivingSpace::Hwm : velmsim::LivingSpace::Ec);
}

}  // namespace

// The request and the schedule are parsed before the recording is opened, so a refused option does
// not touch the file. The summary is printed before the recording is closed, and a recording that
// failed decides the exit code ahead of unreadable registers.
int RunMonitor(Session& session, Args args)
{
    const SpaceRequest request = ParseSpaceRequest(args, session.options, L"monitor");
    const Schedule schedule = ParseSchedule(session.options);
    std::optional<Recording> recording;
    if (session.options.record) {
        recording.emplace(*session.options.record);
        if (!recording->IsOpen()) {
            session.err << L"velmctl: cannot write the recording " << *session.options.record << L'\n';
            return kExitSetup;
        }
    }
    if (const int status = session.Connect(false); status != kExitOk) return status;
    Monitor monitor(session, request, recording);
    // A board velmctl knows the profile of: its name goes into each sample, and --labels takes its names.
    if (session.options.labels || session.options.profile || session.options.simulate) {
        int status = kExitOk;
        const std::optional<BoardMap> map = LoadBoardMap(session, status);
        if (!map) return status;
        if (session.options.labels) monitor.Label(LabelsOf(*map, request));
        monitor.Board(WideOf(map->profile.name));
    }
    // Samples fall due at whole intervals from the first, however long a sample takes.
    const uint64_t start = session.clock.nowMs();
    for (uint64_t taken = 0;;) {
        monitor.Take(session.clock.nowMs() - start);
        ++taken;
        if (!session.out) break;  // no one sees the samples: velmctl.exe says the output failed
        // Tested before the wait, so the last sample is not followed by an idle interval.
        if (schedule.count && taken == *schedule.count) break;
        // Reckoned from start rather than from the last sample, so delays do not add up. At 1000
        // ms, a first sample that takes 300 ms is followed by a wait of 700; one that takes 1300
        // is followed by no wait, and the sample after that is due at 2000.
        const uint64_t due = start + taken * schedule.intervalMs;
        const uint64_t now = session.clock.nowMs();
        // The comparison keeps the unsigned difference from wrapping when a sample overran. A wait
        // that returns false ends the sampling, but the summary and the closing of the recording
        // still follow.
        if (!session.clock.wait(static_cast<uint32_t>(due > now ? due - now : 0))) break;
    }
    monitor.PrintSummary();
    if (recording && !recording->Close()) {
        session.err << L"velmctl: the recording " << *session.options.record << L" could not be written whole\n";
        return kExitSetup;
    }
    if (!monitor.AnyUnreadable()) return kExitOk;
    session.err << L"velmctl: some registers could not be read (XX)\n";
    return kExitCallFailed;
}
