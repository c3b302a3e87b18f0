/*
 * Serves HTTP/1 connections asynchronously on a small pool of threads that all run one io_context.
 * Listen binds the port, Start queues the first accept and starts the threads, and each accepted
 * socket becomes a Session. A session loops through waiting, reading, calling the handler and
 * writing until an error or a response without keep-alive closes it. The sessions share the
 * handler, the limits and the count of open connections.
 */
#include "http_server.h"

// Boost 1.74's Asio uses std::exchange without including it.
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <thread>
#include <utility>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The handler runs on whichever thread finished reading a request, so with two threads it can be
// running twice at once and must allow for that.
struct Shared {
    RequestHandler handler;
    ServerLimits limits;
    std::atomic<size_t> open{0};
};

// Nothing but the pending operation's callback owns a session: each captures shared_from_this().
// When a callback returns without starting another operation, the session is destroyed and leaves
// the open count. Code that starts an operation must therefore keep that capture.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<Shared> shared) : stream_(std::move(socket)), shared_(std::move(shared))
    {
        ++shared_->open;
    }
    ~Session() { --shared_->open; }

    void Start() { AwaitRequest(); }

    // Past the limit a connection gets a 503 and is closed unread.
    void Refuse()
    {
        HttpResponse refusal{503, "text/plain; charset=utf-8", "too many connections\n", {}};
        Send(std::move(refusal), false, false);
    }

private:
    // An idle connection waits for a request's first bytes within the idle
    // time-out; then the whole request must come within the request one.
    void AwaitRequest()
    {
        // A client may send its next request before the last response is out. Those bytes are
        // already in buffer_, and waiting for more from the socket could stall a request that has
        // fully arrived.
        if (buffer_.size()) return ReadRequest();
        stream_.expires_after(shared_->limits.idleTimeout);
        stream_.async_read_some(buffer_.prepare(1024),
                                [self = shared_from_this()](beast::error_code error, size_t bytes) {
                                    if (error) return self->Close();
                                    self->buffer_.commit(bytes);
                                    self->ReadRequest();
                                });
    }

    void ReadRequest()
    {
        // A parser takes one message only, so each request on a kept connection gets a new one;
        // buffer_ stays, as it may hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(shared_->limits.headerBytes);
        parser_->body_limit(shared_->limits.bodyBytes);
        stream_.expires_after(shared_->limits.requestTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, size_t) { self->OnRequest(error); });
    }

    void OnRequest(beast::error_code error)
    {
        // The peer is gone or took too long, so nothing is sent. Other errors, such as a malformed
        // header or one past the limits, get a 400 and the connection closes, since where the next
        // request would begin is unknown.
        if (error == beast::error::timeout || error == http::error::end_of_stream || error == net::error::eof ||
            error == net::error::connection_reset || error == net::error::operation_aborted)
            return Close();
        if (error) {
            HttpResponse bad{400, "text/plain; charset=utf-8", "bad request: " + error.message() + "\n", {}};
            return Send(std::move(bad), false, false);
        }
        const auto& message = parser_->get();
        HttpRequest request;
        request.method = std::string(message.method_string());
        const std::string_view target(message.target().data(), message.target().size());
        const size_t question = target.find('?');
        // Without a '?' question is npos, and substr takes the whole target. "/a?b=1" gives path
        // "/a" and query "b=1"; neither is percent-decoded here.
        request.path = std::string(target.substr(0, question));
        if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
        for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
        request.body = message.body();
        const bool head = message.method() == http::verb::head;
        HttpResponse response;
        try {
            // The handler runs on this io thread, which serves no other connection until it
            // returns. An exception must not leave the callback: it would come out of io.run() and
            // end the program.
            response = shared_->handler(request);
        } catch (const std::exception& problem) {
            response = {500, "text/plain; charset=utf-8", std::string("internal error: ") + problem.what() + "\n", {}};
        }
        Send(std::move(response), message.keep_alive(), head);
    }

    // Taken whole: the body moves into the message, uncopied.
    void Send(HttpResponse response, bool keepAlive, bool head)
    {
        auto message = std::make_shared<http::response<http::string_body>>(http::status(response.status), 11);
        message->set(http::field::server, "velmd");
        message->set(http::field::content_type, response.contentType);
        message->set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : response.headers) message->set(name, value);
        message->keep_alive(keepAlive);
        // Set before the body is moved away, so a HEAD response gives the length a GET would have,
        // with no body after it.
        message->content_length(response.body.size());
        if (!head) message->body() = std::move(response.body);
        stream_.expires_after(shared_->limits.requestTimeout);
        // async_write only refers to the message, so the callback holds it until the write is
        // over.
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message, keepAlive](beast::error_code error, size_t) {
                              if (error || !keepAlive) return self->Close();
                              self->AwaitRequest();
                          });
    }

    void Close()
    {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.socket().close(ignored);
    }

    beast::tcp_stream stream_;
    std::shared_ptr<Shared> shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

struct HttpServer::Impl {
    // Declared first and so destroyed last, after the acceptor and timer that use it. Callbacks
    // still queued are dropped then, and with them their sessions, which hold their own reference
    // to shared.
    net::io_context io;
    tcp::acceptor acceptor{io};
    net::steady_timer acceptPause{io};
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::vector<std::thread> threads;

    void Accept()
    {
        // Each connection gets a strand of its own, so its callbacks never run at the same time on
        // two threads and Session needs no lock.
        acceptor.async_accept(net::make_strand(io), [this](beast::error_code error, tcp::socket socket) {
            if (error == net::error::operation_aborted || !acceptor.is_open()) return;
            if (!error) {
                // A response goes out at once, not held back for more to send.
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                // Read before the session is made, because its constructor raises the count. With
                // a limit of 64, the 65th connection finds 64 open and is refused; it counts too
                // until it closes.
                const bool full = shared->open >= shared->limits.connections;
                auto session = std::make_shared<Session>(std::move(socket), shared);
                if (full)
                    session->Refuse();
                else
                    session->Start();
                Accept();
                return;
            }
            // A lasting failure (no sockets or buffers left) is tried again
            // after a pause, not in a loop that takes a thread whole.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code waited) {
                if (!waited && acceptor.is_open()) Accept();
            });
        });
    }
};

bool IsLoopback(const std::string& host)
{
    // No name is looked up: apart from this exact spelling, a host that is not an IP address gives
    // false.
    if (host == "localhost") return true;
    beast::error_code error;
    const net::ip::address address = net::ip::make_address(host, error);
    return !error && address.is_loopback();
}

HttpServer::HttpServer(RequestHandler handler, ServerLimits limits) : impl_(std::make_unique<Impl>())
{
    impl_->shared->handler = std::move(handler);
    impl_->shared->limits = limits;
}

HttpServer::~HttpServer()
{
    Stop();
}

std::string HttpServer::Listen(const ListenAddress& address)
{
    beast::error_code error;
    const net::ip::address ip = net::ip::make_address(address.host == "localhost" ? "127.0.0.1" : address.host, error);
    if (error) return "\"" + address.host + "\" is no IP address";
    const tcp::endpoint endpoint(ip, address.port);
    const std::string where =
        (ip.is_v6() ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    tcp::acceptor& acceptor = impl_->acceptor;
    // No SO_REUSEADDR: on Windows it would let velmd share a port in use.
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) {
        beast::error_code ignored;
        acceptor.close(ignored);
        if (error == net::error::address_in_use) return where + " is in use by another program";
        if (error.value() == WSAEADDRNOTAVAIL) return "no interface of this machine has the address " + where;
        return "cannot listen on " + where + ": " + error.message();
    }
    return {};
}

uint16_t HttpServer::Port() const
{
    beast::error_code error;
    const tcp::endpoint endpoint = impl_->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void HttpServer::Start()
{
    // Queued before the threads start, since io.run() returns at once when it has no work.
    impl_->Accept();
    for (unsigned i = 0; i < std::max(1u, impl_->shared->limits.threads); ++i)
        impl_->threads.emplace_back([this] { impl_->io.run(); });
}

void HttpServer::Stop()
{
    // Callbacks already running finish first, and join waits for them, so Stop must not be called
    // from the handler. The acceptor is closed after the joins, when no thread can be using it.
    impl_->io.stop();
    for (std::thread& thread : impl_->threads) thread.join();
    impl_->threads.clear();
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
}
