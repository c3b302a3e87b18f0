// The calling thread's status as velm_wmi_last_status gives it, in a form
// the tests compare and print.
#pragma once

#include "velm_wmi.h"

#include <cstdint>
#include <ostream>
#include <string>

struct Status {
    velm_wmi_status status;
    uint32_t hr;
    std::string line;

    bool operator==(const Status& other) const
    {
        return status == other.status && hr == other.hr && line == other.line;
    }
};

Status LastStatus();
std::ostream& operator<<(std::ostream& out, const Status& status);
