#pragma once
// The error family of the system. Callers catch by kind; ZU kinds carry the exception that caused them.
#include <exception>
#include <string>
#include <vector>

namespace zu {

// Base of every error the system raises: a message text, and the system's error number when the failure
// came from a Windows call (0: none). The number is kept apart from the text so that every report renders
// it the same way (`describe`).
class Exception : public std::exception {
public:
    explicit Exception(std::string message, unsigned long code = 0) : message_(std::move(message)), code_(code) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    unsigned long code() const noexcept { return code_; }
    // True for a kind whose fixed message already names its number, so that no report repeats it.
    virtual bool messageNamesCode() const noexcept { return false; }

private:
    std::string message_;
    unsigned long code_;
};

// A failure of the system's own operation; `cause` is the exception caught when it was raised.
class ZUException : public Exception {
public:
    ZUException(std::exception_ptr cause, std::string message)
        : Exception(std::move(message)), cause_(std::move(cause)) {}
    virtual std::exception_ptr cause() const noexcept { return cause_; }
    // The cause's text, or empty when there is none or it is not a std::exception.
    std::string causeMessage() const;

private:
    std::exception_ptr cause_;
};

#define ZU_DERIVED_EXCEPTION(Name, Base) \
    class Name : public Base {           \
    public:                              \
        using Base::Base;                \
    };

ZU_DERIVED_EXCEPTION(ZUDownloadException, ZUException)
ZU_DERIVED_EXCEPTION(ZUProcessException, ZUException)
ZU_DERIVED_EXCEPTION(ZUFileException, ZUException)

ZU_DERIVED_EXCEPTION(IOException, Exception)
// A file that is not there: for optional files, the normal case rather than a failure.
ZU_DERIVED_EXCEPTION(FileNotFoundException, IOException)
ZU_DERIVED_EXCEPTION(ProcessException, Exception)
ZU_DERIVED_EXCEPTION(RegistryException, Exception)
ZU_DERIVED_EXCEPTION(IllegalArgumentException, Exception)
ZU_DERIVED_EXCEPTION(ArgumentException, IllegalArgumentException)
ZU_DERIVED_EXCEPTION(TextException, Exception)
ZU_DERIVED_EXCEPTION(UnauthorizedAccessException, TextException)
ZU_DERIVED_EXCEPTION(COMException, Exception)
ZU_DERIVED_EXCEPTION(InvalidCastException, COMException)

#undef ZU_DERIVED_EXCEPTION

// A failed Windows call: the message and the system's error code (0 when none is known).
class Win32Exception : public Exception {
public:
    explicit Win32Exception(std::string message, unsigned long code = 0) : Exception(std::move(message), code) {}
};

// The message of any caught exception: what() for std::exception, a fixed text otherwise.
std::string messageOf(const std::exception_ptr& error);

// The one rendering of a failure for the log, the cause lines and the error box: its message, then
// " (error N)" when it carries the system's number (a closing full stop goes before the number:
// "x.zip: Path not found (error 3)"). A message that names its number itself stays as it is.
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);

// "TEXT (error N)": `text` without its closing full stop, then the number.
std::string withErrorNumber(std::string text, unsigned long code);

// The next level of a cause chain: a ZUException's cause, or the exception nested in a std::nested_exception;
// null for the innermost level.
std::exception_ptr causeOf(const std::exception_ptr& error);

// The rendered levels of a cause chain (`describe`), from `error` itself to its innermost cause.
std::vector<std::string> causeChain(const std::exception_ptr& error);

// The innermost exception of a cause chain (`error` itself when it has no cause).
std::exception_ptr rootCause(const std::exception_ptr& error);

// The system's error number a failure carries: its own, else the nearest one down its cause chain; 0 for a
// failure that did not come from a Windows call.
unsigned long errorCodeOf(const std::exception& error);

// For a log line: the rendered error, then ": " and its rendered cause when it is a ZUException with a cause.
std::string messageWithCause(const std::exception& error);

}  // namespace zu
