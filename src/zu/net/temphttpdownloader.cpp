#include "zu/net/temphttpdownloader.h"

#include <windows.h>

#include <optional>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/privatefolder.h"
#include "zu/net/fileoutputstream.h"
#include "zu/net/neterrors.h"
#include "zu/net/tempfile.h"
#include "zu/net/verifiedprogram.h"

namespace zu::net {

TempHttpDownloader::TempHttpDownloader(std::shared_ptr<HttpDownloader> downloader, AfterDownload afterDownload)
    : downloader_(std::move(downloader)), afterDownload_(std::move(afterDownload)) {}

std::string TempHttpDownloader::downloadToTemp(const std::string& url) { return downloadToTemp(Uri::parse(url)); }

std::string TempHttpDownloader::downloadToTemp(const Uri& uri) {
    int status = 0;
    return fetchToTemp(uri, status);
}

std::string TempHttpDownloader::downloadInto(const std::string& url, const std::string& folder) {
    int status = 0;
    return fetchToTemp(Uri::parse(url), status, folder);
}

std::string TempHttpDownloader::fetchToTemp(const Uri& uri, int& status, const std::string& folder) {
    logger::info("Create temp file");
    TempFile temp = createTempFile(folder);
    RemoveFileAtExit removeOnFailure(temp.path);
    win32::UniqueHandle file = std::move(temp.file);  // closes before a failed download is removed
    logger::info("Reading stream");
    FileOutputStream out(file.get(), temp.path);
    status = downloader_->fetch(uri, out);
    logger::info("Returning temp file");
    file.reset();
    removeOnFailure.keep();
    return temp.path;
}

RunResult TempHttpDownloader::run(const std::string& url, const std::vector<std::string>& arguments,
                                  const Publisher& publisher) {
    return run(Uri::parse(url), arguments, publisher);
}

RunResult TempHttpDownloader::run(const Uri& uri, const std::vector<std::string>& arguments,
                                  const Publisher& publisher) {
    logger::info("Reading the file from url to file");
    // Downloaded into a new folder of this run that users cannot change (not the user's %TEMP%): nothing
    // planted beforehand is beside the program, and the folder goes with everything in it at the end.
    std::optional<win32::PrivateFolder> folder;
    std::string path;
    int status = 0;
    try {
        folder.emplace(win32::PrivateFolder::create());
        path = fetchToTemp(uri, status, folder->path());
    } catch (...) {
        throw ZUDownloadException(std::current_exception(), "The file failed to download from " + uri.text());
    }
    // The downloaded program goes once it has ended, or when it was never started.
    RemoveFileAtExit remove(path);
    if (afterDownload_) afterDownload_();

    // The checked file stays open without write or delete sharing until the program has ended: it can be
    // neither replaced before the start nor swapped while it runs.
    std::optional<VerifiedProgram> program;
    StartedProcess process;
    try {
        logger::info("Executing the downloaded file");
        // The empty file a refused download leaves could never start; the answer is what went wrong.
        if (status != 200) throw HttpStatusException(status, uri.text());
        // An unsigned file, or one of another publisher, never runs.
        program.emplace(VerifiedProgram::open(path, publisher));
        process::LaunchOptions options;
        options.workingDirectory = folder->path();  // not the caller's folder, which users may write
        options.runFolder = folder->path();         // its TEMP, too
        process = program->start(arguments, options);
        logger::info("Waiting for the executed file to complete");
    } catch (...) {
        throw ZUProcessException(std::current_exception(),
                                 "The downloaded file from " + uri.text() + " is not executing properly");
    }
    process.thread.reset();

    RunResult result;
    DWORD wait = WaitForSingleObject(process.process.get(), INFINITE);
    if (wait != WAIT_OBJECT_0) {
        result.reason = RunResult::waitFailed;
        result.status = wait == WAIT_FAILED ? static_cast<long>(GetLastError()) : -1;
        return result;
    }
    DWORD code = 0;
    if (!GetExitCodeProcess(process.process.get(), &code)) {
        result.reason = RunResult::waitFailed;
        result.status = static_cast<long>(GetLastError());
        return result;
    }
    result.status = static_cast<long>(code);
    return result;
}

}  // namespace zu::net
