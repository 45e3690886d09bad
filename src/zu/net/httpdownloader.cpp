#include "zu/net/httpdownloader.h"

#include <windows.h>


#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/exception.h"
#include "zu/logger.h"
#include "zu/net/fileoutputstream.h"
#include "zu/net/neterrors.h"

namespace zu::net {
namespace {

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void writeBody(InputStream& body, const std::string& path, DWORD disposition = CREATE_ALWAYS,
               SECURITY_ATTRIBUTES* security = nullptr) {
    logger::info("File outputting to " + path);
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, security,
                                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<IOException>("Cannot open " + path);
    FileOutputStream out(file.get(), path);
    copyStream(body, out);
    if (!CloseHandle(file.release())) win32::throwLastError<IOException>("Cannot close " + path);
    logger::info("File output complete");
}

}  // namespace

std::string HttpDownloader::read(const std::string& url) { return read(Uri::parse(url)); }

std::string HttpDownloader::read(const Uri& uri) {
    StringOutputStream out;
    perform(uri, nullptr, [&](InputStream& body, HttpRequest&) { copyStream(body, out); });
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
    return perform(uri, nullptr, [&](InputStream& body, HttpRequest&) {
        try {
            if (!win32::pathExists(path)) {
                std::string folder = parentOf(path);
                if (!folder.empty() && !win32::pathExists(folder))
                    win32::createFolders(folder);
                logger::info("Parent created at " + folder);
            }
        } catch (...) {
            throw ZUFileException(std::current_exception(), "Unable to create the file at " + path);
        }
        try {
            writeBody(body, path);
        } catch (...) {
            throw ZUFileException(std::current_exception(), "Unable to write to the file at " + path);
        }
    });
}

int HttpDownloader::downloadNewFile(const Uri& uri, const std::string& path, SECURITY_ATTRIBUTES* security) {
    return perform(uri, nullptr, [&](InputStream& body, HttpRequest&) {
        try {
            writeBody(body, path, CREATE_NEW, security);
        } catch (...) {
            throw ZUFileException(std::current_exception(), "Unable to write to the file at " + path);
        }
    });
}

void HttpDownloader::copy(const std::string& url, OutputStream& output) { copy(Uri::parse(url), output); }

void HttpDownloader::copy(const Uri& uri, OutputStream& output) { fetch(uri, output); }

int HttpDownloader::fetch(const Uri& uri, OutputStream& output) {
    logger::info("Reading stream from url");
    return perform(uri, nullptr, [&](InputStream& body, HttpRequest&) {
        logger::info("Copy stream from input");
        copyStream(body, output);
    });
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
        body = wrapStream(request->bodyStream(), request->responseHeaders());
    } catch (...) {
        throw ZUDownloadException(std::current_exception(), "Getting an input stream for " + uri.text() + " failed");
    }
    logger::info("Response callback is ok");
    if (request->isOk()) {
        if (handle) handle(*body, *request);
    } else {
        logger::info("Response callback is not ok");
        logger::info("The server answered " + statusLine(request->statusCode()) + " for " +
                     request->finalUri().text());
    }
    return request->statusCode();
}

std::unique_ptr<InputStream> HttpDownloader::wrapStream(std::unique_ptr<InputStream> body, const HttpHeaders&) {
    return body;
}

std::unique_ptr<HttpRequest> HttpDownloader::createRequest(const Uri& uri) {
    return std::make_unique<HttpRequest>(uri, timeoutSeconds_);
}

}  // namespace zu::net
