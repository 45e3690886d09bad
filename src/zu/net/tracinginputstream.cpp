/*
 * Forwards each call to the inner stream and reports a read or close only afterwards, so a call
 * that throws leaves no trace text.
 */
#include "zu/net/tracinginputstream.h"

namespace zu::net {

// Takes ownership; every method dereferences inner_ without a null test.
TracingInputStream::TracingInputStream(std::unique_ptr<InputStream> inner) : inner_(std::move(inner)) {}

std::size_t TracingInputStream::read(char* buffer, std::size_t size) {
    std::size_t n = inner_->read(buffer, size);
    trace(inner_->name() + ": read " + std::to_string(n) + " bytes");
    return n;
}

void TracingInputStream::close() {
    inner_->close();
    trace(inner_->name() + ": close");
}

std::string TracingInputStream::name() const { return inner_->name(); }

}  // namespace zu::net
