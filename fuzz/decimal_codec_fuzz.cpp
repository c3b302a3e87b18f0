// The decimal text of an in-parameter under the fuzzer: a number formatted
// then read back gives the number, in the standard conversion's digits.
#include "operations/decimal_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    for (size_t at = 0; at + 4 <= size || at == 0; at += 4) {
        uint32_t value = 0;
        std::memcpy(&value, bytes + at, size - at < 4 ? size - at : 4);
        DecimalText text;
        text.Format(value);
        const std::wstring digits(text.View());
        if (digits != std::to_wstring(value)) std::abort();
        if (std::wcstoul(digits.c_str(), nullptr, 10) != value) std::abort();
        if (size < 4) break;
    }
    return 0;
}
