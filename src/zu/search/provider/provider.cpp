/*
 * Writes the provider's name into the parameters, replacing an earlier "csp".
 */
#include "zu/search/provider/provider.h"

namespace zu::search {

ParamMap Provider::addParams(const std::string&, ParamMap params) {
    params["csp"] = name();
    return params;
}

}  // namespace zu::search
