// probe, read and write: one register at a time.
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "requests.h"
#include "velm_wmi.h"
#include "wide_text.h"

#include <cwctype>
#include <ostream>

namespace {

// ---- read's number formats, as rdmsr offers them ---------------------------

struct NumberFormat {
    bool decimal = false;
    std::optional<NumberPair> bits;  // HIGH:LOW
};

// The width comes from the hex digits of the highest value, so it is a multiple of four: a maximum
// of 0xff gives 8 bits, and 0x1f would give 8 as well. The first value's width stands for all
// values of the device.
unsigned ValueBits(const Device& device, const Numbers& at)
{
    if (device.joinedValues) return 64;
    return 4 * HexDigits(ValueMax(device, device.values[0], at));
}

NumberFormat ParseNumberFormat(const Options& options, const Request& request)
{
    NumberFormat format{options.decimal, std::nullopt};
    if (!options.bits) return format;
    const unsigned width = ValueBits(request.device, request.at);
    // 0xFFFF bounds only the parsing. A bit number such as 70 passes here, so that the width check
    // below can answer with the bits the device really has.
    format.bits = ParseNumberPair(*options.bits, L':', 0xFFFF);
    if (!format.bits) throw UsageError{L"--bits must be HIGH:LOW, not \"" + *options.bits + L"\""};
    if (format.bits->left < format.bits->right)
        throw UsageError{L"--bits " + *options.bits + L" is reversed: HIGH must not be below LOW"};
    // LOW is not above HIGH by now, so testing HIGH covers both.
    if (format.bits->left >= width)
        throw UsageError{L"--bits " + *options.bits + L": " + DeviceWords(request.device) + L" values have bits " +
                         std::to_wstring(width - 1) + L" to 0"};
    return format;
}

// Moves the field down to bit 0 and clears the rest: bits 7:4 of 0xa5 give 0xa.
uint64_t BitField(uint64_t value, const NumberPair& bits)
{
    const unsigned width = bits.left - bits.right + 1;
    // Shifting a 64-bit number by 64 is undefined, so the full field 63:0 needs a mask of its own.
    const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
    return (value >> bits.right) & mask;
}

unsigned BitFieldDigits(const NumberPair& bits)
{
    // Rounds up to whole digits: 7:4 has four bits and takes one digit, 8:4 has five and takes
    // two.
    return (bits.left - bits.right) / 4 + 1;
}

// The values to print: with --bits a field of each, or of the one 64-bit
// value that joined halves make.
std::vector<FormattedValue> FormatValues(const Request& request, const Numbers& values, const NumberFormat& format)
{
    const Device& device = request.device;
    if (!format.bits) return PlainValues(device, request.at, values);
    const NumberPair& bits = *format.bits;
    // values[0] is the upper half: 1 and 2 make 0x100000002. Joining before the field is cut out
    // lets HIGH:LOW reach across the halves.
    if (device.joinedValues)
        return {{L"VALUE", BitField(uint64_t(values[0]) << 32 | values[1], bits), BitFieldDigits(bits)}};
    std::vector<FormattedValue> formatted;
    for (size_t i = 0; i < device.values.size(); ++i)
        formatted.push_back({device.values[i].name, BitField(values[i], bits), BitFieldDigits(bits)});
    return formatted;
}

Json JsonFormatted(const std::vector<FormattedValue>& values)
{
    Json json = Json::object();
    for (const FormattedValue& value : values) json[Utf8Of(value.name)] = value.value;
    return json;
}

// The part that the JSON of read and write has in common; the callers append their own keys after
// it, in the order they are to appear.
Json JsonRequest(const Request& request, const std::wstring& exportName, bool supported)
{
    return {{"device", JsonText(DeviceWords(request.device))},
            {"export", JsonText(exportName)},
            {"at", JsonFields(request.device.at, request.at)},
            {"supported", supported}};
}

std::wstring JsonRead(const Session& session, const Request& request, bool supported, bool ok, const Numbers& values,
                      const NumberFormat& format)
{
    const Device& device = request.device;
    Json json = JsonRequest(request, ReadExport(session, device), supported);
    json["ok"] = ok;
    // A failed read gets no values, so its zeros cannot be taken for register contents.
    if (ok) {
        // The whole values are given even with --bits; the cut-out field comes in addition, under
        // a key of its own. --decimal plays no part in JSON.
        json["values"] = JsonFields(device.values, values);
        if (format.bits)
            json["field"] = {{"high", format.bits->left},
                             {"low", format.bits->right},
                             {"values", JsonFormatted(FormatValues(request, values, format))}};
        AddJsonNote(json, device, request.at, values);
    }
    return JsonLine(json);
}

void PrintRead(Session& session, const Request& request, const Numbers& values, const NumberFormat& format)
{
    session.out << FormattedText(FormatValues(request, values, format), format.decimal) << L'\n';
    // The note is made from the whole values, not from the field that --bits selects.
    const std::wstring note = NoteText(request.device, request.at, values);
    if (!note.empty()) session.out << request.device.noteName << L": " << note << L'\n';
}

// ---- write: confirmation and mask -----------------------------------------

struct WritePlan {
    // Holds the values as typed until MergeMask replaces them with the merged one.
    Request request;  // the values to write, merged with the mask
    std::optional<uint32_t> mask;
    // Filled by MergeMask, and only when there is a mask.
    Numbers before{};  // the register's value before a masked write
};

std::optional<uint32_t> ParseMask(const Options& options, const Request& request)
{
    if (!options.mask) return std::nullopt;
    const Device& device = request.device;
    // MergeMask works on values[0] alone, so a device with several values has to be refused here.
    if (device.values.size() != 1)
        throw UsageError{L"--mask is for registers of one value, not " + DeviceWords(device)};
    return ParseField({.name = L"--mask"}, *options.mask, ValueMax(device, device.values[0], request.at));
}

std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring Trimmed(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    // Past this test there is a character to keep, so the search from the end below finds one too.
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// i2cset's question.
bool Confirmed(Session& session, const WritePlan& plan)
{
    // The question shows plan.request as it will be written, so MergeMask must have run before:
    // with a mask, the user sees the merged value next to the old one.
    const Request& request = plan.request;
    const Device& device = request.device;
    std::wstring question = L"velmctl: write " + ValuesText(device, request.at, request.values);
    if (plan.mask)
        question += L" (was " + ValuesText(device, request.at, plan.before) + L", mask " +
                    Hex(*plan.mask, HexDigits(ValueMax(device, device.values[0], request.at))) + L")";
    question += L" to " + DeviceWords(device) + FieldsText(device.at, request.at) + L" through " +
                WriteExport(session, device) + L"? [y/N] ";
    return ConfirmedAtConsole(session, question);
}

std::wstring JsonWrite(const Session& session, const WritePlan& plan, bool supported, bool ok,
                       const std::optional<Numbers>& readBack)
{
    const Request& request = plan.request;
    const Device& device = request.device;
    Json json = JsonRequest(request, WriteExport(session, device), supported);
    // ok speaks of the write alone. After a write whose read-back failed it is true and
    // "read_back" is absent; the exit status tells of the failure.
    json["ok"] = ok;
    json["values"] = JsonFields(device.values, request.values);
    if (plan.mask) {
        json["mask"] = *plan.mask;
        json["before"] = JsonFields(device.values, plan.before);
    }
    if (readBack) json["read_back"] = JsonFields(device.values, *readBack);
    return JsonLine(json);
}

// Reads the register back; warns when it holds something else.
std::optional<Numbers> ReadBack(Session& session, const Request& request)
{
    Numbers values{};
    if (!Read(session, request, values)) {
        session.err << CallFailed(ReadExport(session, request.device));
        return std::nullopt;
    }
    // A difference is only a warning: the values are still returned, and the command does not fail
    // because of it.
    if (values != request.values)
        session.err << L"velmctl: read back " << ValuesText(request.device, request.at, values) << L", not the "
                    << ValuesText(request.device, request.at, request.values) << L" written\n";
    return values;
}

// Read, merge, write: only the masked bits change.
bool MergeMask(Session& session, WritePlan& plan)
{
    // Without a mask the register is not read before the write.
    if (!plan.mask) return true;
    if (!Read(session, plan.request, plan.before)) {
        session.err << CallFailed(ReadExport(session, plan.request.device));
        return false;
    }
    // Bits outside the mask come from the register, bits inside from the command line: before
    // 0xa5, mask 0x0f and typed 0x3c give 0xa0 | 0x0c = 0xac. Typed bits outside the mask are
    // dropped.
    plan.request.values[0] = (plan.before[0] & ~*plan.mask) | (plan.request.values[0] & *plan.mask);
    return true;
}

}  // namespace

bool CanConfirm(const Console& console)
{
    return console.inputIsConsole && console.outputIsConsole;
}

bool ConfirmedAtConsole(Session& session, const std::wstring& question)
{
    // The question goes to stderr, which keeps it out of the command's output. It ends without a
    // line break, so it is flushed to be visible before the wait for an answer.
    session.err << question << std::flush;
    // A console without a reader, or a reader with no answer, counts as an empty line and so as a
    // no.
    const auto answer = session.console.readLine ? session.console.readLine() : std::nullopt;
    const std::wstring word = Lowered(Trimmed(answer.value_or(L"")));
    return word == L"y" || word == L"yes";
}

int RunProbe(Session& session, Args args)
{
    if (!args.empty()) throw UsageError{L"probe takes no arguments"};
    const int status = session.Connect(false);
    // Not supported is a valid answer for probe: it is printed like the other one, and also
    // returned as the exit status. Other failures end without a line on the output.
    if (status != kExitOk && status != kExitNotSupported) return status;
    const bool supported = status == kExitOk;
    if (session.options.json)
        session.out << JsonLine({{"supported", supported}});
    else
        session.out << (supported ? L"supported\n" : L"not supported\n");
    return status;
}

int RunRead(Session& session, Args args)
{
    // The request and its number format are parsed before connecting, so a usage error is reported
    // without a call to the firmware.
    const Request request = ParseRequest(args, false);
    const NumberFormat format = ParseNumberFormat(session.options, request);
    const int status = session.Connect(false);
    if (status != kExitOk) {
        // With --json an unsupported machine still yields an object, with supported and ok false;
        // other connection failures give only the status.
        if (session.options.json && status == kExitNotSupported)
            session.out << JsonRead(session, request, false, false, {}, format);
        return status;
    }
    Numbers values{};
    const bool ok = Read(session, request, values);
    // Printed before ok is tested, so a failed read also leaves its JSON object next to the
    // message on stderr.
    if (session.options.json) session.out << JsonRead(session, request, true, ok, values, format);
    if (!ok) {
        session.err << CallFailed(ReadExport(session, request.device));
        return kExitCallFailed;
    }
    if (!session.options.json) PrintRead(session, request, values, format);
    return kExitOk;
}

// The order matters: arguments, mask and the means to confirm are checked before connecting; the
// mask is merged before the question, so that the user confirms the final value; the write comes
// after the answer, and the read-back last. A return at an earlier step leaves the register
// unwritten.
int RunWrite(Session& session, Args args)
{
    WritePlan plan{ParseRequest(args, true), std::nullopt};
    plan.mask = ParseMask(session.options, plan.request);
    const bool json = session.options.json;
    // Asked before connecting, so a script without --yes stops before the register is even read
    // for a mask.
    if (!session.options.yes && !CanConfirm(session.console))
        throw UsageError{L"write asks for confirmation at a console; with input or output redirected it needs --yes"};
    const int status = session.Connect(false);
    if (status != kExitOk) {
        if (json && status == kExitNotSupported) session.out << JsonWrite(session, plan, false, false, std::nullopt);
        return status;
    }
    if (!MergeMask(session, plan)) return kExitCallFailed;
    if (!session.options.yes && !Confirmed(session, plan)) {
        session.err << L"velmctl: not written\n";
        return kExitNotConfirmed;
    }
    if (!Write(session, plan.request)) {
        if (json) session.out << JsonWrite(session, plan, true, false, std::nullopt);
        session.err << CallFailed(WriteExport(session, plan.request.device));
        return kExitCallFailed;
    }
    // A masked write is read back even without --read-back.
    const bool readBack = session.options.readBack || plan.mask;
    const std::optional<Numbers> after = readBack ? ReadBack(session, plan.request) : std::nullopt;
    if (json)
        session.out << JsonWrite(session, plan, true, true, after);
    else if (after)
        session.out << ValuesText(plan.request.device, plan.request.at, *after) << L'\n';
    // The value has been written by now, but a read-back that was due and failed still makes the
    // command fail.
    return readBack && !after ? kExitCallFailed : kExitOk;
}
