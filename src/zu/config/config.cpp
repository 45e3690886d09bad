/*
 * Implements the section tree: every section keeps its keys in a list for order and its nodes in a
 * map for lookup. The typed reads go through lookup, and all writes end in the assign that takes a
 * node, which keeps list and map in step. Sections point weakly to their parent, and path calls
 * climb that chain to the root. setByPath and copyTree build on these so that a writer can copy a
 * tree and change the copy while others read the original.
 */
#include "zu/config/config.h"

#include "zu/config/configwriter.h"

namespace zu::config {

Config::Config(Path path, const std::shared_ptr<Config>& parent) {
    // Runs while parent_ is still empty, so the path lands in this section's own path_. With the
    // parent set first, the call would climb and overwrite the root's path.
    setPath(std::move(path));
    parent_ = parent;
}

Config::Path Config::getPath() const {
    // A section whose root is gone keeps the path it was made with.
    if (auto p = parent_.lock()) return p->getPath();
    return path_;
}

// Called on a section whose parent is alive, this changes the path for the whole tree, since
// getPath climbs the same way.
void Config::setPath(Path path) {
    if (auto p = parent_.lock())
        p->setPath(std::move(path));
    else
        path_ = std::move(path);
}

// For an object not held by a shared_ptr, lock() gives null where shared_from_this would throw;
// the child then has no parent and relies on its copy of the path.
std::shared_ptr<Config> Config::newChild() { return std::make_shared<Config>(getPath(), weak_from_this().lock()); }

std::shared_ptr<ConfigBase> Config::lookup(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) throw KeyNotFoundException(key);
    return it->second;
}

std::shared_ptr<ConfigBase> Config::find(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<Config> Config::section(const std::string& key) const {
    auto node = std::dynamic_pointer_cast<Config>(lookup(key));
    if (!node) throw zu::Exception("Not a section: " + key);
    return node;
}

// The reference lasts as long as the node: assigning the key again may destroy the string, so copy
// it before changing the section.
const std::string& Config::text(const std::string& key) const {
    auto node = lookup(key);
    auto* scalar = dynamic_cast<const ConfigText*>(node.get());
    if (!scalar) throw zu::Exception("Not a text value: " + key);
    // The node stays alive in entries_, so the reference outlives this call.
    return scalar->value();
}

std::shared_ptr<Config> Config::optionalSection(const std::string& key) const {
    return contains(key) ? section(key) : nullptr;
}

std::optional<std::string> Config::optionalText(const std::string& key) const {
    if (!contains(key)) return std::nullopt;
    return text(key);
}

void Config::save() const {
    Path path = getPath();
    if (!path) throw zu::Exception("You must first set a file path");
    // Serialise first: a refused key or value leaves the file untouched.
    std::string text = serialize(*this);
    writeFileAtomically(*path, text);
}

int Config::forEach(const Visitor& visitor) const {
    // The visitor must not add keys to this same section, because growing keys_ can invalidate the
    // loop. at() finds each key since assign keeps both containers equal.
    for (const auto& key : keys_) {
        if (int result = visitor(key, entries_.at(key))) return result;
    }
    return 0;
}

void Config::assign(const std::string& key, bool value) { assign(key, std::make_shared<ConfigBool>(value)); }

void Config::assign(const std::string& key, const std::string& value) {
    assign(key, std::make_shared<ConfigText>(value));
}

void Config::assign(const std::string& key, int32_t value) { assign(key, std::make_shared<ConfigInt>(value)); }

void Config::assign(const std::string& key, std::shared_ptr<ConfigBase> node) {
    if (!node) throw zu::IllegalArgumentException("Cannot assign an empty node to " + key);
    // Reserves the slot with a null node first. If appending to keys_ then fails, the slot is
    // removed again, so no key is left that a walk would miss.
    auto [it, inserted] = entries_.try_emplace(key, nullptr);
    if (inserted) {
        try {
            keys_.push_back(key);
        } catch (...) {
            entries_.erase(it);
            throw;
        }
    }
    // Replacing leaves keys_ alone: assigning a, b and then a again keeps the order a, b.
    it->second = std::move(node);
}

bool Config::equals(bool) const { throw zu::Exception("Invalid comparison!"); }
bool Config::equals(const std::string&) const { throw zu::Exception("Invalid comparison!"); }
bool Config::equals(int32_t) const { throw zu::Exception("Invalid comparison!"); }

namespace {

// Checks every section name on the way down before anything changes, so a failure leaves the tree as it was.
void checkSectionChain(const Config& config, const std::vector<std::string>& parts, size_t first) {
    const Config* current = &config;
    std::shared_ptr<Config> holder;
    // The last two parts are the key and the value, so they are not checked: for {"a", "b", "k",
    // "v"} only "a" and "b" are.
    for (size_t i = first; i + 2 < parts.size(); ++i) {
        auto node = current->find(parts[i]);
        if (!node) return;  // everything below is new
        holder = std::dynamic_pointer_cast<Config>(node);
        if (!holder) throw zu::Exception("Not a section: " + parts[i]);
        current = holder.get();
    }
}

void setByPathFrom(Config& config, const std::vector<std::string>& parts, size_t first) {
    size_t remaining = parts.size() - first;
    if (remaining == 2) {
        config.assign(parts[first], parts[first + 1]);
        return;
    }
    const std::string& name = parts[first];
    auto section = std::dynamic_pointer_cast<Config>(config.find(name));
    // Null here means the name is absent, because checkSectionChain has already refused a scalar
    // in its place.
    if (!section) section = config.newChild();
    setByPathFrom(*section, parts, first + 1);
    // Stored only after the levels below succeeded, so a new section never appears half filled. An
    // existing one is put back under its old position.
    config.assign(name, section);
}

void copySections(const Config& from, Config& to) {
    from.forEach([&](const std::string& key, const std::shared_ptr<ConfigBase>& node) {
        if (auto section = std::dynamic_pointer_cast<const Config>(node)) {
            // Sections are rebuilt, not shared, because each must point to its parent in the new
            // tree; scalar nodes are shared as they are.
            auto copy = to.newChild();
            copySections(*section, *copy);
            to.assign(key, copy);
        } else {
            to.assign(key, node);
        }
        return 0;
    });
}

}  // namespace

std::shared_ptr<Config> copyTree(const Config& config) {
    auto root = std::make_shared<Config>(config.getPath());
    copySections(config, *root);
    return root;
}

void setByPath(Config& config, const std::vector<std::string>& parts) {
    // Two parts are enough: {"k", "v"} sets a key directly in the given section.
    if (parts.size() < 2) throw zu::Exception("Sections must be more than two in length");
    checkSectionChain(config, parts, 0);
    setByPathFrom(config, parts, 0);
}

}  // namespace zu::config
