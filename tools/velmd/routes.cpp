/*
 * Maps paths and methods to handlers and holds the handlers that only read. Router finds the
 * handler for a request or answers 404 or 405 itself. The metrics and sensor routes go through the
 * cache's Latest and so may start a board read and wait for it, while the history route only looks
 * at what is already stored.
 */
#include "routes.h"

#include "api_json.h"
#include "dashboard_assets.h"
#include "metrics.h"

#include <charconv>
#include <chrono>

namespace {

constexpr const char* kJson = "application/json";
constexpr unsigned kDefaultHistorySeconds = 600;

HttpResponse Text(unsigned status, const std::string& text)
{
    return {status, "text/plain; charset=utf-8", text + "\n", {}};
}

HttpResponse Metrics(const ReadState& state)
{
    const Served served = state.cache.Latest();
    // served keeps the reading alive while the text is made from the bare pointer.
    const std::string text = MetricsText({state.reader, served.reading.get(), served.problem, state.cache.Reads()});
    // A hanging read gives 503 but still the full text, with the problem as a comment line in
    // front, so velm_up 0 and the counters can be read.
    if (!served.problem.empty())
        return {503, kMetricsContentType, "# velmd: " + served.problem + "\n" + text, {{"Cache-Control", "no-store"}}};
    return {200, kMetricsContentType, text, {{"Cache-Control", "no-store"}}};
}

HttpResponse Sensors(const ReadState& state)
{
    const Served served = state.cache.Latest();
    return {served.problem.empty() ? 200u : 503u,
            kJson,
            SensorsJson(state.reader, served.reading.get(), served.problem, state.history.capacity()),
            {{"Cache-Control", "no-store"}}};
}

HttpResponse HistoryRoute(const ReadState& state, const HttpRequest& request)
{
    const unsigned most = unsigned(state.history.capacity());
    // The default is cut to what the history can hold: with a capacity of 300 it is 300, not 600.
    unsigned seconds = kDefaultHistorySeconds < most ? kDefaultHistorySeconds : most;
    if (const auto text = QueryValue(request.query, "seconds")) {
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
        // The whole text must be a number, so "10s" is refused, as are an empty value and one too
        // large for unsigned.
        if (error != std::errc() || end != text->data() + text->size() || seconds == 0 || seconds > most)
            return Text(400, "seconds must be a whole number from 1 to " + std::to_string(most));
    }
    const auto nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const History::Series series = state.history.Since(nowMs - int64_t(seconds) * 1000);
    return {200, kJson, HistoryJson(state.reader, series, seconds), {{"Cache-Control", "no-store"}}};
}

}  // namespace

// Adding the same path and method again replaces the earlier handler.
void Router::Add(const std::string& path, const std::string& method, RequestHandler handler)
{
    routes_[path][method] = std::move(handler);
}

// Looks for exactly this method, without Handle's step from HEAD to GET. The pointer leads into
// the router's own table, so it must not outlive the router.
const RequestHandler* Router::Find(const std::string& path, const std::string& method) const
{
    const auto route = routes_.find(path);
    if (route == routes_.end()) return nullptr;
    const auto handler = route->second.find(method);
    return handler == route->second.end() ? nullptr : &handler->second;
}

HttpResponse Router::Handle(const HttpRequest& request) const
{
    const auto route = routes_.find(request.path);
    if (route == routes_.end()) return Text(404, "no such path: " + request.path);
    // HEAD runs the GET handler, and its response is returned here with the body still in it.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    const auto handler = route->second.find(method);
    if (handler != route->second.end()) return handler->second(request);
    std::string allowed;
    // HEAD is listed wherever GET is, to match the step above: a POST to /metrics gets "GET, HEAD"
    // in Allow.
    for (const auto& [name, unused] : route->second)
        allowed += (allowed.empty() ? "" : ", ") + name + (name == "GET" ? ", HEAD" : "");
    HttpResponse response = Text(405, request.method + " is not allowed here; " + allowed + " is");
    response.headers.emplace_back("Allow", allowed);
    return response;
}

// Each handler keeps its own copy of state, but the cache cannot be copied and is shared, so it
// must outlive the router.
void AddReadRoutes(Router& router, ReadState state)
{
    router.Add("/metrics", "GET", [state](const HttpRequest&) { return Metrics(state); });
    router.Add("/api/sensors", "GET", [state](const HttpRequest&) { return Sensors(state); });
    router.Add("/api/history", "GET", [state](const HttpRequest& request) { return HistoryRoute(state, request); });
    router.Add("/", "GET", [](const HttpRequest&) { return *AssetResponse("index.html"); });
    // Each handler owns a copy of its file's name, as the lookup happens only when a request
    // comes.
    for (const EmbeddedFile& file : EmbeddedFiles())
        router.Add("/assets/" + std::string(file.name), "GET",
                   [name = std::string(file.name)](const HttpRequest&) { return *AssetResponse(name); });
}

// The first pair with exactly this name wins, and its value is returned without percent-decoding.
// "seconds=" gives an empty string, while "seconds" without the sign counts as absent.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name)
{
    size_t start = 0;
    while (start <= query.size()) {
        // Without a further "&" the pair ends with the query: in "a=1&seconds=60" the pairs are 0
        // to 3 and 4 to 14, and start becomes 15, which ends the loop.
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (pair.starts_with(name + "=")) return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}
