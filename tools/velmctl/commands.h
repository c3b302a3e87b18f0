// The commands of velmctl, one row each.
#pragma once

#include "session.h"

#include <span>
#include <string>

struct Command {
    const wchar_t* name;
    const wchar_t* synopsis;  // the arguments after the name
    const wchar_t* summary;
    bool takesJson;
    int (*run)(Session& session, std::span<const std::wstring> args);
    std::wstring (*details)();  // more help: the devices, or null
};

std::span<const Command> Commands();
// Null when there is no such command.
const Command* FindCommand(std::wstring_view name);
