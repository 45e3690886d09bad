#pragma once
// The one text conversion of the library. Its ANSI entry points take and give UTF-8 (the program's own
// text inside); the control speaks UTF-16 BSTRs. Every crossing goes through these functions, so a
// request, a reply or a path keeps every character both ways. Malformed UTF-8 becomes U+FFFD.
#include <windows.h>

#include "comref.h"
#include "list.h"
#include "text.h"

namespace flashhost {

// UTF-8 to a BSTR (the empty text gives an empty BSTR, not null: some controls do not take null).
Bstr toBstr(const char* utf8, size_t size);
inline Bstr toBstr(const Text& utf8) { return toBstr(utf8.data(), utf8.size()); }

// UTF-16 (counted, NULs kept) to UTF-8.
Text fromWide(const wchar_t* wide, size_t size);
inline Text fromBstr(BSTR b) { return fromWide(b, SysStringLen(b)); }

// UTF-8 to a NUL-terminated UTF-16 text for the wide Windows calls.
List<wchar_t> toWide(const Text& utf8);

// Copies `reply` into the caller's buffer of `*length` characters plus the terminator, cut so that no
// UTF-8 sequence is split, terminated; sets `*length` to the bytes copied plus the terminator.
void copyReply(const Text& reply, char* buffer, DWORD* length);

}  // namespace flashhost
