#pragma once
// An input stream that forwards to an inner stream and reports each operation as text:
// "<name>: read <n> bytes" for a read (n = 0 at the end), "<name>: close" for a close.
#include <memory>
#include <string>

#include "zu/net/stream.h"

namespace zu::net {

class TracingInputStream : public InputStream {
public:
    explicit TracingInputStream(std::unique_ptr<InputStream> inner);

    std::size_t read(char* buffer, std::size_t size) override;
    void close() override;
    std::string name() const override;

protected:
    // Receives the text of each operation after it completed.
    virtual void trace(const std::string& text) = 0;

private:
    std::unique_ptr<InputStream> inner_;
};

}  // namespace zu::net
