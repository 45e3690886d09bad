/*
 * Forwards a member call to its target: a child namespace gets the remaining path, while a script
 * function gets the arguments and the caller's application object.
 */
#include "external/proxy/dispatcher.h"

#include "external/proxy/namespaceresolver.h"

namespace external {

NamespaceDispatcher::NamespaceDispatcher(int32_t dispid, std::shared_ptr<NamespaceResolver> childNamespace)
    : BaseDispatcher(dispid), childNamespace_(std::move(childNamespace)) {}

Variant NamespaceDispatcher::invoke(std::span<const std::string> rest, const std::vector<Variant>& arguments,
                                    zu::application::IZUApplication&) {
    // resolve() compares rest[0] with the child's own name, so a mismatch there yields the empty
    // value without a log line.
    return childNamespace_->resolve(rest, arguments);
}

FunctionDispatcher::FunctionDispatcher(int32_t dispid, ScriptFunction scriptFunction)
    : BaseDispatcher(dispid), scriptFunction_(std::move(scriptFunction)) {}

Variant FunctionDispatcher::invoke(std::span<const std::string>, const std::vector<Variant>& arguments,
                                   zu::application::IZUApplication& application) {
    return scriptFunction_(arguments, application);
}

}  // namespace external
