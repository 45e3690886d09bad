// velvin_winhttp_loop <url> <output file>: the least a program can do to download through WinHTTP (open,
// connect, request, then WinHttpReadData into one buffer and WriteFile until the end), as the yardstick for
// the program's downloader under the same Wine. Prints the time as seconds=.
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <string>
#include <vector>

// Cracks the URL, then runs one blocking GET and copies the body to the file through a single
// buffer. The clock covers everything from opening the session to closing the handles, so
// connection set-up counts too. Separate exit codes tell the failing stages apart.
int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvin_winhttp_loop <url> <output file>\n");
        return 2;
    }
    std::wstring url = argv[1];
    std::wstring path = argv[2];
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;  // a Linux path from the script
    wchar_t host[256] = {}, object[2048] = {};
    URL_COMPONENTS parts{};
    // The structure size and the buffer lengths must be set before the call: they tell
    // WinHttpCrackUrl to copy host and path into these arrays. A part too long for its array makes
    // the call fail.
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = object;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return 3;

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HINTERNET session =
        WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    // A failed step leaves a null handle that the next step passes on, so the one test of request
    // below covers all three.
    HINTERNET connect = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
    HINTERNET request = connect ? WinHttpOpenRequest(connect, L"GET", object, nullptr, WINHTTP_NO_REFERER,
                                                     WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                                : nullptr;
    if (!request || !WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
        std::fprintf(stderr, "request failed: %lu\n", GetLastError());
        return 1;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    std::vector<char> buffer(256 * 1024);
    unsigned long long bytes = 0;
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) return 5;
        // A successful read of zero bytes marks the end of the body. Shorter reads than the buffer
        // are normal, so got, not the buffer size, decides how much is written.
        if (got == 0) break;
        DWORD written = 0;
        if (!WriteFile(file, buffer.data(), got, &written, nullptr) || written != got) return 6;
        bytes += got;
    }
    CloseHandle(file);
    // Handles are closed in the reverse order of their creation, request before connection before
    // session.
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connect);
    WinHttpCloseHandle(session);
    QueryPerformanceCounter(&end);
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    std::printf("bytes=%llu\nseconds=%.3f\n", bytes, seconds);
    return 0;
}
