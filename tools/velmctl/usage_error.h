// Bad arguments: reported with exit status 2, before any library call.
#pragma once

#include <string>

struct UsageError {
    std::wstring message;
};
