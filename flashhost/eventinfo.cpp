/*
 * Works out which event interface to connect to and the numbers of its two events, beginning with
 * the published values and overwriting them with what the control reports. IProvideClassInfo2
 * gives the interface identifier alone; the type information, read afterwards, takes precedence
 * and can also supply the numbers. A step that fails leaves the earlier values in place, so even a
 * control that describes nothing yields a complete set.
 */
#include "eventinfo.h"

#include <ocidl.h>

#include "comref.h"
#include "controlclass.h"

namespace flashhost {
namespace {

// A type's attributes, released with it.
class TypeAttr {
public:
    // The pointer is borrowed without a reference, so the ITypeInfo has to outlive this object.
    explicit TypeAttr(ITypeInfo* info) : info_(info) {
        if (FAILED(info->GetTypeAttr(&attr_))) attr_ = nullptr;
    }
    ~TypeAttr() {
        if (attr_) info_->ReleaseTypeAttr(attr_);
    }
    TypeAttr(const TypeAttr&) = delete;
    TypeAttr& operator=(const TypeAttr&) = delete;
    const TYPEATTR* get() const { return attr_; }

private:
    ITypeInfo* info_;
    TYPEATTR* attr_ = nullptr;
};

// The coclass's default source interface.
ComRef<ITypeInfo> defaultSource(ITypeInfo* coclass) {
    ComRef<ITypeInfo> out;
    TypeAttr attr(coclass);
    if (!attr.get() || attr.get()->typekind != TKIND_COCLASS) return out;
    for (UINT i = 0; i < attr.get()->cImplTypes; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
        // Both bits are required: FDEFAULT alone (1) marks the default incoming interface and
        // FSOURCE alone (2) a secondary event interface, while the wanted one has both (3).
        if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
            continue;
        HREFTYPE ref = 0;
        if (SUCCEEDED(coclass->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(coclass->GetRefTypeInfo(ref, out.put())))
            return out;
        out.reset();
    }
    return out;
}

// `id` is written only on success, so the published number passed in survives a name the control
// lacks.
void resolve(ITypeInfo* events, const wchar_t* name, DISPID& id) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    MEMBERID member = MEMBERID_NIL;
    if (SUCCEEDED(events->GetIDsOfNames(names, 1, &member)) && member != MEMBERID_NIL) id = member;
}

}  // namespace

EventNumbers describeEvents(IUnknown* control) {
    EventNumbers out{kControlEventsIid, dispid::kFlashCallEvent, dispid::kFSCommandEvent};
    auto info2 = ComRef<IProvideClassInfo2>::query(control, IID_IProvideClassInfo2);
    GUID source{};
    if (info2 && SUCCEEDED(info2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source))) out.events = source;
    auto info = ComRef<IProvideClassInfo>::query(control, IID_IProvideClassInfo);
    ComRef<ITypeInfo> coclass;
    if (!info || FAILED(info->GetClassInfo(coclass.put()))) return out;
    ComRef<ITypeInfo> events = defaultSource(coclass.get());
    if (!events) return out;
    {
        TypeAttr attr(events.get());
        if (attr.get()) out.events = attr.get()->guid;
    }
    resolve(events.get(), L"FlashCall", out.flashCall);
    resolve(events.get(), L"FSCommand", out.fsCommand);
    return out;
}

}  // namespace flashhost
