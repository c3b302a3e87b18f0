// velmctl's option parser: any command line is parsed or refused as a
// usage error, and the options parsed give back the same options when
// written out as words and parsed again.
#include "fuzz/fuzz_check.h"
#include "tools/velmctl/options.h"

#include <vector>

namespace {

// Words apart at each NUL; argv[0] is the program.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words{L"velmctl"};
    size_t start = 0;
    for (size_t end; (end = text.find(L'\0', start)) != std::wstring::npos; start = end + 1)
        words.push_back(text.substr(start, end - start));
    words.push_back(text.substr(start));
    return words;
}

Options Parse(std::vector<std::wstring> words)
{
    std::vector<wchar_t*> argv;
    for (std::wstring& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(words.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Options options;
    try {
        options = Parse(Words(WideText(data, size)));
    } catch (const UsageError& error) {
        FuzzCheck(!error.message.empty(), "a refusal says why");
        return 0;
    }
    std::vector<std::wstring> again{L"velmctl"};
    for (const std::wstring& word : OptionWords(options)) again.push_back(word);
    FuzzCheck(Parse(again) == options, "options written out parse back to themselves");
    for (const std::wstring& word : options.words) FuzzCheck(!word.starts_with(L"-"), "no argument is an option");
    if (options.words.empty()) return 0;
    try {
        CheckOptionsFor(options, options.words[0]);
    } catch (const UsageError& error) {
        FuzzCheck(!error.message.empty(), "a refusal says why");
    }
    OptionsHelpFor(options.words[0]);
    return 0;
}
