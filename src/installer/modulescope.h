#pragma once
// What the program sets up once its status window shows, and undoes at the end. Each step is a member,
// so a step that fails undoes the ones before it, and shut-down runs in the reverse order of start-up:
// the Flash control library (loaded meanwhile, taken in last) goes first, then Windows Sockets, then COM.
#include <memory>

#include "installer/finboxdynamic.h"
#include "installer/libraryload.h"

namespace installer {

// COM for the calling thread (single-threaded apartment), undone only when this scope started it.
class ComScope {
public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialized_;
};

// Windows Sockets 1.1 (the host-name lookups of the search functions); raises zu::Exception on failure.
class SocketsScope {
public:
    SocketsScope();
    ~SocketsScope();
    SocketsScope(const SocketsScope&) = delete;
    SocketsScope& operator=(const SocketsScope&) = delete;
};

// The shared configuration parser (no state; made here so no first use pays for it). The registry roots
// and the configuration caches need nothing made at start-up: the roots are made on each use and the
// program owns the caches.
struct SharedObjects {
    SharedObjects();
};

class ModuleScope {
public:
    // Takes the Flash control library from `load` once the rest is set up.
    explicit ModuleScope(LibraryLoad& load);

    const finboxdynamic::Library& library() const noexcept { return *library_; }

private:
    ComScope com_;
    SharedObjects shared_;
    SocketsScope sockets_;
    std::unique_ptr<finboxdynamic::Library> library_;
};

}  // namespace installer
