// Included from beside it: native builds (the fuzzer) put only the tree's root on the include path.
#include "board_profile.h"

#include "ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace velmsim {
namespace {

// ---- a small strict JSON reader that keeps where every value stood ----

struct Position {
    unsigned line = 1, column = 1;
};

struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    Position at;
    bool boolean = false;
    double number = 0;
    bool integral = false;  // written without fraction or exponent
    std::string text;
    std::vector<Json> items;
    std::vector<std::string> keys;  // an object's members: keys[i] names values[i]
    std::vector<Json> values;
    std::vector<Position> keyAt;  // where each member's key stood

    const Json* Member(std::string_view key) const
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &values[i];
        return nullptr;
    }
};

struct ProfileError {
    Position at;
    std::string what;
};

constexpr unsigned kMaxDepth = 32;

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    Json Document()
    {
        Json value = Value(0);
        SkipSpace();
        if (pos_ != text_.size()) Fail("text after the profile's object");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw ProfileError{at_, what}; }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    char Take()
    {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++at_.line;
            at_.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++at_.column;  // columns count characters, not UTF-8 continuation bytes
        }
        return c;
    }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) Take();
    }

    void Expect(char c)
    {
        SkipSpace();
        if (AtEnd()) Fail(std::string("the text ends where '") + c + "' should stand");
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        Take();
    }

    Json Value(unsigned depth)
    {
        SkipSpace();
        if (depth > kMaxDepth) Fail("nested too deeply");
        Json value;
        value.at = at_;
        if (AtEnd()) Fail("the text ends where a value should stand");
        const char c = Peek();
        if (c == '{') {
            ObjectInto(value, depth);
        } else if (c == '[') {
            ArrayInto(value, depth);
        } else if (c == '"') {
            value.type = Json::String;
            value.text = StringLiteral();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            NumberInto(value);
        } else if (Word("true")) {
            value.type = Json::Bool;
            value.boolean = true;
        } else if (Word("false")) {
            value.type = Json::Bool;
        } else if (!Word("null")) {
            Fail("not a JSON value");
        }
        return value;
    }

    bool Word(std::string_view word)
    {
        if (text_.substr(pos_, word.size()) != word) return false;
        for (size_t i = 0; i < word.size(); ++i) Take();
        return true;
    }

    void ObjectInto(Json& value, unsigned depth)
    {
        value.type = Json::Object;
        Take();
        SkipSpace();
        if (Peek() == '}') {
            Take();
            return;
        }
        for (;;) {
            SkipSpace();
            const Position keyAt = at_;
            if (AtEnd()) Fail("the text ends where a key should stand");
            if (Peek() != '"') Fail("expected a key in double quotes");
            std::string key = StringLiteral();
            if (value.Member(key)) throw ProfileError{keyAt, "the key \"" + key + "\" stands twice"};
            Expect(':');
            value.values.push_back(Value(depth + 1));
            value.keys.push_back(std::move(key));
            value.keyAt.push_back(keyAt);
            SkipSpace();
            if (Peek() == ',') {
                Take();
                continue;
            }
            Expect('}');
            return;
        }
    }

    void ArrayInto(Json& value, unsigned depth)
    {
        value.type = Json::Array;
        Take();
        SkipSpace();
        if (Peek() == ']') {
            Take();
            return;
        }
        for (;;) {
            value.items.push_back(Value(depth + 1));
            SkipSpace();
            if (Peek() == ',') {
                Take();
                continue;
            }
            Expect(']');
            return;
        }
    }

    void NumberInto(Json& value)
    {
        value.type = Json::Number;
        const size_t start = pos_;
        auto digits = [&] {
            const size_t first = pos_;
            while (Peek() >= '0' && Peek() <= '9') Take();
            return pos_ - first;
        };
        if (Peek() == '-') Take();
        const size_t intStart = pos_;
        const size_t intDigits = digits();
        if (intDigits == 0) Fail("a number needs digits");
        if (intDigits > 1 && text_[intStart] == '0') Fail("a number does not start with 0");
        value.integral = true;
        if (Peek() == '.') {
            Take();
            if (digits() == 0) Fail("a fraction needs digits");
            value.integral = false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            Take();
            if (Peek() == '+' || Peek() == '-') Take();
            if (digits() == 0) Fail("an exponent needs digits");
            value.integral = false;
        }
        value.number = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
        if (!std::isfinite(value.number)) Fail("a number out of range");
    }

    unsigned HexDigits4()
    {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = AtEnd() ? '\0' : Take();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) Fail("\\u needs four hex digits");
            code = code << 4 | unsigned(digit);
        }
        return code;
    }

    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | code >> 18);
            out += char(0x80 | (code >> 12 & 0x3F));
            out += char(0x80 | (code >> 6 & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    std::string StringLiteral()
    {
        Take();
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("a string without its closing quote");
            const char c = Take();
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            const char escape = AtEnd() ? '\0' : Take();
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = HexDigits4();
                if (code >= 0xD800 && code < 0xDC00) {
                    if (!Word("\\u")) Fail("a lone surrogate in \\u");
                    const unsigned low = HexDigits4();
                    if (low < 0xDC00 || low >= 0xE000) Fail("a lone surrogate in \\u");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code < 0xE000) {
                    Fail("a lone surrogate in \\u");
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                Fail("an unknown escape in a string");
            }
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    Position at_;
};

// ---- the schema ----

const char* TypeName(Json::Type type)
{
    static const char* const names[] = {"null", "true or false", "a number", "a string", "an array", "an object"};
    return names[type];
}

// One object of the profile: its members are taken one by one, and what is
// left over at the end is an unknown key.
class ObjectReader {
public:
    ObjectReader(const Json& value, std::string what) : value_(value), what_(std::move(what))
    {
        if (value.type != Json::Object) Wrong(value, "an object");
        taken_.assign(value.keys.size(), false);
    }

    const std::string& What() const { return what_; }
    const Json& Whole() const { return value_; }

    const Json* Optional(std::string_view key)
    {
        for (size_t i = 0; i < value_.keys.size(); ++i)
            if (value_.keys[i] == key) {
                taken_[i] = true;
                return &value_.values[i];
            }
        return nullptr;
    }

    const Json& Required(std::string_view key)
    {
        const Json* value = Optional(key);
        if (!value) throw ProfileError{value_.at, what_ + " misses the field \"" + std::string(key) + "\""};
        return *value;
    }

    // After the last field: anything not taken is a key the schema lacks.
    void Finish() const
    {
        for (size_t i = 0; i < taken_.size(); ++i)
            if (!taken_[i]) throw ProfileError{value_.keyAt[i], "unknown key \"" + value_.keys[i] + "\" in " + what_};
    }

    [[noreturn]] void Wrong(const Json& value, const char* wanted) const
    {
        throw ProfileError{value.at, what_ + ": " + wanted + " was expected, not " + TypeName(value.type)};
    }

    std::string Text(const Json& value) const
    {
        if (value.type != Json::String) Wrong(value, "a string");
        return value.text;
    }

    double Number(const Json& value, double low, double high) const
    {
        if (value.type != Json::Number) Wrong(value, "a number");
        if (value.number < low || value.number > high) OutOfRange(value, low, high);
        return value.number;
    }

    // An integer, or (for registers and banks) a "0x" string.
    uint64_t Integer(const Json& value, uint64_t high) const
    {
        if (value.type == Json::String && value.text.size() > 2 && value.text.size() <= 18 &&
            (value.text.starts_with("0x") || value.text.starts_with("0X")) &&
            value.text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            const uint64_t n = std::strtoull(value.text.c_str() + 2, nullptr, 16);
            if (n > high) OutOfRange(value, 0, double(high));
            return n;
        }
        if (value.type != Json::Number || !value.integral) Wrong(value, "an integer (or \"0x\" hex text)");
        if (value.number < 0 || value.number > double(high)) OutOfRange(value, 0, double(high));
        return uint64_t(value.number);
    }

    bool Boolean(const Json& value) const
    {
        if (value.type != Json::Bool) Wrong(value, "true or false");
        return value.boolean;
    }

    const std::vector<Json>& Items(const Json& value) const
    {
        if (value.type != Json::Array) Wrong(value, "an array");
        return value.items;
    }

    // [LOW, HIGH] with LOW <= HIGH, both within low..high.
    void Range(const Json& value, double low, double high, double (&out)[2]) const
    {
        const std::vector<Json>& items = Items(value);
        if (items.size() != 2) throw ProfileError{value.at, what_ + ": a range [LOW, HIGH] was expected"};
        out[0] = Number(items[0], low, high);
        out[1] = Number(items[1], low, high);
        if (out[0] > out[1]) throw ProfileError{value.at, what_ + ": the range's LOW is above its HIGH"};
    }

    [[noreturn]] void OutOfRange(const Json& value, double low, double high) const
    {
        char range[96];
        std::snprintf(range, sizeof range, "out of range (%g to %g)", low, high);
        throw ProfileError{value.at, what_ + ": " + range};
    }

private:
    const Json& value_;
    std::string what_;
    std::vector<bool> taken_;
};

std::string Quoted(const std::string& label)
{
    return "\"" + label + "\"";
}

constexpr double kMaxVolts = 1e4;
constexpr size_t kMaxCurvePoints = 16;
constexpr std::pair<const char*, bool> kModeNames[] = {{"manual", false}, {"automatic", true}};

LivingRegister ReadLivingRegister(ObjectReader& r)
{
    LivingRegister at;
    const Json& space = r.Required("space");
    const std::string name = r.Text(space);
    if (name == "hwm")
        at.space = LivingSpace::Hwm;
    else if (name == "ec")
        at.space = LivingSpace::Ec;
    else
        throw ProfileError{space.at,
                           r.What() + ": the space of a living part is \"hwm\" or \"ec\", not " + Quoted(name)};
    if (const Json* bank = r.Optional("bank"); bank && r.Integer(*bank, 0xFF) != 0)
        throw ProfileError{bank->at, r.What() + ": register out of range: living parts are in bank 0"};
    at.index = uint8_t(r.Integer(r.Required("register"), 0xFF));
    return at;
}

double OptionalNumber(ObjectReader& r, std::string_view key, double low, double high, double otherwise)
{
    const Json* value = r.Optional(key);
    return value ? r.Number(*value, low, high) : otherwise;
}

double InRange(ObjectReader& r, const Json& value, const ValueRange& range)
{
    return r.Number(value, range.low, range.high);
}

constexpr std::pair<const char*, RawEncoding> kRawEncodings[] = {{"byte", RawEncoding::Byte},
                                                                 {"word-be", RawEncoding::WordBigEndian},
                                                                 {"word-le", RawEncoding::WordLittleEndian}};
constexpr std::pair<const char*, SpeedEncoding> kSpeedEncodings[] = {
    {"rpm-be", SpeedEncoding::RpmBigEndian},
    {"rpm-le", SpeedEncoding::RpmLittleEndian},
    {"tachometer", SpeedEncoding::Tachometer},
    {"rpm-byte", SpeedEncoding::RpmByte},
    {"tachometer-be", SpeedEncoding::TachometerBigEndian},
    {"tachometer-le", SpeedEncoding::TachometerLittleEndian},
};

// One of a table's names; the message lists them all.
template <class T, size_t N>
T Named(ObjectReader& r, const Json& value, const std::pair<const char*, T> (&names)[N], const char* what)
{
    const std::string name = r.Text(value);
    std::string all;
    for (const auto& [text, named] : names) {
        if (name == text) return named;
        all += std::string(all.empty() ? "\"" : ", \"") + text + "\"";
    }
    throw ProfileError{value.at, r.What() + ": " + what + " is one of " + all + ", not " + Quoted(name)};
}

RawEncoding ReadRawEncoding(ObjectReader& r)
{
    const Json* encoding = r.Optional("encoding");
    return encoding ? Named(r, *encoding, kRawEncodings, "the encoding") : RawEncoding::Byte;
}

// A 16-bit value's second register is the one after its first.
void CheckSecondRegister(ObjectReader& r, const Json& value, const LivingRegister& at, bool word)
{
    if (word && at.index == 0xFF)
        throw ProfileError{value.at, r.What() + ": register out of range: a 16-bit value needs two registers"};
}

Limits ReadLimits(ObjectReader& r, const ValueRange& range)
{
    Limits limits;
    for (const auto& [key, field] :
         {std::pair("min", &Limits::min), std::pair("max", &Limits::max), std::pair("crit", &Limits::crit)})
        if (const Json* value = r.Optional(key)) limits.*field = InRange(r, *value, range);
    if (limits.min && limits.max && *limits.min > *limits.max)
        throw ProfileError{r.Whole().at, r.What() + ": its \"min\" is above its \"max\""};
    return limits;
}

// The row of the part a label names, among a list not yet read whole.
size_t RowLabelled(ObjectReader& r, const Json& value, const std::vector<Json>& items, const char* kind)
{
    const std::string label = r.Text(value);
    for (size_t row = 0; row < items.size(); ++row) {
        const Json* named = items[row].Member("label");
        if (named && named->type == Json::String && named->text == label) return row;
    }
    throw ProfileError{value.at, r.What() + ": no " + kind + " is labelled " + Quoted(label)};
}

// A labelled part (a sensor, fan or voltage): its messages name it by its
// row until its label is read, by its label after; the label counts as taken.
ObjectReader LabelledPart(const Json& value, const std::string& kind, size_t row, std::string& label)
{
    ObjectReader first(value, kind + " " + std::to_string(row));
    label = first.Text(first.Required("label"));
    ObjectReader part(value, kind + " " + Quoted(label));
    part.Required("label");
    return part;
}

// "fan": one fan's label, or a list of the labels of the fans that cool it.
void ReadCoolingFans(ObjectReader& r, const std::vector<Json>& fans, TemperatureSensor& t)
{
    const Json& fan = r.Required("fan");
    if (fan.type != Json::Array) {
        t.fan = RowLabelled(r, fan, fans, "fan");
        return;
    }
    if (fan.items.empty()) throw ProfileError{fan.at, r.What() + ": \"fan\" lists no fan"};
    t.fan = RowLabelled(r, fan.items[0], fans, "fan");
    for (size_t i = 1; i < fan.items.size(); ++i) {
        const size_t row = RowLabelled(r, fan.items[i], fans, "fan");
        if (row == t.fan || std::find(t.moreFans.begin(), t.moreFans.end(), row) != t.moreFans.end())
            throw ProfileError{fan.items[i].at, r.What() + ": a fan stands twice in \"fan\""};
        t.moreFans.push_back(row);
    }
}

TemperatureSensor ReadTemperature(const Json& value, const std::vector<Json>& fans, size_t row)
{
    TemperatureSensor t;
    ObjectReader r = LabelledPart(value, "temperature", row, t.label);
    t.at = ReadLivingRegister(r);
    t.encoding = ReadRawEncoding(r);
    CheckSecondRegister(r, value, t.at, IsWord(t.encoding));
    if (const Json* isSigned = r.Optional("signed")) t.isSigned = r.Boolean(*isSigned);
    t.scale = OptionalNumber(r, "scale", 1e-6, 1000, 1);
    t.offset = OptionalNumber(r, "offset", kCelsiusSpanRange.low, kCelsiusSpanRange.high, 0);
    if (const Json* fraction = r.Optional("fraction")) {
        ObjectReader f(*fraction, "the fraction of temperature " + Quoted(t.label));
        t.fraction = ReadLivingRegister(f);
        const Json* resolution = f.Optional("resolution");
        t.fractionResolution = resolution ? f.Number(*resolution, 1.0 / 256, 0.5) : 0.125;
        if (std::fmod(t.fractionResolution * 256, 1) != 0)
            throw ProfileError{resolution->at, f.What() + ": the resolution is a whole number of 1/256 degrees"};
        if (t.encoding != RawEncoding::Byte || t.scale != 1)
            throw ProfileError{fraction->at, f.What() + ": a fraction register goes with a byte of whole degrees"};
        f.Finish();
    }
    t.celsius = InRange(r, r.Required("celsius"), kCelsiusRange);
    t.loadGain = OptionalNumber(r, "load_gain", kCelsiusSpanRange.low, kCelsiusSpanRange.high, 0);
    t.coolingGain = OptionalNumber(r, "cooling", kCelsiusSpanRange.low, kCelsiusSpanRange.high, 0);
    t.lagSeconds = InRange(r, r.Required("lag"), kSecondsRange);
    ReadCoolingFans(r, fans, t);
    t.limits = ReadLimits(r, kCelsiusRange);
    r.Finish();
    return t;
}

SpeedRegister ReadSpeed(const Json& value, const std::string& what)
{
    ObjectReader r(value, what);
    SpeedRegister s;
    s.at = ReadLivingRegister(r);
    s.encoding = Named(r, r.Required("encoding"), kSpeedEncodings, "the encoding");
    CheckSecondRegister(r, value, s.at, IsWord(s.encoding));
    if (IsTachometer(s.encoding))
        s.constant = r.Number(r.Required("constant"), 1, 1e9);
    else
        s.factor = OptionalNumber(r, "factor", 1e-3, 1000, 1);
    r.Finish();
    return s;
}

void ReadDuty(ObjectReader& fan, Fan& f)
{
    ObjectReader duty(fan.Required("duty"), "the duty of fan " + Quoted(f.label));
    f.duty = ReadLivingRegister(duty);
    f.dutyEncoding = ReadRawEncoding(duty);
    CheckSecondRegister(duty, duty.Whole(), f.duty, IsWord(f.dutyEncoding));
    const uint64_t top = IsWord(f.dutyEncoding) ? 0xFFFF : 0xFF;
    if (const Json* max = duty.Optional("max")) f.dutyMax = unsigned(std::max<uint64_t>(1, duty.Integer(*max, top)));
    if (const Json* min = duty.Optional("min")) {
        f.dutyMin = unsigned(duty.Integer(*min, top));
        if (f.dutyMin >= f.dutyMax) throw ProfileError{min->at, duty.What() + ": its \"min\" is not below its \"max\""};
    }
    if (const Json* inverted = duty.Optional("inverted")) f.dutyInverted = duty.Boolean(*inverted);
    f.initialDuty = unsigned(duty.Integer(duty.Required("initial"), top));
    if (const Json* restore = duty.Optional("restore")) f.restore = unsigned(duty.Integer(*restore, top));
    duty.Finish();
}

void ReadMode(ObjectReader& fan, Fan& f)
{
    const Json* value = fan.Optional("mode");
    if (!value) return;
    ObjectReader r(*value, "the mode of fan " + Quoted(f.label));
    FanMode mode;
    mode.at = ReadLivingRegister(r);
    mode.manual = uint8_t(r.Integer(r.Required("manual"), 0xFF));
    const Json& automatic = r.Required("automatic");
    mode.automatic = uint8_t(r.Integer(automatic, 0xFF));
    if (mode.automatic == mode.manual)
        throw ProfileError{automatic.at, r.What() + ": \"manual\" and \"automatic\" are one value"};
    if (const Json* initial = r.Optional("initial"))
        mode.initialAutomatic = Named(r, *initial, kModeNames, "the initial mode");
    r.Finish();
    f.mode = mode;
}

void ReadCurve(ObjectReader& fan, Fan& f, const std::vector<Json>& temperatures)
{
    const Json* value = fan.Optional("curve");
    if (!value) {
        if (f.mode || f.restore)
            throw ProfileError{fan.Whole().at, fan.What() + ": automatic mode needs the firmware's \"curve\""};
        return;
    }
    ObjectReader r(*value, "the curve of fan " + Quoted(f.label));
    if (!f.mode && !f.restore)
        throw ProfileError{value->at, r.What() + ": a curve needs a \"mode\" register or a duty's \"restore\" to be "
                                                 "switched to"};
    FirmwareCurve curve;
    curve.source = RowLabelled(r, r.Required("source"), temperatures, "temperature");
    const Json& points = r.Required("points");
    for (const Json& point : r.Items(points)) {
        const std::vector<Json>& pair = r.Items(point);
        if (pair.size() != 2) throw ProfileError{point.at, r.What() + ": a point [CELSIUS, PERCENT] was expected"};
        const CurvePoint read{InRange(r, pair[0], kCelsiusRange), InRange(r, pair[1], kPercentRange)};
        if (!curve.points.empty() && read.celsius <= curve.points.back().celsius)
            throw ProfileError{point.at, r.What() + ": the points go up in temperature"};
        curve.points.push_back(read);
    }
    if (curve.points.empty() || curve.points.size() > kMaxCurvePoints)
        throw ProfileError{points.at, r.What() + ": 1 to " + std::to_string(kMaxCurvePoints) + " points"};
    r.Finish();
    f.curve = std::move(curve);
}

Fan ReadFan(const Json& value, size_t row, const std::vector<Json>& temperatures)
{
    Fan f;
    ObjectReader r = LabelledPart(value, "fan", row, f.label);
    ReadDuty(r, f);
    const Json& speeds = r.Required("speed");
    for (const Json& speed : r.Items(speeds)) f.speeds.push_back(ReadSpeed(speed, "a speed of fan " + Quoted(f.label)));
    double rpm[2];
    r.Range(r.Required("rpm"), kRpmRange.low, kRpmRange.high, rpm);
    f.minRpm = rpm[0];
    f.maxRpm = rpm[1];
    f.lagSeconds = InRange(r, r.Required("lag"), kSecondsRange);
    f.limits = ReadLimits(r, kRpmRange);
    ReadMode(r, f);
    ReadCurve(r, f, temperatures);
    r.Finish();
    return f;
}

Voltage ReadVoltage(const Json& value, size_t row)
{
    Voltage v;
    ObjectReader r = LabelledPart(value, "voltage", row, v.label);
    v.at = ReadLivingRegister(r);
    v.encoding = ReadRawEncoding(r);
    CheckSecondRegister(r, value, v.at, IsWord(v.encoding));
    v.stepVolts = OptionalNumber(r, "step", 1e-6, 10, 0.008);
    v.divider = OptionalNumber(r, "divider", 1e-3, 1000, 1);
    v.offset = OptionalNumber(r, "offset", -kMaxVolts, kMaxVolts, 0);
    const Json& nominal = r.Required("nominal");
    v.nominalVolts = r.Number(nominal, -kMaxVolts, kMaxVolts);
    const long steps = std::lround((v.nominalVolts - v.offset) / (v.stepVolts * v.divider));
    if (steps < 0 || steps > (IsWord(v.encoding) ? 0xFFFF : 0xFF))
        throw ProfileError{nominal.at, r.What() + ": the nominal value does not fit the register's steps"};
    v.bandSteps = OptionalNumber(r, "band", 0, 255, 0);
    v.droopSteps = OptionalNumber(r, "droop", -255, 255, 0);
    v.limits = ReadLimits(r, {"volts", -kMaxVolts, kMaxVolts});
    r.Finish();
    return v;
}

void ReadLoad(const Json& value, LoadPattern& load)
{
    ObjectReader r(value, "the load");
    load.on = true;
    if (const Json* on = r.Optional("on")) load.on = r.Boolean(*on);
    if (const Json* v = r.Optional("idle_seconds")) r.Range(*v, 0.1, kSecondsRange.high, load.idleSeconds);
    if (const Json* v = r.Optional("burst_seconds")) r.Range(*v, 0.1, kSecondsRange.high, load.burstSeconds);
    if (const Json* v = r.Optional("idle_load")) r.Range(*v, 0, 1, load.idleLoad);
    if (const Json* v = r.Optional("burst_load")) r.Range(*v, 0, 1, load.burstLoad);
    r.Finish();
}

void ReadNoise(const Json& value, Noise& noise)
{
    ObjectReader r(value, "the noise");
    noise.on = true;
    if (const Json* on = r.Optional("on")) noise.on = r.Boolean(*on);
    noise.tachometerRpm = OptionalNumber(r, "tachometer_rpm", 0, 1000, 0);
    noise.temperatureCelsius = OptionalNumber(r, "temperature_celsius", 0, 10, 0);
    r.Finish();
}

FixedBlock ReadFixedBlock(const Json& value, size_t row)
{
    ObjectReader r(value, "register block " + std::to_string(row));
    FixedBlock block;
    const Json& spaceValue = r.Required("space");
    block.space = r.Text(spaceValue);
    const FixedSpace* space = FindFixedSpace(block.space);
    if (!space) throw ProfileError{spaceValue.at, r.What() + ": no register space is called " + Quoted(block.space)};
    const Json* selectors = r.Optional("selectors");
    if (!selectors && !space->selectors.empty()) r.Required("selectors");
    if (selectors) {
        ObjectReader s(*selectors, "the selectors of register block " + std::to_string(row));
        for (const auto& [name, max] : space->selectors)
            block.selectors.push_back(uint32_t(s.Integer(s.Required(name), max)));
        s.Finish();
    }
    const Json& first = r.Required("first");
    block.first = r.Integer(first, space->size - 1);
    for (const Json& item : r.Items(r.Required("values"))) {
        if (item.type == Json::Null)
            block.values.emplace_back();
        else
            block.values.emplace_back(uint8_t(r.Integer(item, 0xFF)));
    }
    if (block.first + block.values.size() > space->size)
        throw ProfileError{first.at, r.What() + ": register out of range: the values run past the space's end"};
    // What velmctl dump --json adds: checked, so a hand-edited block cannot say two things.
    if (const Json* last = r.Optional("last");
        last && (block.values.empty() || r.Integer(*last, UINT64_MAX >> 12) != block.first + block.values.size() - 1))
        throw ProfileError{last->at, r.What() + ": \"last\" does not match \"first\" and the values"};
    if (const Json* unreadable = r.Optional("unreadable")) r.Integer(*unreadable, UINT32_MAX);
    r.Finish();
    return block;
}

bool ValidName(const std::string& name)
{
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
               std::string::npos;
}

std::string RegisterName(const LivingRegister& r)
{
    char text[16];
    std::snprintf(text, sizeof text, " 0x%02x", r.index);
    return std::string(NameOf(r.space)) + text;
}

// No register belongs to two living parts: the board could not say which one it reads.
void CheckOneRegisterOnePart(const BoardProfile& p, const Json& document)
{
    struct Claim {
        LivingRegister at;
        std::string part;
        Position where;
    };
    std::vector<Claim> claims;
    auto claim = [&](const std::vector<LivingRegister>& registers, const std::string& part, const Json& value) {
        for (const LivingRegister& r : registers) {
            for (const Claim& c : claims)
                if (c.at == r)
                    throw ProfileError{value.at, "two parts on one register: " + RegisterName(r) + " is " + c.part +
                                                     " and " + part};
            claims.push_back({r, part, value.at});
        }
    };
    auto items = [&](std::string_view key) -> const std::vector<Json>& {
        static const std::vector<Json> none;
        const Json* list = document.Member(key);
        return list ? list->items : none;
    };
    for (size_t i = 0; i < p.temperatures.size(); ++i)
        claim(RegistersOf(p.temperatures[i]), "temperature " + Quoted(p.temperatures[i].label),
              items("temperatures")[i]);
    for (size_t i = 0; i < p.fans.size(); ++i) {
        const Fan& f = p.fans[i];
        const std::vector<LivingRegister> duty = RegistersOf(f);
        claim({duty.begin(), duty.begin() + (IsWord(f.dutyEncoding) ? 2 : 1)}, "the duty of fan " + Quoted(f.label),
              items("fans")[i]);
        if (f.mode) claim({f.mode->at}, "the mode of fan " + Quoted(f.label), items("fans")[i]);
        for (const SpeedRegister& s : f.speeds)
            claim(RegistersOf(s), "a speed of fan " + Quoted(f.label), items("fans")[i]);
    }
    for (size_t i = 0; i < p.voltages.size(); ++i)
        claim(RegistersOf(p.voltages[i]), "voltage " + Quoted(p.voltages[i].label), items("voltages")[i]);
}

void CheckLabelsUnique(const BoardProfile& p, const Json& document)
{
    std::vector<std::string> labels;
    auto add = [&](const std::string& label) {
        if (std::find(labels.begin(), labels.end(), label) != labels.end())
            throw ProfileError{document.at, "two parts are labelled " + Quoted(label)};
        labels.push_back(label);
    };
    for (const auto& t : p.temperatures) add(t.label);
    for (const auto& f : p.fans) add(f.label);
    for (const auto& v : p.voltages) add(v.label);
}

BoardProfile ReadProfile(const Json& document)
{
    ObjectReader r(document, "the profile");
    BoardProfile p;
    // Where an editor finds the profile's schema: the reader needs nothing of it.
    if (const Json* schema = r.Optional("$schema")) r.Text(*schema);
    const Json& version = r.Required("velmsim-board");
    if (version.type != Json::Number || !version.integral || version.number != kProfileVersion)
        throw ProfileError{version.at, "not a board profile of version 1 (\"velmsim-board\": 1)"};
    const Json& name = r.Required("name");
    p.name = r.Text(name);
    if (!ValidName(p.name))
        throw ProfileError{name.at, "the profile: a name is 1 to 64 letters, digits, '.', '_' or '-'"};
    {
        ObjectReader id(r.Required("identification"), "the identification");
        p.maker = id.Text(id.Required("maker"));
        p.product = id.Text(id.Required("product"));
        p.bios = id.Text(id.Required("bios"));
        id.Finish();
    }
    static const std::vector<Json> none;
    const Json* registers = r.Optional("registers");
    const std::vector<Json>& blocks = registers ? r.Items(*registers) : none;
    for (size_t i = 0; i < blocks.size(); ++i) p.registers.push_back(ReadFixedBlock(blocks[i], i));
    const Json* fans = r.Optional("fans");
    const std::vector<Json>& fanItems = fans ? r.Items(*fans) : none;
    const Json* temperatures = r.Optional("temperatures");
    const std::vector<Json>& temperatureItems = temperatures ? r.Items(*temperatures) : none;
    for (size_t i = 0; i < fanItems.size(); ++i) p.fans.push_back(ReadFan(fanItems[i], i, temperatureItems));
    for (size_t i = 0; i < temperatureItems.size(); ++i)
        p.temperatures.push_back(ReadTemperature(temperatureItems[i], fanItems, i));
    const Json* voltages = r.Optional("voltages");
    const std::vector<Json>& voltageItems = voltages ? r.Items(*voltages) : none;
    for (size_t i = 0; i < voltageItems.size(); ++i) p.voltages.push_back(ReadVoltage(voltageItems[i], i));
    if (const Json* load = r.Optional("load")) ReadLoad(*load, p.load);
    if (const Json* noise = r.Optional("noise")) ReadNoise(*noise, p.noise);
    r.Finish();
    CheckLabelsUnique(p, document);
    CheckOneRegisterOnePart(p, document);
    return p;
}

// ---- the writer ----

class JsonWriter {
public:
    std::string Take() { return std::move(out_); }
    void Raw(std::string_view text) { out_ += text; }

    void String(std::string_view text)
    {
        out_ += '"';
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += char(c);
            } else if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out_ += escape;
            } else {
                out_ += char(c);
            }
        }
        out_ += '"';
    }

    // The shortest text that reads back as the same double.
    void Number(double value)
    {
        char text[32];
        for (int digits = 6; digits <= 17; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (std::strtod(text, nullptr) == value) break;
        }
        out_ += text;
    }

    void Hex(unsigned value)
    {
        char text[8];
        std::snprintf(text, sizeof text, "\"0x%02x\"", value);
        out_ += text;
    }

    void Key(std::string_view key, bool first = false)
    {
        if (!first) out_ += ", ";
        String(key);
        out_ += ": ";
    }

    void Range(const double (&range)[2])
    {
        out_ += '[';
        Number(range[0]);
        out_ += ", ";
        Number(range[1]);
        out_ += ']';
    }

    void Place(const LivingRegister& at)
    {
        Key("space");
        String(NameOf(at.space));
        Key("register");
        Hex(at.index);
    }

private:
    std::string out_;
};

template <class T, size_t N>
const char* NameIn(const std::pair<const char*, T> (&names)[N], T value)
{
    for (const auto& [text, named] : names)
        if (named == value) return text;
    return "";
}

// The optional members, written where they differ from their defaults, so
// a profile of today's fields writes (and hashes) as it did.
void WriteNumberUnless(JsonWriter& w, const char* key, double value, double otherwise)
{
    if (value == otherwise) return;
    w.Key(key);
    w.Number(value);
}

void WriteLimits(JsonWriter& w, const Limits& limits)
{
    for (const auto& [key, value] :
         {std::pair("min", limits.min), std::pair("max", limits.max), std::pair("crit", limits.crit)})
        if (value) {
            w.Key(key);
            w.Number(*value);
        }
}

void WriteEncodingUnlessByte(JsonWriter& w, RawEncoding encoding)
{
    if (encoding == RawEncoding::Byte) return;
    w.Key("encoding");
    w.String(NameIn(kRawEncodings, encoding));
}

void WriteModeAndCurve(JsonWriter& w, const Fan& f, const BoardProfile& p)
{
    if (f.mode) {
        w.Key("mode");
        w.Raw("{");
        w.Key("space", true);
        w.String(NameOf(f.mode->at.space));
        w.Key("register");
        w.Hex(f.mode->at.index);
        w.Key("manual");
        w.Raw(std::to_string(f.mode->manual));
        w.Key("automatic");
        w.Raw(std::to_string(f.mode->automatic));
        w.Key("initial");
        w.String(NameIn(kModeNames, f.mode->initialAutomatic));
        w.Raw("}");
    }
    if (f.curve) {
        w.Key("curve");
        w.Raw("{");
        w.Key("source", true);
        w.String(p.temperatures[f.curve->source].label);
        w.Key("points");
        w.Raw("[");
        for (size_t i = 0; i < f.curve->points.size(); ++i) {
            if (i) w.Raw(", ");
            const double point[2] = {f.curve->points[i].celsius, f.curve->points[i].percent};
            w.Range(point);
        }
        w.Raw("]}");
    }
}

void WriteDuty(JsonWriter& w, const Fan& f)
{
    w.Key("duty");
    w.Raw("{");
    w.Key("space", true);
    w.String(NameOf(f.duty.space));
    w.Key("register");
    w.Hex(f.duty.index);
    WriteEncodingUnlessByte(w, f.dutyEncoding);
    WriteNumberUnless(w, "min", f.dutyMin, 0);
    w.Key("max");
    w.Raw(std::to_string(f.dutyMax));
    w.Key("inverted");
    w.Raw(f.dutyInverted ? "true" : "false");
    w.Key("initial");
    w.Raw(std::to_string(f.initialDuty));
    if (f.restore) {
        w.Key("restore");
        w.Raw(std::to_string(*f.restore));
    }
    w.Raw("}");
}

template <class T, class Write>
void WriteList(JsonWriter& w, const char* key, const std::vector<T>& items, Write write)
{
    w.Raw(",\n  ");
    w.Key(key, true);
    w.Raw("[");
    for (size_t i = 0; i < items.size(); ++i) {
        w.Raw(i ? ",\n    {" : "\n    {");
        write(items[i]);
        w.Raw("}");
    }
    w.Raw(items.empty() ? "]" : "\n  ]");
}

void WriteFixedBlock(JsonWriter& w, const FixedBlock& block)
{
    w.Key("space", true);
    w.String(block.space);
    const FixedSpace* space = FindFixedSpace(block.space);
    if (space && !space->selectors.empty()) {
        w.Key("selectors");
        w.Raw("{");
        for (size_t i = 0; i < space->selectors.size() && i < block.selectors.size(); ++i) {
            w.Key(space->selectors[i].first, i == 0);
            w.Raw(std::to_string(block.selectors[i]));
        }
        w.Raw("}");
    }
    w.Key("first");
    w.Raw(std::to_string(block.first));
    w.Key("values");
    w.Raw("[");
    for (size_t i = 0; i < block.values.size(); ++i) {
        if (i) w.Raw(i % 16 == 0 ? ",\n      " : ",");
        w.Raw(block.values[i] ? std::to_string(*block.values[i]) : "null");
    }
    w.Raw("]");
}

}  // namespace

const std::vector<FixedSpace>& FixedSpaces()
{
    static const std::vector<FixedSpace> spaces = {
        {"hwm", {{"BANK", 0xFF}}, 256},
        {"ec", {{"BANK", 0xFF}}, 256},
        {"sio", {{"LDN", 0xFF}}, 256},
        {"index-io", {{"PORT", 0xFFFF}}, 256},
        {"pci", {{"BUS", 0xFF}, {"DEV", 31}, {"FUNC", 7}}, 0x1000},
        {"io", {}, 0x10000},
        {"mem", {}, 0x100000000ull},
    };
    return spaces;
}

const FixedSpace* FindFixedSpace(std::string_view name)
{
    for (const FixedSpace& space : FixedSpaces())
        if (space.name == name) return &space;
    return nullptr;
}

std::string_view NameOf(LivingSpace space)
{
    return space == LivingSpace::Hwm ? "hwm" : "ec";
}

bool IsWord(RawEncoding encoding)
{
    return encoding != RawEncoding::Byte;
}

bool IsWord(SpeedEncoding encoding)
{
    return encoding == SpeedEncoding::RpmBigEndian || encoding == SpeedEncoding::RpmLittleEndian ||
           encoding == SpeedEncoding::TachometerBigEndian || encoding == SpeedEncoding::TachometerLittleEndian;
}

bool IsTachometer(SpeedEncoding encoding)
{
    return encoding == SpeedEncoding::Tachometer || encoding == SpeedEncoding::TachometerBigEndian ||
           encoding == SpeedEncoding::TachometerLittleEndian;
}

namespace {

std::vector<LivingRegister> RegistersFrom(const LivingRegister& at, bool word)
{
    if (!word) return {at};
    return {at, {at.space, uint8_t(at.index + 1)}};
}

}  // namespace

std::vector<LivingRegister> RegistersOf(const TemperatureSensor& sensor)
{
    std::vector<LivingRegister> registers = RegistersFrom(sensor.at, IsWord(sensor.encoding));
    if (sensor.fraction) registers.push_back(*sensor.fraction);
    return registers;
}

std::vector<LivingRegister> RegistersOf(const SpeedRegister& speed)
{
    return RegistersFrom(speed.at, IsWord(speed.encoding));
}

std::vector<LivingRegister> RegistersOf(const Voltage& voltage)
{
    return RegistersFrom(voltage.at, IsWord(voltage.encoding));
}

std::vector<LivingRegister> RegistersOf(const Fan& fan)
{
    std::vector<LivingRegister> registers = RegistersFrom(fan.duty, IsWord(fan.dutyEncoding));
    if (fan.mode) registers.push_back(fan.mode->at);
    return registers;
}

ProfileLoad ParseBoardProfile(std::string_view text, std::string_view source)
{
    ProfileLoad load;
    try {
        const Json document = JsonParser(text).Document();
        load.profile = ReadProfile(document);
    } catch (const ProfileError& error) {
        load.problem = std::string(source) + ":" + std::to_string(error.at.line) + ":" +
                       std::to_string(error.at.column) + ": " + error.what;
    }
    return load;
}

std::string BoardProfileJson(const BoardProfile& p)
{
    JsonWriter w;
    w.Raw("{\n  ");
    w.Key("velmsim-board", true);
    w.Raw(std::to_string(kProfileVersion));
    w.Raw(",\n  ");
    w.Key("name", true);
    w.String(p.name);
    w.Raw(",\n  ");
    w.Key("identification", true);
    w.Raw("{");
    w.Key("maker", true);
    w.String(p.maker);
    w.Key("product");
    w.String(p.product);
    w.Key("bios");
    w.String(p.bios);
    w.Raw("}");
    WriteList(w, "fans", p.fans, [&](const Fan& f) {
        w.Key("label", true);
        w.String(f.label);
        WriteDuty(w, f);
        w.Key("speed");
        w.Raw("[");
        for (size_t i = 0; i < f.speeds.size(); ++i) {
            const SpeedRegister& s = f.speeds[i];
            w.Raw(i ? ", {" : "{");
            w.Key("space", true);
            w.String(NameOf(s.at.space));
            w.Key("register");
            w.Hex(s.at.index);
            w.Key("encoding");
            w.String(NameIn(kSpeedEncodings, s.encoding));
            if (IsTachometer(s.encoding)) {
                w.Key("constant");
                w.Number(s.constant);
            }
            WriteNumberUnless(w, "factor", s.factor, 1);
            w.Raw("}");
        }
        w.Raw("]");
        w.Key("rpm");
        const double rpm[2] = {f.minRpm, f.maxRpm};
        w.Range(rpm);
        w.Key("lag");
        w.Number(f.lagSeconds);
        WriteLimits(w, f.limits);
        WriteModeAndCurve(w, f, p);
    });
    WriteList(w, "temperatures", p.temperatures, [&](const TemperatureSensor& t) {
        w.Key("label", true);
        w.String(t.label);
        w.Place(t.at);
        w.Key("encoding");
        w.String(NameIn(kRawEncodings, t.encoding));
        if (t.isSigned) w.Raw(", \"signed\": true");
        if (t.encoding != TemperatureEncoding::Byte || t.scale != 1) {
            w.Key("scale");
            w.Number(t.scale);
        }
        WriteNumberUnless(w, "offset", t.offset, 0);
        if (t.fraction) {
            w.Key("fraction");
            w.Raw("{");
            w.Key("space", true);
            w.String(NameOf(t.fraction->space));
            w.Key("register");
            w.Hex(t.fraction->index);
            w.Key("resolution");
            w.Number(t.fractionResolution);
            w.Raw("}");
        }
        w.Key("celsius");
        w.Number(t.celsius);
        w.Key("fan");
        if (t.moreFans.empty()) {
            w.String(p.fans[t.fan].label);
        } else {
            w.Raw("[");
            w.String(p.fans[t.fan].label);
            for (size_t fan : t.moreFans) {
                w.Raw(", ");
                w.String(p.fans[fan].label);
            }
            w.Raw("]");
        }
        w.Key("cooling");
        w.Number(t.coolingGain);
        w.Key("load_gain");
        w.Number(t.loadGain);
        w.Key("lag");
        w.Number(t.lagSeconds);
        WriteLimits(w, t.limits);
    });
    WriteList(w, "voltages", p.voltages, [&](const Voltage& v) {
        w.Key("label", true);
        w.String(v.label);
        w.Place(v.at);
        WriteEncodingUnlessByte(w, v.encoding);
        w.Key("step");
        w.Number(v.stepVolts);
        w.Key("divider");
        w.Number(v.divider);
        WriteNumberUnless(w, "offset", v.offset, 0);
        w.Key("nominal");
        w.Number(v.nominalVolts);
        w.Key("band");
        w.Number(v.bandSteps);
        w.Key("droop");
        w.Number(v.droopSteps);
        WriteLimits(w, v.limits);
    });
    w.Raw(",\n  ");
    w.Key("load", true);
    w.Raw("{");
    w.Key("on", true);
    w.Raw(p.load.on ? "true" : "false");
    w.Key("idle_seconds");
    w.Range(p.load.idleSeconds);
    w.Key("burst_seconds");
    w.Range(p.load.burstSeconds);
    w.Key("idle_load");
    w.Range(p.load.idleLoad);
    w.Key("burst_load");
    w.Range(p.load.burstLoad);
    w.Raw("},\n  ");
    w.Key("noise", true);
    w.Raw("{");
    w.Key("on", true);
    w.Raw(p.noise.on ? "true" : "false");
    w.Key("tachometer_rpm");
    w.Number(p.noise.tachometerRpm);
    w.Key("temperature_celsius");
    w.Number(p.noise.temperatureCelsius);
    w.Raw("}");
    WriteList(w, "registers", p.registers, [&](const FixedBlock& block) { WriteFixedBlock(w, block); });
    w.Raw("\n}\n");
    return w.Take();
}

uint64_t BoardProfileHash(const BoardProfile& profile)
{
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (unsigned char c : BoardProfileJson(profile)) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

}  // namespace velmsim
