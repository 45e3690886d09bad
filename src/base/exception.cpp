/*
 * Turns exceptions into message text and error codes, and walks from an error to what caused it.
 * An exception_ptr can only be inspected by rethrowing it, so the helpers taking one throw and
 * catch internally. causeOf takes a single step down; the chain, root and code lookups repeat it,
 * each bounded to 32 steps.
 */
#include "base/exception.h"

#include "base/digits.h"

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

// Trailing dots and spaces go first so the number joins the sentence: "Access denied." with 5
// gives "Access denied (error 5)", while an empty text gives "error 5" without parentheses.
std::string withErrorNumber(std::string text, unsigned long code) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    text += text.empty() ? "error " : " (error ";
    const bool bare = text == "error ";
    appendDecimal(text, code);
    if (!bare) text += ')';
    return text;
}

std::string describe(const std::exception& error) {
    auto* own = dynamic_cast<const Exception*>(&error);
    // The number is added only when it is nonzero and the message doesn't already name it, so it
    // never appears twice.
    if (!own || own->code() == 0 || own->messageNamesCode()) return error.what();
    return withErrorNumber(own->message(), own->code());
}

std::string describe(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return "unknown error";
    }
}

// Null when the error is null or carries no cause, which ends the callers' loops.
std::exception_ptr causeOf(const std::exception_ptr& error) {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const ZUException& e) {
        return e.cause();
    } catch (const std::nested_exception& e) {
        return e.nested_ptr();
    } catch (...) {
        return nullptr;
    }
}

// Outermost error first; a null error gives an empty list.
std::vector<std::string> causeChain(const std::exception_ptr& error) {
    std::vector<std::string> chain;
    // A chain is short; the bound only guards against a cycle built by hand.
    for (std::exception_ptr at = error; at && chain.size() < 32; at = causeOf(at))
        chain.push_back(describe(at));
    return chain;
}

std::exception_ptr rootCause(const std::exception_ptr& error) {
    std::exception_ptr at = error;
    for (int i = 0; i < 32; ++i) {
        std::exception_ptr next = causeOf(at);
        if (!next) break;
        at = next;
    }
    return at;
}

namespace {

// `error` must not be null: rethrowing a null pointer is undefined.
unsigned long ownCode(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.code();
    } catch (...) {
        return 0;
    }
}

}  // namespace

unsigned long errorCodeOf(const std::exception& error) {
    // The outermost nonzero code wins; causes are searched only when the error itself has none.
    if (auto* own = dynamic_cast<const Exception*>(&error); own && own->code() != 0) return own->code();
    std::exception_ptr inner;
    if (auto* zu = dynamic_cast<const ZUException*>(&error)) inner = zu->cause();
    if (auto* nested = dynamic_cast<const std::nested_exception*>(&error)) inner = nested->nested_ptr();
    for (int i = 0; inner && i < 32; ++i, inner = causeOf(inner))
        if (unsigned long code = ownCode(inner)) return code;
    return 0;
}

std::string messageWithCause(const std::exception& error) {
    std::string text = describe(error);
    // Adds just the direct cause, not the whole chain.
    if (auto* zu = dynamic_cast<const ZUException*>(&error); zu && zu->cause()) {
        std::string cause = describe(zu->cause());
        if (!cause.empty()) text += ": " + cause;
    }
    return text;
}

}  // namespace zu
