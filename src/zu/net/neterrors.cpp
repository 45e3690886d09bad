#include "zu/net/neterrors.h"

#include <iterator>

namespace zu::net {
namespace {

struct Words {
    int number;
    const char* text;
};

// Reason phrases of the answers a download server or proxy gives in practice.
constexpr Words kReasons[] = {
    {200, "OK"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

// WinHTTP's numbers (winhttp.h), said the way a person would.
constexpr Words kNetworkWords[] = {
    {12002, "The server did not answer in time"},
    {12005, "The address of the download is not valid"},
    {12006, "The address of the download is not valid"},
    {12007, "The server's name could not be found"},
    {12029, "Could not connect to the server"},
    {12030, "The connection to the server was broken off"},
    {12152, "The server's answer could not be understood"},
    {12156, "The server redirected the download too often"},
    {12157, "The secure connection to the server could not be made"},
    {12166, "The proxy settings could not be used"},
    {12167, "The proxy settings could not be used"},
    {12175, "The secure connection to the server could not be made"},
    {12178, "The proxy settings could not be used"},
    {12180, "The proxy settings could not be used"},
};

// A linear search over [begin, end) that takes the first match, so the tables need no sorting. The
// pointer returned is to a string literal and stays valid for the whole run.
const char* lookUp(const Words* begin, const Words* end, int number) {
    for (const Words* w = begin; w != end; ++w)
        if (w->number == number) return w->text;
    return nullptr;
}

}  // namespace

std::string statusLine(int status) {
    // 404 gives "404 Not Found"; 418 has no entry and gives just "418", without a trailing space.
    const char* reason = lookUp(std::begin(kReasons), std::end(kReasons), status);
    return std::to_string(status) + (reason ? std::string(" ") + reason : std::string());
}

// The base class is initialised before status_, so the message has to be built from the parameter
// and not from the member.
HttpStatusException::HttpStatusException(int status, const std::string& url)
    : IOException("The server answered " + statusLine(status) + " for " + url), status_(status) {}

std::string HttpStatusException::plainText() const { return "The server answered " + statusLine(status_) + "."; }

std::string networkWords(unsigned long code) {
    // The table holds int. A code above that range, such as 0x80090318, turns negative in the cast
    // and finds no entry.
    const char* words = lookUp(std::begin(kNetworkWords), std::end(kNetworkWords), static_cast<int>(code));
    return words ? words : "";
}

std::string NetworkException::plainText() const {
    std::string words = networkWords(code());
    return withErrorNumber(words.empty() ? "The download failed" : words, code()) + ".";
}

}  // namespace zu::net
