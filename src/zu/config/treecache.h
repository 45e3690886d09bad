#pragma once
// Configuration trees kept under a key (a file name, an application name), shared between threads.
// A tree handed out is never changed again: a writer puts a changed copy in its place, so a reader walks
// the tree it was given, whole and unchanged, for as long as it holds it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/sync.h"
#include "zu/config/config.h"

namespace zu::config {

class TreeCache {
public:
    using Tree = std::shared_ptr<const Config>;
    using Read = std::function<std::shared_ptr<Config>()>;

    // The tree under `key`; `read()` makes it at the first use. The lock is held across the read, so two
    // first uses read once; a read that raises keeps nothing.
    Tree get(const std::string& key, const Read& read);
    // Puts `tree` in the place of the one under `key`; those who hold the old one keep it.
    void put(const std::string& key, Tree tree);

private:
    Mutex mutex_;
    std::map<std::string, Tree> trees_;
};

}  // namespace zu::config
