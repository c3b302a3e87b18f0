// The layouts velmctl prints, built independently of its code.
#pragma once

#include "velmsim.h"

#include <cstdint>
#include <functional>
#include <string>

// i2cdump's table of the registers first to last with its ASCII column;
// value(address) < 0 prints XX.
std::string I2cdumpTable(uint32_t first, uint32_t last, unsigned addressDigits,
                         const std::function<int(uint32_t address)>& value);

// The simulated board's selector of a PCI function.
constexpr uint32_t PciFunction(uint32_t bus, uint32_t dev, uint32_t func)
{
    return bus << 8 | dev << 3 | func;
}

// The 256 registers of a selector of the simulated board, as they are now.
std::string ModelTable(VelmSimSpace space, uint32_t selector, uint32_t first = 0, uint32_t last = 0xFF);
