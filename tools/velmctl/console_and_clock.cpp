#include "console_and_clock.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace {

// Older headers lack it; consoles that do not know it refuse it.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;

bool IsConsole(DWORD standardHandle)
{
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

bool EnableColour()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(output, &mode) && SetConsoleMode(output, mode | kVirtualTerminalProcessing);
}

std::optional<std::wstring> ReadConsoleLine()
{
    std::wstring line;
    if (!std::getline(std::wcin, line)) return std::nullopt;
    return line;
}

// By the console's cursor, which every console has (Wine's takes no escape
// sequence for it).
void MoveUpByCursor(std::wostream& out, unsigned lines)
{
    out.flush();
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    const SHORT top = static_cast<SHORT>(std::max(0, info.dwCursorPosition.Y - static_cast<int>(lines)));
    SetConsoleCursorPosition(output, COORD{0, top});
}

HANDLE InterruptEvent()
{
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnInterrupt(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
    SetEvent(InterruptEvent());
    return TRUE;
}

bool WaitUnlessInterrupted(uint32_t ms)
{
    static const bool handling = SetConsoleCtrlHandler(OnInterrupt, TRUE);
    (void)handling;
    return WaitForSingleObject(InterruptEvent(), ms) == WAIT_TIMEOUT;
}

}  // namespace

Surroundings RealSurroundings()
{
    Surroundings surroundings;
    Console& console = surroundings.console;
    console.inputIsConsole = IsConsole(STD_INPUT_HANDLE);
    console.outputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
    console.errorIsConsole = IsConsole(STD_ERROR_HANDLE);
    console.colour = console.outputIsConsole && EnableColour();
    console.readLine = ReadConsoleLine;
    console.moveUp = MoveUpByCursor;
    surroundings.clock = {GetTickCount64, WaitUnlessInterrupted};
    return surroundings;
}
