// The expected signers this build was configured with.
#include "velvin/publishers.h"
#include "zu/net/publisher.h"

namespace zu::net {

Publisher Publisher::maker() { return Publisher("the maker's programs", velvin::publishers::kMaker); }

Publisher Publisher::flashInstaller() {
    return Publisher("the Flash Player installer", velvin::publishers::kFlashInstaller);
}

Publisher Publisher::dotNetInstaller() {
    return Publisher("the .NET Framework installer", velvin::publishers::kDotNetInstaller);
}

}  // namespace zu::net
