/*
 * Stores one on/off flag as a number in the current user's registry, opening the key afresh for
 * each call.
 */
#include "zu/application/applicationinfo.h"

#include <memory>

#include "win32/registrykey.h"

namespace zu::application {

namespace {

const char kKey[] = "Software\\ZEV";
const char kValue[] = "DefaultSearch";

}  // namespace

bool ApplicationInfo::getDefaultSearch() const {
    std::unique_ptr<win32::RegistryKey> key = win32::RegistryKey::CurrentUser().openSubKey(kKey);
    if (!key) return false;
    // A stored 2 reads as off, just like the default 0.
    return key->getValue(kValue, int32_t{0}) == 1;
}

void ApplicationInfo::setDefaultSearch(bool flag) const {
    // Passing true asks for a writable key, which setValue needs.
    std::unique_ptr<win32::RegistryKey> key = win32::RegistryKey::CurrentUser().openOrCreateSubKey(kKey, true);
    key->setValue(kValue, flag ? 1 : 0, win32::RegistryValueKind::Unknown);
}

}  // namespace zu::application
