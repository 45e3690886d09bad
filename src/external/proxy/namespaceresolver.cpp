/*
 * Keeps a namespace's member tables and walks a split path through them, one level per call.
 * Registration fills two maps, number to name and name to dispatcher, from one counter. resolve()
 * searches only the second and hands the shortened path to the dispatcher found, which may enter
 * resolve() again on a child.
 */
#include "external/proxy/namespaceresolver.h"

#include "base/exception.h"
#include "base/logger.h"

namespace external {

void NamespaceResolver::addNamespace(const std::string& memberName, std::shared_ptr<NamespaceResolver> childNamespace) {
    // Checked before the maps or the counter change, so a refused registration leaves the
    // namespace as it was.
    if (!childNamespace) throw zu::IllegalArgumentException("No namespace to register as " + memberName);
    memberNames_[nextDispid_] = memberName;
    dispatchers_[memberName] = std::make_unique<NamespaceDispatcher>(nextDispid_, std::move(childNamespace));
    ++nextDispid_;
}

void NamespaceResolver::addFunction(const std::string& memberName, ScriptFunction scriptFunction) {
    if (!scriptFunction) throw zu::IllegalArgumentException("No function to register as " + memberName);
    memberNames_[nextDispid_] = memberName;
    dispatchers_[memberName] = std::make_unique<FunctionDispatcher>(nextDispid_, std::move(scriptFunction));
    ++nextDispid_;
}

Variant NamespaceResolver::resolve(std::span<const std::string> path, const std::vector<Variant>& arguments) {
    if (path.empty() || path[0] != name_) return {};
    try {
        if (path.size() < 2) throw zu::Exception("No member named below " + name_);
        auto found = dispatchers_.find(path[1]);
        if (found == dispatchers_.end()) throw zu::Exception("No member " + path[1] + " in " + name_);
        // In namespace a, the path {"a","b","c"} reaches member b as {"b","c"}. A child catches
        // its own failures, so the levels above see only an empty value and log nothing more.
        return found->second->invoke(path.subspan(1), arguments, application_);
    } catch (...) {
        zu::logger::log(zu::logger::ERROR_, "Caught an Exception resolving a vantor call and now returning null");
        return {};
    }
}

std::vector<std::string> NamespaceResolver::splitName(std::string_view dottedName) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = dottedName.find('.', start);
        if (dot == std::string_view::npos) {
            parts.emplace_back(dottedName.substr(start));
            return parts;
        }
        parts.emplace_back(dottedName.substr(start, dot - start));
        // For "a." start becomes 2, the text's length, which substr still accepts, giving the
        // empty last part.
        start = dot + 1;
    }
}

}  // namespace external
