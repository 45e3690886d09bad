#include "base/exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/failurelog.h"
#include "support/logcapture.h"

namespace {

TEST(Exception, ZUFileExceptionReportsItsOwnMessageAndKeepsTheCause) {
    std::exception_ptr cause;
    try {
        throw zu::IOException("disk full");
    } catch (...) {
        // The exception_ptr keeps the thrown object alive after this handler ends.
        cause = std::current_exception();
    }
    zu::ZUFileException e(cause, "Failed to create C:/x");
    EXPECT_STREQ(e.what(), "Failed to create C:/x");
    EXPECT_EQ(e.causeMessage(), "disk full");
    try {
        std::rethrow_exception(e.cause());
    } catch (const zu::IOException& io) {
        EXPECT_EQ(io.message(), "disk full");
    } catch (...) {
        FAIL() << "cause is not the IOException";
    }
}

TEST(Exception, MessageWithCauseAddsTheCauseOfZUKindsOnly) {
    const zu::ZUFileException withCause(std::make_exception_ptr(zu::Win32Exception("Sharing violation")),
                                        "Unable to read C:/x.cfg");
    EXPECT_EQ(zu::messageWithCause(withCause), "Unable to read C:/x.cfg: Sharing violation");
    EXPECT_EQ(zu::messageWithCause(zu::ZUFileException(nullptr, "Unable to save C:/x.cfg")), "Unable to save C:/x.cfg");
    EXPECT_EQ(zu::messageWithCause(zu::IOException("Failed to write C:/x.cfg")), "Failed to write C:/x.cfg");
    // The cause's number, rendered as everywhere else.
    const zu::ZUFileException coded(std::make_exception_ptr(zu::Win32Exception("Sharing violation.", 32)),
                                    "Unable to read C:/x.cfg");
    EXPECT_EQ(zu::messageWithCause(coded), "Unable to read C:/x.cfg: Sharing violation (error 32)");
}

// A kind whose fixed message names its number itself.
class NumberedError : public zu::IOException {
public:
    using IOException::IOException;
    bool messageNamesCode() const noexcept override { return true; }
};

TEST(Describe, TheTextThenTheNumberOnce) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string rendered;
    };
    const Case cases[] = {
        {"full stop before the number", std::make_exception_ptr(zu::IOException("C:/p/x.zip: Path not found.", 3)),
         "C:/p/x.zip: Path not found (error 3)"},
        {"no full stop", std::make_exception_ptr(zu::Win32Exception("Could not create an event", 8)),
         "Could not create an event (error 8)"},
        {"no number", std::make_exception_ptr(zu::IOException("Pipe closed")), "Pipe closed"},
        {"a ZU kind's own text", std::make_exception_ptr(zu::ZUFileException(nullptr, "Unable to save x")),
         "Unable to save x"},
        {"named in the message", std::make_exception_ptr(NumberedError("Call failed with error 12029: no", 12029)),
         "Call failed with error 12029: no"},
        {"not of the family", std::make_exception_ptr(std::runtime_error("plain")), "plain"},
        {"not an exception", std::make_exception_ptr(42), "unknown error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zu::describe(c.error), c.rendered) << c.name;
    EXPECT_EQ(zu::describe(std::exception_ptr()), "");
    EXPECT_EQ(zu::withErrorNumber("", 5), "error 5");
}

std::exception_ptr nestedIn(const std::exception_ptr& inner, const std::string& outer) {
    try {
        try {
            std::rethrow_exception(inner);
        } catch (...) {
            std::throw_with_nested(zu::IOException(outer));
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// ZU causes and nested exceptions are one chain: every level is rendered, the number found at any depth.
TEST(CauseChain, FollowsCausesAndNestedExceptions) {
    const std::exception_ptr innermost = std::make_exception_ptr(zu::Win32Exception("Access denied.", 5));
    const std::exception_ptr nested = nestedIn(innermost, "C:/m.swf: Access denied.");
    const std::exception_ptr top =
        std::make_exception_ptr(zu::ZUFileException(nested, "Unable to write to the file at C:/m.swf"));
    EXPECT_EQ(zu::causeChain(top), (std::vector<std::string>{"Unable to write to the file at C:/m.swf",
                                                             "C:/m.swf: Access denied.", "Access denied (error 5)"}));
    EXPECT_EQ(zu::rootCause(top), innermost);
    EXPECT_EQ(zu::causeOf(nested), innermost);
    EXPECT_EQ(zu::causeOf(innermost), nullptr);
    EXPECT_EQ(zu::errorCodeOf(zu::ZUFileException(nested, "x")), 5u);
    EXPECT_EQ(zu::errorCodeOf(zu::IOException("y")), 0u);
}

TEST(LogFailure, TheFirstLineThenACausedByLineForEveryLevelBelow) {
    const std::exception_ptr error = std::make_exception_ptr(zu::ZUDownloadException(
        std::make_exception_ptr(zu::IOException("Writing to C:/m.part failed: Disk full.", 112)),
        "Unable to write to the file at C:/m.part"));
    test::LogCapture log;
    zu::logger::logFailure(zu::logger::WARN, "The movie is not kept", error);
    zu::logger::logFailure(zu::logger::ERROR_, "", std::make_exception_ptr(zu::Win32Exception("Lock", 33)));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARN: The movie is not kept: Unable to write to the file at C:/m.part\n",
                                        "WARN: Caused by: Writing to C:/m.part failed: Disk full (error 112)\n",
                                        "ERROR: Lock (error 33)\n"}));
}

// T needs a constructor taking a cause and a message; a null cause is accepted.
template <typename T>
bool caughtAsZU() {
    try {
        throw T(nullptr, "x");
    } catch (const zu::ZUException&) {
        return true;
    } catch (...) {
        return false;
    }
}

TEST(Exception, CatchByKind) {
    EXPECT_TRUE(caughtAsZU<zu::ZUDownloadException>());
    EXPECT_TRUE(caughtAsZU<zu::ZUProcessException>());
    EXPECT_TRUE(caughtAsZU<zu::ZUFileException>());

    bool general = false;
    try {
        throw zu::ProcessException("wait failed");
    } catch (const zu::ZUException&) {
        // This handler must come before the one for zu::Exception, which would otherwise take a
        // ZUException too.
        FAIL() << "ProcessException is not a ZUException";
    } catch (const zu::Exception& e) {
        general = e.message() == "wait failed";
    }
    EXPECT_TRUE(general);

    // EXPECT_THROW also accepts derived types, so these lines check inheritance.
    EXPECT_THROW(throw zu::ArgumentException("a"), zu::IllegalArgumentException);
    EXPECT_THROW(throw zu::UnauthorizedAccessException("a"), zu::TextException);
    EXPECT_THROW(throw zu::InvalidCastException(""), zu::COMException);
}

}  // namespace
