/*
 * The load's thread fills either library_ or error_ and then sets done_; take() reads them without
 * a lock, because it first waits for the event and joins the thread.
 */
#include "installer/libraryload.h"

#include <utility>

#include "base/exception.h"
#include "installer/mainloop.h"
#include "win32/errortext.h"

namespace installer {

LibraryLoad::LibraryLoad(std::function<std::string()> image) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!done_) win32::throwLastError("Unable to create the library load's event");
    thread_ = zu::NativeThread([this, image = std::move(image)] {
        try {
            library_ = std::make_unique<finboxdynamic::Library>(image());
        } catch (...) {
            error_ = std::current_exception();
        }
        // Set after a failure too, or take() would wait forever.
        SetEvent(done_.get());
    });
}

std::unique_ptr<finboxdynamic::Library> LibraryLoad::take() {
    waitAnswering(done_.get());
    thread_.join();
    // Clears the error, so it is raised only once.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    if (!library_) throw zu::Exception("The Flash library was taken already");
    return std::move(library_);
}

}  // namespace installer
