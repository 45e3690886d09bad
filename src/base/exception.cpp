/*
 * Reads messages and causes out of exception pointers by rethrowing them and catching by type, as
 * the pointer itself gives no access to its object. causeOf takes one step along a chain, and
 * causeChain and rootCause repeat it up to a fixed bound. messageOf supplies the text for each
 * link.
 */
#include "base/exception.h"

namespace zu {

std::string ZUException::causeMessage() const { return cause_ ? messageOf(cause_) : std::string(); }

std::string messageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

namespace {

// The cause of a ZUException, or null for anything else.
std::exception_ptr causeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ZUException& e) {
        return e.cause();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

std::vector<std::string> causeChain(const std::exception_ptr& error) {
    std::vector<std::string> chain;
    // A chain is short; the bound only guards against a cycle built by hand.
    for (std::exception_ptr at = error; at && chain.size() < 32; at = causeOf(at))
        chain.push_back(messageOf(at));
    return chain;
}

std::exception_ptr rootCause(const std::exception_ptr& error) {
    std::exception_ptr at = error;
    // Gives up after 32 steps, so a cycle ends here too; a null error stops at once and comes back
    // null.
    for (int i = 0; i < 32; ++i) {
        std::exception_ptr next = at ? causeOf(at) : nullptr;
        if (!next) break;
        at = next;
    }
    return at;
}

std::string messageWithCause(const std::exception& error) {
    std::string text = error.what();
    if (auto* zu = dynamic_cast<const ZUException*>(&error)) {
        std::string cause = zu->causeMessage();
        // A cause whose message is empty adds nothing, not even the colon.
        if (!cause.empty()) text += ": " + cause;
    }
    return text;
}

}  // namespace zu
