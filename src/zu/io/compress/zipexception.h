#pragma once
// The error of the ZIP reader: an archive or a member that cannot be read as it claims to be.
#include "base/exception.h"

namespace zu::io::compress {

class ZipException : public zu::IOException {
public:
    using zu::IOException::IOException;
};

}  // namespace zu::io::compress
