#include "win32/errortext.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "base/exception.h"

namespace {

// A kind of the caller's own, as an area declares beside its code.
class OwnError : public zu::Exception {
public:
    using Exception::Exception;
};

// The message of what `raise` throws, which must be a `Caught`.
template <typename Caught, typename Raise>
std::string messageOf(Raise raise) {
    try {
        raise();
    } catch (const Caught& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing of the expected type was thrown";
    return {};
}

TEST(LastError, MessageIsWhatThenTheSystemTextOfTheCode) {
    const unsigned long codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};
    for (unsigned long code : codes) {
        SCOPED_TRACE(code);
        ASSERT_NE(win32::errorText(code), "");
        SetLastError(code);
        EXPECT_EQ(messageOf<zu::Win32Exception>([] { win32::throwLastError("Cannot open C:\\x"); }),
                  "Cannot open C:\\x: " + win32::errorText(code));
        EXPECT_EQ(messageOf<zu::Win32Exception>([code] { win32::throwError("Pipe", code); }),
                  "Pipe: " + win32::errorText(code));
    }
}

TEST(LastError, ThrowsTheCallersExceptionType) {
    SetLastError(ERROR_ACCESS_DENIED);
    const std::string expected = "w: " + win32::errorText(ERROR_ACCESS_DENIED);
    EXPECT_EQ(messageOf<zu::IOException>([] { win32::throwLastError<zu::IOException>("w"); }), expected);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(messageOf<OwnError>([] { win32::throwLastError<OwnError>("w"); }), expected);
    // The plain base type, not one of the kinds derived from it.
    SetLastError(ERROR_ACCESS_DENIED);
    try {
        win32::throwLastError<zu::Exception>("w");
    } catch (const zu::IOException&) {
        ADD_FAILURE() << "an IOException where a plain Exception was asked for";
    } catch (const zu::Win32Exception&) {
        ADD_FAILURE() << "a Win32Exception where a plain Exception was asked for";
    } catch (const zu::Exception& e) {
        EXPECT_EQ(e.message(), expected);
    }
}

// Whatever kind the caller asks for, the code travels with the failure, and the message stays as above.
TEST(LastError, EveryKindCarriesTheCode) {
    const unsigned long code = ERROR_SHARING_VIOLATION;
    const std::string text = win32::errorText(code);
    try {
        SetLastError(code);
        win32::throwLastError("Lock");
    } catch (const zu::Win32Exception& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(win32::errorCode(e), code);
    }
    try {
        win32::throwError<zu::IOException>("Cannot open x", code);
    } catch (const zu::IOException& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open x: " + text);
        EXPECT_EQ(win32::errorCode(e), code);
    }
    try {
        win32::throwError<zu::ZUFileException>("Unable to lock x", code);
    } catch (const zu::ZUFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to lock x");
        EXPECT_EQ(e.causeMessage(), text);
        EXPECT_EQ(win32::errorCode(e), code);
    }
    // The system's text alone when there is nothing to say before it.
    EXPECT_EQ(messageOf<zu::Win32Exception>([code] { win32::throwError("", code); }), text);
    EXPECT_EQ(win32::errorCode(zu::IOException("not from Windows")), std::nullopt);
}

}  // namespace
