/*
 * Decides, before the control is given a movie address, whether the address names a local file and
 * whether that file starts like a compiled movie. checkMovieFile asks localMovieFile for the path.
 * An address left to the control yields an empty path and passes unopened; otherwise the first
 * three bytes are read and compared.
 */
#include "moviefile.h"

#include "list.h"
#include "widetext.h"
#include "win32/handle.h"

namespace flashhost {
namespace {

bool hasScheme(const Text& movie) {
    size_t colon = movie.find("://");
    if (colon == Text::npos || colon < 2) return false;  // "C:/..." is a drive, not a scheme
    for (size_t i = 0; i < colon; ++i) {
        char c = movie[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
    }
    return true;
}

Text withCode(const char* what, const Text& path, DWORD code) {
    Text out = join(what, path, " (error ");
    out.appendNumber(static_cast<int64_t>(code)).push(')');
    return out;
}

}  // namespace

Text localMovieFile(const Text& movie) {
    if (movie.startsWith("file:///")) return movie.part(8);
    if (hasScheme(movie)) return Text();
    return movie;
}

HRESULT checkMovieFile(const Text& movie, Text& why) {
    Text path = localMovieFile(movie);
    // An empty path has two causes: no address at all, which fails without setting `why`, or an
    // address that is not a local file, which passes.
    if (path.empty()) return movie.empty() ? E_INVALIDARG : S_OK;
    List<wchar_t> wide = toWide(path);
    win32::UniqueHandle file(CreateFileW(wide.begin(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Read before the message is built, since a later system call can replace the thread's
        // last error.
        DWORD code = GetLastError();
        why = withCode("The movie file could not be opened: ", path, code);
        return HRESULT_FROM_WIN32(code);
    }
    char signature[3] = {};
    DWORD got = 0;
    // Reading a file shorter than three bytes still succeeds, with a smaller `got`, so it ends as
    // a bad format and not as a read error.
    if (!ReadFile(file.get(), signature, sizeof signature, &got, nullptr)) {
        DWORD code = GetLastError();
        why = withCode("The movie file could not be read: ", path, code);
        return HRESULT_FROM_WIN32(code);
    }
    // Uncompressed, zlib- and LZMA-compressed movies.
    bool compiled = got == 3 && signature[1] == 'W' && signature[2] == 'S' &&
                    (signature[0] == 'F' || signature[0] == 'C' || signature[0] == 'Z');
    if (!compiled) {
        why = join("Not a compiled movie (no FWS, CWS or ZWS signature): ", path);
        return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    }
    return S_OK;
}

}  // namespace flashhost
