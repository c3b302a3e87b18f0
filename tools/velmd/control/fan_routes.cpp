/*
 * Serves the fans' state over HTTP and lets holders of the token steer them. Both steering routes
 * go through Steering, which checks the token, parses the body and passes the named fan to a small
 * function that reads the rest and changes the control loop. A successful change answers with the
 * same report as the GET route. The handlers copy the route state but share its loop by reference,
 * so the loop must outlive the router.
 */
#include "fan_routes.h"

#include "control_file.h"
#include "fan_metrics.h"

#include <fstream>

namespace velmd {

namespace {

using velmsim::JsonDocument;
using velmsim::JsonObjectReader;

HttpResponse Json(unsigned status, const std::string& body)
{
    return {status, "application/json", body, {}};
}

HttpResponse Problem(unsigned status, const std::string& what)
{
    // The text can repeat a fan name from the request, so the JSON library does the quoting.
    return Json(status, nlohmann::json{{"error", what}}.dump());
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// Compared in full whatever the first difference, so the time a refusal
// takes tells nothing of the token.
bool SameToken(const std::string& sent, const std::string& token)
{
    // A difference in length alone already refuses, even when the shared part matches.
    unsigned char difference = sent.size() == token.size() ? 0 : 1;
    // The modulo keeps the index within a token shorter than what was sent. It needs a token that
    // is not empty; LoadToken returns none that is.
    for (size_t i = 0; i < sent.size(); ++i) difference |= uint8_t(sent[i] ^ token[i % token.size()]);
    return difference == 0;
}

bool Authorized(const HttpRequest& request, const std::string& token)
{
    // The first Authorization header with the Bearer scheme decides; later ones are not looked at.
    for (const auto& [name, value] : request.headers)
        if (Lower(name) == "authorization" && value.rfind("Bearer ", 0) == 0) return SameToken(value.substr(7), token);
    return false;
}

using Steer = std::function<bool(ControlLoop&, const std::string& fan, JsonObjectReader&)>;

// A steering request: the token, then a JSON body {"fan": LABEL, ...}.
HttpResponse Steering(const FanRouteState& state, const HttpRequest& request, const Steer& steer)
{
    // Checked before the body is parsed, so a refused request learns nothing about its JSON or the
    // fan names.
    if (!Authorized(request, *state.token)) {
        HttpResponse refused = Problem(401, "this request needs velmd's token: Authorization: Bearer TOKEN");
        refused.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"velmd\"");
        return refused;
    }
    try {
        const JsonDocument document = JsonDocument::Parse(request.body, {4096, 8});
        JsonObjectReader r(document, document.Root(), "the request");
        const std::string fan = r.Text("fan");
        // False means an unknown fan and gives 404; mistakes in the body arrive as exceptions and
        // give 400.
        if (!steer(state.loop, fan, r)) return Problem(404, "velmd controls no fan \"" + fan + "\"");
    } catch (const velmsim::JsonMistake& mistake) {
        return Problem(400, velmsim::Described("request", mistake));
    }
    return Json(200, FanReportJson(state.loop.Report(), state.handBacks, state.dryRun));
}

}  // namespace

void AddFanRoutes(Router& router, const FanRouteState& state)
{
    router.Add("/api/fans", "GET", [state](const HttpRequest&) {
        return Json(200, FanReportJson(state.loop.Report(), state.handBacks, state.dryRun));
    });
    // Without a token the steering paths are not registered, which also lets Steering dereference
    // the token unchecked.
    if (!state.token) return;
    router.Add("/api/fans/duty", "PUT", [state](const HttpRequest& request) {
        return Steering(state, request, [](ControlLoop& loop, const std::string& fan, JsonObjectReader& r) {
            const velmsim::JsonValue& value = r.Required("duty");
            // null hands the fan back to its curve.
            const std::optional<double> duty =
                value.is_null() ? std::nullopt : std::optional<double>(r.NumberOf(value, "duty", 0, 100));
            r.Finish();  // a request with a mistake changes nothing
            return loop.SetManualDuty(fan, duty);
        });
    });
    router.Add("/api/fans/curve", "PUT", [state](const HttpRequest& request) {
        return Steering(state, request, [](ControlLoop& loop, const std::string& fan, JsonObjectReader& r) {
            std::vector<CurvePoint> curve = ReadCurve(r, r.Required("curve"));
            r.Finish();  // a request with a mistake changes nothing
            return loop.SetCurve(fan, std::move(curve));
        });
    });
}

TokenLoad LoadToken(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    std::string line;
    // An empty file fails in getline too, so it is reported as unreadable rather than as holding
    // no token.
    if (!file || !std::getline(file, line)) return {std::nullopt, "the token file " + path + " cannot be read"};
    // Binary mode can leave a carriage return at the line's end; trimming takes it off with the
    // blanks.
    const size_t first = line.find_first_not_of(" \t\r");
    const size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) return {std::nullopt, "the token file " + path + " holds no token"};
    return {line.substr(first, last - first + 1), {}};
}

}  // namespace velmd
