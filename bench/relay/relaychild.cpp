// The child of the relay benchmark: "<program> install <name> N block|line" writes N lines
// "line <i>" to standard output, in 64 KiB writes (block) or one write per line (line).
#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    long n = argc > 3 ? std::atol(argv[3]) : 100000;
    bool perLine = argc > 4 && std::string(argv[4]) == "line";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string chunk;
    auto flush = [&] {
        DWORD written = 0;
        for (size_t done = 0; done < chunk.size(); done += written)
            if (!WriteFile(out, chunk.data() + done, static_cast<DWORD>(chunk.size() - done), &written, nullptr))
                return;
        chunk.clear();
    };
    for (long i = 0; i < n; ++i) {
        chunk += "line " + std::to_string(i) + "\n";
        if (perLine || chunk.size() >= 65536) flush();
    }
    flush();
    return 0;
}
