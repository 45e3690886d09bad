#pragma once
// A namespace of script members: named script functions and child namespaces. Derived classes set
// their name and register their members in their constructors; resolve() turns a split dotted name
// into a call. Any error below the namespace's own name check becomes the empty value and one log line.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "external/proxy/dispatcher.h"
#include "external/proxy/scriptfunction.h"
#include "value/variant.h"
#include "zu/application/applicationinterfaces.h"

namespace external {

class NamespaceResolver {
public:
    explicit NamespaceResolver(zu::application::IZUApplication& application) : application_(application) {}
    NamespaceResolver(zu::application::IZUApplication& application, std::string name)
        : name_(std::move(name)), application_(application) {}
    virtual ~NamespaceResolver() = default;
    NamespaceResolver(const NamespaceResolver&) = delete;
    NamespaceResolver& operator=(const NamespaceResolver&) = delete;

    // Registering a name again replaces the earlier member. A child is reached by comparing the
    // path with the child's own name, so register it under that name.
    virtual void addNamespace(const std::string& memberName, std::shared_ptr<NamespaceResolver> childNamespace);
    virtual void addFunction(const std::string& memberName, ScriptFunction scriptFunction);

    // path[0] must equal name() (else empty, silently); path[1] names a member; the rest goes on to a
    // child namespace. Never raises past the name check.
    virtual Variant resolve(std::span<const std::string> path, const std::vector<Variant>& arguments);

    // "a.b.c" -> {"a","b","c"}; empty parts are kept ("" -> {""}, "a." -> {"a",""}).
    static std::vector<std::string> splitName(std::string_view dottedName);

    const std::string& name() const noexcept { return name_; }
    zu::application::IZUApplication& application() const noexcept { return application_; }
    int32_t nextDispid() const noexcept { return nextDispid_; }
    const std::map<int32_t, std::string>& memberNames() const noexcept { return memberNames_; }
    const std::map<std::string, std::unique_ptr<BaseDispatcher>>& dispatchers() const noexcept { return dispatchers_; }

protected:
    void setName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
    int32_t nextDispid_ = 1;
    std::map<int32_t, std::string> memberNames_;
    std::map<std::string, std::unique_ptr<BaseDispatcher>> dispatchers_;
    zu::application::IZUApplication& application_;
};

}  // namespace external
