/*
 * Answers a request for a dashboard file from the bytes built into the program: a linear search by
 * exact name, then a content type chosen by the name's ending.
 */
#include "dashboard_assets.h"

namespace {

struct ContentType {
    std::string_view ending, type;
};
constexpr ContentType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
};

}  // namespace

std::optional<HttpResponse> AssetResponse(const std::string& name)
{
    for (const EmbeddedFile& file : EmbeddedFiles()) {
        if (name != file.name) continue;
        HttpResponse response{200, "application/octet-stream", std::string(file.bytes), {}};
        // A name with none of these endings keeps application/octet-stream; "app.js" becomes
        // text/javascript.
        for (const ContentType& type : kContentTypes)
            if (name.ends_with(type.ending)) response.contentType = type.type;
        // Asked again after an upgrade of velmd, not kept from the last build.
        response.headers.emplace_back("Cache-Control", "no-cache");
        // Inline styles are allowed, but scripts fall under default-src, so the browser refuses
        // inline ones.
        response.headers.emplace_back("Content-Security-Policy",
                                      "default-src 'self'; style-src 'self' 'unsafe-inline'");
        return response;
    }
    return std::nullopt;
}
