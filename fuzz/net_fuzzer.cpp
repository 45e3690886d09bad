// Addresses, response headers, progress texts and command-line quoting on arbitrary input.
// The first byte picks the target; the rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/exception.h"
#include "zu/net/httpheaders.h"
#include "zu/net/monitoredinputstream.h"
#include "zu/net/uri.h"
#include "zu/process/commandline.h"

namespace {

// Aborts rather than throwing, so the catch blocks below cannot swallow a failed check.
void check(bool ok) {
    if (!ok) std::abort();
}

// Rules for parsed and resolved addresses alike. The path is tested for emptiness before its first
// character is read, and the cast keeps bytes from 0x80 up from counting as negative, so only
// control bytes and spaces fail.
void checkUri(const zu::net::Uri& u) {
    check(u.scheme() == "http" || u.scheme() == "https");
    check(!u.host().empty());
    check(u.port() != 0);
    check(!u.pathAndQuery().empty() && u.pathAndQuery()[0] == '/');
    for (char c : u.pathAndQuery())
        check(static_cast<unsigned char>(c) > 0x20);
}

// How Windows splits a command line made by buildCommandLine (quoted runs, backslash rules).
std::vector<std::string> splitArguments(const std::string& line, size_t start) {
    std::vector<std::string> out;
    size_t i = start;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size()) break;
        std::string arg;
        bool quoted = false;
        // A pair of quotes with nothing between them still enters this loop, so an empty argument
        // is pushed rather than lost.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\')
                ++backslashes, ++i;
            // Backslashes are special only before a quote: two and a quote give one backslash and
            // switch quoting, three and a quote give one backslash and a literal quote.
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                // The run of backslashes may have reached the end of the line or an unquoted
                // blank; that blank ends the argument and must not be copied.
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        out.push_back(arg);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no target to pick, and size - 1 below would wrap around.
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {  // parse, then resolve the second half against it
            size_t half = text.size() / 2;
            try {
                auto base = zu::net::Uri::parse(text.substr(0, half));
                checkUri(base);
                check(base.text() == text.substr(0, half));
                // A refused reference is as acceptable as a refused base; an exception of another
                // type leaves the function and ends the run.
                try {
                    checkUri(base.resolve(text.substr(half)));
                } catch (const zu::IllegalArgumentException&) {
                }
            } catch (const zu::IllegalArgumentException&) {
            }
            break;
        }
        case 1: {
            auto headers = zu::net::HttpHeaders::parse(text);
            for (const auto& [name, value] : headers.all())
                check(headers.find(name).has_value());
            break;
        }
        case 2: {  // a trace text for the progress counter
            struct Probe : zu::net::MonitoredInputStream {
                using MonitoredInputStream::MonitoredInputStream;
                using MonitoredInputStream::trace;
            };
            try {
                Probe probe(nullptr, zu::net::HttpHeaders(), [&](std::int32_t done, std::int32_t total) {
                    check(done > 0);
                    check(total == -1);
                });
                // Probe makes trace public so that it can be called directly, with a null first
                // argument and empty headers.
                probe.trace(text);
            } catch (const zu::Exception& e) {
                check(std::string(e.what()) == "Integer.toInt :: integer overflow");
            }
            break;
        }
        case 3: {  // every argument comes back unchanged
            std::vector<std::string> args;
            size_t start = 0;
            // Runs one step past the end so the last piece is pushed too: "a", NUL, NUL, "b" gives
            // "a", "" and "b", and empty text gives one empty argument.
            for (size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == '\0') {
                    args.push_back(text.substr(start, i - start));
                    start = i + 1;
                }
            }
            std::string line = zu::process::buildCommandLine("C:\\t\\~tabcdef.tmp", args);
            check(line.rfind("C:\\t\\~tabcdef.tmp", 0) == 0);
            // The program path is 17 characters long, so splitting starts right behind it and
            // yields the arguments alone.
            check(splitArguments(line, 17) == args);
            break;
        }
    }
    return 0;
}
