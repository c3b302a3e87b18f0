// JsonObjectReader: the fields of one object, with messages that name the
// object, the field and what it should have been.
#include "json_document.h"

#include <cstdio>
#include <cstdlib>

namespace velmsim {

// The reader keeps references to the document and the value, so both must outlive it. Only the
// name is its own.
JsonObjectReader::JsonObjectReader(const JsonDocument& document, const JsonValue& value, std::string what)
    : document_(document), value_(value), what_(std::move(what))
{
    // what_ is already set by the initializer list, so the message can name the object. The empty
    // field leaves out the "for ..." part, since it is the value itself that is wrong.
    if (!value.is_object()) Wrong(value, {}, "an object");
    // One flag per member, matched by position. The object must not gain, lose or reorder members
    // while the reader is in use.
    taken_.assign(value.size(), false);
}

// Walks the members in order and marks the match as taken before its type is looked at. A member
// holding JSON null counts as present: the result points to it, and nullptr means only that the
// key is absent. Asking for a key twice is harmless.
const JsonValue* JsonObjectReader::Optional(std::string_view key)
{
    size_t i = 0;
    for (const auto& [name, member] : value_.get_ref<const JsonValue::object_t&>()) {
        if (name == key) {
            taken_[i] = true;
            return &member;
        }
        ++i;
    }
    return nullptr;
}

const JsonValue& JsonObjectReader::Required(std::string_view key)
{
    const JsonValue* value = Optional(key);
    // An absent field has no place of its own, so the mistake stands at the object.
    if (!value) document_.Fail(value_, what_ + " misses the field \"" + std::string(key) + "\"");
    return *value;
}

void JsonObjectReader::Finish() const
{
    size_t i = 0;
    for (const auto& [name, member] : value_.get_ref<const JsonValue::object_t&>()) {
        // Thrown directly rather than through Fail, so that the position is that of the key and
        // not of its value. The index steps in the same order as in Optional.
        if (!taken_[i++]) throw JsonMistake{document_.KeyAt(member), "unknown key \"" + name + "\" in " + what_};
    }
}

// The object's name is put in front here, so callers pass messages without it.
void JsonObjectReader::Fail(const JsonValue& at, const std::string& message) const
{
    document_.Fail(at, what_ + ": " + message);
}

void JsonObjectReader::Wrong(const JsonValue& value, std::string_view field, const char* wanted) const
{
    const std::string named = field.empty() ? "" : " for \"" + std::string(field) + "\"";
    Fail(value, std::string(wanted) + " was expected" + named + ", not " + JsonTypeName(value));
}

void JsonObjectReader::OutOfRange(const JsonValue& value, std::string_view field, double low, double high) const
{
    char range[96];
    std::snprintf(range, sizeof range, "out of range (%.15g to %.15g)", low, high);
    // The value is printed as JSON on one line, so hex text keeps its quotes: "0x1FF" against a
    // high of 255 ends in "0x1FF", out of range (0 to 255). The replace handler keeps dump from
    // throwing on bad UTF-8.
    Fail(value, "\"" + std::string(field) + "\" is " + value.dump(-1, ' ', false, JsonValue::error_handler_t::replace) +
                    ", " + range);
}

std::string JsonObjectReader::TextOf(const JsonValue& value, std::string_view field) const
{
    if (!value.is_string()) Wrong(value, field, "a string");
    return value.get<std::string>();
}

double JsonObjectReader::NumberOf(const JsonValue& value, std::string_view field, double low, double high) const
{
    if (!value.is_number()) Wrong(value, field, "a number");
    const double number = value.get<double>();
    // Both bounds are allowed values.
    if (number < low || number > high) OutOfRange(value, field, low, high);
    return number;
}

uint64_t JsonObjectReader::IntegerOf(const JsonValue& value, std::string_view field, uint64_t high) const
{
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // At most 18 characters means at most 16 hex digits, which always fit 64 bits, so strtoull
        // cannot overflow. The digit check refuses the signs and spaces strtoull would accept.
        // Text that fails here, such as a bare "0x", ends at Wrong below.
        if (text.size() > 2 && text.size() <= 18 && (text.starts_with("0x") || text.starts_with("0X")) &&
            text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            const uint64_t n = std::strtoull(text.c_str() + 2, nullptr, 16);
            if (n > high) OutOfRange(value, field, 0, double(high));
            return n;
        }
    }
    if (value.is_number_unsigned()) {
        const uint64_t n = value.get<uint64_t>();
        if (n > high) OutOfRange(value, field, 0, double(high));
        return n;
    }
    // is_number_integer also holds for unsigned values, so this test must come after the unsigned
    // one. Floating-point values pass both and reach Wrong.
    if (value.is_number_integer()) OutOfRange(value, field, 0, double(high));  // negative
    Wrong(value, field, "an integer (or \"0x\" hex text)");
}

bool JsonObjectReader::BooleanOf(const JsonValue& value, std::string_view field) const
{
    if (!value.is_boolean()) Wrong(value, field, "true or false");
    return value.get<bool>();
}

size_t JsonObjectReader::ChoiceOf(const JsonValue& value, std::string_view field,
                                  const std::vector<std::string_view>& choices) const
{
    const std::string name = TextOf(value, field);
    // The match is exact, including case. The result is a position, so reordering choices changes
    // its meaning for the caller.
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == name) return i;
    std::string list;
    // Joins three names as "a", "b" or "c"; a single name stands alone.
    for (size_t i = 0; i < choices.size(); ++i)
        list += (i == 0 ? "\"" : i + 1 == choices.size() ? " or \"" : ", \"") + std::string(choices[i]) + "\"";
    Fail(value, "\"" + std::string(field) + "\" is " + list + ", not \"" + name + "\"");
}

// The result refers into the document and copies nothing.
const JsonValue::array_t& JsonObjectReader::Items(const JsonValue& value, std::string_view field) const
{
    if (!value.is_array()) Wrong(value, field, "an array");
    return value.get_ref<const JsonValue::array_t&>();
}

void JsonObjectReader::RangeOf(const JsonValue& value, std::string_view field, double low, double high,
                               double (&out)[2]) const
{
    const JsonValue::array_t& items = Items(value, field);
    if (items.size() != 2) Fail(value, "\"" + std::string(field) + "\": a range [LOW, HIGH] was expected");
    // With limits 0 to 100, [20, 120] fails at the item 120, while [80, 20] fails at the whole
    // array. Equal ends pass. out may already be written when a mistake is thrown.
    out[0] = NumberOf(items[0], field, low, high);
    out[1] = NumberOf(items[1], field, low, high);
    if (out[0] > out[1]) Fail(value, "\"" + std::string(field) + "\": the range's LOW is above its HIGH");
}

std::string JsonObjectReader::Text(std::string_view key)
{
    return TextOf(Required(key), key);
}

double JsonObjectReader::Number(std::string_view key, double low, double high)
{
    return NumberOf(Required(key), key, low, high);
}

uint64_t JsonObjectReader::Integer(std::string_view key, uint64_t high)
{
    return IntegerOf(Required(key), key, high);
}

bool JsonObjectReader::Boolean(std::string_view key)
{
    return BooleanOf(Required(key), key);
}

size_t JsonObjectReader::Choice(std::string_view key, const std::vector<std::string_view>& choices)
{
    return ChoiceOf(Required(key), key, choices);
}

void JsonObjectReader::Range(std::string_view key, double low, double high, double (&out)[2])
{
    RangeOf(Required(key), key, low, high, out);
}

// Only an absent key gives nullopt; a present value of the wrong type, null included, still
// throws. The other Optional readers below work alike.
std::optional<std::string> JsonObjectReader::OptionalText(std::string_view key)
{
    const JsonValue* value = Optional(key);
    return value ? std::optional(TextOf(*value, key)) : std::nullopt;
}

std::optional<double> JsonObjectReader::OptionalNumber(std::string_view key, double low, double high)
{
    const JsonValue* value = Optional(key);
    return value ? std::optional(NumberOf(*value, key, low, high)) : std::nullopt;
}

std::optional<uint64_t> JsonObjectReader::OptionalInteger(std::string_view key, uint64_t high)
{
    const JsonValue* value = Optional(key);
    return value ? std::optional(IntegerOf(*value, key, high)) : std::nullopt;
}

std::optional<bool> JsonObjectReader::OptionalBoolean(std::string_view key)
{
    const JsonValue* value = Optional(key);
    return value ? std::optional(BooleanOf(*value, key)) : std::nullopt;
}

std::optional<size_t> JsonObjectReader::OptionalChoice(std::string_view key,
                                                       const std::vector<std::string_view>& choices)
{
    const JsonValue* value = Optional(key);
    // The first choice comes back as an optional holding 0, so test for presence, not for a
    // nonzero value.
    return value ? std::optional(ChoiceOf(*value, key, choices)) : std::nullopt;
}

}  // namespace velmsim
