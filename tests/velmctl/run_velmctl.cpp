#include "velmctl/run_velmctl.h"

#include "support/sim_records.h"
#include "velmctl.h"

#include <sstream>

VelmctlRun Velmctl(std::vector<std::wstring> args)
{
    args.insert(args.begin(), L"velmctl");
    std::vector<wchar_t*> argv;
    for (std::wstring& arg : args) argv.push_back(arg.data());
    std::wostringstream out;
    std::wostringstream err;
    const int status = RunVelmctl(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, Narrow(out.str()), Narrow(err.str())};
}

std::vector<std::wstring> Prefixed(std::vector<std::wstring> prefix, const std::vector<std::wstring>& args)
{
    prefix.insert(prefix.end(), args.begin(), args.end());
    return prefix;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
