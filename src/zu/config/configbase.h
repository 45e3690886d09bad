#pragma once
// The interface of every node of a .cfg tree: sections (Config) and values (ConfigScalar).
#include <cstdint>
#include <memory>
#include <string>

#include "base/exception.h"
#include "value/tree.h"

namespace zu::config {

// An absent key: raised by Config::lookup and by substitute for a name missing from its map.
class KeyNotFoundException : public zu::Exception {
public:
    explicit KeyNotFoundException(const std::string& key) : zu::Exception("No such key: " + key), key_(key) {}
    const std::string& key() const noexcept { return key_; }

private:
    std::string key_;
};

// Every node is also a tree node, so that a script value can carry it to the movie.
class ConfigBase : public external::TreeNode {
public:
    virtual ~ConfigBase() = default;

    // The entry stored under `key`; raises when there is none (or on a scalar, "Invalid operation!").
    virtual std::shared_ptr<ConfigBase> lookup(const std::string& key) const = 0;

    // Compares the node with a value; raises "Invalid comparison!" when the types do not fit.
    virtual bool equals(bool value) const = 0;
    virtual bool equals(const std::string& value) const = 0;
    virtual bool equals(int32_t value) const = 0;
    // A literal would otherwise convert to bool.
    bool equals(const char* value) const { return equals(std::string(value)); }

protected:
    ConfigBase() = default;
    ConfigBase(const ConfigBase&) = default;
    ConfigBase& operator=(const ConfigBase&) = default;
};

}  // namespace zu::config
