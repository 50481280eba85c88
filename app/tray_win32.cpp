/*
 * Keeps a notification-area icon with a tooltip, balloons and a right-click menu, served by a
 * hidden window and its message loop. run() posts the start message and then pumps messages until
 * the stop message arrives; the window procedure finds the object through the window's user data
 * and passes messages on to handle(). notify() and set_image() give heap objects to posted
 * messages, and the handler that receives one takes ownership. The object must be built on the
 * thread that calls run(), because a window's messages go to the queue of the thread that created
 * it.
 */
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/tray.hpp"
#include "host/utf16_win32.hpp"

namespace ffb {
namespace {

constexpr UINT WM_TRAY_ICON = WM_APP + 1;   // mouse events on the icon
constexpr UINT WM_TRAY_START = WM_APP + 2;  // the loop runs: call the set-up callback
constexpr UINT WM_TRAY_IMAGE = WM_APP + 3;  // lParam: a new IconImage, owned by the receiver
constexpr UINT WM_TRAY_STOP = WM_APP + 4;
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 5;  // lParam: a new Balloon, owned by the receiver
constexpr UINT TRAY_ICON_ID = 1;
// TrackPopupMenu returns 0 when nothing is chosen, so the command numbers start at 1.
constexpr UINT FIRST_COMMAND = 1;
constexpr const wchar_t* WINDOW_CLASS = L"ffb_tray_icon_window";

// N comes from the array itself, so a text too long for the field is cut: a field of 128 keeps 127
// characters.
template <std::size_t N>
void copy_text(wchar_t (&field)[N], const std::wstring& text) {
    std::wcsncpy(field, text.c_str(), N - 1);
    // wcsncpy writes no terminator when the text fills all N - 1 places.
    field[N - 1] = L'\0';
}

// A 32-bit icon with straight alpha; its mask marks the transparent pixels for the rare
// display path that ignores alpha.
HICON make_hicon(const IconImage& image) {
    constexpr int size = IconImage::ICON_SIZE;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = size;
    header.bV5Height = -size;  // rows from the top, as in IconImage
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    // The four masks below count only with BI_BITFIELDS. In little-endian memory they give the
    // byte order blue, green, red, alpha, which the loop writes.
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    // The pixels belong to the bitmap, so this pointer is good only until DeleteObject(color).
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color)
        return nullptr;

    // One bit per pixel, most significant first; 64 pixels make whole, word-aligned rows.
    std::vector<std::uint8_t> mask_bits(size * size / 8, 0);
    auto* bgra = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba p = image.pixel(x, y);
            // Four bytes per pixel with no row padding: at size 64, x = 10 and y = 1 give pixel 74
            // and byte 296. Its mask bit is in byte 9, as 0x80 >> 2 = 0x20.
            std::uint8_t* out = bgra + (y * size + x) * 4;
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
            out[3] = p.a;
            if (p.a == 0)
                mask_bits[(y * size + x) / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_bits.data());

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = color;
    // The icon gets its own copies of both bitmaps, so they are deleted below whether or not this
    // succeeds.
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    return icon;
}

struct Balloon {
    std::wstring message;
    std::wstring title;
};

class Win32Tray final : public Tray {
  public:
    // The menu is kept by reference and must outlive the tray. The window is created last, since
    // its first messages reach handle() before this constructor returns and taskbar_created_ must
    // be set by then.
    Win32Tray(const std::string& name, const IconImage& image, const std::string& title,
              const TrayMenu& menu, std::function<void()> on_click)
        : menu_(menu),
          on_click_(std::move(on_click)),
          title_(utf16_from_utf8(title)),
          icon_(make_hicon(image)),
          taskbar_created_(RegisterWindowMessageW(L"TaskbarCreated")) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = &Win32Tray::window_proc;
        window_class.hInstance = instance;
        window_class.lpszClassName = WINDOW_CLASS;
        RegisterClassExW(&window_class);
        // A hidden top-level window rather than a message-only one: only top-level windows
        // hear TaskbarCreated when Explorer restarts.
        window_ = CreateWindowExW(0, WINDOW_CLASS, utf16_from_utf8(name).c_str(), WS_OVERLAPPED, 0,
                                  0, 0, 0, nullptr, nullptr, instance, this);
    }

    // The window would otherwise outlive the object that its procedure points to.
    ~Win32Tray() override {
        // DestroyWindow sends its last messages through handle(), so this comes while the members
        // are still alive. It works only on the thread that created the window.
        if (window_)
            DestroyWindow(window_);
        if (icon_)
            DestroyIcon(icon_);
    }

    // The callback is posted, not called here, so it runs from inside the loop.
    void run(std::function<void(Tray&)> on_start) override {
        on_start_ = std::move(on_start);
        PostMessageW(window_, WM_TRAY_START, 0, 0);
        MSG message;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (visible_) {
            // The window and the icon number are enough to delete the icon, so no other field is
            // flagged. An icon left behind would linger in the tray.
            NOTIFYICONDATAW data = icon_data(0);
            Shell_NotifyIconW(NIM_DELETE, &data);
            visible_ = false;
        }
    }

    void show() override {
        // Set before the icon is added, so even if adding fails now, the next TaskbarCreated tries
        // again.
        visible_ = true;
        add_icon();
    }

    void notify(const std::string& message, const std::string& title) override {
        // The force-feedback worker calls this too; the icon is only touched on the loop's
        // thread, so the balloon travels there like a new picture.
        auto* handed_over = new Balloon{utf16_from_utf8(message), utf16_from_utf8(title)};
        // A posted balloon belongs to the handler; if posting fails nobody receives it, so it is
        // freed here.
        if (!PostMessageW(window_, WM_TRAY_NOTIFY, 0, reinterpret_cast<LPARAM>(handed_over)))
            delete handed_over;
    }

    void set_image(IconImage image) override {
        // The icon handle is only ever touched on the loop's thread.
        auto* handed_over = new IconImage(std::move(image));
        if (!PostMessageW(window_, WM_TRAY_IMAGE, 0, reinterpret_cast<LPARAM>(handed_over)))
            delete handed_over;
    }

    // PostQuitMessage ends the loop of the thread that calls it, so the request goes through the
    // window to reach the right one.
    void stop() override { PostMessageW(window_, WM_TRAY_STOP, 0, 0); }

  private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // The last argument of CreateWindowExW arrives here. Messages sent earlier find no object
        // and get the default treatment.
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* tray = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (tray)
            return tray->handle(window, message, wparam, lparam);
        return DefWindowProcW(window, message, wparam, lparam);
    }

    // Uses the window parameter because window_ is still null while CreateWindowExW runs.
    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // The number is known only at run time, so it can't be a case label. It is 0 if
        // registration failed, and 0 is also WM_NULL, which show_menu posts.
        if (message == taskbar_created_ && taskbar_created_ != 0) {
            if (visible_)
                add_icon();
            return 0;
        }
        switch (message) {
            case WM_TRAY_START:
                if (on_start_)
                    on_start_(*this);
                return 0;
            case WM_TRAY_IMAGE:
                // Ownership is taken at once, so the picture is freed even when replace_icon
                // returns early.
                replace_icon(std::unique_ptr<IconImage>(reinterpret_cast<IconImage*>(lparam)));
                return 0;
            case WM_TRAY_NOTIFY:
                show_balloon(std::unique_ptr<Balloon>(reinterpret_cast<Balloon*>(lparam)));
                return 0;
            case WM_TRAY_STOP:
                PostQuitMessage(0);
                return 0;
            case WM_TRAY_ICON:
                if (LOWORD(lparam) == WM_RBUTTONUP || LOWORD(lparam) == WM_CONTEXTMENU)
                    show_menu();
                else if (LOWORD(lparam) == WM_LBUTTONDBLCLK && on_click_)
                    on_click_();
                return 0;
            default:
                return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    // The window and the number identify the icon to the shell; the flags say which of the other
    // fields it should read.
    NOTIFYICONDATAW icon_data(UINT flags) const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window_;
        data.uID = TRAY_ICON_ID;
        data.uFlags = flags;
        return data;
    }

    // Serves both the first show and the return of the icon after a taskbar restart, so it sends
    // the complete set of fields with the current picture.
    void add_icon() {
        NOTIFYICONDATAW data = icon_data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        data.uCallbackMessage = WM_TRAY_ICON;
        data.hIcon = icon_;
        copy_text(data.szTip, title_);
        Shell_NotifyIconW(NIM_ADD, &data);
    }

    // Modifies an icon that is already there, so a balloon sent before show() doesn't appear.
    void show_balloon(std::unique_ptr<Balloon> balloon) {
        NOTIFYICONDATAW data = icon_data(NIF_INFO);
        copy_text(data.szInfo, balloon->message);
        copy_text(data.szInfoTitle, balloon->title);
        data.dwInfoFlags = NIIF_INFO;
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }

    void replace_icon(std::unique_ptr<IconImage> image) {
        // The new icon is made first; if that fails, the old one stays in use.
        HICON fresh = make_hicon(*image);
        if (!fresh)
            return;
        HICON old = icon_;
        icon_ = fresh;
        // The shell gets the new handle before the old one is destroyed. While hidden, the handle
        // is only stored, and add_icon uses it later.
        if (visible_) {
            NOTIFYICONDATAW data = icon_data(NIF_ICON);
            data.hIcon = icon_;
            Shell_NotifyIconW(NIM_MODIFY, &data);
        }
        if (old)
            DestroyIcon(old);
    }

    // Built anew each time, so every check mark shows `state` as it is when the menu opens.
    void show_menu() {
        HMENU popup = CreatePopupMenu();
        if (!popup)
            return;
        // Separators use up an index too, so a command number always leads back to its place in
        // menu_: in item, separator, item, the last has number 3 and index 2.
        for (std::size_t i = 0; i < menu_.size(); ++i) {
            const MenuItem& item = menu_[i];
            if (item.kind == MenuItemKind::separator) {
                AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            UINT flags = MF_STRING;
            // An item without a `checked` function gets no mark.
            if (item.checked)
                flags |= item.checked() ? MF_CHECKED : MF_UNCHECKED;
            AppendMenuW(popup, flags, FIRST_COMMAND + i, utf16_from_utf8(item.label).c_str());
        }
        POINT cursor{};
        GetCursorPos(&cursor);
        // Without the foreground the menu would not close when the user clicks elsewhere.
        SetForegroundWindow(window_);
        // Waits until the menu closes and returns the chosen number directly, without a WM_COMMAND
        // message.
        const auto command =
            static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                             cursor.x, cursor.y, 0, window_, nullptr));
        // An empty message after the menu makes the window handle its queue, the known remedy for
        // a tray menu that closes at once when next opened.
        PostMessageW(window_, WM_NULL, 0, 0);
        DestroyMenu(popup);
        // Rejects the 0 of a dismissed menu before the subtraction, which would wrap around. The
        // action runs after the popup is gone.
        if (command >= FIRST_COMMAND && command - FIRST_COMMAND < menu_.size()) {
            const MenuItem& item = menu_[command - FIRST_COMMAND];
            if (item.action)
                item.action();
        }
    }

    const TrayMenu& menu_;
    const std::function<void()> on_click_;
    const std::wstring title_;
    // Owned here and may be null; replaced by replace_icon and destroyed with the object.
    HICON icon_;
    const UINT taskbar_created_;
    HWND window_ = nullptr;
    // Whether the icon should be in the tray, not whether the shell accepted it.
    bool visible_ = false;
    std::function<void(Tray&)> on_start_;
};

}  // namespace

bool tray_available() {
    return true;
}

// The picture is needed only during construction, but the caller must keep `menu` alive as long as
// the tray.
std::unique_ptr<Tray> make_tray(const std::string& name, IconImage image, const std::string& title,
                                const TrayMenu& menu, std::function<void()> on_click) {
    return std::make_unique<Win32Tray>(name, image, title, menu, std::move(on_click));
}

}  // namespace ffb
