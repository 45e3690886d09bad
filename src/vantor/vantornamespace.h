#pragma once
// The root of the script namespace tree, "vantor". Build one per script call:
//   vantor::VantorNamespace root(application);
//   auto reply = root.resolve(external::NamespaceResolver::splitName(call.getName()), call.getArguments());
#include <vector>

#include "external/proxy/namespaceresolver.h"

namespace vantor {

class VantorNamespace : public external::NamespaceResolver {
public:
    explicit VantorNamespace(zu::application::IZUApplication& application);
};

// "vantor.init": a fixed integer (0); arguments ignored.
external::Variant init(const std::vector<external::Variant>& arguments, zu::application::IZUApplication& application);
// "vantor.GetAppName": the application's name as text.
external::Variant GetAppName(const std::vector<external::Variant>& arguments,
                             zu::application::IZUApplication& application);

}  // namespace vantor
