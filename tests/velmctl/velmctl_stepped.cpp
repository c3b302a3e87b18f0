// velmctl on the simulated board with its clock frozen: the board moves
// only when velmctl waits, by the time it waits.  Tests run it as a process
// of their own where the board must start afresh, as with VELMSIM_REPLAY.
//   velmctl_stepped.exe ARGS...   (the arguments of velmctl)
#include "velmctl/run_velmctl.h"
#include "velmsim.h"

#include <iostream>

int wmain(int argc, wchar_t** argv)
{
    VelmSim_FreezeClock(TRUE);
    VelmSim_Reset();
    TestSurroundings surroundings;
    const int status = RunVelmctl(argc, argv, std::wcout, std::wcerr, surroundings.Get());
    std::wcout.flush();
    return status;
}
