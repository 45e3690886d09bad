#pragma once
// Which member names may be written to disk. Archives come from the network, so a name is checked against
// an allow-list before anything is created: it must be a plain relative path whose every segment is an
// ordinary Windows file name. Anything that Windows would read as a drive, a share, a device, an alternate
// data stream or a step upwards is refused, as are names that Windows would silently change (trailing dots
// and spaces). The check is pure; the caller still confirms that the resolved full path stays below the
// destination.
#include <string>
#include <string_view>
#include <vector>

#include "base/exception.h"

namespace zu::io::compress {

class UnsafeMemberNameException : public zu::IOException {
public:
    using zu::IOException::IOException;
};

struct MemberPath {
    std::vector<std::string> segments;  // at least one, each a checked file or folder name
    bool folder = false;                // the name ended with a separator

    // The segments joined with `separator`.
    std::string join(char separator) const;
};

// Both "/" and "\" separate segments (Windows treats them alike); empty and "." segments are dropped.
// Raises UnsafeMemberNameException naming the rule that the name breaks.
MemberPath checkMemberName(std::string_view name);

// CON, PRN, AUX, NUL, COM1..9, LPT1..9 (and superscript digits), CONIN$, CONOUT$ — with or without an
// extension, in any case: Windows opens the device instead of a file for all of them.
bool isReservedDeviceName(std::string_view segment);

}  // namespace zu::io::compress
