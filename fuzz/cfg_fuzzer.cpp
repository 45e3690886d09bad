// Fuzzes the .cfg reader, the writer's round trip and substitute.
// Whatever the reader accepts must either be refused by the writer or read back as the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zu/config/configparser.h"
#include "zu/config/configwriter.h"
#include "zu/config/substitute.h"

namespace {

using namespace zu::config;

// A picture of a tree, so two trees compare as text.
void dump(const Config& section, std::string& out) {
    section.forEach([&](const std::string& key, const std::shared_ptr<ConfigBase>& node) {
        out += std::to_string(key.size()) + ":";
        out += key;
        if (auto* child = dynamic_cast<const Config*>(node.get())) {
            out += '{';
            dump(*child, out);
            out += '}';
        } else if (auto* text = dynamic_cast<const ConfigText*>(node.get())) {
            out += '=';
            out += std::to_string(text->value().size()) + ":";
            out += text->value();
        }
        return 0;
    });
}

std::string dump(const Config& root) {
    std::string out;
    dump(root, out);
    return out;
}

bool scalarsFirst(const Config& section) {
    bool seenSection = false;
    return section.forEach([&](const std::string&, const std::shared_ptr<ConfigBase>& node) {
        if (auto* child = dynamic_cast<const Config*>(node.get())) {
            seenSection = true;
            return scalarsFirst(*child) ? 0 : 1;
        }
        return seenSection ? 1 : 0;
    }) == 0;
}

void checkRoundTrip(std::string_view input) {
    std::shared_ptr<Config> tree;
    try {
        tree = ConfigParser::shared().parse(input);
    } catch (const zu::Exception&) {
        return;  // "Level mismatch!"
    }
    std::string written;
    try {
        written = serialize(*tree);
    } catch (const zu::IllegalArgumentException&) {
        return;  // refused: it would not read back
    }
    // Entries are written in insertion order, so a scalar that follows a sub-section of its section (the
    // reader makes one when a header reuses an earlier scalar's name) reads back inside that sub-section.
    // A tree without that reads back exactly; any tree reaches a fixed point after one round.
    auto again = ConfigParser::shared().parse(written);
    if (scalarsFirst(*tree)) {
        if (dump(*again) != dump(*tree) || serialize(*again) != written) std::abort();
        return;
    }
    if (!scalarsFirst(*again)) std::abort();
    std::string rewritten = serialize(*again);
    if (dump(*ConfigParser::shared().parse(rewritten)) != dump(*again)) std::abort();
}

void checkSubstitute(std::string_view input) {
    static const Vars vars{{"coredir", "C:\\Core"}, {"a", "%(a)s"}, {"", "empty"}};
    for (bool ignoreMissing : {true, false}) {
        try {
            std::string out = substitute(input, vars, ignoreMissing);
            // Without references the text comes back as it went in.
            if (input.find('%') == std::string_view::npos && out != input) std::abort();
        } catch (const zu::Exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    checkRoundTrip(input);
    checkSubstitute(input);
    return 0;
}
