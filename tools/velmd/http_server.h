// velmd's HTTP server, on Boost.Beast: bounded in connections, header and
// body sizes, and time (a request must arrive whole within the request
// time-out, an idle connection closes after the idle time-out), so a slow
// or malformed client costs little and the server goes on.  What a request
// gets is the handler's business (routes.h); HEAD is answered as GET
// without the body.
#pragma once

#include "options.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;  // "GET", "HEAD", ...
    std::string path;    // the target before '?'
    std::string query;   // after '?', as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct HttpResponse {
    unsigned status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

struct ServerLimits {
    size_t connections = 64;
    uint32_t headerBytes = 8 * 1024;
    uint64_t bodyBytes = 4 * 1024;
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds idleTimeout{30000};
    // Two: while one waits on a board read that hangs, the other serves.
    unsigned threads = 2;
};

class HttpServer {
public:
    HttpServer(RequestHandler handler, ServerLimits limits);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; what went wrong when it could not (the address in
    // use, no interface with it), empty when it listens.
    std::string Listen(const ListenAddress& address);
    uint16_t Port() const;  // the bound port (the one chosen for port 0)
    // Serves on the limits' threads until Stop.
    void Start();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopback(const std::string& host);
