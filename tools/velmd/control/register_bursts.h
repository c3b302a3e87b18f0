// Spans of registers, each read with one burst of the library, and the
// bytes of the last read: velmd's sensor reads and its fan control share it.
#pragma once

#include "board/board_profile.h"
#include "board/sensor_values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmd {

struct RegisterSpan {
    velmsim::LivingSpace space = velmsim::LivingSpace::Hwm;
    uint8_t bank = 0;
    uint8_t first = 0, last = 0;
};

// The spans of the profile's sensors: one per space and bank, first to last register.
std::vector<RegisterSpan> SpansOf(const std::vector<velmsim::RegisterGroup>& groups);

class RegisterBursts {
public:
    explicit RegisterBursts(std::vector<RegisterSpan> spans);

    // One burst a span; what each returned, in the spans' order.  failed,
    // when given, runs right after a burst that failed, while the library's
    // status is still that burst's.
    const std::vector<bool>& Read(const std::function<void()>& failed = {});
    // A byte of the last read; nothing when its burst failed or no span holds it.
    std::optional<uint8_t> Byte(const velmsim::LivingRegister& at) const;
    velmsim::RegisterBytes Lookup() const
    {
        return [this](const velmsim::LivingRegister& at) { return Byte(at); };
    }
    const std::vector<RegisterSpan>& Spans() const { return spans_; }
    // The export that reads a span: "burst_read_hwm" or "burst_read_ec".
    static const char* ExportName(velmsim::LivingSpace space);

private:
    // Made once: a read allocates nothing.
    struct Buffers {
        std::vector<uint8_t> banks, indexes, data;
    };
    std::vector<RegisterSpan> spans_;
    std::vector<Buffers> buffers_;
    std::vector<bool> read_;
};

}  // namespace velmd
