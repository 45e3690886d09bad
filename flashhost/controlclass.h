#pragma once
// The registered control: its published identity and dispatch numbers, where it is installed and which
// version it is. Answering needs the registry and the server file only, never the control itself.
#include <windows.h>
#include <oaidl.h>

#include "text.h"

namespace flashhost {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline constexpr CLSID kControlClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The control's event interface, for controls that do not describe themselves.
inline constexpr IID kControlEventsIid = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Published dispatch numbers, used when the control does not resolve a name: members were appended over
// the control's versions, so nothing is called through a vtable slot.
namespace dispid {
inline constexpr DISPID kMovie = 0x66;
inline constexpr DISPID kLoadMovie = 0x8E;
inline constexpr DISPID kAllowScriptAccess = 0xAB;
inline constexpr DISPID kCallFunction = 0xC6;
inline constexpr DISPID kSetReturnValue = 0xC7;
inline constexpr DISPID kReadyState = -525;
inline constexpr DISPID kFSCommandEvent = 150;
inline constexpr DISPID kFlashCallEvent = 197;
}  // namespace dispid

// The server file the registered class names in this process's own registry view, if it exists; empty
// otherwise.
Text registeredServerFile();

// Installed: the class is registered and its server file exists.
bool controlInstalled();

// The installed version packed as major << 24 | minor << 16 | build (low 16 bits); 0 when not installed
// or unknown. Read from the control's version record, else from the server file's version resource.
DWORD controlVersion();

// "10.1.53.64" or "10,1,53,64" packed as above; 0 for anything else.
DWORD packedVersion(const Text& text);

}  // namespace flashhost
