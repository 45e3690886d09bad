#pragma once
// Reads .cfg text into a tree. No state: one shared instance serves everyone.
// Ill-formed input is read, not refused: a line without "=" is a key whose value is the empty text, and a
// header more than one level below the previous one nests under the most recent open section.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zu/config/config.h"

namespace zu::config {

struct SectionHeader {
    int level = 0;
    std::string name;
};

class ConfigParser {
public:
    static const ConfigParser& shared();

    virtual ~ConfigParser() = default;

    // A tree from a text buffer; the root has no path.
    virtual std::shared_ptr<Config> parse(std::string_view text) const;
    // The file at `path` (UTF-8); IOException when it cannot be opened or read.
    virtual std::shared_ptr<Config> parseFile(const std::string& path) const;
    // A tree from text read from `path`: every section refers to the root and shares its path.
    virtual std::shared_ptr<Config> parseText(std::string_view text, const Config::Path& path) const;
    // Splits a trimmed header line; "Level mismatch!" when the bracket counts differ or the name is empty.
    virtual SectionHeader parseSection(std::string_view line) const;
    // True for an empty trimmed line or one that starts with "#".
    virtual bool isComment(std::string_view line) const;
};

// Removes the blanks the format ignores at both ends: space, tab, CR, LF, form feed, vertical tab.
std::string_view trimBlanks(std::string_view text);

}  // namespace zu::config
