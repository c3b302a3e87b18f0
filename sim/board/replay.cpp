#include "board/replay.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/register_model.h"
#include "board/spaces.h"

namespace velmsim {
namespace {

constexpr wchar_t kReplayVariable[] = L"VELMSIM_REPLAY";
constexpr unsigned kRecordingVersion = 1;

std::wstring widened(std::string_view text) { return std::wstring(text.begin(), text.end()); }

[[noreturn]] void fail(const std::string &what) { throw ReplayError{widened(what)}; }

// The JSON a recording line is made of.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json *member(std::string_view name) const {
        for (const auto &[key, value] : members)
            if (key == name)
                return &value;
        return nullptr;
    }
};

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json document() {
        Json value = parseValue();
        skipBlanks();
        if (at_ != text_.size())
            fail("text after the JSON object");
        return value;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    char peek() {
        skipBlanks();
        if (at_ == text_.size())
            fail("the line ends inside the JSON");
        return text_[at_];
    }

    void expect(char c) {
        if (peek() != c)
            fail(std::string("expected '") + c + "' at column " + std::to_string(at_ + 1));
        ++at_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // After an opening bracket: true when the closing one follows at once.
    bool closesAt(char close) {
        if (peek() != close)
            return false;
        ++at_;
        return true;
    }

    // After an element: true when a comma announces another.
    bool another() {
        if (peek() != ',')
            return false;
        ++at_;
        return true;
    }

    Json parseValue() {
        const char c = peek();
        Json value;
        if (c == '{') {
            value.kind = Json::Object;
            ++at_;
            if (closesAt('}'))
                return value;
            do {
                std::string key = parseString();
                expect(':');
                value.members.emplace_back(std::move(key), parseValue());
            } while (another());
            expect('}');
        } else if (c == '[') {
            value.kind = Json::Array;
            ++at_;
            if (closesAt(']'))
                return value;
            do {
                value.items.push_back(parseValue());
            } while (another());
            expect(']');
        } else if (c == '"') {
            value.kind = Json::String;
            value.text = parseString();
        } else if (literal("true") || literal("false")) {
            value.kind = Json::Bool;
        } else if (!literal("null")) {
            value.kind = Json::Number;
            value.number = parseNumber();
        }
        return value;
    }

    std::string parseString() {
        expect('"');
        std::string text;
        while (at_ < text_.size() && text_[at_] != '"') {
            if (text_[at_] == '\\')
                ++at_; // names and numbers only: an escape stands for the character after it
            if (at_ < text_.size())
                text += text_[at_++];
        }
        expect('"');
        return text;
    }

    double parseNumber() {
        const size_t start = at_;
        while (at_ < text_.size() && std::strchr("+-0123456789.eE", text_[at_]))
            ++at_;
        const std::string token(text_.substr(start, at_ - start));
        char *end = nullptr;
        const double number = std::strtod(token.c_str(), &end);
        // The whole token or nothing: "0-5" or "7.0.1" is no number.
        if (token.empty() || end != token.c_str() + token.size()) {
            at_ = start + size_t(end - token.c_str());
            fail("unexpected '" + std::string(1, text_[at_]) + "' at column " + std::to_string(at_ + 1));
        }
        return number;
    }

    std::string_view text_;
    size_t at_ = 0;
};

const Json &required(const Json &object, std::string_view name, Json::Kind kind) {
    const Json *value = object.member(name);
    if (!value || value->kind != kind)
        fail("\"" + std::string(name) + "\" is missing or of the wrong type");
    return *value;
}

uint64_t wholeNumber(const Json &value, std::string_view name, uint64_t max) {
    if (value.kind != Json::Number || value.number < 0 || value.number > double(max) ||
        value.number != std::floor(value.number))
        fail("\"" + std::string(name) + "\" must be a whole number from 0 to " + std::to_string(max));
    return uint64_t(value.number);
}


// The spaces a recording can hold: those of byte registers.
const SpaceRow &spaceOf(const std::string &device) {
    const SpaceRow *row = FindSpace(device);
    if (row && row->size != 0)
        return *row;
    fail("unknown device \"" + device + "\"");
}

// The a of the control interface: the selector, or the PCI function.
uint32_t selectorOf(const SpaceRow &row, const Json &selectors) {
    if (selectors.members.size() != row.selectors.size())
        fail("\"selectors\" of " + std::string(row.name) + " must be " + std::to_string(row.selectors.size()) +
             " number(s)");
    std::vector<uint32_t> values;
    for (const Selector &selector : row.selectors)
        values.push_back(
            uint32_t(wholeNumber(required(selectors, selector.name, Json::Number), selector.name, selector.max)));
    if (row.space == VELMSIM_PCI)
        return pciFunction(values[0], values[1], values[2]);
    return values.empty() ? 0 : values[0];
}

RegisterKey keyOf(const SpaceRow &row, uint32_t selector, uint64_t address) {
    if (row.selectors.empty())
        return {row.space, uint32_t(address), 0};
    return {row.space, selector, uint32_t(address)};
}

} // namespace

Replay Replay::parse(const std::string &text) {
    Replay replay;
    std::istringstream lines(text);
    unsigned number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        try {
            const Json sample = JsonParser(line).document();
            if (sample.kind != Json::Object)
                fail("a line must be one JSON object");
            const uint64_t version = wholeNumber(required(sample, "recording", Json::Number), "recording", ~0u);
            if (version != kRecordingVersion)
                fail("recording version " + std::to_string(version) + " is not known (1 is)");
            const uint64_t time = wholeNumber(required(sample, "time", Json::Number), "time", 1ull << 53);
            const SpaceRow &row = spaceOf(required(sample, "device", Json::String).text);
            const uint32_t selector = selectorOf(row, required(sample, "selectors", Json::Object));
            const uint64_t first = wholeNumber(required(sample, "first", Json::Number), "first", row.size - 1);
            const Json &values = required(sample, "values", Json::Array);
            if (first + values.items.size() > row.size)
                fail("\"values\" go past the last register of " + std::string(row.name));
            for (size_t i = 0; i < values.items.size(); ++i) {
                if (values.items[i].kind == Json::Null)
                    continue;
                Track &track = replay.tracks_[keyOf(row, selector, first + i)];
                if (!track.empty() && track.back().first > time)
                    fail("the samples must follow each other in time");
                track.emplace_back(time, uint8_t(wholeNumber(values.items[i], "values", 0xFF)));
            }
        } catch (const ReplayError &error) {
            throw ReplayError{L"line " + std::to_wstring(number) + L": " + error.message};
        } catch (const std::exception &) {
            throw ReplayError{L"line " + std::to_wstring(number) + L": a number cannot be read"};
        }
    }
    if (replay.empty())
        fail("the recording holds no register value");
    return replay;
}

uint8_t Replay::valueAt(const Track &track, uint64_t ms) {
    auto later = std::upper_bound(track.begin(), track.end(), ms,
                                  [](uint64_t time, const auto &sample) { return time < sample.first; });
    return later == track.begin() ? later->second : std::prev(later)->second;
}

ReplayLoad loadReplayFromEnvironment() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(kReplayVariable, buffer, DWORD(std::size(buffer)));
    if (length == 0)
        return {};
    const std::wstring where = std::wstring(kReplayVariable) + L"=";
    if (length >= std::size(buffer))
        return {{}, where + L"...: the path is too long"};
    const std::wstring path(buffer, length);
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file)
        return {{}, where + path + L": the file cannot be opened"};
    std::ostringstream text;
    text << file.rdbuf();
    try {
        return {Replay::parse(text.str()), {}};
    } catch (const ReplayError &error) {
        return {{}, where + path + L": " + error.message};
    }
}

} // namespace velmsim
