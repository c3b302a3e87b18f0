// The board profile reader on any text: it never crashes, a refused text
// says where (source:line:column), and a profile it takes written out again
// reads back as the same profile, written the same.
#include "sim/board/board_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmsim::ProfileLoad load = velmsim::ParseBoardProfile(text, "fuzz");
    if (!load.profile) {
        if (!load.problem.starts_with("fuzz:")) std::abort();
        return 0;
    }
    const std::string json = velmsim::BoardProfileJson(*load.profile);
    const velmsim::ProfileLoad again = velmsim::ParseBoardProfile(json, "written");
    if (!again.profile || velmsim::BoardProfileJson(*again.profile) != json) std::abort();
    return 0;
}
