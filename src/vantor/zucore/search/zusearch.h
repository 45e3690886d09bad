#pragma once
// The installed core application's search object, reached out of process through COM.
#include <windows.h>
#include <oaidl.h>

#include <string>

namespace vantor::zucore::search {

// {F1911C41-D26B-4046-A91A-97AC89E8B3C6}
inline constexpr CLSID CLSID_ZUSearch = {0xf1911c41, 0xd26b, 0x4046, {0xa9, 0x1a, 0x97, 0xac, 0x89, 0xe8, 0xb3, 0xc6}};
// {0ED114BF-7259-4558-B1B5-EF1EFDBFB56E}
inline constexpr IID IID_IZUSearch = {0x0ed114bf, 0x7259, 0x4558, {0xb1, 0xb5, 0xef, 0x1e, 0xfd, 0xbf, 0xb5, 0x6e}};

// Only the two calls the installer makes are named; the two methods before them keep their slots.
struct IZUSearch : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE reserved7(BSTR, BSTR*) = 0;
    virtual HRESULT STDMETHODCALLTYPE reserved8(BSTR, BSTR) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSearchTextForApp(BSTR app, BSTR* text) = 0;    // slot 9
    virtual HRESULT STDMETHODCALLTYPE GetSearchBrandForApp(BSTR app, BSTR* brand) = 0;  // slot 10
};

// Both create a fresh search object for the call (the calling thread has COM initialised) and
// release it on every way out. A failed creation raises COMException; a failed method answers
// whatever text it left, usually none. The text call logs its HRESULT.
std::string getSearchTextForApp(const std::string& app);
std::string getSearchBrandForApp(const std::string& app);

}  // namespace vantor::zucore::search
