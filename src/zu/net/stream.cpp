/*
 * Copies one stream to another and supplies the default restart, which refuses.
 */
#include "zu/net/stream.h"

#include <vector>

#include "base/exception.h"

namespace zu::net {

void OutputStream::restart() { throw IOException("This output cannot start over"); }

void copyStream(InputStream& in, OutputStream& out) {
    std::vector<char> buffer(copyBufferSize);
    for (;;) {
        std::size_t n = in.read(buffer.data(), buffer.size());
        if (n == 0) break;
        out.write(buffer.data(), n);
    }
    // Reached only at the end of input; an exception skips it.
    out.flush();
}

}  // namespace zu::net
