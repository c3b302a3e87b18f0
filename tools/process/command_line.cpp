/*
 * Finds where the running executable lies and quotes words for a child's command line by the
 * backslash rules of CommandLineToArgvW.
 */
#include "command_line.h"

#include <windows.h>

std::wstring ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        // A path that does not fit fills the whole buffer, so a length equal to its size means cut
        // off: double and ask again.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

std::wstring ExecutableFolder()
{
    const std::wstring path = ExecutablePath();
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring QuotedArgument(const std::wstring& word)
{
    // An empty word is quoted as well, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows: then each is doubled, and the quote escaped.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes stand before the closing quote, so two become four.
    return text + std::wstring(backslashes * 2, L'\\') + L"\"";
}
