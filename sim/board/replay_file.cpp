// VELMSIM_REPLAY: the recording's file, read whole or not at all.
#include "board/replay.h"
#include "board/whole_file.h"

namespace velmsim {

ReplayLoad LoadReplayFromEnvironment()
{
    constexpr wchar_t kReplayVariable[] = L"VELMSIM_REPLAY";
    const std::wstring path = Variable(kReplayVariable);
    if (path.empty()) return {};
    const std::wstring where = std::wstring(kReplayVariable) + L"=" + path + L": ";
    std::string text;
    switch (ReadWholeFile(path, kMaxRecordingBytes, text)) {
    case FileRead::Done:
        break;
    case FileRead::Missing:
        return {{}, where + L"the file cannot be opened"};
    case FileRead::TooLarge:
        return {{},
                where + L"the file is larger than a recording may be (" + std::to_wstring(kMaxRecordingBytes >> 20) +
                    L" MiB)"};
    case FileRead::NoMemory:
        return {{}, where + L"the file is too large for this process's memory"};
    case FileRead::Failed:
        return {{}, where + L"the file cannot be read " + LastError()};
    }
    try {
        return {Replay::Parse(text), {}};
    } catch (const ReplayError& error) {
        return {{}, where + error.message};
    }
}

}  // namespace velmsim
