#include "console_and_clock.h"
#include "velmctl.h"

#include <iostream>

int wmain(int argc, wchar_t** argv)
{
    const int status = RunVelmctl(argc, argv, std::wcout, std::wcerr, RealSurroundings());
    std::wcout.flush();
    return status;
}
