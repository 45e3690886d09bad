#include "classobject.h"

#include <utility>

#include "controlclass.h"
#include "lock.h"

namespace flashhost {
namespace {

// The one class object of the process, process-wide as the entry points that hand it out and take it
// back are; windows are made on any thread that loads it, so it is locked.
struct HeldClassObject {
    Lock lock;
    IClassFactory* factory = nullptr;
};
HeldClassObject held;

IClassFactory* fetch() {
    if (!controlInstalled()) return nullptr;
    // A class that another emulates (TreatAs) is served by that one, as CoCreateInstance would have it.
    CLSID served = kControlClsid;
    if (FAILED(CoGetTreatAsClass(kControlClsid, &served))) served = kControlClsid;
    IClassFactory* factory = nullptr;
    if (FAILED(CoGetClassObject(served, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

}  // namespace

finbox::HFPC loadClassObject() {
    IClassFactory* factory = fetch();
    if (!factory) return nullptr;
    IClassFactory* replaced = nullptr;
    {
        Guard guard(held.lock);
        replaced = std::exchange(held.factory, factory);
    }
    if (replaced) replaced->Release();
    return reinterpret_cast<finbox::HFPC>(&held);
}

IClassFactory* takeClassObject(finbox::HFPC handle) {
    if (handle != reinterpret_cast<finbox::HFPC>(&held)) return nullptr;
    IClassFactory* factory = nullptr;
    {
        Guard guard(held.lock);
        factory = std::exchange(held.factory, nullptr);
    }
    return factory ? factory : fetch();
}

}  // namespace flashhost
