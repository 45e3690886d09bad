#pragma once
// The script value exchanged with the movie: a tagged value of one of a fixed set of kinds.
// Values are built from native values and read back as the kind they hold; reading another kind
// raises TypeMismatchException (only narrower integer kinds widen to int on reading).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/exception.h"
#include "value/tree.h"

namespace external {

class ListAppsVariant;

// Reading a Variant as a kind it does not hold.
class TypeMismatchException : public zu::Exception {
public:
    using zu::Exception::Exception;
};

class Variant {
public:
    using List = std::vector<Variant>;
    using Map = std::map<std::string, Variant>;
    using TextList = std::vector<std::string>;
    using ConfigNode = std::shared_ptr<const TreeNode>;
    using AppRecord = std::shared_ptr<ListAppsVariant>;
    using AppRecords = std::vector<AppRecord>;

    // Every kind a Variant can hold. The codec encodes Empty..AppRecords; the remaining kinds exist so
    // native code can hold any value, and are encoded as nothing.
    enum class Kind {
        Empty,
        Bool,
        Real,  // long double; numbers from the movie
        Float,
        Double,
        Int,  // 32-bit signed
        Text,
        List,
        Map,
        TextList,
        ConfigNode,
        AppRecord,
        AppRecords,
        Int8,
        Int16,
        UInt8,
        UInt16,
        UInt32,
        Int64,
        UInt64,
        Char,
    };

    Variant() noexcept = default;
    Variant(std::nullptr_t) noexcept {}
    // Any arithmetic type; mapped to the kind of its width and signedness (bool, char and the
    // floating kinds by type).
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    Variant(T value) : value_(fromArithmetic(value)) {}
    Variant(const char* text) : value_(std::string(text)) {}
    Variant(std::string_view text) : value_(std::string(text)) {}
    Variant(std::string text) : value_(std::move(text)) {}
    Variant(List list) : value_(std::move(list)) {}
    Variant(Map map) : value_(std::move(map)) {}
    Variant(TextList texts) : value_(std::move(texts)) {}
    Variant(ConfigNode node) : value_(std::move(node)) {}
    Variant(AppRecord record) : value_(std::move(record)) {}
    Variant(AppRecords records) : value_(std::move(records)) {}
    // Any tree node type (a configuration section or value) held by shared_ptr.
    template <
        typename T,
        std::enable_if_t<std::is_base_of_v<TreeNode, T> && !std::is_same_v<std::remove_cv_t<T>, TreeNode>, int> = 0>
    Variant(std::shared_ptr<T> node) : value_(ConfigNode(std::move(node))) {}

    // "Nothing": what a script function returns when it has no result. It encodes to the empty reply
    // text, unlike the empty value, which encodes to <null/> (the answer of a failed call).
    static Variant nothing() { return Variant(ConfigNode()); }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    bool isEmpty() const noexcept { return kind() == Kind::Empty; }

    // Typed reads; each raises TypeMismatchException for another kind.
    bool asBool() const;
    long double asReal() const;
    float asFloat() const;
    double asDouble() const;
    int32_t asInt() const;  // also from Int8, Int16, UInt8, UInt16
    const std::string& asText() const;
    const List& asList() const;
    const Map& asMap() const;
    const TextList& asTextList() const;
    const ConfigNode& asConfigNode() const;
    const AppRecord& asAppRecord() const;
    const AppRecords& asAppRecords() const;

    // Exact read of a stored alternative (any kind, including the "other" ones), or nullptr.
    template <typename T>
    const T* peek() const noexcept {
        return std::get_if<T>(&value_);
    }

    // Name of a kind, for messages ("int", "text", ...).
    static const char* kindName(Kind kind) noexcept;

private:
    using Storage = std::variant<std::monostate, bool, long double, float, double, int32_t, std::string, List, Map,
                                 TextList, ConfigNode, AppRecord, AppRecords, int8_t, int16_t, uint8_t, uint16_t,
                                 uint32_t, int64_t, uint64_t, char>;

    template <typename T>
    static Storage fromArithmetic(T value) {
        if constexpr (std::is_same_v<T, bool>)
            return Storage(std::in_place_type<bool>, value);
        else if constexpr (std::is_same_v<T, char>)
            return Storage(std::in_place_type<char>, value);
        else if constexpr (std::is_same_v<T, float>)
            return Storage(std::in_place_type<float>, value);
        else if constexpr (std::is_same_v<T, double>)
            return Storage(std::in_place_type<double>, value);
        else if constexpr (std::is_same_v<T, long double>)
            return Storage(std::in_place_type<long double>, value);
        else if constexpr (std::is_signed_v<T> && sizeof(T) == 1)
            return Storage(std::in_place_type<int8_t>, value);
        else if constexpr (std::is_signed_v<T> && sizeof(T) == 2)
            return Storage(std::in_place_type<int16_t>, value);
        else if constexpr (std::is_signed_v<T> && sizeof(T) == 4)
            return Storage(std::in_place_type<int32_t>, value);
        else if constexpr (std::is_signed_v<T>)
            return Storage(std::in_place_type<int64_t>, value);
        else if constexpr (sizeof(T) == 1)
            return Storage(std::in_place_type<uint8_t>, value);
        else if constexpr (sizeof(T) == 2)
            return Storage(std::in_place_type<uint16_t>, value);
        else if constexpr (sizeof(T) == 4)
            return Storage(std::in_place_type<uint32_t>, value);
        else
            return Storage(std::in_place_type<uint64_t>, value);
    }

    [[noreturn]] void mismatch(Kind wanted) const;

    Storage value_;
};

}  // namespace external
