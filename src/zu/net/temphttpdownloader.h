#pragma once
// Downloads a URL into a new temporary file and, for `run`, starts it (signature checked first) with
// the given arguments, waits for it to end and deletes it. A download that fails leaves no file. `run`
// downloads into a new protected folder of its own (win32::PrivateFolder), starts the program there as
// its working folder and keeps the checked file held until the program has ended.
//   zu::net::TempHttpDownloader t(std::make_shared<zu::net::MonitoredHttpDownloader>(), nullptr);
//   zu::net::RunResult r = t.run("http://host/setup.exe", {"-install"}, zu::net::Publisher::flashInstaller());
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zu/net/httpdownloader.h"
#include "zu/net/publisher.h"

namespace zu::net {

struct RunResult {
    static constexpr int ended = 0;       // the program ran and ended; status is its exit code
    static constexpr int waitFailed = 4;  // waiting failed; status is the Windows error code or -1
    int reason = ended;
    long status = 0;
    // The Windows error code of a failed wait, for the failure it ends in; 0 for none.
    unsigned long waitError() const noexcept {
        return reason == waitFailed && status > 0 ? static_cast<unsigned long>(status) : 0;
    }
};

class TempHttpDownloader {
public:
    using AfterDownload = std::function<void()>;

    TempHttpDownloader(std::shared_ptr<HttpDownloader> downloader, AfterDownload afterDownload);
    virtual ~TempHttpDownloader() = default;

    // The path of a new temporary file holding the body (empty for a status other than 200); the caller
    // deletes it when done.
    virtual std::string downloadToTemp(const std::string& url);
    virtual std::string downloadToTemp(const Uri& uri);
    // The same into a new file in `folder`.
    std::string downloadInto(const std::string& url, const std::string& folder);
    // ZUDownloadException when the download fails, ZUProcessException when the file is not a program
    // validly signed by `publisher` or cannot be started.
    virtual RunResult run(const std::string& url, const std::vector<std::string>& arguments,
                          const Publisher& publisher);
    virtual RunResult run(const Uri& uri, const std::vector<std::string>& arguments, const Publisher& publisher);

private:
    // Into a new temporary file in `folder` (empty: the user's temporary folder).
    std::string fetchToTemp(const Uri& uri, int& status, const std::string& folder = {});
    std::shared_ptr<HttpDownloader> downloader_;
    AfterDownload afterDownload_;
};

}  // namespace zu::net
