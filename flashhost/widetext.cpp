/*
 * Converts between UTF-8 and UTF-16 in two passes of the Windows call, one to measure and one to
 * write into a result sized to fit. Lengths are passed explicitly, so NULs inside the text
 * survive. Empty input is handled apart, because the Windows calls fail on a length of zero.
 */
#include "widetext.h"

#include <cstring>

#include "heap.h"

namespace flashhost {
namespace {

int wideLength(const char* utf8, size_t size) {
    return MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(size), nullptr, 0);
}

}  // namespace

Bstr toBstr(const char* utf8, size_t size) {
    int n = size ? wideLength(utf8, size) : 0;
    Bstr out(SysAllocStringLen(nullptr, static_cast<UINT>(n)));
    // Failed allocation raises an exception that cannot be continued, so callers never see a null
    // BSTR.
    if (!out.get()) RaiseException(STATUS_NO_MEMORY, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    if (n) MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(size), out.get(), n);
    return out;
}

Text fromWide(const wchar_t* wide, size_t size) {
    Text out;
    if (!wide || size == 0) return out;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(size), out.data(), n, nullptr, nullptr);
    return out;
}

List<wchar_t> toWide(const Text& utf8) {
    List<wchar_t> out;
    int n = utf8.empty() ? 0 : wideLength(utf8.data(), utf8.size());
    out.resize(static_cast<size_t>(n) + 1);
    if (n) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.begin(), n);
    out[static_cast<size_t>(n)] = L'\0';
    return out;
}

void copyReply(const Text& reply, char* buffer, DWORD* length) {
    if (!buffer || !length) return;
    size_t room = *length;
    // With a *length of 2, the bytes 61 C3 A9 are first cut after C3; since A9 is a continuation
    // byte, n drops to 1, one byte is copied and *length becomes 2.
    size_t n = reply.size() < room ? reply.size() : room;
    // Back off to the first byte of a sequence the cut would split (continuation bytes are 10xxxxxx).
    if (n < reply.size())
        while (n > 0 && (static_cast<unsigned char>(reply[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, reply.data(), n);
    buffer[n] = '\0';
    *length = static_cast<DWORD>(n + 1);
}

}  // namespace flashhost
