#include "installer/moviefetch.h"

#include <windows.h>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/securefolder.h"
#include "win32/wide.h"
#include "zu/net/httpdownloader.h"
#include "zu/net/neterrors.h"
#include "zu/net/settings.h"
#include "zu/net/tempfile.h"

namespace installer {

void protectMovieFolder(const std::string& movieFolder, const std::string& moviePath) {
    try {
        const size_t slash = movieFolder.find_last_of("/\\");
        if (slash != std::string::npos) win32::ensureProtectedFolder(movieFolder.substr(0, slash));
        win32::ensureProtectedFolder(movieFolder);
    } catch (...) {
        throw zu::ZUFileException(std::current_exception(), "Unable to create the file at " + moviePath);
    }
}

// The part file is created new in the protected folder, never through a file or link found there.
void downloadMovie(const std::string& movieUrl, const std::string& moviePath) {
    const std::string partPath =
        moviePath + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()) + ".part";
    zu::net::RemoveFileAtExit removePart(partPath);  // nothing is left to remove once it is moved
    win32::ProtectedSecurity security(false);
    zu::net::HttpDownloader downloader;
    // A movie is small; anything near the general limit is not the movie.
    downloader.setMaxBytes(zu::net::movieMaxBytes());
    const int status = downloader.downloadNewFile(zu::net::Uri::parse(movieUrl), partPath, security.attributes());
    // Any answer but 200 writes no file.
    if (!win32::pathExists(partPath))
        throw zu::ZUDownloadException(std::make_exception_ptr(zu::net::HttpStatusException(status, movieUrl)),
                                      "The installer movie could not be downloaded from " + movieUrl);
    if (!MoveFileExW(win32::widen(partPath).c_str(), win32::widen(moviePath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw zu::ZUFileException(win32::errorOf<zu::IOException>(moviePath, GetLastError()),
                                  "Unable to write to the file at " + moviePath);
}

}  // namespace installer
