#include "win32/heldfolder.h"

#include <windows.h>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/entryfacts.h"
#include "win32/errortext.h"
#include "win32/securefolder.h"
#include "win32/wide.h"

namespace win32 {
namespace {

// Where the root of a full path ends: "C:\" or "\\server\share\"; 0 for any other form (device paths,
// "\\?\" paths), which is not judged.
size_t rootLength(const std::wstring& full) {
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return 3;
    if (full.size() < 3 || full.compare(0, 2, L"\\\\") != 0 || full[2] == L'?' || full[2] == L'.') return 0;
    // For "\\srv\pub\x" the server ends at 5 and the share at 9, so the root is the first 10
    // characters. A share without a backslash after it yields 0 and is refused by the caller.
    size_t server = full.find(L'\\', 2);
    if (server == std::wstring::npos || server == 2) return 0;
    size_t share = full.find(L'\\', server + 1);
    if (share == server + 1) return 0;
    return share == std::wstring::npos ? 0 : share + 1;
}

// `below` names what is not run: "it" for the folder itself, else the folder below.
[[noreturn]] void refuse(const std::string& folder, const std::string& reason, const std::string& below) {
    const std::string message = "The folder " + folder + " " + reason + "; nothing in " + below + " is run";
    zu::logger::log(zu::logger::WARN, message);
    throw zu::IOException(message);
}

}  // namespace

HeldFolder HeldFolder::open(const std::string& path) {
    const std::wstring wide = widen(path);
    DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (!size || (size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr)) >= full.size())
        throwLastError<zu::IOException>("Cannot open " + path);
    full.resize(size);
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    const size_t root = rootLength(full);
    if (!root) refuse(path, "is not on a drive or a share", "it");

    std::vector<UniqueHandle> chain;
    for (size_t end = root; end != std::wstring::npos && end <= full.size();) {
        const std::wstring folder = full.substr(0, end);
        const std::string name = narrow(folder);
        // No delete sharing: while it is held the folder can be neither renamed nor removed.
        UniqueHandle handle(CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle) {
            const DWORD error = GetLastError();
            logError(zu::logger::WARN, "Cannot open " + name, error);
            throwError<zu::IOException>("Cannot open " + name, error);
        }
        const EntryFacts facts = entryFacts(folder, handle.get());
        const bool last = end >= full.size();
        const std::string& shown = last ? path : name;
        const std::string below = last ? "it" : path;
        if (!facts.folder || facts.link) refuse(shown, "is a link or not a folder", below);
        const Protection protection = last ? protectionOf(handle.get()) : protectionOfFolderAbove(handle.get());
        if (protection != Protection::Protected) refuse(shown, describe(protection), below);
        chain.push_back(std::move(handle));
        if (last) break;
        const size_t next = full.find(L'\\', end + (full[end] == L'\\' ? 1 : 0));
        end = next == std::wstring::npos ? full.size() : next;
    }
    return HeldFolder(path, std::move(chain));
}

}  // namespace win32
