// UTF-8 and UTF-16 text: the tools take options, paths and profile texts as
// one and hand Windows the other.
#pragma once

#include <string>
#include <string_view>

std::wstring WideOf(std::string_view utf8);
std::string Utf8Of(std::wstring_view wide);
