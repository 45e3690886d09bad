#include "zu/config/configparser.h"

#include <vector>

#include "zu/config/configfile.h"

namespace zu::config {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

const ConfigParser& ConfigParser::shared() {
    static const ConfigParser parser;
    return parser;
}

namespace {

// Builds a tree one raw line at a time: the reading algorithm shared by text buffers and files.
class TreeBuilder {
public:
    TreeBuilder(const ConfigParser& parser, const Config::Path& path)
        : parser_(parser), path_(path), root_(std::make_shared<Config>(path, nullptr)), open_{root_} {}

    void line(std::string_view raw) {
        std::string_view line = trimBlanks(raw);
        if (parser_.isComment(line)) return;
        if (line.front() == '[') {
            SectionHeader header = parser_.parseSection(line);
            // Sections made by the reader refer straight to the root.
            auto section = std::make_shared<Config>(path_, root_);
            size_t keep = static_cast<size_t>(header.level);
            if (level_ >= header.level && open_.size() > keep) open_.resize(keep);
            open_.back()->assign(header.name, section);
            open_.push_back(std::move(section));
            level_ = header.level;
            return;
        }
        // A line without "=" is taken as a key with the empty value.
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? line : trimBlanks(line.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(eq + 1));
        open_.back()->assign(std::string(key), std::string(value));
    }

    std::shared_ptr<Config> root() const { return root_; }

private:
    const ConfigParser& parser_;
    const Config::Path& path_;
    std::shared_ptr<Config> root_;
    std::vector<std::shared_ptr<Config>> open_;
    int level_ = 0;
};

}  // namespace

std::shared_ptr<Config> ConfigParser::parse(std::string_view text) const { return parseText(text, Config::Path()); }

std::shared_ptr<Config> ConfigParser::parseFile(const std::string& path) const {
    return parseText(readInputFile(path), path);  // IOException when missing, locked or unreadable
}

std::shared_ptr<Config> ConfigParser::parseText(std::string_view text, const Config::Path& path) const {
    TreeBuilder builder(*this, path);
    while (!text.empty()) {
        size_t lf = text.find('\n');
        builder.line(text.substr(0, lf));
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    }
    return builder.root();
}

SectionHeader ConfigParser::parseSection(std::string_view line) const {
    size_t begin = 0;
    int opening = 0;
    while (begin < line.size() && (line[begin] == '[' || line[begin] == ' ')) {
        if (line[begin] == '[') ++opening;
        ++begin;
    }
    // `end` is one past the last character of the name; the character at `begin` always belongs to the
    // name, so "[]" has one "[" and no "]".
    size_t end = line.size();
    int closing = 0;
    while (end > begin + 1 && (line[end - 1] == ']' || line[end - 1] == ' ')) {
        if (line[end - 1] == ']') ++closing;
        --end;
    }
    if (opening != closing || begin == end) throw zu::Exception("Level mismatch!");
    return SectionHeader{opening, std::string(line.substr(begin, end - begin))};
}

bool ConfigParser::isComment(std::string_view line) const {
    line = trimBlanks(line);
    return line.empty() || line.front() == '#';
}

}  // namespace zu::config
