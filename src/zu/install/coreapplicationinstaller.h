#pragma once
// Fetches the core application's installer packages into a new protected folder of this run
// (win32::PrivateFolder: C:\ProgramData\zev\temp\ZEV-<random>), unpacks them into its folder ZEV and
// hands back the installer program "Installer.exe" checked and held open: the file stays locked against
// writers and deletion from its signature check for as long as the VerifiedProgram lives, so the program
// that runs is the program that was checked. Every other program file in the folder (any file starting
// with "MZ": DLLs, renamed programs) is checked and held the same way. The downloaded packages are deleted
// once unpacked; their copies in the unpacking folder stay until the VerifiedProgram goes, which removes
// the whole run folder. A failed install leaves nothing.
//
//   zu::net::VerifiedProgram program = zu::install::CoreApplicationInstaller::install();
//   program.path();                               // C:\ProgramData\zev\temp\ZEV-k3j9x0qa2b\ZEV\Installer.exe
//   program.start({"install", "viewer"}, options);   // or keep it alive while starting program.path()
#include <string>
#include <vector>

#include "zu/net/verifiedprogram.h"

namespace zu::install {

class CoreApplicationInstaller {
public:
    // The built-in package list: the URLs of dependencies.zip and installer.zip on the content server,
    // each followed by CR LF. The server is the build setting VELVIN_CONTENT_SERVER; builds other than
    // the release also take it from the environment variable of that name.
    static std::string packageList();

    // Downloads and unpacks every package of the list (lines, trimmed, empty ones skipped), copies each
    // downloaded file into the unpacking folder under the last segment of its URL, and opens and checks
    // Installer.exe there. Raises the download errors (zu::ZUDownloadException), the archive reader's
    // error (zu::io::compress::ZipException), zu::ZUFileException "Cannot unpack <member> from <package
    // name>: <reason>" for the first member that cannot be unpacked (later packages are not fetched),
    // zu::IOException for a failed copy and zu::net::SignatureException for a missing or unverifiable
    // Installer.exe or another program file of the unpacking folder that fails the check (the message
    // names the file).
    static zu::net::VerifiedProgram install();
    static zu::net::VerifiedProgram install(const std::string& packageList);

    // The lines of a package list: split at LF (a CR before it dropped), trimmed, empty ones skipped.
    static std::vector<std::string> packageUrls(const std::string& packageList);
};

}  // namespace zu::install
