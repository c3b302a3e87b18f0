// VELMSIM_REPLAY: the recording's file, read whole or not at all.
#include "board/board_file.h"
#include "board/replay.h"
#include "board/whole_file.h"

namespace velmsim {

ReplayLoad LoadReplayFromEnvironment(std::string_view board)
{
    constexpr wchar_t kReplayVariable[] = L"VELMSIM_REPLAY";
    const std::wstring path = Variable(kReplayVariable);
    if (path.empty()) return {};
    const std::wstring where = std::wstring(kReplayVariable) + L"=" + path;
    std::string text;
    switch (ReadWholeFile(path, kMaxRecordingBytes, text)) {
    case FileRead::Done:
        break;
    case FileRead::Missing:
        return {{}, where + L": the file cannot be opened"};
    case FileRead::TooLarge:
        return {{},
                where + L": the file is larger than a recording may be (" + std::to_wstring(kMaxRecordingBytes >> 20) +
                    L" MiB)"};
    case FileRead::NoMemory:
        return {{}, where + L": the file is too large for this process's memory"};
    case FileRead::Failed:
        return {{}, where + L": the file cannot be read " + LastError()};
    }
    try {
        ReplayLoad load{Replay::Parse(text), {}};
        text = {};
        // Replayed all the same: a recording of another board is a test's own choice, but never a silent one.
        if (const std::optional<std::string>& recorded = load.replay.Board(); recorded && *recorded != board)
            load.problem = where + L": recorded on the board profile \"" + WideOf(*recorded) + L"\", replayed over \"" +
                           WideOf(board) + L"\"";
        return load;
    } catch (const ReplayError& error) {
        // "LINE:COLUMN: what" follows the path as a place in it does.
        const bool placed = !error.message.empty() && error.message[0] >= '0' && error.message[0] <= '9';
        return {{}, where + (placed ? L":" : L": ") + WideOf(error.message)};
    }
}

}  // namespace velmsim
