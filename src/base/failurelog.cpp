#include "base/failurelog.h"

#include <string>
#include <vector>

#include "base/exception.h"
#include "base/logger.h"

namespace zu::logger {

void logFailure(std::string_view level, std::string_view what, const std::exception_ptr& error) noexcept {
    try {
        const std::vector<std::string> chain = causeChain(error);
        std::string first(what);
        if (!chain.empty()) first += (first.empty() ? "" : ": ") + chain.front();
        write(level, first);
        for (std::size_t i = 1; i < chain.size(); ++i)
            write(level, "Caused by: " + chain[i]);
    } catch (...) {
        // Out of memory for the lines: the failure goes unlogged, the caller goes on.
    }
}

}  // namespace zu::logger
