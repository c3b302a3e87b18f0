// The simulated firmware's burst text check: a request is taken only when
// it is whole elements of hex digits whose first byte is below the limit;
// a request taken, decoded and encoded again gives back its text (in
// lower case).
#include "wbem/burst_text.h"

#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

void Require(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2) return 0;
    const size_t elementChars = bytes[0] & 1 ? 6 : 4;
    const unsigned firstLimit = bytes[1];
    std::wstring request;
    for (size_t i = 2; i < size; ++i)  // a byte above 0xF0 widens the next into a character beyond Latin-1
        request += bytes[i] > 0xF0 && i + 1 < size ? wchar_t(0x100 + bytes[++i] * 0x101) : wchar_t(bytes[i]);
    const bool taken = velmsim::ValidBurst(request, elementChars, firstLimit);
    bool wellFormed = request.size() % elementChars == 0;
    for (wchar_t c : request) wellFormed = wellFormed && c < 0x80 && std::iswxdigit(wint_t(c));
    if (!wellFormed) {
        Require(!taken);
        return 0;
    }
    bool belowLimit = true;
    std::wstring again(request.size(), L'\0');
    for (size_t i = 0; i < request.size(); i += 2) {
        const uint8_t byte = velmsim::HexByte(&request[i]);
        if (i % elementChars == 0) belowLimit = belowLimit && byte < firstLimit;
        velmsim::PutHexByte(&again[i], byte);
    }
    Require(taken == belowLimit);
    for (wchar_t& c : request) c = wchar_t(std::towlower(wint_t(c)));
    Require(again == request);
    return 0;
}
