// The dashboard's files (its page, script and style, and uPlot's), built
// into velmd.exe (embed_files.cmake) so the page works with no internet and
// no files beside the program.
#pragma once

#include "http_server.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct EmbeddedFile {
    const char* name;
    std::string_view bytes;
};

const std::vector<EmbeddedFile>& EmbeddedFiles();

// The file as a response, its type by its name; nothing for a name not built in.
std::optional<HttpResponse> AssetResponse(const std::string& name);
