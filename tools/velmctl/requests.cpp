/*
 * Turns command-line words into a Request checked against the device's field tables, carries it
 * out through the device's functions and puts the resulting numbers into words. ParseRequest does
 * its checking before any firmware call; Read and Write pass the numbers on unchecked, so a
 * Request built by hand must already be in range. The export names used in messages come from the
 * same UsesThreaded test as the calls, so a message names the function that ran.
 */
#include "requests.h"

#include "last_status.h"
#include "numbers.h"
#include "output.h"
#include "wide_text.h"

namespace {

// Several devices can share a name and differ in variant, so the search goes on past a name that
// matches without its width. named then separates a missing width from an unknown device.
const Device& FindRequestDevice(Args args, bool write)
{
    if (args.empty())
        throw UsageError{L"which device? (velmctl help " + std::wstring(write ? L"write" : L"read") + L")"};
    bool named = false;
    for (const Device& device : Devices()) {
        if (args[0] != device.name) continue;
        named = true;
        if (!device.variant || (args.size() > 1 && args[1] == device.variant)) return device;
    }
    if (named) throw UsageError{args[0] + L" needs its width: byte, word or dword"};
    throw UsageError{L"unknown device \"" + args[0] + L"\""};
}

}  // namespace

uint32_t ParseField(const Field& field, const std::wstring& text, uint32_t max)
{
    const auto value = ParseNumber(text, max);
    // A width is an access size in bytes, so being within max is not enough: 3 is refused although
    // it lies between 1 and 4.
    if (field.isByteWidth) {
        if (!value || !(*value == 1 || *value == 2 || *value == 4))
            throw UsageError{std::wstring(field.name) + L" must be 1, 2 or 4 (bytes), not \"" + text + L"\""};
        return *value;
    }
    if (!value)
        throw UsageError{std::wstring(field.name) + L" must be a number from 0 to " + Hex(max, 1) +
                         L" (decimal or 0x-hex), not \"" + text + L"\""};
    return *value;
}

std::wstring FieldNames(const std::vector<Field>& fields)
{
    std::wstring names;
    for (const Field& field : fields) names += std::wstring(L" ") + field.name;
    return names;
}

std::wstring FieldsText(const std::vector<Field>& fields, std::span<const uint32_t> numbers)
{
    std::wstring text;
    // numbers needs at least one entry per field. Hex is padded to the digits of the field's max,
    // so 5 in a field up to 0xFF prints as 0x05, while a byte width prints in decimal.
    for (size_t i = 0; i < fields.size(); ++i)
        text += L" " + std::wstring(fields[i].name) + L"=" +
                (fields[i].isByteWidth ? std::to_wstring(numbers[i]) : Hex(numbers[i], HexDigits(fields[i].max)));
    return text;
}

std::wstring DeviceWords(const Device& device)
{
    return std::wstring(device.name) + (device.variant ? std::wstring(L" ") + device.variant : L"");
}

std::wstring DeviceSynopsis(const Device& device, bool write)
{
    return DeviceWords(device) + FieldNames(device.at) + (write ? FieldNames(device.values) : L"");
}

Request ParseRequest(Args args, bool write)
{
    Request request{FindRequestDevice(args, write)};
    const Device& device = request.device;
    if (write && !device.write) throw UsageError{std::wstring(device.name) + L" is read only"};
    // Drops the device name, and its variant if it has one, so that args[0] is the first address
    // field.
    args = args.subspan(device.variant ? 2 : 1);
    const size_t valueCount = write ? device.values.size() : 0;
    if (args.size() != device.at.size() + valueCount)
        throw UsageError{L"usage: velmctl " + std::wstring(write ? L"write " : L"read ") +
                         DeviceSynopsis(device, write)};
    // The address comes first because the bounds check and the limits of the values both depend on
    // it. A spaceSize of 0 skips the bounds check.
    for (size_t i = 0; i < device.at.size(); ++i) request.at[i] = ParseField(device.at[i], args[i], device.at[i].max);
    // Refused here, before any call: an access past the end would wrap to
    // address 0 or reach a register the caller never named.
    if (device.spaceSize && AccessLast(device, request.at) >= device.spaceSize)
        throw UsageError{DeviceWords(device) + FieldsText(device.at, request.at) +
                         L" runs past the end of its space, " +
                         Hex(device.spaceSize - 1, HexDigits(device.spaceSize - 1))};
    // Values follow the address fields: with two of those, value 0 is args[2]. Its limit is taken
    // for the address just parsed, not from the field alone.
    for (size_t i = 0; i < valueCount; ++i) {
        const Field& field = device.values[i];
        request.values[i] = ParseField(field, args[device.at.size() + i], ValueMax(device, field, request.at));
    }
    return request;
}

// The result goes to values; request.values holds what a write sends and is not touched.
bool Read(const Session& session, const Request& request, Numbers& values)
{
    const Device& device = request.device;
    // With --threaded, a device that has no threaded export is still read, through its plain one.
    const ReadFn read = UsesThreaded(session, device.readThreaded) ? device.readThreaded : device.read;
    return read(request.at, values);
}

bool Write(const Session& session, const Request& request)
{
    const Device& device = request.device;
    const WriteFn write = UsesThreaded(session, device.writeThreaded) ? device.writeThreaded : device.write;
    return write(request.at, request.values);
}

std::wstring ReadExport(const Session& session, const Device& device)
{
    return ExportName(L"read", device, UsesThreaded(session, device.readThreaded));
}

std::wstring WriteExport(const Session& session, const Device& device)
{
    return ExportName(L"write", device, UsesThreaded(session, device.writeThreaded));
}

std::wstring CallFailed(const std::wstring& exportName)
{
    return L"velmctl: " + exportName + L" failed: the firmware did not carry out the request\n" + LastStatusLine();
}

std::vector<FormattedValue> PlainValues(const Device& device, const Numbers& at, const Numbers& values)
{
    std::vector<FormattedValue> formatted;
    for (size_t i = 0; i < device.values.size(); ++i) {
        const Field& field = device.values[i];
        // The digits come from the largest value possible at this address, so leading zeros show
        // the width: 0x26 with a limit of 0xFFFF prints as 0x0026.
        formatted.push_back({field.name, values[i], HexDigits(ValueMax(device, field, at))});
    }
    return formatted;
}

std::wstring FormattedText(const std::vector<FormattedValue>& values, bool decimal)
{
    std::wstring text;
    for (const FormattedValue& value : values) {
        if (!text.empty()) text += L' ';
        // A lone value stands without its name. The decimal form ignores hexDigits and is not
        // padded.
        if (values.size() > 1) text += value.name + L"=";
        text += decimal ? std::to_wstring(value.value) : Hex(value.value, value.hexDigits);
    }
    return text;
}

std::wstring ValuesText(const Device& device, const Numbers& at, const Numbers& values)
{
    return FormattedText(PlainValues(device, at, values), false);
}

std::wstring NoteText(const Device& device, const Numbers& at, const Numbers& values)
{
    // A device without a note function gives an empty text, which AddJsonNote takes as no member
    // to add.
    return device.note ? device.note(at, values) : std::wstring();
}

void AddJsonNote(Json& object, const Device& device, const Numbers& at, const Numbers& values)
{
    const std::wstring note = NoteText(device, at, values);
    if (!note.empty()) object[Utf8Of(device.noteName)] = JsonText(note);
}
