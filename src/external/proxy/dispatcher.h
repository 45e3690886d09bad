#pragma once
// How a namespace reaches one of its members: a child namespace or a script function.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "external/proxy/scriptfunction.h"
#include "value/variant.h"

namespace external {

class NamespaceResolver;

class BaseDispatcher {
public:
    explicit BaseDispatcher(int32_t dispid) : dispid_(dispid) {}
    virtual ~BaseDispatcher() = default;
    BaseDispatcher(const BaseDispatcher&) = delete;
    BaseDispatcher& operator=(const BaseDispatcher&) = delete;

    // `rest` is the path without the calling namespace's own name (rest[0] names this member).
    virtual Variant invoke(std::span<const std::string> rest, const std::vector<Variant>& arguments,
                           zu::application::IZUApplication& application) = 0;
    int32_t dispid() const noexcept { return dispid_; }

private:
    int32_t dispid_;
};

// Passes the rest of the path on to a child namespace, which uses its own application.
class NamespaceDispatcher : public BaseDispatcher {
public:
    NamespaceDispatcher(int32_t dispid, std::shared_ptr<NamespaceResolver> childNamespace);
    Variant invoke(std::span<const std::string> rest, const std::vector<Variant>& arguments,
                   zu::application::IZUApplication& application) override;
    const std::shared_ptr<NamespaceResolver>& childNamespace() const noexcept { return childNamespace_; }

private:
    std::shared_ptr<NamespaceResolver> childNamespace_;
};

// Calls a script function; parts of the path after the function's name are ignored.
class FunctionDispatcher : public BaseDispatcher {
public:
    FunctionDispatcher(int32_t dispid, ScriptFunction scriptFunction);
    Variant invoke(std::span<const std::string> rest, const std::vector<Variant>& arguments,
                   zu::application::IZUApplication& application) override;

private:
    ScriptFunction scriptFunction_;
};

}  // namespace external
