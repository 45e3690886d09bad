/*
 * Turns exceptions into message text, adding the stored cause where there is one.
 */
#include "zu/exception.h"

namespace zu {

std::string ZUException::causeMessage() const {
    return cause_ ? messageOf(cause_) : std::string();
}

std::string messageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        // Rethrowing is how the object behind an exception_ptr is reached.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string messageWithCause(const std::exception& error) {
    std::string text = error.what();
    if (auto* zu = dynamic_cast<const ZUException*>(&error)) {
        // Only the direct cause is added, as "text: cause"; an empty one adds nothing.
        std::string cause = zu->causeMessage();
        if (!cause.empty()) text += ": " + cause;
    }
    return text;
}

}  // namespace zu
