/*
 * Gives velmctl its real console, clock and output streams. HandleBuffer collects wide text and
 * writes it to a standard handle, as UTF-16 to a console and as UTF-8 to a file or pipe.
 * StandardStreams wraps one for output and one for errors, and its Finish has to run last, as it
 * writes what the buffers still hold. RealSurroundings bundles the console functions with a clock
 * whose waits end when the control handler sets a shared event.
 */
#include "console_and_clock.h"

#include <windows.h>

#include <iostream>
#include <string>

namespace {

constexpr size_t kBufferUnits = 4096;

// Older headers lack it; consoles that do not know it refuse it.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;

// The NUL device is a character device too, so the file type alone is not enough; GetConsoleMode
// succeeds only on a console.
bool IsConsole(DWORD standardHandle)
{
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// Adds the flag to the current mode so the other settings survive. False when the console refuses
// it, and output then stays without colour.
bool EnableColour()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(output, &mode) && SetConsoleMode(output, mode | kVirtualTerminalProcessing);
}

std::optional<std::wstring> ReadConsoleLine()
{
    std::wstring line;
    // End of input gives nothing, which differs from an empty line the user entered.
    if (!std::getline(std::wcin, line)) return std::nullopt;
    return line;
}

// By the console's cursor, which every console has (Wine's takes no escape
// sequence for it).
void MoveUpByCursor(std::wostream& out, unsigned lines)
{
    // Text still in the buffer would move the cursor after its position is read, so it goes out
    // first.
    out.flush();
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) return;
    // Stops at the top row: from row 5, going up 20 lines gives 0, not -15.
    const SHORT top = static_cast<SHORT>(std::max(0, info.dwCursorPosition.Y - static_cast<int>(lines)));
    SetConsoleCursorPosition(output, COORD{0, top});
}

HANDLE InterruptEvent()
{
    // Manual reset and never reset here: after one Ctrl-C, every later wait ends at once too.
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

// Windows calls this on a thread of its own, so it only sets the event. Returning TRUE keeps the
// default handler from ending the process.
BOOL WINAPI OnInterrupt(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
    SetEvent(InterruptEvent());
    return TRUE;
}

bool WaitUnlessInterrupted(uint32_t ms)
{
    // The static initialiser installs the handler once, at the first wait; until then Ctrl-C ends
    // the process as usual.
    static const bool handling = SetConsoleCtrlHandler(OnInterrupt, TRUE);
    (void)handling;
    // True when the full time passed, false when interrupted.
    return WaitForSingleObject(InterruptEvent(), ms) == WAIT_TIMEOUT;
}

bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

// A stream buffer over a standard handle that it does not close. The first failed write is
// remembered in error_, and from then on nothing more is written.
class HandleBuffer : public std::wstreambuf {
public:
    explicit HandleBuffer(DWORD standardHandle)
        : handle_(GetStdHandle(standardHandle)), console_(IsConsole(standardHandle))
    {
        setp(units_, units_ + kBufferUnits);
    }

    // 0 while every write went through.
    DWORD Error() const { return error_; }

    // Writes what is left, a lone half of a character pair included.
    void Finish()
    {
        // Drain may hold back one high surrogate; no partner will come now, so it is written
        // alone.
        Drain();
        if (pptr() != pbase()) Write(pbase(), pptr() - pbase());
        setp(units_, units_ + kBufferUnits);
    }

protected:
    int_type overflow(int_type c) override
    {
        // Makes room before the character is stored. On failure the end-of-file result sets the
        // stream's error state.
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }

    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes the buffer but for a trailing high surrogate, whose pair comes
    // with the next write; false once a write failed.
    bool Drain()
    {
        const ptrdiff_t count = pptr() - pbase();
        const bool keepLast = count > 0 && IsHighSurrogate(pbase()[count - 1]);
        const wchar_t last = keepLast ? pbase()[count - 1] : L'\0';
        const bool written = Write(pbase(), keepLast ? count - 1 : count);
        // The buffer is emptied even after a failed write, so that text is dropped, not tried
        // again.
        setp(units_, units_ + kBufferUnits);
        if (keepLast) {
            // With the pair split over two writes, each half would be converted alone and the
            // character lost.
            units_[0] = last;
            pbump(1);
        }
        return written;
    }

    bool Write(const wchar_t* text, ptrdiff_t count)
    {
        if (error_) return false;
        if (count == 0) return true;
        return console_ ? WriteToConsole(text, static_cast<DWORD>(count)) : WriteUtf8(text, count);
    }

    bool WriteToConsole(const wchar_t* text, DWORD count)
    {
        // A call may take only part of the text, so the loop goes on with the rest; no progress
        // counts as failure.
        while (count) {
            DWORD written = 0;
            if (!WriteConsoleW(handle_, text, count, &written, nullptr) || written == 0) return Failed();
            text += written;
            count -= written;
        }
        return true;
    }

    // Lines end in CR LF, as the C runtime's text mode wrote them before.
    bool WriteUtf8(const wchar_t* text, ptrdiff_t count)
    {
        std::wstring lines;
        for (const wchar_t* end = text + count; text != end; ++text) {
            // "a\nb" goes out as the four bytes a, CR, LF, b.
            if (*text == L'\n') lines += L'\r';
            lines += *text;
        }
        const int units = static_cast<int>(lines.size());
        int size = WideCharToMultiByte(CP_UTF8, 0, lines.data(), units, nullptr, 0, nullptr, nullptr);
        std::string bytes(size, '\0');
        WideCharToMultiByte(CP_UTF8, 0, lines.data(), units, bytes.data(), size, nullptr, nullptr);
        for (const char* next = bytes.data(); size > 0;) {
            DWORD written = 0;
            if (!WriteFile(handle_, next, static_cast<DWORD>(size), &written, nullptr) || written == 0) return Failed();
            next += written;
            size -= static_cast<int>(written);
        }
        return true;
    }

    bool Failed()
    {
        error_ = GetLastError();
        // A call that succeeded but wrote nothing may leave no error code, and a zero here would
        // read as success.
        if (!error_) error_ = ERROR_WRITE_FAULT;
        return false;
    }

    HANDLE handle_;
    bool console_;
    DWORD error_ = 0;
    wchar_t units_[kBufferUnits];
};

StandardStreams::StandardStreams()
    : outBuffer_(std::make_unique<HandleBuffer>(STD_OUTPUT_HANDLE)),
      errBuffer_(std::make_unique<HandleBuffer>(STD_ERROR_HANDLE)), out_(outBuffer_.get()), err_(errBuffer_.get())
{
    // As the standard streams: errors show at once, after the output before them.
    err_.setf(std::ios::unitbuf);
    // Tied, so pending output is flushed before each error text and the two keep their order on a
    // shared console.
    err_.tie(&out_);
}

StandardStreams::~StandardStreams()
{
    Finish();
}

// Returns the output's first error, or 0; errors of the error stream are not reported. A second
// call, as from the destructor, finds the buffers empty.
uint32_t StandardStreams::Finish()
{
    out_.flush();
    outBuffer_->Finish();
    err_.flush();
    errBuffer_->Finish();
    return outBuffer_->Error();
}

Surroundings RealSurroundings()
{
    Surroundings surroundings;
    Console& console = surroundings.console;
    console.inputIsConsole = IsConsole(STD_INPUT_HANDLE);
    console.outputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
    console.errorIsConsole = IsConsole(STD_ERROR_HANDLE);
    // Colour is tried only on a console, since turning it on changes the console's mode.
    console.colour = console.outputIsConsole && EnableColour();
    console.readLine = ReadConsoleLine;
    console.moveUp = MoveUpByCursor;
    surroundings.clock = {GetTickCount64, WaitUnlessInterrupted};
    return surroundings;
}
