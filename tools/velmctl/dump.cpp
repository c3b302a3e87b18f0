// dump: a register space or a range of it, as a table, JSON or CSV.
#include "commands.h"
#include "numbers.h"
#include "output.h"
#include "spaces.h"

#include <algorithm>
#include <ostream>

namespace {

// The caller counts the unreadable registers, so the JSON itself tells a partial dump from a whole
// one, not just the exit code.
std::wstring JsonDump(const SpaceRequest& request, const Sample& sample, size_t unreadable)
{
    Json json = Json::object();
    json["space"] = JsonText(request.space->name);
    json["selectors"] = JsonSelectors(request);
    json["first"] = request.first;
    json["last"] = request.last;
    json["values"] = JsonSample(sample);
    json["unreadable"] = unreadable;
    return JsonLine(json);
}

// One row per register, the unreadable ones too, with nothing after the comma, so row i stands for
// address first + i. Addresses are hex and values decimal: a register holding 0xFF gives 255.
std::wstring CsvDump(const SpaceRequest& request, const Sample& sample)
{
    std::wstring csv = L"address,value\n";
    for (size_t i = 0; i < sample.size(); ++i)
        csv += Hex(request.first + i, AddressDigits(request)) + L"," + (sample[i] ? std::to_wstring(*sample[i]) : L"") +
               L"\n";
    return csv;
}

}  // namespace

int RunDump(Session& session, Args args)
{
    const SpaceRequest request = ParseSpaceRequest(args, session.options, L"dump");
    if (const int status = session.Connect(false); status != kExitOk) return status;
    bool burstFailureSaid = false;
    const Sample sample = ReadSpace(session, request, burstFailureSaid);
    const size_t unreadable = std::count(sample.begin(), sample.end(), std::nullopt);
    if (session.options.json)
        session.out << JsonDump(request, sample, unreadable);
    else if (session.options.csv)
        session.out << CsvDump(request, sample);
    else
        session.out << RegisterTable(request.first, sample, {AddressDigits(request)});
    // The dump is already out by now: unreadable registers change the exit code and add a line on
    // the error stream, but do not hold back the values that were read.
    if (!unreadable) return kExitOk;
    session.err << L"velmctl: " << unreadable << L" of " << sample.size() << L" registers of " << SpaceWords(request)
                << L" could not be read (XX)\n";
    return kExitCallFailed;
}
