// The names a fault is injected by: a firmware method by its own name or by
// the name of the export that calls it, a property by its name.  A name that
// matches no call the firmware can receive is refused, so a host's fault
// test cannot pass while testing nothing.
#pragma once

#include "velmsim.h"

#include <optional>
#include <string>

namespace velmsim {

struct FaultName {
    bool accepted = false;
    std::optional<std::wstring> name;  // what the call's own name is compared with; nothing: every call
    std::wstring problem;              // why not, when refused
};

FaultName ResolveFaultName(VelmSimCall call, const wchar_t* name);

}  // namespace velmsim
