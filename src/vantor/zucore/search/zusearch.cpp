#include "vantor/zucore/search/zusearch.h"

#include <cstdint>

#include "base/digits.h"
#include "base/exception.h"
#include "base/logger.h"
#include "win32/com.h"

namespace vantor::zucore::search {

namespace {

win32::ComPtr<IZUSearch> createSearch() {
    win32::ComPtr<IZUSearch> search;
    HRESULT hr = CoCreateInstance(CLSID_ZUSearch, nullptr, CLSCTX_LOCAL_SERVER, IID_IZUSearch, search.putVoid());
    if (FAILED(hr) || !search) {
        throw zu::COMException("Could not create the search object: " + zu::hexCode(static_cast<std::uint32_t>(hr)));
    }
    return search;
}

}  // namespace

std::string getSearchTextForApp(const std::string& app) {
    win32::ComPtr<IZUSearch> search = createSearch();
    win32::UniqueBstr name = win32::toBstr(app);
    win32::UniqueBstr text;
    HRESULT hr = search->GetSearchTextForApp(name.get(), text.put());
    zu::logger::info("HRESULT for GetSearchTextForApp: {}", static_cast<long>(hr));
    return win32::fromBstr(text.get());
}

std::string getSearchBrandForApp(const std::string& app) {
    win32::ComPtr<IZUSearch> search = createSearch();
    win32::UniqueBstr name = win32::toBstr(app);
    win32::UniqueBstr brand;
    search->GetSearchBrandForApp(name.get(), brand.put());
    return win32::fromBstr(brand.get());
}

}  // namespace vantor::zucore::search
