#include "installer/modulescope.h"

#include <winsock2.h>
#include <objbase.h>

#include "base/exception.h"
#include "zu/config/configparser.h"

namespace installer {

// S_FALSE (already initialised on this thread) also counts one initialisation that must be undone.
ComScope::ComScope() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}

ComScope::~ComScope() {
    if (initialized_) CoUninitialize();
}

SocketsScope::SocketsScope() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) throw zu::Exception("Unable to initialize socket library");
}

SocketsScope::~SocketsScope() { WSACleanup(); }

SharedObjects::SharedObjects() { zu::config::ConfigParser::shared(); }

ModuleScope::ModuleScope(LibraryLoad& load) : library_(load.take()) {}

}  // namespace installer
