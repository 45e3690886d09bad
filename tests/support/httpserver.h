#pragma once
// An in-process HTTP/1.x server on 127.0.0.1 for Windows tests (real Winsock sockets, one thread per
// connection). Link the library `velvin_test_httpserver` and include "support/httpserver.h".
//
//   test::HttpServer server;                        // picks a free port
//   server.serveBytes("/a.bin", "hello");           // 200, Content-Length
//   server.serveFile("/big.bin", "C:/data/big.bin"); // streamed from disk
//   server.redirect("/old", server.url("/a.bin"));  // 302 (or any status) with Location
//   test::HttpServer::Response r;                   // full control:
//   r.body = "abcdef"; r.contentLength = false;     //   body ends when the connection closes
//   r.stallAfter = 3; r.stallFor = std::chrono::seconds(5);  // send 3 bytes, then wait 5 s, then close
//   r.dropAfter = 3;                                //   or: send 3 bytes, then reset the connection
//   r.resetAtOnce = true;                           //   or: reset it before answering at all
//   r.ranges = true;                                //   answer "Range: bytes=N-" with 206 (or 416),
//                                                   //   unless "If-Range" names another ETag/Last-Modified
//   r.dribble = std::chrono::milliseconds(500);     //   send the body one byte at a time
//   server.serve("/x", r);
//   server.serveSequence("/y", {cut, whole});       // one response per request, the last one repeats
//   download(server.url("/a.bin")) ...; server.requests() lists what arrived, in order.
// Unknown paths answer 404. Every response carries "Connection: close" and ends with a close.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/nativethread.h"
#include "base/sync.h"

namespace test {

class HttpServer {
public:
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    struct Response {
        int status = 200;
        std::string body;
        std::string bodyFile;  // when set, the body is this file (UTF-8 path), read in chunks
        std::vector<std::pair<std::string, std::string>> headers;  // extra headers
        bool contentLength = true;
        std::size_t stallAfter = never;                 // stop sending after this many body bytes ...
        std::chrono::milliseconds stallFor{60 * 1000};  // ... for this long (or until the server stops)
        std::size_t dropAfter = never;                  // reset the connection after this many bytes
        bool resetAtOnce = false;                       // reset the connection before any answer
        bool ranges = false;                            // honour "Range: bytes=N-" (and "If-Range")
        std::chrono::milliseconds dribble{0};           // a pause before every single byte
    };

    struct Request {
        std::string method;
        std::string target;  // path and query as sent
        std::string version;
        std::vector<std::pair<std::string, std::string>> headers;
        // The first value of a header (ASCII case ignored), or "" when absent.
        std::string header(const std::string& name) const;
        bool hasHeader(const std::string& name) const;
    };

    HttpServer();   // listens on 127.0.0.1 with a free port; throws std::runtime_error on failure
    ~HttpServer();  // wakes stalled responses, closes every connection, joins every thread
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const noexcept { return port_; }
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

    void serve(const std::string& path, Response response);
    void serveSequence(const std::string& path, std::vector<Response> responses);
    void serveBytes(const std::string& path, std::string body);
    void serveFile(const std::string& path, const std::string& file);
    void redirect(const std::string& path, const std::string& location, int status = 302);

    std::vector<Request> requests() const;
    std::size_t requestCount(const std::string& path) const;

private:
    void acceptLoop();
    void handle(std::uintptr_t socket);
    bool waitForStop(std::chrono::milliseconds timeout);

    std::uintptr_t listener_;
    std::uint16_t port_ = 0;
    mutable zu::Mutex mutex_;
    zu::ConditionVariable stopped_;
    bool stopping_ = false;
    std::map<std::string, std::vector<Response>> routes_;
    std::map<std::string, std::size_t> served_;
    std::vector<Request> requests_;
    std::vector<std::uintptr_t> open_;
    std::vector<zu::NativeThread> workers_;
    zu::NativeThread acceptor_;
};

}  // namespace test
