/*
 * Pins down how the exception types carry text and causes and which base types catch them. A cause
 * travels as an exception_ptr, so it can be rethrown later with its own type, and its text is
 * joined to the outer message only on request.
 */
#include "base/exception.h"

#include <gtest/gtest.h>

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
    // A null cause adds neither text nor a colon.
    EXPECT_EQ(zu::messageWithCause(zu::ZUFileException(nullptr, "Unable to save C:/x.cfg")), "Unable to save C:/x.cfg");
    EXPECT_EQ(zu::messageWithCause(zu::IOException("Failed to write C:/x.cfg")), "Failed to write C:/x.cfg");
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
