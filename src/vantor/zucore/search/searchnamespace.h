#pragma once
// "vantor.zucore.search": search addresses, the core application's search object, and the
// default-search setting.
#include <cstdint>
#include <vector>

#include "external/proxy/namespaceresolver.h"

namespace vantor::zucore::search {

class SearchNamespace : public external::NamespaceResolver {
public:
    explicit SearchNamespace(zu::application::IZUApplication& application);
};

// (text, origin, f, sbs number, application, provider) -> the address as text.
external::Variant GenSearchUrl(const std::vector<external::Variant>& arguments,
                               zu::application::IZUApplication& application);
// (application) -> text from the core application's search object.
external::Variant GetSearchTextForApp(const std::vector<external::Variant>& arguments,
                                      zu::application::IZUApplication& application);
external::Variant GetSearchBrandForApp(const std::vector<external::Variant>& arguments,
                                       zu::application::IZUApplication& application);
// () -> bool; false on any error.
external::Variant IsSearchProtectionEnabled(const std::vector<external::Variant>& arguments,
                                            zu::application::IZUApplication& application);
// () -> the empty reply; errors are swallowed.
external::Variant EnableSearchProtection(const std::vector<external::Variant>& arguments,
                                         zu::application::IZUApplication& application);
external::Variant DisableSearchProtection(const std::vector<external::Variant>& arguments,
                                          zu::application::IZUApplication& application);

// The "sbs" number as a 32-bit integer: truncated toward zero; out of range or not finite gives INT32_MIN.
int32_t sbsValue(long double number) noexcept;

}  // namespace vantor::zucore::search
