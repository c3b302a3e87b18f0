// Register requests of read, write and report: arguments parsed against a
// device's fields, the calls through its exports, and the values as text.
#pragma once

#include "devices.h"
#include "output.h"
#include "session.h"

#include <span>
#include <string>

uint32_t ParseField(const Field& field, const std::wstring& text, uint32_t max);
std::wstring FieldNames(const std::vector<Field>& fields);
// " INDEX=0x60" or " BANK=0x01 INDEX=0x30": each field with its number.
std::wstring FieldsText(const std::vector<Field>& fields, std::span<const uint32_t> numbers);

std::wstring DeviceWords(const Device& device);
std::wstring DeviceSynopsis(const Device& device, bool write);

struct Request {
    const Device& device;
    Numbers at{};
    Numbers values{};
};

Request ParseRequest(Args args, bool write);

// --threaded takes the _thread export where the device has one.
template <class Fn>
bool UsesThreaded(const Session& session, Fn threadedExport)
{
    return session.options.threaded && threadedExport != nullptr;
}

bool Read(const Session& session, const Request& request, Numbers& values);
bool Write(const Session& session, const Request& request);
std::wstring ReadExport(const Session& session, const Device& device);
std::wstring WriteExport(const Session& session, const Device& device);

// Whether a write can be asked about: input and output are a console.
bool CanConfirm(const Console& console);
// Asks question on stderr; only y or yes goes ahead.
bool ConfirmedAtConsole(Session& session, const std::wstring& question);

// The message of a library call that returned false, with the reason the
// library gives for it.
std::wstring CallFailed(const std::wstring& exportName);

// A value as it is printed: its name, and the hex digits it takes.
struct FormattedValue {
    std::wstring name;
    uint64_t value;
    unsigned hexDigits;
};

// The device's values, each at the width of its field.
std::vector<FormattedValue> PlainValues(const Device& device, const Numbers& at, const Numbers& values);
// "0x26", or "HI=0x00000001 LO=0x00000002" for several values.
std::wstring FormattedText(const std::vector<FormattedValue>& values, bool decimal);
std::wstring ValuesText(const Device& device, const Numbers& at, const Numbers& values);
std::wstring NoteText(const Device& device, const Numbers& at, const Numbers& values);
// The remark as a member of the JSON object, "vendor":"...", when there is one.
void AddJsonNote(Json& object, const Device& device, const Numbers& at, const Numbers& values);
