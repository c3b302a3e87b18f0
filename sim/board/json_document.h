// The positioned JSON reader: strict JSON (RFC 8259) parsed with limits, with
// the place of every value kept, so that a mistake found while parsing or
// after it (an unknown key, a value out of range) is told as
// "SOURCE:LINE:COLUMN: what is wrong".  Portable C++ with no Windows header:
// the simulated board, velmctl, velmd and the fuzzers all build it.
//
//   JsonDocument document = JsonDocument::Parse(text, {.maxBytes = 256 << 10});  // throws JsonMistake
//   JsonObjectReader r(document, document.Root(), "the profile");
//   std::string name = r.Text("name");                        // required, a string
//   double lag = r.Number("lag", 0.01, 3600);                 // required, within a range
//   std::optional<double> scale = r.OptionalNumber("scale", 1e-6, 1000);
//   for (const JsonValue& item : r.Items(r.Required("fans"))) ...
//   r.Finish();                                               // a key not taken is unknown
//   ... catch (const JsonMistake& m) { problem = Described(path, m); }
//
// What the reader refuses, each with a message that names the mistake:
// a text larger than maxBytes (checked before parsing), nesting deeper than
// maxDepth, a key twice in one object, integers (and other numbers) at or
// past 2^53, where a double no longer holds every whole number, invalid
// UTF-8, NUL (also as \u0000), comments, trailing commas, single quotes and
// unquoted hex numbers.  A UTF-8 byte-order mark at the start is skipped.
// Lines count from 1 at each LF; columns count characters (not bytes) from 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmsim {

// Object members keep the order of the text, so that walks and messages follow it.
using JsonValue = nlohmann::ordered_json;

struct JsonPosition {
    uint32_t line = 1;
    uint32_t column = 1;
};

// A mistake and where it stands.  Everything the reader and JsonObjectReader
// refuse is thrown as one.
struct JsonMistake {
    JsonPosition at;
    std::string what;
};

// "SOURCE:LINE:COLUMN: what".
std::string Described(std::string_view source, const JsonMistake& mistake);

struct JsonLimits {
    uint64_t maxBytes = 256 << 10;
    unsigned maxDepth = 32;  // containers within containers; the root is depth 1
};

// 2^53: the first whole number a double cannot tell from its neighbour.
constexpr double kJsonNumberLimit = 9007199254740992.0;

class JsonDocument {
public:
    // Throws JsonMistake for a text that is no JSON or breaks a limit; an
    // allocation failure is a mistake too ("too large for this process's memory").
    static JsonDocument Parse(std::string_view text, const JsonLimits& limits);

    const JsonValue& Root() const { return *root_; }
    // Where a value of this document starts (its first character); where its
    // key stands, for a member of an object (the value's place otherwise).
    // A value of another document: the start of the text.
    JsonPosition At(const JsonValue& value) const;
    JsonPosition KeyAt(const JsonValue& value) const;

    // A mistake at a value, for checks made after parsing.
    [[noreturn]] void Fail(const JsonValue& at, std::string what) const;

private:
    struct Place {
        const JsonValue* value;
        JsonPosition at;
        JsonPosition keyAt;
    };
    const Place* Find(const JsonValue& value) const;

    std::unique_ptr<JsonValue> root_;  // its own address stays put when the document moves
    std::vector<Place> places_;        // sorted by value address
};

// What JSON names a value's type as, for messages: "a number", "an object", ...
const char* JsonTypeName(const JsonValue& value);

// One object of a document, taken field by field: messages name the object
// (what) and the field; keys left untaken at Finish() are unknown.
class JsonObjectReader {
public:
    // Throws when value is no object.
    JsonObjectReader(const JsonDocument& document, const JsonValue& value, std::string what);

    const std::string& What() const { return what_; }
    const JsonValue& Value() const { return value_; }
    const JsonDocument& Document() const { return document_; }

    const JsonValue* Optional(std::string_view key);
    const JsonValue& Required(std::string_view key);
    // Names the first key no Optional or Required took.
    void Finish() const;

    // Required fields of a type, within [low, high]: a mistake names the field and the range.
    std::string Text(std::string_view key);
    double Number(std::string_view key, double low, double high);
    // An integer, or "0x" hex text (for registers and selectors).
    uint64_t Integer(std::string_view key, uint64_t high);
    bool Boolean(std::string_view key);
    std::optional<std::string> OptionalText(std::string_view key);
    std::optional<double> OptionalNumber(std::string_view key, double low, double high);
    std::optional<uint64_t> OptionalInteger(std::string_view key, uint64_t high);
    std::optional<bool> OptionalBoolean(std::string_view key);
    // One of the names in choices, as its place there.
    size_t Choice(std::string_view key, const std::vector<std::string_view>& choices);
    std::optional<size_t> OptionalChoice(std::string_view key, const std::vector<std::string_view>& choices);

    // A value already found (a field, an array's item), named field in messages.
    std::string TextOf(const JsonValue& value, std::string_view field) const;
    double NumberOf(const JsonValue& value, std::string_view field, double low, double high) const;
    uint64_t IntegerOf(const JsonValue& value, std::string_view field, uint64_t high) const;
    bool BooleanOf(const JsonValue& value, std::string_view field) const;
    size_t ChoiceOf(const JsonValue& value, std::string_view field, const std::vector<std::string_view>& choices) const;
    const JsonValue::array_t& Items(const JsonValue& value, std::string_view field) const;
    // [LOW, HIGH] with low <= LOW <= HIGH <= high.
    void Range(std::string_view key, double low, double high, double (&out)[2]);
    void RangeOf(const JsonValue& value, std::string_view field, double low, double high, double (&out)[2]) const;

    // "WHAT: message" at a value.
    [[noreturn]] void Fail(const JsonValue& at, const std::string& message) const;
    [[noreturn]] void Wrong(const JsonValue& value, std::string_view field, const char* wanted) const;
    [[noreturn]] void OutOfRange(const JsonValue& value, std::string_view field, double low, double high) const;

private:
    const JsonDocument& document_;
    const JsonValue& value_;
    std::string what_;
    std::vector<bool> taken_;  // by member, in the text's order
};

// A file's text, read whole after its size was checked against maxBytes;
// on failure, nothing and why ("cannot be read: No such file or directory",
// "is larger than a board profile may be (256 KiB)").  what names the kind of file.
struct JsonFileText {
    std::optional<std::string> text;
    std::string problem;
};
JsonFileText ReadJsonFile(const std::filesystem::path& path, uint64_t maxBytes, std::string_view what);

}  // namespace velmsim
