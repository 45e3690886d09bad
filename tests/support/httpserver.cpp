/*
 * Answers HTTP requests from scripted responses. The constructor binds a loopback socket and
 * starts one accepting thread, which gives each connection a worker; the worker reads one request
 * head, records it, picks the path's next response and sends it with any scripted stall, cut or
 * delay. Routes, counters, recorded requests, open sockets and the stop flag are shared under one
 * mutex. Stopping sets the flag, wakes blocked threads, then joins the acceptor before the
 * workers.
 */
#include "support/httpserver.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>

#include "base/nativethread.h"

namespace test {
namespace {

// Changes ASCII letters only, so comparing header names does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 408: return "Request Timeout";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// One send may take only part of the data, so this repeats until all is gone. Each piece is capped
// at 1 MiB to fit send's int length. False means the connection failed and the caller should stop.
bool sendAll(SOCKET s, const char* data, std::size_t size) {
    while (size > 0) {
        int n = send(s, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    }
    ~WinsockUser() { WSACleanup(); }
};

}  // namespace

std::string HttpServer::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return {};
}

// Tells a header sent with an empty value from one not sent at all; header() gives "" for both.
bool HttpServer::Request::hasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return true;
    return false;
}

HttpServer::HttpServer() {
    static WinsockUser winsock;  // started once for the test process, stopped at its end
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, SOMAXCONN) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        throw std::runtime_error("bind/listen failed");
    }
    listener_ = s;
    port_ = ntohs(address.sin_port);
    // Started last, because the new thread uses listener_ at once.
    acceptor_ = zu::NativeThread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before the listener closes: when accept then fails, acceptLoop must
        // take the same lock and so finds the flag true and returns.
        stopping_ = true;
        // Unblocks accept and every recv/send still waiting.
        closesocket(static_cast<SOCKET>(listener_));
        for (auto s : open_)
            shutdown(static_cast<SOCKET>(s), SD_BOTH);
    }
    stopped_.notify_all();
    // Once the acceptor has ended, nothing adds to workers_ any more, so the swap below takes them
    // all.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<zu::NativeThread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    // Joined without the lock, since each worker needs mutex_ in finish() before it can end.
    for (auto& t : workers)
        t.join();
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::serve(const std::string& path, Response response) { serveSequence(path, {std::move(response)}); }

void HttpServer::serveSequence(const std::string& path, std::vector<Response> responses) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(responses);
    // Serving a path again starts its new sequence from the first response.
    served_[path] = 0;
}

void HttpServer::serveBytes(const std::string& path, std::string body) {
    Response r;
    r.body = std::move(body);
    serve(path, std::move(r));
}

void HttpServer::serveFile(const std::string& path, const std::string& file) {
    Response r;
    r.bodyFile = file;
    serve(path, std::move(r));
}

void HttpServer::redirect(const std::string& path, const std::string& location, int status) {
    Response r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    serve(path, std::move(r));
}

std::vector<HttpServer::Request> HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HttpServer::requestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Matches the whole target, so "/a?x=1" does not count as "/a".
    return static_cast<std::size_t>(
        std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.target == path; }));
}

// Returns true as soon as the server is stopping, false when the time runs out. The predicate
// covers a stop that came before the wait as well as spurious wakeups.
bool HttpServer::waitForStop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return stopped_.wait_for(lock, timeout, [this] { return stopping_; });
}

void HttpServer::acceptLoop() {
    for (;;) {
        SOCKET s = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        std::lock_guard lock(mutex_);
        // A connection accepted while stopping is closed here and gets no worker, as the
        // destructor may already have gone through open_.
        if (s == INVALID_SOCKET || stopping_) {
            if (s != INVALID_SOCKET) closesocket(s);
            if (stopping_) return;
            continue;
        }
        // Listed under the same lock as the flag test, so the destructor either finds this socket
        // in open_ or the test above turns it away.
        open_.push_back(s);
        workers_.emplace_back([this, s] { handle(s); });
    }
}

void HttpServer::handle(std::uintptr_t socketValue) {
    SOCKET s = static_cast<SOCKET>(socketValue);
    bool reset = false;
    auto finish = [&] {
        std::lock_guard lock(mutex_);
        // Removed before closing and under the lock; otherwise the destructor could shut down a
        // handle already closed and perhaps reused.
        open_.erase(std::remove(open_.begin(), open_.end(), socketValue), open_.end());
        if (reset) {
            // Lingering with a zero timeout makes closesocket abort the connection, so the client
            // sees a reset instead of an orderly end.
            linger hard{1, 0};
            setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
        } else {
            shutdown(s, SD_SEND);
        }
        closesocket(s);
    };

    std::string head;
    char buffer[8192];
    // A head may arrive in several pieces, so reading goes on until the blank line. A head over 1
    // MiB, or a connection that ends early, is dropped unanswered and unrecorded.
    while (head.find("\r\n\r\n") == std::string::npos) {
        int n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) return finish();
        head.append(buffer, static_cast<std::size_t>(n));
        if (head.size() > 1 << 20) return finish();
    }
    Request request;
    {
        size_t lineEnd = head.find("\r\n");
        std::string line = head.substr(0, lineEnd);
        // The target is what lies between the first and the last space, so "GET /a b HTTP/1.1"
        // gives "/a b".
        size_t a = line.find(' '), b = line.rfind(' ');
        request.method = line.substr(0, a);
        request.target = a == std::string::npos || b <= a ? "" : line.substr(a + 1, b - a - 1);
        request.version = b == std::string::npos ? "" : line.substr(b + 1);
        size_t pos = lineEnd + 2;
        while (pos < head.size()) {
            size_t end = head.find("\r\n", pos);
            if (end == pos || end == std::string::npos) break;
            std::string field = head.substr(pos, end - pos);
            size_t colon = field.find(':');
            if (colon != std::string::npos) {
                size_t v = field.find_first_not_of(' ', colon + 1);
                request.headers.emplace_back(field.substr(0, colon), v == std::string::npos ? "" : field.substr(v));
            }
            pos = end + 2;
        }
    }
    Response response;
    {
        std::lock_guard lock(mutex_);
        // Recorded before any answer, so requests that get a 404 or a reset are listed too.
        requests_.push_back(request);
        auto found = routes_.find(request.target);
        if (found == routes_.end()) {
            response.status = 404;
            response.body = "Not Found";
        } else {
            std::size_t& n = served_[request.target];
            // With two responses the counts 0, 1, 2 pick entries 0, 1, 1. It is a copy, so the
            // changes made to it below leave the route as it was.
            response = found->second[std::min(n, found->second.size() - 1)];
            ++n;
        }
    }

    if (response.resetAtOnce) {
        reset = true;
        return finish();
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    unsigned long long size = response.body.size();
    if (!response.bodyFile.empty()) {
        // Length -1 counts the terminating null as well, so the buffer has room for it.
        std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, response.bodyFile.c_str(), -1, nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, response.bodyFile.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
        file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER li{};
        if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &li)) {
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
            response.status = 404;
            response.body = "Not Found";
            size = response.body.size();
        } else {
            size = static_cast<unsigned long long>(li.QuadPart);
        }
    }
    // A range of the current version only: "If-Range" must name the response's own validator.
    unsigned long long offset = 0;
    std::string range = request.header("Range");
    // Only the open-ended form "bytes=N-" is honoured; "bytes=0-99" gets the whole body with
    // status 200.
    if (response.ranges && response.status == 200 && range.rfind("bytes=", 0) == 0 && range.back() == '-') {
        std::string validator;
        for (const auto& [name, value] : response.headers)
            if (validator.empty() && (lower(name) == "etag" || lower(name) == "last-modified")) validator = value;
        // The validator is the first ETag or Last-Modified among the response's headers. When
        // If-Range names another, the client's part is stale and the whole body is sent.
        if (!request.hasHeader("If-Range") || request.header("If-Range") == validator) {
            unsigned long long from = std::stoull(range.substr(6));
            if (from >= size) {
                response.status = 416;
                response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
                response.body.clear();
                if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
                file = INVALID_HANDLE_VALUE;
                size = 0;
            } else {
                response.status = 206;
                response.headers.emplace_back(
                    "Content-Range",
                    "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
                offset = from;
                if (file != INVALID_HANDLE_VALUE) {
                    LARGE_INTEGER at{};
                    at.QuadPart = static_cast<LONGLONG>(from);
                    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
                }
            }
        }
    }
    // From here size is what remains to be sent, and Content-Length announces it even if a stall
    // or drop cuts the body short.
    size -= offset;
    std::string headers = "HTTP/1.0 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
    if (response.contentLength) headers += "Content-Length: " + std::to_string(size) + "\r\n";
    for (const auto& [name, value] : response.headers)
        headers += name + ": " + value + "\r\n";
    headers += "Connection: close\r\n\r\n";
    bool ok = sendAll(s, headers.data(), headers.size());

    unsigned long long sent = 0;
    std::string chunk;
    while (ok && sent < size) {
        // Each piece is cut so that sent lands exactly on the stall or drop point, as the equality
        // tests below need. With stallAfter 3 and 6 bytes, the first pass sends 3 and the second
        // waits.
        std::size_t limit = std::min<unsigned long long>(size - sent, 256 * 1024);
        if (response.stallAfter != never && sent < response.stallAfter)
            limit = std::min<unsigned long long>(limit, response.stallAfter - sent);
        if (response.dropAfter != never && sent < response.dropAfter)
            limit = std::min<unsigned long long>(limit, response.dropAfter - sent);
        if (response.stallAfter != never && sent == response.stallAfter) {
            waitForStop(response.stallFor);
            response.stallAfter = never;
            ok = false;  // a stalled response ends with a close, not with the rest of the body
            break;
        }
        if (response.dropAfter != never && sent == response.dropAfter) {
            reset = true;
            break;
        }
        if (response.dribble.count() > 0) {
            limit = 1;
            if (waitForStop(response.dribble)) break;
        }
        if (file != INVALID_HANDLE_VALUE) {
            chunk.resize(limit);
            DWORD got = 0;
            if (!ReadFile(file, chunk.data(), static_cast<DWORD>(limit), &got, nullptr) || got == 0) break;
            // ReadFile may return less than asked for, so only the bytes it got are sent and
            // counted.
            ok = sendAll(s, chunk.data(), got);
            sent += got;
        } else {
            ok = sendAll(s, response.body.data() + offset + sent, limit);
            sent += limit;
        }
    }
    // The loop ends once everything is sent, so a stall or drop point equal to the body's length
    // is handled here, for instance stallAfter 3 with "abc". After a stall inside the loop ok is
    // false, so there is no second wait.
    if (ok && response.stallAfter != never && sent == response.stallAfter) waitForStop(response.stallFor);
    if (ok && response.dropAfter != never && sent == response.dropAfter) reset = true;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    finish();
}

}  // namespace test
