// Included from beside it: native builds (the fuzzers) put only the tree's root on the include path.
#include "json_document.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

namespace velmsim {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Skipped(char c)
{
    // What stands between tokens; no value starts with any of them.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':';
}

// The bytes the lexer has taken, and where the token it is on began.
struct Tracker {
    // Also the offset of the next byte, so the byte taken last stands at taken - 1.
    size_t taken = 0;
    JsonPosition next;  // of the byte after the last taken
    // Both token fields are set together at a token's first byte and stay until Builder::TokenAt
    // clears them, so they show the oldest token not yet claimed by an event.
    std::optional<size_t> tokenStart;
    std::optional<JsonPosition> tokenAt;

    void Take(char c)
    {
        // This runs before taken and next move on, while both still describe c. Later bytes of the
        // same token find tokenStart set and leave it alone.
        if (!tokenStart && !Skipped(c)) {
            tokenStart = taken;
            tokenAt = next;
        }
        ++taken;
        if (c == '\n') {
            ++next.line;
            next.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++next.column;  // columns count characters, not UTF-8 continuation bytes
        }
    }
};

// The text as nlohmann's lexer reads it, one byte at a time through the tracker.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Forward iterators must be default-constructible. One made this way has neither text nor
    // tracker, so it can be compared but not read or advanced.
    CountingIterator() = default;
    CountingIterator(const char* at, Tracker* tracker) : at_(at), tracker_(tracker) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++()
    {
        // Copies share one tracker, so each byte must be passed by one copy only; going over the
        // text a second time would count it twice.
        tracker_->Take(*at_++);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_ = nullptr;
    Tracker* tracker_ = nullptr;
};

// Counts again from the start of the text, which is slow but needed only for a mistake. In "{\n
// x", offset 4 is one line on, at column 3. An offset past the end gives the position after the
// last byte.
JsonPosition PositionOf(std::string_view text, size_t offset)
{
    Tracker t;
    for (size_t i = 0; i < offset && i < text.size(); ++i) t.Take(text[i]);
    return t.next;
}

// For an array item or the root, keyAt equals at. Inside JsonDocument's members the name Place
// means that class's own type, which also holds the value's address.
struct Place {
    JsonPosition at;
    JsonPosition keyAt;
};

// nlohmann's SAX events into an ordered_json, with each value's place in
// the order the values begin.
class Builder {
public:
    using number_integer_t = JsonValue::number_integer_t;
    using number_unsigned_t = JsonValue::number_unsigned_t;
    using number_float_t = JsonValue::number_float_t;
    using string_t = JsonValue::string_t;
    using binary_t = JsonValue::binary_t;
    using Members = JsonValue::object_t::Container;

    Builder(std::string_view text, const JsonLimits& limits, JsonValue& root, Tracker& tracker)
        : text_(text), limits_(limits), root_(root), tracker_(tracker)
    {
    }

    // One entry for each value added, in the order of the text. Parse matches them by index with
    // the values Visit collects.
    std::vector<Place> places;
    // Set whenever an event handler refuses the text. The handler then returns false, which stops
    // the parser and makes sax_parse return false.
    std::optional<JsonMistake> mistake;

    bool null() { return Scalar(nullptr); }
    bool boolean(bool value) { return Scalar(value); }
    bool number_integer(number_integer_t value)
    {
        // The check comes first, so a refused number never enters the tree. The true tells Add
        // that the lexer has read one byte beyond the number.
        return Number(double(value), std::to_string(value)) && Scalar(value, true);
    }
    bool number_unsigned(number_unsigned_t value)
    {
        return Number(double(value), std::to_string(value)) && Scalar(value, true);
    }
    bool number_float(number_float_t value, const string_t& text) { return Number(value, text) && Scalar(value, true); }
    bool string(string_t& value) { return Text(value) && Scalar(std::move(value)); }
    bool binary(binary_t&) { return false; }  // JSON text has none

    bool start_object(size_t) { return Open(JsonValue::object()); }
    bool start_array(size_t) { return Open(JsonValue::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& name)
    {
        // Taken before the checks because it also clears the token; otherwise the key's start
        // would still be set when its value arrives.
        const JsonPosition at = TokenAt();
        if (name.find('\0') != std::string::npos) return Fail(at, "a NUL character in a key");
        // The set of the innermost open object takes a copy of the name, so moving the name
        // afterwards is fine. The mistake points at the second of the two keys.
        if (!keys_.back().insert(name).second) return Fail(at, "the key \"" + name + "\" stands twice in one object");
        key_ = std::move(name);
        keyAt_ = at;
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // Only the error's words are used. The position comes from the tracker, which counts
        // columns in characters.
        mistake = Syntax(error.what());
        return false;
    }

private:
    // Returns the current token's start and forgets it, so it may be called once per event. A
    // second call would give the position after the last byte taken.
    JsonPosition TokenAt()
    {
        const JsonPosition at = tracker_.tokenAt.value_or(tracker_.next);
        tracker_.tokenStart.reset();
        tracker_.tokenAt.reset();
        return at;
    }

    bool Fail(JsonPosition at, std::string what)
    {
        mistake = JsonMistake{at, std::move(what)};
        return false;
    }

    // A value begins: its place, and the value into its container.
    JsonValue* Add(JsonValue value, bool lookahead = false)
    {
        // Must come before Lookahead, which records the start of the following token; in the other
        // order this call would wipe that out.
        const JsonPosition at = TokenAt();
        if (lookahead) Lookahead();
        const bool member = !stack_.empty() && stack_.back()->is_object();
        places.push_back({at, member ? keyAt_ : at});
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        JsonValue& parent = *stack_.back();
        if (member) {
            // Past the ordered map's own emplace, which looks for the key first: duplicates are refused already.
            Members& members = parent.get_ref<JsonValue::object_t&>();
            members.emplace_back(std::move(key_), std::move(value));
            return &members.back().second;
        }
        JsonValue::array_t& items = parent.get_ref<JsonValue::array_t&>();
        items.push_back(std::move(value));
        return &items.back();
    }

    // A number ends at the byte after it, which the lexer has taken already:
    // when that byte begins a token, it is the next token's start.
    void Lookahead()
    {
        // In "[1]" the lexer has taken the ']' by the time the 1 is reported: taken is 3, so last
        // is 2, the bracket's offset. In "[1,2]" that byte is a comma and no token start is set.
        // With taken at 0 the subtraction wraps, but last is then not used.
        const size_t last = tracker_.taken - 1;
        if (tracker_.taken == 0 || last >= text_.size() || Skipped(text_[last])) return;
        tracker_.tokenStart = last;
        // next already lies beyond the byte, so the token's own column is one less.
        JsonPosition at = tracker_.next;
        if (text_[last] != '\n' && (static_cast<unsigned char>(text_[last]) & 0xC0) != 0x80) --at.column;
        tracker_.tokenAt = at;
    }

    template <class T>
    bool Scalar(T&& value, bool lookahead = false)
    {
        Add(JsonValue(std::forward<T>(value)), lookahead);
        return true;
    }

    bool Open(JsonValue empty)
    {
        // Checked before Add, so a refused container leaves no place behind. With a maxDepth of 2,
        // "[[" opens and a third bracket fails.
        if (stack_.size() >= limits_.maxDepth)
            return Fail(TokenAt(), "nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        stack_.push_back(Add(std::move(empty)));
        // Arrays get a set too, though they have no keys, so that stack_ and keys_ stay equally
        // long and Close can pop both without asking what it closes.
        keys_.emplace_back();
        return true;
    }

    bool Close()
    {
        // Called only to forget the closing bracket's start; without it the next key or value
        // would be placed at that bracket.
        TokenAt();
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }

    // Integers are tested after conversion to double, which may round: 2^53 + 1 becomes 2^53,
    // still not below the limit, so rounding lets none through. On success the token is left for
    // Add to claim.
    bool Number(double value, const std::string& text)
    {
        if (std::fabs(value) < kJsonNumberLimit) return true;
        return Fail(TokenAt(), "the number " + text + " is not below 2^53, the largest a JSON number holds exactly");
    }

    bool Text(const std::string& text)
    {
        if (text.find('\0') == std::string::npos) return true;
        // Reads the token's start without clearing it, so the mistake stands at the opening quote.
        return Fail(tracker_.tokenAt.value_or(tracker_.next), "a NUL character in a string");
    }

    JsonMistake Syntax(const std::string& report) const;

    std::string_view text_;
    const JsonLimits& limits_;
    JsonValue& root_;
    Tracker& tracker_;
    // The pointers stay valid because only the innermost container receives values: when its
    // storage grows and moves, the children that move with it are already closed.
    std::vector<JsonValue*> stack_;                      // the open containers
    std::vector<std::unordered_set<std::string>> keys_;  // by open container: its keys so far
    // Holds the latest key until Add moves it into the tree. A nested object's keys arrive after
    // that, so one slot is enough at any depth.
    std::string key_;
    JsonPosition keyAt_;
};

// starts is compared with the beginning of the parser's message and the first match wins, so a
// longer, more specific text must stand before a shorter one it begins with, as U+0000 does before
// the other control characters.
struct LexerMessage {
    std::string_view starts;
    std::string_view says;
};

// nlohmann's words for a mistake inside a token, in ours.
const LexerMessage kLexerMessages[] = {
    {"invalid string: control character U+0000", "a NUL character in a string"},
    {"invalid string: control character", "a control character in a string: write it as \\n, \\t or \\u00XX"},
    {"invalid string: ill-formed UTF-8", "invalid UTF-8 in a string"},
    {"invalid string: missing closing quote", "a string without its closing quote"},
    {"invalid string: forbidden character after backslash", "an unknown escape in a string (JSON knows \\\" \\\\ \\/ "
                                                            "\\b \\f \\n \\r \\t \\uXXXX)"},
    {"invalid string: '\\u' must be followed by 4 hex digits", "\\u needs four hex digits"},
    {"invalid string: surrogate", "a lone surrogate in \\u: one of a pair \\uD8XX\\uDCXX"},
    {"invalid number; expected digit after '-'", "a '-' needs digits after it"},
    {"invalid number; expected digit after '.'", "a fraction needs digits after its '.'"},
    {"invalid number; expected digit after exponent", "an exponent needs digits"},
    {"invalid number; expected '+', '-', or digit after exponent", "an exponent needs digits"},
    {"number overflow", "a number out of range"},
};

// What the parser needed, by nlohmann's name of its place: what should
// stand where the text ends, and what was expected where another token stands.
struct Expected {
    // Must equal the parser's word exactly. The table's first entry also serves any context that
    // is not listed.
    std::string_view context;
    std::string_view ends;
    std::string_view wanted;
};
const Expected kExpected[] = {
    {"value", "a value", "a value"},
    {"object key", "a key", "a key in double quotes"},
    {"object separator", "':'", "':' after the key"},
    {"array", "',' or ']'", "',' or ']'"},
    {"object", "',' or '}'", "',' or '}'"},
};

// From "while parsing value - invalid literal; last read: 'x'" the two calls in Syntax cut "value"
// and "invalid literal". The result is a view into text, and is empty when after is not found.
std::string_view Between(std::string_view text, std::string_view after, std::string_view before)
{
    const size_t start = text.find(after);
    if (start == std::string_view::npos) return {};
    const std::string_view rest = text.substr(start + after.size());
    // When before is missing, find gives npos and the rest is returned whole. Reports of an
    // unexpected token need this, as they have no "last read" part.
    return rest.substr(0, rest.find(before));
}

// Goes from the specific to the general: first mistakes recognised by the bytes around the stop,
// then the lexer's own messages, and last what the parser expected at that place. An earlier match
// hides the later ones, so the order of the tests matters.
JsonMistake Builder::Syntax(const std::string& report) const
{
    // The token the parser stopped at, or the byte the lexer stopped at.
    const size_t stop = tracker_.taken == 0 ? 0 : tracker_.taken - 1;
    const size_t start = tracker_.tokenStart.value_or(stop);
    const bool ended = start >= text_.size();
    // The NUL stands in for a missing character, so none of the comparisons with c below can match
    // at the end of the text.
    const char c = ended ? '\0' : text_[start];
    const std::string_view context = Between(report, "while parsing ", " - ");
    const std::string_view detail = Between(report, " - ", "; last read");
    auto at = [&](size_t offset, std::string what) { return JsonMistake{PositionOf(text_, offset), std::move(what)}; };

    // An overflowing number such as 1e999 is reported as an out_of_range error, not as
    // parse_error.101, and its message lacks the parts cut out above.
    if (report.find("parse_error.101") == std::string::npos && report.find("out_of_range") != std::string::npos)
        return at(start, "a number out of range");
    // A string's mistake stands at the byte that breaks it; an unclosed one, where it opens.
    if (detail.starts_with("invalid string") && !detail.starts_with("invalid string: missing closing quote")) {
        for (const LexerMessage& m : kLexerMessages)
            if (detail.starts_with(m.starts)) return at(stop, std::string(m.says));
    }
    // The lexer reads 0x2f as the complete number 0 and then stops at the x, which Lookahead has
    // recorded as a token start. The loop gathers the digits so the message can quote 0x2f whole,
    // placed at its 0.
    if (!ended && start > 0 && (c == 'x' || c == 'X') && text_[start - 1] == '0') {
        size_t end = start + 1;
        while (end < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[end]))) ++end;
        return at(start - 1, "an unquoted hex number: JSON wants \"0" + std::string(text_.substr(start, end - start)) +
                                 "\", in double quotes");
    }
    // Likewise 012 reads as the number 0 with a second number directly behind it.
    if (!ended && start > 0 && std::isdigit(static_cast<unsigned char>(c)) && text_[start - 1] == '0')
        return at(start - 1, "a number does not start with 0");
    if (c == '/') return at(start, "a comment: JSON has no comments");
    if (c == '\'') return at(start, "single quotes: JSON strings and keys stand in double quotes");
    if (c == ']' || c == '}') {
        // Walks back over white space to the byte before the bracket. In "[1, ]" the bracket is at
        // offset 4 and the comma is found at 2, where the mistake is placed. Without a comma the
        // later tests decide.
        size_t before = start;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text_[before - 1]))) --before;
        if (before > 0 && text_[before - 1] == ',')
            return at(before - 1, std::string("a trailing comma: JSON has no ',' before '") + c + "'");
    }
    for (const LexerMessage& m : kLexerMessages)
        if (detail.starts_with(m.starts)) return at(start, std::string(m.says));
    const Expected* expected = &kExpected[0];
    for (const Expected& e : kExpected)
        if (context == e.context) expected = &e;
    // For {"a" the context is "object separator", so the message says the text ends where ':'
    // should stand.
    if (detail.find("unexpected end of input") != std::string_view::npos || ended)
        return at(text_.size(), "the text ends where " + std::string(expected->ends) + " should stand");
    // This must follow the test above, because "unexpected end of input" contains these very
    // words.
    if (detail.find("expected end of input") != std::string_view::npos) return at(start, "text after the JSON value");
    if (expected == &kExpected[0])
        return at(start, "not a JSON value (JSON has true, false, null, numbers, \"strings\", [arrays] and {objects})");
    return at(start, std::string(expected->wanted) + " was expected");
}

// Lists a container before its children and the children in written order, the same order in which
// Builder::Add records places. The recursion goes no deeper than the depth limit let the parser
// build.
void Visit(const JsonValue& value, std::vector<const JsonValue*>& order)
{
    order.push_back(&value);
    if (value.is_object())
        for (const auto& member : value.items()) Visit(member.value(), order);
    else if (value.is_array())
        for (const JsonValue& item : value) Visit(item, order);
}

}  // namespace

// Gives the form source:line:column: what, for example board.json:3:14: a trailing comma.
std::string Described(std::string_view source, const JsonMistake& mistake)
{
    return std::string(source) + ":" + std::to_string(mistake.at.line) + ":" + std::to_string(mistake.at.column) +
           ": " + mistake.what;
}

JsonDocument JsonDocument::Parse(std::string_view text, const JsonLimits& limits)
{
    if (text.size() > limits.maxBytes)
        throw JsonMistake{{}, "the text is larger than the " + std::to_string(limits.maxBytes) + " bytes it may be"};
    // Removed before counting starts; read through the tracker, the mark would pass for the first
    // token's start and push the first line one column to the right.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // Declared outside the try, so the handlers below can tell how far reading had come when
    // memory ran out.
    Tracker tracker;
    try {
        JsonDocument document;
        // The root lives on the heap, so moving the document leaves every address stored in
        // places_ valid.
        document.root_ = std::make_unique<JsonValue>();
        Builder builder(text, limits, *document.root_, tracker);
        const CountingIterator first(text.data(), &tracker), last(text.data() + text.size(), &tracker);
        if (!JsonValue::sax_parse(first, last, &builder))
            throw builder.mistake.value_or(JsonMistake{tracker.next, "not JSON"});
        // Addresses are collected only now: during parsing a growing array or object could still
        // move the values it holds.
        std::vector<const JsonValue*> order;
        order.reserve(builder.places.size());
        Visit(*document.root_, order);
        document.places_.reserve(order.size());
        for (size_t i = 0; i < order.size() && i < builder.places.size(); ++i)
            document.places_.push_back({order[i], builder.places[i].at, builder.places[i].keyAt});
        // Sorted by address for the binary search in Find. std::less orders unrelated pointers
        // consistently, which the plain < operator does not promise.
        std::sort(document.places_.begin(), document.places_.end(),
                  [](const Place& x, const Place& y) { return std::less<const JsonValue*>()(x.value, y.value); });
        return document;
    } catch (const std::bad_alloc&) {
        throw JsonMistake{tracker.next, "the text is too large for this process's memory"};
    } catch (const std::length_error&) {
        throw JsonMistake{tracker.next, "the text is too large for this process's memory"};
    }
}

// Looks a value up by its address, not by its content, so a copy of a value from the tree is not
// found and gives null.
const JsonDocument::Place* JsonDocument::Find(const JsonValue& value) const
{
    auto found = std::lower_bound(places_.begin(), places_.end(), &value, [](const Place& p, const JsonValue* v) {
        return std::less<const JsonValue*>()(p.value, v);
    });
    return found != places_.end() && found->value == &value ? &*found : nullptr;
}

// A value that is not part of this document gets a default position, not an error.
JsonPosition JsonDocument::At(const JsonValue& value) const
{
    const Place* place = Find(value);
    return place ? place->at : JsonPosition{};
}

JsonPosition JsonDocument::KeyAt(const JsonValue& value) const
{
    const Place* place = Find(value);
    return place ? place->keyAt : JsonPosition{};
}

// Never returns: the mistake is thrown, placed where the value begins.
void JsonDocument::Fail(const JsonValue& at, std::string what) const
{
    throw JsonMistake{At(at), std::move(what)};
}

const char* JsonTypeName(const JsonValue& value)
{
    switch (value.type()) {
    case JsonValue::value_t::null:
        return "null";
    case JsonValue::value_t::boolean:
        return "true or false";
    case JsonValue::value_t::string:
        return "a string";
    case JsonValue::value_t::array:
        return "an array";
    case JsonValue::value_t::object:
        return "an object";
    // Integer, unsigned and floating-point values are separate types to the library but share one
    // name here.
    default:
        return "a number";
    }
}

// Gives either the text or a message, with the other left empty. The message begins with what, so
// that should be a noun phrase able to open a sentence.
JsonFileText ReadJsonFile(const std::filesystem::path& path, uint64_t maxBytes, std::string_view what)
{
    const std::string kind(what);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return {std::nullopt, kind + " cannot be read: " + error.message()};
    // Refuses an oversized file before any of it is read. The shift turns bytes into KiB, so
    // 1048576 reads as 1024.
    if (size > maxBytes)
        return {std::nullopt,
                kind + " is larger than " + std::to_string(maxBytes >> 10) + " KiB, the most " + kind + " may be"};
    try {
        std::ifstream file(path, std::ios::binary);
        // The stream need not set errno when opening fails, so EIO stands in for a zero.
        if (!file)
            return {std::nullopt, kind + " cannot be read: " + std::generic_category().message(errno ? errno : EIO)};
        // To its end, whatever its size was a moment ago, and at most one
        // byte past the limit: a file that grew since is read whole or refused.
        std::string text;
        text.reserve(size_t(size) + 1);
        char chunk[16384];
        while (file && text.size() <= maxBytes) {
            // With a limit of 100 and 90 bytes read, it asks for at most 11. The loop's condition
            // keeps this count at 1 or more.
            file.read(chunk, std::streamsize(std::min<uint64_t>(sizeof chunk, maxBytes + 1 - text.size())));
            // The last read usually comes up short and puts the stream in a failed state, yet its
            // bytes count: gcount tells how many arrived, and they are added before the loop tests
            // the stream again.
            text.append(chunk, size_t(file.gcount()));
        }
        // Reaching the end sets the eof and fail bits but not the bad bit, so only a real read
        // error is caught here.
        if (file.bad()) return {std::nullopt, kind + " cannot be read: " + std::generic_category().message(EIO)};
        if (text.size() > maxBytes)
            return {std::nullopt,
                    kind + " is larger than " + std::to_string(maxBytes >> 10) + " KiB, the most " + kind + " may be"};
        return {std::move(text), {}};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, kind + " is too large for this process's memory"};
    }
}

}  // namespace velmsim
