// Move-only owners of the GDI and USER handles that the backend creates.
#pragma once

#include <windows.h>

#include <utility>

namespace quellmark {

template <typename Handle, BOOL (*kRelease)(Handle)>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    void Reset() {
        if (handle_) kRelease(handle_);
        handle_ = nullptr;
    }

private:
    Handle handle_ = nullptr;
};

inline BOOL DeleteGdiObject(HGDIOBJ object) { return DeleteObject(object); }
inline BOOL DeleteFontObject(HFONT font) { return DeleteGdiObject(font); }
inline BOOL DeleteBrushObject(HBRUSH brush) { return DeleteGdiObject(brush); }
inline BOOL DestroyIconHandle(HICON icon) { return DestroyIcon(icon); }
inline BOOL DestroyWindowHandle(HWND window) { return DestroyWindow(window); }

using UniqueFont = UniqueHandle<HFONT, DeleteFontObject>;
using UniqueBrush = UniqueHandle<HBRUSH, DeleteBrushObject>;
using UniqueIcon = UniqueHandle<HICON, DestroyIconHandle>;
using UniqueWindow = UniqueHandle<HWND, DestroyWindowHandle>;

// A window's device context, or the screen's for no window, for the
// lifetime of one scope.
class WindowDc {
public:
    explicit WindowDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects a GDI object into a device context and puts the old one back.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, old_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace quellmark
