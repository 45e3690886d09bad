#include "zu/config/configparser.h"

#include <fstream>
#include <sstream>

#include "zu/config/configfile.h"

namespace zu::config {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

const ConfigParser& ConfigParser::shared() {
    static const ConfigParser parser;
    return parser;
}

std::shared_ptr<Config> ConfigParser::parse(std::string_view text) const {
    std::istringstream input{std::string(text)};
    return parseStream(input, std::nullopt);
}

std::shared_ptr<Config> ConfigParser::parseFile(const std::string& path) const {
    std::ifstream input = openInputFile(path);  // IOException when missing or locked
    return parseStream(input, path);
}

std::shared_ptr<Config> ConfigParser::parseStream(std::istream& input, const Config::Path& path) const {
    auto root = std::make_shared<Config>(path, nullptr);
    std::vector<std::shared_ptr<Config>> open{root};
    int level = 0;
    std::string raw;
    while (std::getline(input, raw)) {
        std::string_view line = trimBlanks(raw);
        if (isComment(line)) continue;
        if (line.front() == '[') {
            SectionHeader header = parseSection(line);
            // Sections made by the reader refer straight to the root.
            auto section = std::make_shared<Config>(path, root);
            if (level >= header.level && open.size() > static_cast<size_t>(header.level))
                open.resize(static_cast<size_t>(header.level));
            open.back()->assign(header.name, section);
            open.push_back(std::move(section));
            level = header.level;
            continue;
        }
        // A line without "=" is taken as a key with the empty value.
        size_t eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? line : trimBlanks(line.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(eq + 1));
        open.back()->assign(std::string(key), std::string(value));
    }
    if (input.bad()) throw zu::IOException("Failed to read " + path.value_or("<stream>"));
    return root;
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
