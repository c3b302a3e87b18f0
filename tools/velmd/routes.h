// What each path answers: a table of paths, each with a handler per
// method.  GET handlers answer HEAD too; a path without the method is a
// 405 naming the ones it has, an unknown path a 404.  velmd's read-only
// routes are added by AddReadRoutes; other units add theirs beside them.
#pragma once

#include "board_reader.h"
#include "history.h"
#include "http_server.h"
#include "reading_cache.h"

#include <map>
#include <optional>
#include <string>

class Router {
public:
    void Add(const std::string& path, const std::string& method, RequestHandler handler);
    HttpResponse Handle(const HttpRequest& request) const;
    // The handler of a path and method; null when there is none.
    const RequestHandler* Find(const std::string& path, const std::string& method) const;

private:
    std::map<std::string, std::map<std::string, RequestHandler>> routes_;
};

struct ReadState {
    BoardReader& reader;
    ReadingCache& cache;
    History& history;
};

// /, /metrics, /api/sensors, /api/history and the dashboard's files.
void AddReadRoutes(Router& router, ReadState state);

// A query's value of name ("seconds=60&x=1"), as sent.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name);
