// Extraction throughput of a large mixed archive made by zip at bench time, in one run:
//   RawInflate           zlib raw inflate of the archive's deflate streams from memory (stored members
//                        copied): the floor that any reader over zlib pays
//   RawInflate+CRC       the same plus zlib's CRC-32 of the output: the floor of a reader that checks
//   ZipReader/Memory     our reader over the same bytes in memory (bounds, sizes, CRC-32), read in place:
//                        the archive is loaded once, not copied per iteration
//   ZipReader/File       our reader from the archive file, data discarded
//   ZipReader/ToFiles    our reader writing every member to disk
//   Unzip/ToFiles        unzip -qq -o writing the same files
// Every benchmark runs several repetitions; the summary gives each one's median and the ratios of the
// medians, and the peak memory while reading (it must not grow with members).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "zu/io/compress/zipreader.h"

namespace {

namespace fs = std::filesystem;
using namespace zu::io::compress;

// The paths build on one another, so their order of definition matters: kWork must be initialised
// first. The directory stays after the run, which lets the next run reuse the archive.
const fs::path kWork = fs::temp_directory_path() / "velvin-zip-bench";
const fs::path kTree = kWork / "tree";
const fs::path kArchive = kWork / "mixed.zip";
constexpr int kRepetitions = 5;
// Uncompressed size of all members. main adds it up before the benchmarks start, since record and
// the summary derive their throughput from it.
std::uint64_t gTotalBytes = 0;

// A high-water mark for the whole process: it never falls, so a reading shows the worst moment so
// far and not the present use. Linux gives it in kilobytes.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes size bytes in pieces of up to 1 MiB, with the kind choosing how well they compress. Kinds
// 1 and 3 fill whole units of 8 or 16 bytes, so a size that is no multiple would leave older
// buffer contents in the tail. The sizes used here are all multiples of 16.
void writeFile(const fs::path& path, std::uint64_t size, int kind, std::mt19937_64& random) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    static const char* words[] = {"install", "component", "viewer", "progress", "INFO", "download", "archive",
                                  "member",  "folder",    "1.0.3",  "error",    "ok",   "velvin",   "toolbar"};
    for (std::uint64_t written = 0; written < size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - written));
        if (kind == 0) {  // log-like text
            std::size_t i = 0;
            while (i < n) {
                // The 14 must match the number of words in the array.
                const char* w = words[random() % 14];
                for (const char* p = w; *p && i < n; ++p)
                    chunk[i++] = *p;
                // About one separator in nine is a line break, which gives lines of roughly nine
                // words.
                if (i < n) chunk[i++] = (random() % 9 == 0) ? '\n' : ' ';
            }
        } else if (kind == 1) {  // random: incompressible
            for (std::size_t i = 0; i + 8 <= n; i += 8) {
                std::uint64_t v = random();
                std::memcpy(&chunk[i], &v, 8);
            }
        } else if (kind == 2) {  // zeros
            std::memset(chunk.data(), 0, n);
        } else {  // structured binary: repeated records with varying fields
            for (std::size_t i = 0; i + 16 <= n; i += 16) {
                // The record number runs on across chunks: the second chunk starts at written =
                // 1048576, so its first record is 65536. The second field holds a value from 0 to
                // 255 in eight bytes, which leaves seven of them zero.
                std::uint64_t a = (written + i) / 16, b = random() % 256;
                std::memcpy(&chunk[i], &a, 8);
                std::memcpy(&chunk[i + 8], &b, 8);
            }
        }
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

// About 200 MB: one 64 MB log, 32 MB random, 16 MB zeros, 80 files of 1 MB of each kind, 2000 small ones.
void makeArchive() {
    // Both files must exist for the archive to be reused. The marker is written last, after zip
    // has succeeded, so an interrupted run is built again from nothing.
    if (fs::exists(kArchive) && fs::exists(kWork / "ready")) return;
    fs::remove_all(kWork);
    // The fixed seed makes every rebuild produce the same file contents, so results stay
    // comparable.
    std::mt19937_64 random(20261216);
    writeFile(kTree / "logs" / "big.log", 64ull << 20, 0, random);
    writeFile(kTree / "data" / "random.bin", 32ull << 20, 1, random);
    writeFile(kTree / "data" / "zeros.bin", 16ull << 20, 2, random);
    // The kind cycles with i % 4, so the 80 files split into 20 of each kind.
    for (int i = 0; i < 80; ++i)
        writeFile(kTree / "mixed" / ("part" + std::to_string(i) + ".dat"), 1ull << 20, i % 4, random);
    for (int i = 0; i < 2000; ++i)
        writeFile(kTree / "small" / std::to_string(i % 20) / ("f" + std::to_string(i) + ".txt"), 2048, i % 2 ? 0 : 3,
                  random);
    // Changing into the tree first makes zip store names relative to it, such as logs/big.log.
    std::string command = "cd '" + kTree.string() + "' && zip -qr -X '" + kArchive.string() + "' .";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "zip failed\n");
        std::exit(1);
    }
    std::ofstream(kWork / "ready") << "ok";
}

// The archive's bytes, read where they are: the memory case measures the reader, not a copy of 200 MB.
class ViewSource : public ZipSource {
public:
    // Keeps a reference, so the string must outlive the reader that owns this source. The callers
    // pass static strings.
    explicit ViewSource(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void readAt(std::uint64_t offset, std::span<unsigned char> out) override {
        // Subtracts instead of adding offset and length, because that sum could wrap round. With
        // 100 bytes, offset 90 and 20 wanted, 20 > 10 throws; the first test keeps the subtraction
        // from going below zero.
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) throw std::out_of_range("archive read");
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    }

private:
    const std::string& bytes_;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the uncompressed size once per iteration, so the reported rate is output per second,
// whichever way the archive was read.
void record(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gTotalBytes));
}

void BM_RawInflate(benchmark::State& state) {
    const bool withCrc = state.range(0) != 0;
    // Loaded on the first call and shared by later repetitions and by both variants. It isn't
    // const because zlib's next_in is set from a non-const pointer.
    static std::string bytes = slurp(kArchive);
    ZipReader index(std::make_unique<ViewSource>(bytes));
    struct Stream {
        std::size_t offset, size;
        bool deflated;
    };
    std::vector<Stream> streams;
    for (const auto& e : index.entries()) {
        const auto* h = reinterpret_cast<const unsigned char*>(bytes.data()) + e.localHeaderOffset;
        // Member data follows a 30-byte local header, the name and the extra field, whose lengths
        // sit at bytes 26 and 28, low byte first. A 12-byte name and no extra field put the data
        // 42 bytes after the header. These offsets are worked out before the loop and are not
        // timed.
        std::size_t data = e.localHeaderOffset + 30 + (h[26] | h[27] << 8) + (h[28] | h[29] << 8);
        streams.push_back({data, e.compressedSize, e.method == 8});
    }
    std::vector<unsigned char> out(64 * 1024);
    for (auto _ : state) {
        for (const auto& s : streams) {
            if (!s.deflated) {
                uLong crc = 0;
                // Copies through the same 64 KiB buffer as the inflate path: a member of 150000
                // bytes goes in pieces of 65536, 65536 and 18928.
                for (std::size_t p = 0; p < s.size; p += out.size()) {
                    std::size_t n = std::min(out.size(), s.size - p);
                    std::memcpy(out.data(), bytes.data() + s.offset + p, n);
                    if (withCrc) crc = crc32(crc, out.data(), static_cast<uInt>(n));
                }
                benchmark::DoNotOptimize(crc);
                continue;
            }
            z_stream z{};
            // Negative window bits select raw deflate, the form zip members use, without zlib's
            // own header and checksum.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(bytes.data() + s.offset);
            // The whole member is offered as input at once. avail_in has 32 bits, which is ample
            // here, where the largest file is 64 MiB before compression.
            z.avail_in = static_cast<uInt>(s.size);
            int rc;
            uLong crc = 0;
            // Each pass hands out an empty buffer, and Z_OK means there is more to come. The end
            // of the stream returns another code and leaves the loop after its last bytes have
            // gone into the checksum.
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                rc = inflate(&z, Z_NO_FLUSH);
                if (withCrc) crc = crc32(crc, out.data(), static_cast<uInt>(out.size() - z.avail_out));
            } while (rc == Z_OK);
            benchmark::DoNotOptimize(crc);
            inflateEnd(&z);
            benchmark::DoNotOptimize(out.data());
        }
    }
    record(state);
}

// Extracts every member and drops the data. DoNotOptimize keeps the compiler from treating the
// chunks as unused.
void readAll(ZipReader& reader) {
    for (std::size_t i = 0; i < reader.entries().size(); ++i)
        reader.extract(i, [](std::span<const unsigned char> chunk) { benchmark::DoNotOptimize(chunk.data()); });
}

void BM_ZipReaderMemory(benchmark::State& state) {
    static const std::string bytes = slurp(kArchive);
    for (auto _ : state) {
        // A new reader per iteration, so reading the archive's directory is part of the time, as
        // it is in the file case.
        ZipReader reader(std::make_unique<ViewSource>(bytes));
        readAll(reader);
    }
    record(state);
}

void BM_ZipReaderFile(benchmark::State& state) {
    for (auto _ : state) {
        ZipReader reader = ZipReader::openFile(kArchive.string());
        readAll(reader);
    }
    record(state);
}

void BM_ZipReaderToFiles(benchmark::State& state) {
    const fs::path out = kWork / "ours";
    for (auto _ : state) {
        // Deleting the previous output is left out of the time, and each iteration starts with no
        // files in place.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        ZipReader reader = ZipReader::openFile(kArchive.string());
        for (std::size_t i = 0; i < reader.entries().size(); ++i) {
            const ZipEntry& e = reader.entries()[i];
            fs::path target = out / e.name;
            if (e.isDirectory()) {
                fs::create_directories(target);
                continue;
            }
            // Creates the parent even if no directory entry came before the file, so the order of
            // the members doesn't matter.
            fs::create_directories(target.parent_path());
            // The stream closes at the end of each pass, so flushing and closing every file are
            // timed.
            std::ofstream file(target, std::ios::binary);
            reader.extract(i, [&](std::span<const unsigned char> chunk) {
                file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            });
        }
    }
    record(state);
}

void BM_UnzipToFiles(benchmark::State& state) {
    const fs::path out = kWork / "unzip";
    std::string command = "unzip -qq -o '" + kArchive.string() + "' -d '" + out.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        // The error flag set here makes ReportRuns leave the run out of the medians.
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    }
    record(state);
}

// Keeps, per benchmark, every repetition's real and CPU time per iteration; the summary uses the medians.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Repetitions also produce aggregate rows such as mean and standard deviation; letting
            // them in would mix summaries with measurements.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            // The bare name without arguments or suffixes, so RawInflate with its argument 0 is
            // still stored as "RawInflate", the key the summary looks up.
            const std::string& name = run.run_name.function_name;
            // The adjusted time is per iteration and in the benchmark's own unit. Dividing by 1000
            // is right because every registration in main asks for milliseconds.
            seconds[name].push_back(run.GetAdjustedRealTime() / 1e3);  // ms -> s
            cpuSeconds[name].push_back(run.GetAdjustedCPUTime() / 1e3);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Takes a copy because it sorts. Five values give the third in order; 1, 2, 3, 4 give (2 + 3)
    // / 2 = 2.5; an empty list gives 0.
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, double> medians(const std::map<std::string, std::vector<double>>& all) const {
        std::map<std::string, double> out;
        for (const auto& [name, v] : all)
            out[name] = median(v);
        return out;
    }
    std::map<std::string, std::vector<double>> seconds, cpuSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    // Each benchmark runs kRepetitions times: enough for a median that one disturbed run cannot move.
    makeArchive();
    {
        ZipReader reader = ZipReader::openFile(kArchive.string());
        for (const auto& e : reader.entries())
            gTotalBytes += e.uncompressedSize;
        long before = peakRssKb();
        readAll(reader);
        std::printf("archive: %s, %zu members, %.1f MB uncompressed, %.1f MB compressed\n", kArchive.c_str(),
                    reader.entries().size(), gTotalBytes / 1048576.0, fs::file_size(kArchive) / 1048576.0);
        std::printf("peak memory: %ld KB before reading everything from the file, %ld KB after\n", before, peakRssKb());
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ZipReader/File", BM_ZipReaderFile)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ZipReader/Memory", BM_ZipReaderMemory)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RawInflate", BM_RawInflate)
        ->Arg(0)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RawInflate+CRC", BM_RawInflate)
        ->Arg(1)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ZipReader/ToFiles", BM_ZipReaderToFiles)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Unzip/ToFiles", BM_UnzipToFiles)
        ->Repetitions(kRepetitions)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto s = reporter.medians(reporter.seconds);
    auto c = reporter.medians(reporter.cpuSeconds);
    auto ratio = [](std::map<std::string, double>& m, const char* a, const char* b) {
        return m.count(a) && m.count(b) && m[b] > 0 ? m[a] / m[b] : 0.0;
    };
    std::printf("\nthroughput, median of the repetitions (MB/s of uncompressed data, real time):\n");
    for (const auto& [name, sec] : s)
        std::printf("  %-20s %8.1f   (%zu repetitions)\n", name.c_str(), gTotalBytes / 1048576.0 / sec,
                    reporter.seconds[name].size());
    std::printf("time ratios of the medians (real; CPU of this process in brackets, not meaningful for unzip):\n");
    const char* pairs[][2] = {{"ZipReader/Memory", "RawInflate"},
                              {"ZipReader/Memory", "RawInflate+CRC"},
                              {"ZipReader/File", "RawInflate"},
                              {"ZipReader/File", "RawInflate+CRC"},
                              {"ZipReader/ToFiles", "Unzip/ToFiles"}};
    for (auto& [a, b] : pairs)
        std::printf("  %-18s / %-15s %6.3f  (%.3f)\n", a, b, ratio(s, a, b), ratio(c, a, b));
    // Last, one line for bench/report.sh: the extraction to files against unzip, and the spread of ours.
    const std::vector<double>& ours = reporter.seconds["ZipReader/ToFiles"];
    if (!ours.empty() && s.count("Unzip/ToFiles")) {
        const double mb = gTotalBytes / 1048576.0;
        const auto [fastest, slowest] = std::minmax_element(ours.begin(), ours.end());
        std::printf(
            "report|ZIP extraction to files (native, %.0f MB)|%.1f MB/s|%.1f MB/s (unzip)|%.2fx|%zu|ours %.1f to "
            "%.1f MB/s\n",
            mb, mb / s["ZipReader/ToFiles"], mb / s["Unzip/ToFiles"],
            1 / ratio(s, "ZipReader/ToFiles", "Unzip/ToFiles"), ours.size(), mb / *slowest, mb / *fastest);
    } else {
        std::printf("report|ZIP extraction to files|?|?|?|0|no result\n");
    }
    benchmark::Shutdown();
    return 0;
}
