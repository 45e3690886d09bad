#include "zu/search/internethost.h"

#include <winsock2.h>

namespace zu::search {

namespace {

// Windows Sockets is started for the whole program at start-up; holding one more reference here keeps
// the check usable on its own (the count makes the extra start and clean-up harmless).
class SocketsSession {
public:
    SocketsSession() {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~SocketsSession() {
        if (started_) WSACleanup();
    }
    SocketsSession(const SocketsSession&) = delete;
    SocketsSession& operator=(const SocketsSession&) = delete;
    bool started() const noexcept { return started_; }

private:
    bool started_ = false;
};

}  // namespace

bool isInternetHost(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos) return false;
    SocketsSession sockets;
    if (!sockets.started()) return false;
    // INADDR_NONE is also the parser's failure value; the one address that spells it is still an address.
    if (inet_addr(text.c_str()) != INADDR_NONE || text == "255.255.255.255") return true;
    return gethostbyname(text.c_str()) != nullptr;
}

}  // namespace zu::search
