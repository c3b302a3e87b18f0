#include "console_and_clock.h"
#include "velmctl.h"

#include <string>

int wmain(int argc, wchar_t** argv)
{
    StandardStreams streams;
    int status = RunVelmctl(argc, argv, streams.Out(), streams.Err(), RealSurroundings());
    // Output that did not arrive whole is a failure, whatever the command did.
    if (const uint32_t error = streams.Finish()) {
        streams.Err() << L"velmctl: the output could not be written (error " << std::to_wstring(error) << L")\n";
        streams.Finish();
        if (status == kExitOk) status = kExitSetup;
    }
    return status;
}
