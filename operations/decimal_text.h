// The decimal text of an in-parameter's value, formatted in place: every
// single-register call formats a few, so it goes without a formatter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class DecimalText {
public:
    void Format(uint32_t value) noexcept
    {
        start_ = kCapacity;
        do {
            digits_[--start_] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    std::wstring_view View() const noexcept { return {digits_ + start_, kCapacity - start_}; }

private:
    static constexpr size_t kCapacity = 10;  // "4294967295"
    wchar_t digits_[kCapacity];
    size_t start_ = kCapacity;
};
