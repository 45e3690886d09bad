#pragma once
// The one format of log lines: "{}" takes the next argument, "{N}" argument N, "{{" and "}}" are braces.
// The same texts {fmt} gives for these, without its formatting machinery in the program; there are no
// format specifications (only the empty one, "{:}"), and floating-point values are not taken.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zu {

// The format with its placeholders filled; nullopt when the format is not one of these (a stray brace,
// a name or a specification in braces, an index without an argument, both kinds of placeholder).
std::optional<std::string> fillPlaceholders(std::string_view format, std::span<const std::string> arguments);

// An argument's text, as {fmt} writes it by default.
inline std::string placeholderText(std::string_view text) { return std::string(text); }
inline std::string placeholderText(const char* text) { return text; }
inline std::string placeholderText(const std::string& text) { return text; }
inline std::string placeholderText(bool value) { return value ? "true" : "false"; }
inline std::string placeholderText(char value) { return std::string(1, value); }
template <typename T,
          std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>, int> = 0>
std::string placeholderText(T value) {
    return std::to_string(value);
}

}  // namespace zu
