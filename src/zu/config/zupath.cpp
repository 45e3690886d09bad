/*
 * Builds and tidies path texts. Normalising splits off a prefix that ".." cannot remove, reduces
 * the remaining segments on a stack, then puts both together. Joining only adds separators and
 * does not normalise. Of the functions here, only the existence check and the script lookup built
 * on it consult the file system.
 */
#include "zu/config/zupath.h"

#include <vector>

#include "zu/io/localfile.h"

namespace zu::config {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string normalizePath(std::string_view input) {
    std::string path(input);
    for (char& c : path)
        if (c == '\\') c = '/';

    // The part ".." may not climb above: "//" of a share, "X:" with or without "/", or "/".
    std::string prefix;
    size_t pos = 0;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        prefix = path.substr(0, 2);
        pos = 2;
    }
    bool rooted = false;
    if (pos < path.size() && path[pos] == '/') {
        rooted = true;
        // Keep a leading "//" (a share name follows); more slashes than that collapse.
        bool share = prefix.empty() && path.size() > pos + 1 && path[pos + 1] == '/' &&
                     (path.size() == pos + 2 || path[pos + 2] != '/');
        prefix += share ? "//" : "/";
        while (pos < path.size() && path[pos] == '/')
            ++pos;
    }

    // The segments are views into path, so path must stay unchanged until the output is built.
    std::vector<std::string_view> segments;
    std::string_view rest = std::string_view(path).substr(pos);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // "a/../../b" pops "a", keeps the second ".." and gives "../b"; "C:/../a" drops it and
            // gives "C:/a".
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!rooted)
                segments.push_back(segment);  // a relative path may start above its folder
            continue;
        }
        segments.push_back(segment);
    }

    std::string out = prefix;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out += '/';
        out += segments[i];
    }
    // "a/.." cancels out completely; "." keeps it distinct from an empty input.
    if (out.empty() && !input.empty()) return std::string(1, '.');
    return out;
}

std::string joinPath(std::string_view base, std::string_view name) {
    if (base.empty()) return std::string(name);
    std::string out(base);
    if (out.back() != '/' && out.back() != '\\') out += '/';
    out += name;
    return out;
}

std::string joinPath(std::string_view base, std::initializer_list<std::string_view> names) {
    std::string out(base);
    // With an empty base the first name starts the path: "" with "a" and "b" gives "a/b".
    for (auto name : names)
        out = joinPath(out, name);
    return out;
}

bool pathExists(const std::string& path) { return zu::io::pathExists(path); }

std::string GetPythonFile(const std::string& path) {
    if (pathExists(path)) return path;
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.rfind('.');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot in a folder name is no extension: "a.b/run" becomes "a.b/run.pyc", but "lib/run.py"
    // becomes "lib/run.pyc".
    if (dot == std::string::npos || dot < nameStart) return path + ".pyc";
    return path.substr(0, dot) + ".pyc";
}

}  // namespace zu::config
