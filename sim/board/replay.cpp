#include "board/replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <stdexcept>

namespace velmsim {
namespace {

constexpr unsigned kRecordingVersion = 1;

std::wstring Widened(std::string_view text)
{
    return std::wstring(text.begin(), text.end());
}

[[noreturn]] void Fail(const std::string& what)
{
    throw ReplayError{Widened(what)};
}

// The JSON a recording line is made of.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::string> names;  // of the members, by place
    std::vector<Json> members;

    const Json* Member(std::string_view name) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return &members[i];
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json Document()
    {
        Json value = ParseValue();
        SkipBlanks();
        if (at_ != text_.size()) Fail("text after the JSON object");
        return value;
    }

private:
    void SkipBlanks()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }

    char Peek()
    {
        SkipBlanks();
        if (at_ == text_.size()) Fail("the line ends inside the JSON");
        return text_[at_];
    }

    void Expect(char c)
    {
        if (Peek() != c) Fail(std::string("expected '") + c + "' at column " + std::to_string(at_ + 1));
        ++at_;
    }

    bool Literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // After an opening bracket: true when the closing one follows at once.
    bool ClosesAt(char close)
    {
        if (Peek() != close) return false;
        ++at_;
        return true;
    }

    // After an element: true when a comma announces another.
    bool Another()
    {
        if (Peek() != ',') return false;
        ++at_;
        return true;
    }

    Json ParseValue(unsigned depth = 0)
    {
        const char c = Peek();
        Json value;
        if ((c == '{' || c == '[') && depth == kMaxRecordingDepth)
            Fail("JSON nested deeper than " + std::to_string(kMaxRecordingDepth) + " at column " +
                 std::to_string(at_ + 1));
        if (c == '{') {
            value.kind = Json::Object;
            ++at_;
            if (ClosesAt('}')) return value;
            std::set<std::string> keys;
            do {
                std::string key = ParseString();
                if (!keys.insert(key).second) Fail("the key \"" + key + "\" appears twice");
                Expect(':');
                value.names.push_back(std::move(key));
                value.members.push_back(ParseValue(depth + 1));
            } while (Another());
            Expect('}');
        } else if (c == '[') {
            value.kind = Json::Array;
            ++at_;
            if (ClosesAt(']')) return value;
            do {
                value.items.push_back(ParseValue(depth + 1));
            } while (Another());
            Expect(']');
        } else if (c == '"') {
            value.kind = Json::String;
            value.text = ParseString();
        } else if (Literal("true") || Literal("false")) {
            value.kind = Json::Bool;
        } else if (!Literal("null")) {
            value.kind = Json::Number;
            value.number = ParseNumber();
        }
        return value;
    }

    std::string ParseString()
    {
        Expect('"');
        std::string text;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\') ++at_;  // names and numbers only: an escape stands for the character after it
            if (at_ < text_.size()) text += text_[at_++];
        }
        Expect('"');
        return text;
    }

    // JSON's numbers: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, and
    // only below 2^53, where a double no longer holds every whole number.
    double ParseNumber()
    {
        const size_t start = at_;
        auto digits = [&] {
            const size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ - first;
        };
        auto unexpected = [&] {
            Fail(at_ < text_.size()
                     ? "unexpected '" + std::string(1, text_[at_]) + "' at column " + std::to_string(at_ + 1)
                     : std::string("the line ends inside a number"));
        };
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        const size_t integer = at_;
        if (digits() == 0 || (text_[integer] == '0' && at_ - integer > 1)) {
            at_ = integer + (at_ > integer);
            unexpected();
        }
        if (at_ < text_.size() && text_[at_] == '.' && (++at_, digits() == 0)) unexpected();
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (digits() == 0) unexpected();
        }
        // The whole token or nothing: "0-5" or "7.0.1" is no number.
        if (at_ < text_.size() && std::strchr("+-.eE0123456789", text_[at_])) unexpected();
        double number = 0;
        const std::from_chars_result read = std::from_chars(text_.data() + start, text_.data() + at_, number);
        if (read.ec != std::errc() || !std::isfinite(number) || std::fabs(number) >= kMaxRecordingNumber)
            Fail("the number " + std::string(text_.substr(start, at_ - start)) + " at column " +
                 std::to_string(start + 1) + " is not below 2^53");
        return number;
    }

    std::string_view text_;
    size_t at_ = 0;
};

const Json& Required(const Json& object, std::string_view name, Json::Kind kind)
{
    const Json* value = object.Member(name);
    if (!value || value->kind != kind) Fail("\"" + std::string(name) + "\" is missing or of the wrong type");
    return *value;
}

uint64_t WholeNumber(const Json& value, std::string_view name, uint64_t max)
{
    if (value.kind != Json::Number || value.number < 0 || value.number > double(max) ||
        value.number != std::floor(value.number))
        Fail("\"" + std::string(name) + "\" must be a whole number from 0 to " + std::to_string(max));
    return uint64_t(value.number);
}

// The spaces a recording can hold: those of byte registers.
const SpaceRow& SpaceOf(const std::string& device)
{
    const SpaceRow* row = FindSpace(device);
    if (row && row->size != 0) return *row;
    Fail("unknown device \"" + device + "\"");
}

// The a of the control interface: the selector, or the PCI function.
uint32_t SelectorOf(const SpaceRow& row, const Json& selectors)
{
    if (selectors.members.size() != row.selectors.size())
        Fail("\"selectors\" of " + std::string(row.name) + " must be " + std::to_string(row.selectors.size()) +
             " number(s)");
    std::vector<uint32_t> values;
    for (const Selector& selector : row.selectors)
        values.push_back(
            uint32_t(WholeNumber(Required(selectors, selector.name, Json::Number), selector.name, selector.max)));
    if (row.space == SpaceId::Pci) return PciFunction(values[0], values[1], values[2]);
    return values.empty() ? 0 : values[0];
}

RegisterKey KeyOf(const SpaceRow& row, uint32_t selector, uint64_t address)
{
    if (row.selectors.empty()) return {row.space, uint32_t(address), 0};
    return {row.space, selector, uint32_t(address)};
}

}  // namespace

Replay Replay::Parse(std::string_view text)
try {
    // Built with a track per register in the order first met; then the
    // tracks are sorted by register and the samples by time.
    std::map<RegisterKey, uint32_t> trackOf;
    std::vector<uint64_t> lastMs;
    std::vector<uint8_t> first;
    std::vector<Event> events;
    unsigned number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        try {
            const Json sample = JsonParser(line).Document();
            if (sample.kind != Json::Object) Fail("a line must be one JSON object");
            const uint64_t version = WholeNumber(Required(sample, "recording", Json::Number), "recording", ~0u);
            if (version != kRecordingVersion)
                Fail("recording version " + std::to_string(version) + " is not known (1 is)");
            const uint64_t time = WholeNumber(Required(sample, "time", Json::Number), "time", 1ull << 53);
            const SpaceRow& row = SpaceOf(Required(sample, "device", Json::String).text);
            const uint32_t selector = SelectorOf(row, Required(sample, "selectors", Json::Object));
            const uint64_t firstIndex = WholeNumber(Required(sample, "first", Json::Number), "first", row.size - 1);
            const Json& values = Required(sample, "values", Json::Array);
            if (firstIndex + values.items.size() > row.size)
                Fail("\"values\" go past the last register of " + std::string(row.name));
            for (size_t i = 0; i < values.items.size(); ++i) {
                if (values.items[i].kind == Json::Null) continue;
                const uint8_t value = uint8_t(WholeNumber(values.items[i], "values", 0xFF));
                auto [at, added] = trackOf.try_emplace(KeyOf(row, selector, firstIndex + i), uint32_t(first.size()));
                if (added) {
                    first.push_back(value);
                    lastMs.push_back(time);
                } else if (lastMs[at->second] > time) {
                    Fail("the samples must follow each other in time");
                }
                lastMs[at->second] = time;
                events.push_back({time, at->second, value});
            }
        } catch (const ReplayError& error) {
            throw ReplayError{L"line " + std::to_wstring(number) + L": " + error.message};
        }
    }
    if (trackOf.empty()) Fail("the recording holds no register value");
    Replay replay;
    std::vector<uint32_t> placeOf(first.size());
    for (const auto& [key, track] : trackOf) {
        placeOf[track] = uint32_t(replay.keys_.size());
        replay.keys_.push_back(key);
        replay.first_.push_back(first[track]);
    }
    for (Event& e : events) e.track = placeOf[e.track];
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.ms < y.ms; });
    replay.events_ = std::move(events);
    return replay;
} catch (const std::bad_alloc&) {
    throw ReplayError{L"the recording is too large for this process's memory"};
} catch (const std::length_error&) {
    throw ReplayError{L"the recording is too large for this process's memory"};
}

std::optional<size_t> Replay::Track(const RegisterKey& key) const
{
    auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (found == keys_.end() || *found != key) return std::nullopt;
    return size_t(found - keys_.begin());
}

std::optional<uint8_t> Replay::Current(const RegisterKey& key) const
{
    if (!applied_) return std::nullopt;
    std::optional<size_t> t = Track(key);
    return t ? std::optional<uint8_t>(current_[*t]) : std::nullopt;
}

}  // namespace velmsim
