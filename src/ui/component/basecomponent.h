#pragma once
// The smallest window building block: a Win32 window described by position, size, style, parent and
// class. Creating one never raises; a failed component keeps a null handle and later calls on it are
// harmless no-ops in Windows.
#include <windows.h>

#include <string>

namespace ui {

class BaseComponent {
public:
    BaseComponent();
    virtual ~BaseComponent() = default;
    BaseComponent(const BaseComponent&) = delete;
    BaseComponent& operator=(const BaseComponent&) = delete;

    virtual HWND getHandle() const;
    // The setters only store the value; an existing window is not touched.
    virtual void setPosition(int x, int y);
    virtual void setTitle(const std::wstring& title);
    virtual void setSize(int width, int height);
    virtual void addStyle(DWORD bits);
    virtual void setParent(HWND parent);
    virtual HWND create();
    virtual void destroy();
    // Takes effect at once (SetWindowTextW); from another thread it waits for the owner thread.
    virtual void setText(const std::wstring& text);
    // Centres the window on its parent, or on the desktop when it has none (also its stored position).
    virtual void center();
    // Where center() puts the window at its stored size.
    POINT centeredPosition() const;
    // Stores the bounds like the setters and also moves and sizes an existing window (a new DPI).
    virtual void moveWindow(int x, int y, int width, int height);

    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    DWORD getStyle() const { return style; }
    HWND getParent() const { return parent; }
    const std::wstring& getClassName() const { return className; }
    const std::wstring& getTitle() const { return title; }

protected:
    // Logs the outcome of a CreateWindowExW call and keeps the handle.
    HWND created(HWND window);

    HWND handle = nullptr;
    HINSTANCE instance;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    DWORD style = 0;
    HWND parent = nullptr;
    std::wstring className;
    std::wstring title;
};

}  // namespace ui
