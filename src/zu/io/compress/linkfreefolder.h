#pragma once
// The destination of an extraction, walked without ever following a link. The folder is reused from run to
// run, so anything may already stand in it: a symbolic link, junction or mount point to another place, or a
// hard link sharing its data with a file elsewhere. Every folder on the way to a member is checked to be a
// real folder of this tree before anything is made in it, and a file is only ever written as a new file
// after the entry of that name (never what it points to) has been removed.
//
// A link is recognised for real: the entry itself is opened (FILE_FLAG_OPEN_REPARSE_POINT) and the file
// system is asked for its reparse attribute and for the path the opened object really has
// (GetFinalPathNameByHandleW), which must be the path below the destination that the name says. The second
// question catches links that are not marked as reparse points: Wine shows a Unix symbolic link to a file as
// a plain file (and deletes its target when asked to delete it), and a link to a folder only on the path's
// attributes.
//
//   LinkFreeFolder root(L"C:\\Temp\\ZEV");
//   root.makeFolders({L"bin"});                          // C:\Temp\ZEV\bin, checked
//   std::wstring file = root.clearForNewFile({L"bin", L"a.dll"});   // the old bin\a.dll is gone
#include <set>
#include <string>
#include <vector>

#include "base/exception.h"

namespace zu::io::compress {

// A destination, or a folder or file in it, that leads to another place.
class LinkedPathException : public zu::IOException {
public:
    using zu::IOException::IOException;
};

class LinkFreeFolder {
public:
    // `root`: a full path without a trailing separator ("C:" for a drive). Creates it and missing parents
    // (the parents are not checked: they are not part of the tree). Raises LinkedPathException when the root
    // itself is a link, zu::IOException when it cannot be made or opened.
    explicit LinkFreeFolder(std::wstring root);

    const std::wstring& path() const noexcept { return root_; }

    // Creates the folders `segments` below the root one level at a time, each checked before the next is
    // made in it, and answers the full path of the last. Raises LinkedPathException for a link on the way,
    // zu::IOException when a folder cannot be made or a file stands in its place.
    std::wstring makeFolders(const std::vector<std::wstring>& segments);

    // Clears the way for a new file at `segments` (its folders made by makeFolders) and answers its full
    // path. An existing file is removed: a hard link loses only this name, and a symbolic link to a file that
    // the file system shows as a link is removed itself, never its target. Refused: a link that cannot be
    // removed as a link (LinkedPathException), a folder and a read-only file (zu::IOException).
    std::wstring clearForNewFile(const std::vector<std::wstring>& segments);

private:
    std::wstring root_;
    std::wstring rootFinal_;          // the root's own path as the file system names it
    std::set<std::wstring> checked_;  // folders below the root already found to be real
};

}  // namespace zu::io::compress
