#include "zu/net/httpdownloader.h"

#include <windows.h>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/net/neterrors.h"

namespace zu::net {
namespace {

// Accepts both separators: "C:\a/b.txt" gives "C:\a", and a bare file name gives an empty string,
// which open() takes as no folder to create.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The file is made when the first body arrives: an answer without one leaves no file behind. A new file
// (CREATE_NEW) is never made through a file or link found at its name, and its folder must exist.
class FileSink : public HttpDownloader::Sink {
public:
    // `security` is only borrowed and is used in open(), so it must stay valid until then. By
    // default an existing file is overwritten.
    explicit FileSink(std::string path, DWORD disposition = CREATE_ALWAYS, SECURITY_ATTRIBUTES* security = nullptr)
        : path_(std::move(path)), disposition_(disposition), security_(security) {}

    void open() override {
        try {
            // An existing file proves that its folder exists, so folders are looked at only when
            // the file is missing, and not at all for CREATE_NEW.
            if (disposition_ != CREATE_NEW && !win32::pathExists(path_)) {
                std::string folder = parentOf(path_);
                if (!folder.empty() && !win32::pathExists(folder)) win32::createFolders(folder);
                logger::info("Parent created at " + folder);
            }
        } catch (...) {
            throw ZUFileException(std::current_exception(), "Unable to create the file at " + path_);
        }
        guard([&] {
            logger::info("File outputting to " + path_);
            // Others may read the file while it fills, but cannot open it for writing or delete
            // it.
            file_.reset(CreateFileW(win32::widen(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, security_,
                                    disposition_, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_) win32::throwLastError<IOException>("Cannot open " + path_);
        });
    }
    void write(const char* data, std::size_t size) override {
        guard([&] {
            if (!win32::writeAll(file_.get(), std::string_view(data, size)))
                win32::throwLastError<IOException>("Writing to " + path_ + " failed");
        });
    }
    void restart() override {
        guard([&] {
            // Empties the file for a body that starts over; the position goes to 0 first because
            // the file is cut where the position stands.
            LARGE_INTEGER start{};
            if (!SetFilePointerEx(file_.get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get()))
                win32::throwLastError<IOException>("Emptying " + path_ + " failed");
        });
    }
    void finish() override {
        guard([&] {
            // Released before closing, so the destructor cannot close the handle a second time.
            // Closing here, not in the destructor, lets a failure be reported.
            if (!CloseHandle(file_.release())) win32::throwLastError<IOException>("Cannot close " + path_);
        });
        logger::info("File output complete");
    }

private:
    // Gives each failure in a file step one exception type with the path, keeping the first
    // exception inside it.
    template <class F>
    void guard(F&& f) {
        try {
            f();
        } catch (...) {
            throw ZUFileException(std::current_exception(), "Unable to write to the file at " + path_);
        }
    }

    std::string path_;
    DWORD disposition_;
    SECURITY_ATTRIBUTES* security_;
    win32::UniqueHandle file_;
};

class StreamSink : public HttpDownloader::Sink {
public:
    // A null openLine means that open() logs nothing, as read() wants. The stream must outlive the
    // sink.
    StreamSink(OutputStream& out, const char* openLine) : out_(out), openLine_(openLine) {}
    void open() override {
        if (openLine_) logger::info(openLine_);
    }
    void write(const char* data, std::size_t size) override { out_.write(data, size); }
    void restart() override { out_.restart(); }
    // The stream is flushed but not closed, as it belongs to the caller.
    void finish() override { out_.flush(); }

private:
    OutputStream& out_;
    const char* openLine_;
};

}  // namespace

HttpDownloader::HttpDownloader(float timeoutSeconds) : timeoutSeconds_(timeoutSeconds), limits_(downloadLimits()) {}

std::string HttpDownloader::read(const std::string& url) { return read(Uri::parse(url)); }

// The result of transfer is dropped here, so callers see only the text; fetch returns that number
// as well.
std::string HttpDownloader::read(const Uri& uri) {
    StringOutputStream out;
    StreamSink sink(out, nullptr);
    transfer(uri, sink);
    return out.take();
}

void HttpDownloader::download(const std::string& url, const std::string& path) {
    download(Uri::parse(url), path, false);
}

void HttpDownloader::download(const Uri& uri, const std::string& path) { download(uri, path, false); }

void HttpDownloader::download(const std::string& url, const std::string& path, bool flag) {
    download(Uri::parse(url), path, flag);
}

void HttpDownloader::download(const Uri& uri, const std::string& path, bool) { downloadFile(uri, path); }

int HttpDownloader::downloadFile(const Uri& uri, const std::string& path) {
    FileSink sink(path);
    return transfer(uri, sink);
}

// Fails when something already exists at `path`, and leaves creating the folder to the caller.
// `security` applies to the new file.
int HttpDownloader::downloadNewFile(const Uri& uri, const std::string& path, SECURITY_ATTRIBUTES* security) {
    FileSink sink(path, CREATE_NEW, security);
    return transfer(uri, sink);
}

void HttpDownloader::copy(const std::string& url, OutputStream& output) { copy(Uri::parse(url), output); }

void HttpDownloader::copy(const Uri& uri, OutputStream& output) { fetch(uri, output); }

int HttpDownloader::fetch(const Uri& uri, OutputStream& output) {
    logger::info("Reading stream from url");
    StreamSink sink(output, "Copy stream from input");
    return transfer(uri, sink);
}

int HttpDownloader::perform(const Uri& uri, const Prepare& prepare, const Handle& handle) {
    std::unique_ptr<HttpRequest> request;
    std::unique_ptr<InputStream> body;
    // Request first, then the stream, on every way out.
    struct Closer {
        std::unique_ptr<HttpRequest>& request;
        std::unique_ptr<InputStream>& body;
        ~Closer() {
            if (request) request->close();
            if (body) {
                try {
                    body->close();
                } catch (...) {
                    logger::log(logger::WARN,
                                "Closing the response stream failed: " + describe(std::current_exception()));
                }
            }
        }
    } closer{request, body};

    try {
        logger::info("Performing request");
        request = createRequest(uri);
        logger::info("Got the client");
        if (prepare) prepare(*request);
        logger::info("Get input stream from http client");
        request->execute();
        body = wrapStream(request->bodyStream(), request->responseHeaders(), Position{});
    } catch (...) {
        throw ZUDownloadException(std::current_exception(), "Getting an input stream for " + uri.text() + " failed");
    }
    logger::info("Response callback is ok");
    if (request->isOk()) {
        if (handle) handle(*body, *request);
    } else {
        logger::log(logger::WARN, "Response callback is not ok");
        logger::log(logger::WARN,
                    "The server answered " + statusLine(request->statusCode()) + " for " + request->finalUri().text());
    }
    return request->statusCode();
}

// Hands the body back as it came, without looking at headers or position.
std::unique_ptr<InputStream> HttpDownloader::wrapStream(std::unique_ptr<InputStream> body, const HttpHeaders&,
                                                        const Position&) {
    return body;
}

std::unique_ptr<HttpRequest> HttpDownloader::createRequest(const Uri& uri) {
    return std::make_unique<HttpRequest>(uri, timeoutSeconds_);
}

}  // namespace zu::net
