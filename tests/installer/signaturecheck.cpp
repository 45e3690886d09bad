// velvin_signature_check FILE: checks a signed program as the installer checks the maker's programs
// (WinVerifyTrust, the signer's chain to a trusted root, then the maker's publisher). Prints "trusted" and exits 0, or
// prints why not and exits 1. A Linux path (from the build) is taken as the Z: drive's.
#include <windows.h>

#include <cstdio>
#include <string>

#include "win32/wide.h"
#include "zu/net/publisher.h"
#include "zu/net/verifiedprogram.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvin_signature_check FILE\n");
        return 2;
    }
    std::string path = win32::narrow(argv[1]);
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    try {
        zu::net::VerifiedProgram::open(path, zu::net::Publisher::maker());
    } catch (const zu::net::SignatureException& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    std::printf("trusted\n");
    return 0;
}
