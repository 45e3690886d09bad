#pragma once
// A section of a .cfg tree: entries in the order their keys were first assigned.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zu/config/configbase.h"
#include "zu/config/configscalar.h"

namespace zu::config {

class Config : public ConfigBase, public std::enable_shared_from_this<Config> {
public:
    using Path = std::optional<std::string>;
    // Returning nonzero stops the walk; forEach then returns that number.
    using Visitor = std::function<int(const std::string& key, const std::shared_ptr<ConfigBase>& node)>;

    // Either may be null. A section asks its parent for the path; the parent is held weakly
    // (the parent owns its sections), so create sections with std::make_shared.
    explicit Config(Path path = std::nullopt, const std::shared_ptr<Config>& parent = nullptr);

    // The root's path (null when the tree was never given one).
    virtual Path getPath() const;
    virtual void setPath(Path path);
    // A new empty section below this one, not yet stored under any key.
    virtual std::shared_ptr<Config> newChild();

    std::shared_ptr<ConfigBase> lookup(const std::string& key) const override;  // KeyNotFoundException

    // Writes the whole tree to the root's file. Raises "You must first set a file path" without a path,
    // IllegalArgumentException (nothing written) for a key, value or section name that would not read back
    // as written, IOException when the file cannot be written. The file is replaced whole, never half-written.
    virtual void save() const;

    virtual int forEach(const Visitor& visitor) const;

    virtual void assign(const std::string& key, bool value);
    virtual void assign(const std::string& key, const std::string& value);
    virtual void assign(const std::string& key, int32_t value);
    // A new key is appended to keys(); an existing one is replaced in place. A null node is refused.
    virtual void assign(const std::string& key, std::shared_ptr<ConfigBase> node);
    void assign(const std::string& key, const char* value) { assign(key, std::string(value)); }

    bool isSection() const noexcept override { return true; }
    std::vector<std::string> sectionKeys() const override { return keys_; }
    std::shared_ptr<const external::TreeNode> sectionEntry(const std::string& key) const override { return find(key); }

    using ConfigBase::equals;
    bool equals(bool) const override;                // always "Invalid comparison!"
    bool equals(const std::string&) const override;  // always "Invalid comparison!"
    bool equals(int32_t) const override;             // always "Invalid comparison!"

    // Non-raising and typed reads for callers that treat a key as optional or know its type.
    const std::vector<std::string>& keys() const noexcept { return keys_; }
    bool contains(const std::string& key) const { return entries_.count(key) != 0; }
    std::shared_ptr<ConfigBase> find(const std::string& key) const;  // null when absent
    // Raise KeyNotFoundException when absent, zu::Exception("Not a section: key") / ("Not a text value: key")
    // when the entry has another type.
    std::shared_ptr<Config> section(const std::string& key) const;
    const std::string& text(const std::string& key) const;
    // The same for a key that may be missing: null / empty when absent; another type still raises.
    std::shared_ptr<Config> optionalSection(const std::string& key) const;
    std::optional<std::string> optionalText(const std::string& key) const;

    std::shared_ptr<Config> parent() const { return parent_.lock(); }

private:
    std::vector<std::string> keys_;
    std::weak_ptr<Config> parent_;
    std::map<std::string, std::shared_ptr<ConfigBase>> entries_;
    Path path_;
};

// Sets a value below a chain of section names: parts are zero or more section names, a key, a value.
// Raises "Sections must be more than two in length" for fewer than two parts; a section name that holds a
// scalar raises zu::Exception("Not a section: name") and leaves the tree unchanged.
void setByPath(Config& config, const std::vector<std::string>& parts);

// A new root holding a copy of every section below `config`, with its path. Values are shared: they never
// change once made. A writer changes the copy, so whoever holds the original keeps reading it unchanged.
std::shared_ptr<Config> copyTree(const Config& config);

}  // namespace zu::config
