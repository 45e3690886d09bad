// How the standard library's inline code reports a misuse (an index out of range, a string too long):
// through these functions. The library's own definitions build the classic exception types on top of its
// copy-on-write string and printf-style message formatting, about 30 KB of the image for failures that
// never happen in a correct program. These throw a std::exception with the library's message text
// instead (the format text as it stands where the library would insert numbers). Linked as an object file
// of the image (never from an archive), so the library's member is not pulled in.
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
public:
    explicit LibraryError(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;  // the library's messages are literals
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
void __throw_domain_error(const char* what) { throw LibraryError(what); }
void __throw_invalid_argument(const char* what) { throw LibraryError(what); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_out_of_range(const char* what) { throw LibraryError(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }
void __throw_runtime_error(const char* what) { throw LibraryError(what); }
void __throw_range_error(const char* what) { throw LibraryError(what); }
void __throw_overflow_error(const char* what) { throw LibraryError(what); }
void __throw_underflow_error(const char* what) { throw LibraryError(what); }
// The library's own would build a std::system_error, whose error category and message text bring the whole
// copy-on-write string and the classic exception types in (about 55 KB): a lock taken twice, a thread
// joined that cannot be, a system lock call that failed.
void __throw_system_error(int) { throw LibraryError("A thread or lock operation failed"); }
void __throw_bad_function_call() { throw LibraryError("An empty function was called"); }

}  // namespace std
