#pragma once
// Where the build put the test archives, as a path this process can open (under Wine: the Z: drive).
#include <string>

#include "support/testfiles.h"

namespace test {

inline std::string archiveDir() {
#ifdef _WIN32
    return std::string("Z:") + ZU_COMPRESS_ARCHIVES;
#else
    return ZU_COMPRESS_ARCHIVES;
#endif
}

}  // namespace test
