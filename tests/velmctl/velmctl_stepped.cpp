// velmctl on the simulated board with its clock frozen: the board moves
// only when velmctl waits, by the time it waits.  Tests run it as a process
// of their own where the board must start afresh, as with VELMSIM_REPLAY,
// and the docs test runs the docs' examples with it.  A board kept in a
// VELMSIM_STATE file is the file's and is not reset.
//   velmctl_stepped.exe ARGS...   (the arguments of velmctl)
#include "console_and_clock.h"
#include "velmctl/run_velmctl.h"
#include "velmsim.h"

#include <cstdlib>

int wmain(int argc, wchar_t** argv)
{
    VelmSim_FreezeClock(TRUE);
    if (!_wgetenv(L"VELMSIM_STATE")) VelmSim_Reset();
    TestSurroundings surroundings;
    // velmctl's own streams: its text redirected is UTF-8, as users see it.
    StandardStreams streams;
    const int status = RunVelmctl(argc, argv, streams.Out(), streams.Err(), surroundings.Get());
    streams.Finish();
    return status;
}
