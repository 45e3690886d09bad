#pragma once
// Writes out and loads the Flash control library on a thread of its own, so that the window thread
// goes on with its own set-up and answers the calls sent to its windows meanwhile.
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/nativethread.h"
#include "installer/finboxdynamic.h"
#include "win32/handle.h"

namespace installer {

class LibraryLoad {
public:
    // Starts the load of the image `image` gives (on the load's thread); raises Win32Exception when the
    // system makes no thread.
    explicit LibraryLoad(std::function<std::string()> image = finboxdynamic::embeddedImage);
    // Waits for the load; a library not taken is unloaded.
    ~LibraryLoad() = default;
    LibraryLoad(const LibraryLoad&) = delete;
    LibraryLoad& operator=(const LibraryLoad&) = delete;

    // Waits for the load, answering the calls sent to this thread's windows meanwhile, and hands the
    // library over; raises what the load raised. Once only.
    std::unique_ptr<finboxdynamic::Library> take();

private:
    win32::UniqueHandle done_;
    std::unique_ptr<finboxdynamic::Library> library_;
    std::exception_ptr error_;
    zu::NativeThread thread_;  // last: joined first, before what it fills goes
};

}  // namespace installer
