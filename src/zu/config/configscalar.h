/*
 * Leaves of the configuration tree: each holds one value behind the ConfigBase interface. A caller
 * either asks through an equals overload, and all of these end in one check fixed at compile time,
 * or casts to one of the aliases and reads the value, as the writer does.
 */
#pragma once
// A value of a .cfg tree. Values read from a file are always text; bool and int exist only when assigned.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zu/config/configbase.h"

namespace zu::config {

template <typename T>
class ConfigScalar final : public ConfigBase {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, int32_t>);

public:
    explicit ConfigScalar(T value) : value_(std::move(value)) {}

    // A leaf has no children, so a lookup that reaches one raises whatever the key.
    std::shared_ptr<ConfigBase> lookup(const std::string&) const override { throw zu::Exception("Invalid operation!"); }

    const T& value() const noexcept { return value_; }

    std::optional<std::string> leafText() const override {
        if constexpr (std::is_same_v<T, std::string>)
            return value_;
        else
            return std::nullopt;
    }

    using ConfigBase::equals;
    bool equals(bool value) const override { return compare(value); }
    bool equals(const std::string& value) const override { return compare(value); }
    bool equals(int32_t value) const override { return compare(value); }

private:
    template <typename U>
    bool compare(const U& other) const {
        // Types must match exactly, without conversion: comparing the text "1" with the int 1
        // raises rather than giving false.
        if constexpr (std::is_same_v<T, U>)
            return value_ == other;
        else
            throw zu::Exception("Invalid comparison!");
    }

    T value_;
};

using ConfigBool = ConfigScalar<bool>;
using ConfigText = ConfigScalar<std::string>;
using ConfigInt = ConfigScalar<int32_t>;

}  // namespace zu::config
