#include "zu/config/treecache.h"

#include <utility>

namespace zu::config {

TreeCache::Tree TreeCache::get(const std::string& key, const Read& read) {
    std::lock_guard lock(mutex_);
    auto it = trees_.find(key);
    if (it != trees_.end()) return it->second;
    Tree tree = read();
    trees_.emplace(key, tree);
    return tree;
}

void TreeCache::put(const std::string& key, Tree tree) {
    // Declared first, so the old tree is let go after the lock: freeing a last hold takes a while.
    Tree old;
    std::lock_guard lock(mutex_);
    old = std::exchange(trees_[key], std::move(tree));
}

}  // namespace zu::config
