// The recording reader: each line through the positioned JSON reader, its
// values kept as one step; the registers as runs, so memory follows the
// file's size and the number of lines, not a map entry per register.
#include "board/replay.h"

#include "board/json_document.h"

#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <tuple>

namespace velmsim {
namespace {

constexpr unsigned kRecordingVersion = 1;
constexpr unsigned kMaxRecordingDepth = 8;  // a sample needs 2

[[noreturn]] void Fail(const std::string& what)
{
    // For mistakes of the recording as a whole; those of one line carry its number in front.
    throw ReplayError{what};
}

// The spaces a recording can hold: those of byte registers.
const SpaceRow& SpaceOf(JsonObjectReader& r)
{
    const JsonValue& device = r.Required("device");
    const SpaceRow* row = FindSpace(r.TextOf(device, "device"));
    // A size of 0 marks a space that exists but has no byte registers to record, and is refused
    // like an unknown name.
    if (!row || row->size == 0) r.Fail(device, "unknown device " + device.dump());
    return *row;
}

// The selector of the control interface: the one selector, or the PCI function.
uint32_t SelectorOf(JsonObjectReader& line, const SpaceRow& row)
{
    // The member is required even where the space has no selectors; the result is then 0, which
    // Track also uses for such spaces.
    JsonObjectReader s(line.Document(), line.Required("selectors"), "the selectors of " + std::string(row.name));
    std::vector<uint32_t> values;
    for (const Selector& selector : row.selectors) values.push_back(uint32_t(s.Integer(selector.name, selector.max)));
    s.Finish();
    if (row.space == SpaceId::Pci) return PciFunction(values[0], values[1], values[2]);
    return values.empty() ? 0 : values[0];
}

// A space without selectors: the control interface's a is the address.
bool Flat(SpaceId space)
{
    const SpaceRow* row = FindSpace(NameOf(space));
    return !row || row->selectors.empty();
}

}  // namespace

// Works in two passes: Line checks each line and collects its sample, and Finish turns them all
// into runs, tracks and steps. Tracks can be numbered only when every sample is known, so Finish
// comes once, after the last line.
class ReplayBuilder {
public:
    // A line as read, before its registers have tracks.
    struct Sample {
        uint64_t ms;
        SpaceId space;
        uint32_t selector;
        uint64_t first;
        uint32_t count;
        // Where the sample's values begin in replay_.values_, which holds those of all samples end
        // to end.
        uint64_t values;
        // Kept for the message about time order, which is found only in Finish.
        uint32_t line;
    };

    void Line(std::string_view text, uint32_t number)
    {
        JsonDocument d =
            JsonDocument::Parse(text, {.maxBytes = kMaxRecordingLineBytes, .maxDepth = kMaxRecordingDepth});
        JsonObjectReader r(d, d.Root(), "the sample");
        const JsonValue& version = r.Required("recording");
        // Checked before the other members, so that a recording of another version is told so and
        // not blamed for its contents.
        if (r.IntegerOf(version, "recording", UINT32_MAX) != kRecordingVersion)
            r.Fail(version, "recording version " + version.dump() + " is not known (1 is)");
        Sample s{};
        // Up to 2^53 a double holds every whole number exactly.
        s.ms = r.Integer("time", 1ull << 53);
        if (std::optional<std::string> board = r.OptionalText("board")) Board(*board, d, number);
        const SpaceRow& row = SpaceOf(r);
        s.space = row.space;
        s.selector = SelectorOf(r, row);
        const JsonValue& first = r.Required("first");
        s.first = r.IntegerOf(first, "first", row.size - 1);
        const JsonValue::array_t& values = r.Items(r.Required("values"), "values");
        // The sum may equal the size: with 256 registers, two values from 254 on just fit and
        // three do not.
        if (s.first + values.size() > row.size)
            r.Fail(first, "\"values\" go past the last register of " + std::string(row.name));
        r.Finish();
        s.count = uint32_t(values.size());
        // Taken before the values are appended, or it would point past them.
        s.values = replay_.values_.size();
        s.line = number;
        for (const JsonValue& value : values)
            replay_.values_.push_back(value.is_null() ? Replay::kNoValue
                                                      : uint16_t(r.IntegerOf(value, "values", 0xFF)));
        // A sample without values is dropped here, after its line has been checked in full.
        if (s.count) samples_.push_back(s);
    }

    Replay Finish()
    {
        if (samples_.empty()) Fail("the recording holds no register value");
        // Runs comes first: Steps needs the runs to find tracks and the arrays sized by them.
        Runs();
        Steps();
        // Samples were there, but each of their values was null.
        if (replay_.held_ == 0) Fail("the recording holds no register value");
        // Only the samples of one register must be in time order in the file, so the steps as a
        // whole may not be. Stable, so that steps of the same time keep the order of their lines.
        std::stable_sort(replay_.steps_.begin(), replay_.steps_.end(),
                         [](const Replay::Step& x, const Replay::Step& y) { return x.ms < y.ms; });
        // A register thus has its first recorded value even before the time of its first sample.
        replay_.current_ = replay_.first_;
        return std::move(replay_);
    }

private:
    void Board(const std::string& name, const JsonDocument& d, uint32_t number)
    {
        // The first name given counts for the whole recording. Samples that name no board pass,
        // and the line is kept for the message.
        if (!replay_.board_) {
            replay_.board_ = name;
            boardLine_ = number;
        } else if (*replay_.board_ != name) {
            d.Fail(d.Root().at("board"), "the sample names the board profile \"" + name + "\", line " +
                                             std::to_string(boardLine_) + " \"" + *replay_.board_ + "\"");
        }
    }

    // The registers the samples cover, merged into runs of consecutive ones.
    void Runs()
    {
        std::vector<Replay::Run> spans;
        spans.reserve(samples_.size());
        for (const Sample& s : samples_) spans.push_back({s.space, s.selector, s.first, s.first + s.count, 0});
        auto file = [](const Replay::Run& r) { return std::tuple(r.space, r.selector, r.start); };
        std::sort(spans.begin(), spans.end(), [&](const auto& x, const auto& y) { return file(x) < file(y); });
        uint64_t tracks = 0;
        for (const Replay::Run& span : spans) {
            std::vector<Replay::Run>& runs = replay_.runs_;
            // Ends are exclusive, so spans that merely touch are merged too: 0x10 to 0x14 and 0x14
            // to 0x18 become one run.
            if (!runs.empty() && runs.back().space == span.space && runs.back().selector == span.selector &&
                span.start <= runs.back().end) {
                // Counts only the registers the span adds, so it must come before end moves: a run
                // up to 0x20 and a span from 0x18 to 0x28 give 8 new tracks, a span inside the run
                // none.
                tracks += std::max(runs.back().end, span.end) - runs.back().end;
                runs.back().end = std::max(runs.back().end, span.end);
            } else {
                // Runs get their tracks in sorted order without gaps, so they are ascending by
                // track as well; KeyOf searches by that.
                runs.push_back({span.space, span.selector, span.start, span.end, uint32_t(tracks)});
                tracks += span.end - span.start;
            }
        }
        replay_.hasValue_.assign(tracks, false);
        replay_.first_.assign(tracks, 0);
    }

    uint32_t TrackOf(const Sample& s) const
    {
        const std::vector<Replay::Run>& runs = replay_.runs_;
        auto run = std::upper_bound(runs.begin(), runs.end(), std::tuple(s.space, s.selector, s.first),
                                    [](const auto& key, const Replay::Run& r) {
                                        return key < std::tuple(r.space, r.selector, r.start);
                                    });
        --run;  // the run that starts at or before the sample's first register
        // With a run from 0x10 at track 4, a sample from 0x18 starts at track 4 + 8 = 12. Its
        // other registers follow on, as one run covers the whole sample.
        return uint32_t(run->track + (s.first - run->start));
    }

    // The steps, in the file's order; each track's first value, and that
    // no register's samples go back in time.
    void Steps()
    {
        std::map<uint32_t, std::pair<uint32_t, uint64_t>> lastMs;  // first track -> (end track, time): disjoint
        for (const Sample& s : samples_) {
            const uint32_t track = TrackOf(s);
            // Null values count as sampled here: the check is on the sample's whole range.
            InTime(lastMs, track, track + s.count, s);
            for (uint32_t i = 0; i < s.count; ++i) {
                const uint16_t value = replay_.values_[s.values + i];
                // The first value in the file is also the earliest, since InTime has refused
                // samples that go back.
                if (value == Replay::kNoValue || replay_.hasValue_[track + i]) continue;
                replay_.hasValue_[track + i] = true;
                replay_.first_[track + i] = uint8_t(value);
                ++replay_.held_;
            }
            replay_.steps_.push_back({s.ms, track, s.count, s.values});
        }
        // The samples are no longer needed; clear alone would keep their memory while the steps
        // are sorted.
        samples_.clear();
        samples_.shrink_to_fit();
    }

    // Tracks [begin, end) are sampled at s.ms: none was sampled later before.
    static void InTime(std::map<uint32_t, std::pair<uint32_t, uint64_t>>& lastMs, uint32_t begin, uint32_t end,
                       const Sample& s)
    {
        // The first range after begin, or the one before it when that reaches past begin.
        auto at = lastMs.upper_bound(begin);
        if (at != lastMs.begin() && std::prev(at)->second.first > begin) --at;
        while (at != lastMs.end() && at->first < end) {
            const auto [from, to] = std::pair(at->first, at->second.first);
            const uint64_t ms = at->second.second;
            // Equal times are allowed; the later line then follows the earlier one.
            if (ms > s.ms) throw ReplayError{std::to_string(s.line) + ": the samples must follow each other in time"};
            // The old range is cut out and its parts outside the sample put back with their old
            // time: tracks 0 to 10 at 5 ms and a sample of 4 to 6 at 7 ms leave 0 to 4 at 5, 4 to
            // 6 at 7 and 6 to 10 at 5.
            at = lastMs.erase(at);
            if (from < begin) lastMs.emplace(from, std::pair(begin, ms));
            if (to > end) lastMs.emplace(end, std::pair(to, ms));
        }
        lastMs.emplace(begin, std::pair(end, s.ms));
    }

    Replay replay_;
    std::vector<Sample> samples_;
    uint32_t boardLine_ = 0;
};

Replay Replay::Parse(std::string_view text)
try {
    ReplayBuilder builder;
    uint32_t number = 0;
    for (size_t start = 0; start < text.size();) {
        // Without a final newline, find gives npos and the minimum ends the last line at the end
        // of the text.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines are counted before they are skipped, so that messages give the line an
        // editor shows.
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        if (line.size() > kMaxRecordingLineBytes)
            throw ReplayError{std::to_string(number) + ": the line is longer than " +
                              std::to_string(kMaxRecordingLineBytes) + " bytes, the most a line may be"};
        try {
            builder.Line(line, number);
        } catch (const JsonMistake& mistake) {
            throw ReplayError{std::to_string(number) + ":" + std::to_string(mistake.at.column) + ": " + mistake.what};
        }
    }
    return builder.Finish();
} catch (const std::bad_alloc&) {
    throw ReplayError{"the recording is too large for this process's memory"};
} catch (const std::length_error&) {
    throw ReplayError{"the recording is too large for this process's memory"};
}

std::optional<size_t> Replay::Track(const RegisterKey& key) const
{
    // In a flat space the key has the address in a, elsewhere in b; runs keep it in start either
    // way.
    const bool flat = Flat(key.space);
    const uint32_t selector = flat ? 0 : key.a;
    const uint64_t address = flat ? key.a : key.b;
    auto run =
        std::upper_bound(runs_.begin(), runs_.end(), std::tuple(key.space, selector, address),
                         [](const auto& k, const Run& r) { return k < std::tuple(r.space, r.selector, r.start); });
    if (run == runs_.begin()) return std::nullopt;
    --run;
    // The run found is only the nearest one at or before the address: it may belong to another
    // space or selector, or end too early.
    if (run->space != key.space || run->selector != selector || address >= run->end) return std::nullopt;
    const size_t track = run->track + size_t(address - run->start);
    // A register whose samples were all null has a track but counts as not recorded.
    return hasValue_[track] ? std::optional(track) : std::nullopt;
}

RegisterKey Replay::KeyOf(uint32_t track) const
{
    // The reverse of Track, for a track number that exists: the last run whose first track is not
    // above it holds the register.
    auto run =
        std::upper_bound(runs_.begin(), runs_.end(), track, [](uint32_t t, const Run& r) { return t < r.track; });
    --run;
    const uint64_t address = run->start + (track - run->track);
    if (Flat(run->space)) return {run->space, uint32_t(address), 0};
    return {run->space, run->selector, uint32_t(address)};
}

std::optional<uint8_t> Replay::Current(const RegisterKey& key) const
{
    // Until the recording has been applied it overrules no write.
    if (!applied_) return std::nullopt;
    std::optional<size_t> t = Track(key);
    return t ? std::optional<uint8_t>(current_[*t]) : std::nullopt;
}

}  // namespace velmsim
