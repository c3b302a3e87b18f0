/*
 * Turns the simulator's wide-character records into narrow strings for the tests to compare.
 */
#include "support/sim_records.h"

#include "support/debug_lines.h"
#include "velmsim.h"

std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    // Anything beyond ASCII becomes a question mark, one for each wchar_t.
    for (wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

namespace {

template <class Reader>
std::string ReadText(Reader reader)
{
    // The first call passes no buffer and gives the length; the extra element leaves room for a
    // terminator, and the resize to the second call's result drops it again.
    std::wstring text(reader(nullptr, 0) + 1, L'\0');
    text.resize(reader(text.data(), text.size()));
    return Narrow(text);
}

}  // namespace

std::vector<std::string> ExecTexts()
{
    std::vector<std::string> texts;
    for (unsigned i = 0, count = VelmSim_ExecCount(); i < count; ++i)
        texts.push_back(
            ReadText([i](wchar_t* buffer, size_t capacity) { return VelmSim_ExecText(i, buffer, capacity); }));
    return texts;
}

std::string ExecPath(unsigned index)
{
    return ReadText([index](wchar_t* buffer, size_t capacity) { return VelmSim_ExecPath(index, buffer, capacity); });
}

std::string InstancePath()
{
    return ReadText([](wchar_t* buffer, size_t capacity) { return VelmSim_InstancePath(buffer, capacity); });
}
