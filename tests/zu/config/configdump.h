#pragma once
// A compact picture of a tree for comparisons: text "k=v;", bool "k=?true;", int "k=#5;", section "k{...}".
#include <optional>
#include <string>

#include "zu/config/config.h"

namespace test {

inline std::string dump(const zu::config::Config& section) {
    std::string out;
    section.forEach([&](const std::string& key, const std::shared_ptr<zu::config::ConfigBase>& node) {
        using namespace zu::config;
        if (auto* child = dynamic_cast<const Config*>(node.get()))
            out += key + "{" + dump(*child) + "}";
        else if (auto* text = dynamic_cast<const ConfigText*>(node.get()))
            out += key + "=" + text->value() + ";";
        else if (auto* flag = dynamic_cast<const ConfigBool*>(node.get()))
            out += key + "=?" + (flag->value() ? "true" : "false") + ";";
        else if (auto* number = dynamic_cast<const ConfigInt*>(node.get()))
            out += key + "=#" + std::to_string(number->value()) + ";";
        return 0;
    });
    return out;
}

// The keys of the section "writers" that concurrent tests fill with k0 = 0, k1 = 1, ... as one text
// ("k0;k1;"); none when a key is missing or out of order (a tree with a hole).
inline std::optional<std::string> writersPicture(const zu::config::Config& tree) {
    std::string all;
    int expected = 0;
    auto writers = tree.section("writers");
    for (const std::string& key : writers->keys()) {
        if (key != "k" + std::to_string(expected) || writers->text(key) != std::to_string(expected))
            return std::nullopt;
        all += key + ";";
        ++expected;
    }
    return all;
}

}  // namespace test
