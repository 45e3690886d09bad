#pragma once
// What a directory entry opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) really is. Windows opens a
// symbolic link, junction or mount point as the link and marks the handle as a reparse point. Wine opens
// what a Unix symbolic link leads to instead: a link to a folder shows only on the path's own attributes,
// a link to a file nowhere, and a rename or delete through the handle or by the name acts on the target.
// So the path's attributes are read as well as the handle's, and the handle's own path is compared with
// the entry's place in its parent: an entry that the file system names elsewhere is a link, and only a
// handle that is the entry itself may rename it.
//
//   win32::UniqueHandle entry(CreateFileW(path, FILE_READ_ATTRIBUTES, ..., FILE_FLAG_OPEN_REPARSE_POINT | ...));
//   win32::EntryFacts facts = win32::entryFacts(path, entry.get());
//   if (facts.link) ...;                 // not to be judged or changed as a folder or file of ours
//   if (facts.itself) ...;               // a rename through `entry` moves the entry, not a target
#include <windows.h>

#include <string>

namespace win32 {

struct EntryFacts {
    bool link = true;        // a symbolic link, junction or mount point, or an entry the system names elsewhere
    bool itself = false;     // the handle is the entry at the path, not what it leads to
    bool elsewhere = false;  // known not itself: the system names the opened object by another path
    bool folder = false;     // the opened object is a folder
};

// `entry`: the object opened at `path`. Facts that cannot be read leave the entry judged a link that is
// not itself, never a plain folder or file.
EntryFacts entryFacts(const std::wstring& path, HANDLE entry);

// Renames the entry open as `entry` (with DELETE access) to `target`; `replace` lets it take the place
// of a file there. False with GetLastError set when that fails.
bool renameEntry(HANDLE entry, const std::wstring& target, bool replace);

}  // namespace win32
