#pragma once
// The Flash control library's interface: the entry points the program resolves by name, their
// calling convention, and the notifications the library sends to the window's listener. The program
// and the host library (flashhost/) share this header, so both sides agree on every layout.
#include <windows.h>

namespace finbox {

using HFPC = HANDLE;

// Notification codes carried in NMHDR::code.
inline constexpr UINT FPCN_FLASHCALL = 0x13FB;  // an ExternalInterface call from the movie
inline constexpr UINT FPCN_FSCOMMAND = 0x12FE;  // an FSCommand from the movie

// FPCN_FLASHCALL: the header, then the request text (XML).
struct SFPCFlashCallInfoStructA {
    NMHDR hdr;
    LPCSTR request;
};

// FPCN_FSCOMMAND: the header, then the command and its argument.
struct SFPCFSCommandInfoStructA {
    NMHDR hdr;
    LPCSTR command;
    LPCSTR args;
};

// The ANSI entry points take and give UTF-8. A window made by FPC_CreateWindowA leaves its GWLP_USERDATA to
// the program.

// Window styles the program passes to FPC_CreateWindowA.
inline constexpr DWORD kFlashWindowExStyle = WS_EX_APPWINDOW | WS_EX_LAYERED;  // 0x000C0000
inline constexpr DWORD kFlashWindowLibraryBit = 0x1;
inline constexpr DWORD kFlashWindowStyle = WS_POPUP | WS_SYSMENU | kFlashWindowLibraryBit;  // 0x80080001

// Size of the reply buffer the program hands to FPCCallFunctionA, and the length it announces.
inline constexpr DWORD kCallBufferSize = 1024;

using FlashEventListener = void(WINAPI*)(HWND window, LPARAM user, NMHDR* header);

using PFPCIsFlashInstalled = BOOL(WINAPI*)();
using PGetInstalledFlashVersion = DWORD(WINAPI*)();
using PFPC_LoadRegisteredOCX = HFPC(WINAPI*)();
using PFPC_CreateWindowA = HWND(WINAPI*)(HFPC, DWORD exStyle, LPCSTR title, DWORD style, int x, int y, int width,
                                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
using PFPCSetEventListener = HRESULT(WINAPI*)(HWND, FlashEventListener, LPARAM);
using PFPC_LoadMovieA = HRESULT(WINAPI*)(HWND, int layer, LPCSTR movie);
using PFPC_PutAllowScriptAccessA = HRESULT(WINAPI*)(HWND, LPCSTR access);
using PFPCSetReturnValueA = HRESULT(WINAPI*)(HWND, LPCSTR reply);
using PFPCCallFunctionA = HRESULT(WINAPI*)(HWND, LPCSTR request, LPSTR reply, DWORD* length);

}  // namespace finbox
