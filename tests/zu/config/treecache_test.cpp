/*
 * Checks copyTree and TreeCache as used together: a cached tree is left alone, a change is made on
 * a deep copy, and the saved copy then takes its place. Readers keep the shared pointer they were
 * given, so an old tree lives on unchanged until its last reader lets go. The final test runs this
 * with several reader threads against one writer.
 */
#include "zu/config/treecache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/nativethread.h"
#include "configdump.h"
#include "support/meeting.h"
#include "support/testfiles.h"
#include "zu/config/configparser.h"

using namespace zu::config;

namespace {

TEST(CopyTree, TheCopyChangesAloneAndKeepsThePath) {
    auto original = ConfigParser::shared().parseText("a = 1\n[s]\nb = 2\n[[t]]\nc = 3\n", std::string("/x/f.cfg"));
    auto copy = copyTree(*original);
    // The change is two sections down, so a copy that shared its subsections with the original
    // would alter both.
    setByPath(*copy, {"s", "t", "c", "changed"});
    setByPath(*copy, {"s", "u", "d", "new"});
    copy->assign("a", true);
    EXPECT_EQ(test::dump(*original), "a=1;s{b=2;t{c=3;}}");
    EXPECT_EQ(test::dump(*copy), "a=?true;s{b=2;t{c=changed;}u{d=new;}}");
    EXPECT_EQ(copy->getPath(), std::optional<std::string>("/x/f.cfg"));
    EXPECT_EQ(copy->section("s")->section("t")->getPath(), std::optional<std::string>("/x/f.cfg"));
    EXPECT_EQ(copy->section("s")->parent(), copy);
}

TEST(TreeCache, ReadsOnceAndForgetsAFailedRead) {
    TreeCache cache;
    int reads = 0;
    auto read = [&] {
        ++reads;
        return ConfigParser::shared().parse("k = v\n");
    };
    // A read that raises must not leave an entry, or the next get would not call its reader. The
    // return type is spelled out because a lambda that only throws would be deduced as void.
    EXPECT_THROW(cache.get("f", [&]() -> std::shared_ptr<Config> { throw zu::IOException("Failed to open f"); }),
                 zu::IOException);
    auto tree = cache.get("f", read);
    // The second get returns the same pointer without reading again, so reads stays at 1.
    EXPECT_EQ(cache.get("f", read), tree);
    EXPECT_EQ(reads, 1);
}

// Readers walk the tree while a writer copies it, changes the copy, saves it and puts it in its place,
// again and again. Each tree a reader holds is whole (k0..kn-1 in order) and reads the same after later
// saves; the native build runs this under the address and undefined-behaviour checkers.
TEST(TreeCache, ReadersKeepWholeTreesWhileAWriterReplacesThem) {
    test::TempFolder folder;
    const std::string path = folder / "shared.cfg";
    TreeCache cache;
    auto read = [&] { return ConfigParser::shared().parseText("[writers]\n", path); };
    // Fills the cache before any thread starts. The path given to parseText is where the copies
    // are later saved; no file is needed for this first read.
    cache.get("shared.cfg", read);

    constexpr int kSaves = 300;
    constexpr int kReaders = 3;
    std::atomic<int> saved{0};
    std::atomic<bool> done{false};
    // Each reader writes only to its own slot and the main thread looks after joining them, so no
    // lock is needed.
    std::vector<std::string> failures(kReaders);
    test::Meeting start(kReaders + 1);

    std::vector<zu::NativeThread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&, r] {
            start.arriveAndWait();
            while (!done && failures[r].empty()) {
                auto tree = cache.get("shared.cfg", read);
                // Noting the count and then waiting for it to move lets at least one more save
                // finish between the two pictures of the same tree. The done flag ends the wait
                // when no further save will come.
                const int savedThen = saved;
                const std::optional<std::string> first = test::writersPicture(*tree);
                if (!first) failures[r] = "a tree with a hole";
                while (!done && saved == savedThen)
                    zu::sleepFor(std::chrono::milliseconds(1));
                if (test::writersPicture(*tree) != first) failures[r] = "the tree changed under its reader";
            }
        });

    zu::NativeThread writer([&] {
        start.arriveAndWait();
        for (int i = 0; i < kSaves; ++i) {
            // Fetching, copying and putting back is not one atomic step. It loses nothing here
            // because there is a single writer; with two, one could overwrite the other's key.
            auto changed = copyTree(*cache.get("shared.cfg", read));
            setByPath(*changed, {"writers", "k" + std::to_string(i), std::to_string(i)});
            changed->save();
            cache.put("shared.cfg", changed);
            // Counted after put, so a reader that sees the new count can already get the new tree.
            ++saved;
        }
        done = true;
    });
    writer.join();
    for (auto& reader : readers)
        reader.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    auto last = cache.get("shared.cfg", read);
    // Each round adds one key to a copy of the previous tree, so 300 keys mean that no round was
    // lost.
    EXPECT_EQ(last->section("writers")->keys().size(), static_cast<size_t>(kSaves));
    EXPECT_EQ(test::dump(*ConfigParser::shared().parseFile(path)), test::dump(*last));
}

}  // namespace
