#include "zu/search/fallback.h"

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"

namespace zu::search {

namespace {

bool isMissingFile(const std::exception_ptr& error) {
    std::exception_ptr at = error;
    for (int depth = 0; at && depth < 32; ++depth, at = causeOf(at)) {
        try {
            std::rethrow_exception(at);
        } catch (const FileNotFoundException&) {
            return true;
        } catch (...) {
        }
    }
    return false;
}

}  // namespace

void logFallback(std::string_view what, const std::exception_ptr& error) noexcept {
    if (!isMissingFile(error)) logger::logFailure(logger::WARN, what, error);
}

}  // namespace zu::search
