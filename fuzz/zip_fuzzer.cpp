// The ZIP reader on arbitrary bytes: it must raise ZipException or read, never crash, hang or over-read,
// and never yield more bytes for a member than the member declares.
//   scripts/fuzz.sh zip_fuzzer 10000000 -dict=fuzz/zip_fuzzer.dict -max_len=8192
// (seeds: fuzz/corpus/zip_fuzzer, archives made by zip: stored, deflated, comment, ZIP64 (zip -fz), streamed
// from stdin; by Python's zipfile with force_zip64; and zip archives behind a 512-byte random stub.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zu/io/compress/membername.h"
#include "zu/io/compress/zipreader.h"

using namespace zu::io::compress;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ZipReader reader(std::make_unique<MemorySource>(std::span<const unsigned char>(data, size)));
        for (std::size_t i = 0; i < reader.entries().size(); ++i) {
            const ZipEntry& entry = reader.entries()[i];
            try {
                MemberPath path = checkMemberName(entry.name);
                if (path.segments.empty()) std::abort();
            } catch (const UnsafeMemberNameException&) {
            }
            try {
                std::uint64_t total = 0;
                reader.extract(i, [&](std::span<const unsigned char> chunk) { total += chunk.size(); });
                if (total != entry.uncompressedSize) std::abort();
            } catch (const ZipException&) {
            }
        }
    } catch (const ZipException&) {
    }
    return 0;
}
