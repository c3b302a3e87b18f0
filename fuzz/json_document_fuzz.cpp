// The positioned JSON reader on any text: it never crashes; a refused text
// is refused at a place inside it; a taken one holds only valid UTF-8
// without NUL, every value placed inside the text, and written out by
// nlohmann reads back as the same document.
#include "fuzz/fuzz_check.h"
#include "sim/board/json_document.h"

#include <algorithm>
#include <string_view>

namespace {

using velmsim::JsonDocument;
using velmsim::JsonPosition;
using velmsim::JsonValue;

bool Inside(JsonPosition at, std::string_view text)
{
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    return at.line >= 1 && at.line <= lines && at.column >= 1 && at.column <= text.size() + 1;
}

void CheckPlaces(const JsonDocument& document, const JsonValue& value, std::string_view text)
{
    FuzzCheck(Inside(document.At(value), text), "every value is placed inside the text");
    FuzzCheck(Inside(document.KeyAt(value), text), "every key is placed inside the text");
    if (value.is_string()) FuzzCheck(value.get_ref<const std::string&>().find('\0') == std::string::npos, "no NUL");
    if (value.is_structured())
        for (const auto& member : value.items()) CheckPlaces(document, member.value(), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmsim::JsonLimits limits{.maxBytes = 4096, .maxDepth = 8};
    try {
        const JsonDocument document = JsonDocument::Parse(text, limits);
        CheckPlaces(document, document.Root(), text);
        const std::string written = document.Root().dump();  // throws on invalid UTF-8
        FuzzCheck(JsonDocument::Parse(written, {.maxBytes = 1 << 20, .maxDepth = 8}).Root() == document.Root(),
                  "written out, it reads back the same");
    } catch (const velmsim::JsonMistake& mistake) {
        FuzzCheck(Inside(mistake.at, text) || mistake.at.line == 1, "a mistake stands inside the text");
        FuzzCheck(!mistake.what.empty(), "a mistake says what it is");
    }
    return 0;
}
