// The window itself: creation, the message loop and the window procedure.
#include "app/launcher_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>

#include "app/instance.h"
#include "app/window_names.h"
#include "app/window_pace.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "platform/ascii.h"
#include "platform/patch_log.h"
#include "platform/paths.h"
#include "updater/launcher_settings.h"
#include "screens/click_rule.h"
#include "screens/screens.h"

namespace vyr::patcher {
namespace {

LauncherWindow* g_window = nullptr;

constexpr float kWidthDips = 1024.0f;
constexpr float kHeightDips = 600.0f;
constexpr float kDragStripHeight = 48.0f;
constexpr DWORD kWakeMask = QS_ALLINPUT | QS_POINTER | QS_TOUCH;
constexpr DWORD kRoundCornersAttribute = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kRoundCorners = 2;            // DWMWCP_ROUND

LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_window) return g_window->WindowProc(hwnd, message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The effective DPI of a monitor through shcore's GetDpiForMonitor (Windows 8.1 on),
// looked up at run time; 96 without it.
float MonitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");  // kept loaded for the process
  if (!shcore) return 96.0f;
  auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
  UINT x = 96, y = 96;
  if (!getDpi || FAILED(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y))) return 96.0f;
  return static_cast<float>(x);
}

// Where the window goes on a monitor: at the monitor's scale, unless that is larger than
// the work area (200% on a 1920 x 1080 screen): then shrunk, aspect kept, to fit it, and
// never placed past its edges. dpi is the scale the window draws and reads the pointer at.
struct Placement {
  RECT rect{};
  float dpi = 96.0f;
};

Placement PlaceIn(const RECT& work, float monitorDpi, const POINT* corner) {
  const float workWidth = static_cast<float>(work.right - work.left);
  const float workHeight = static_cast<float>(work.bottom - work.top);
  const float wanted = monitorDpi / 96.0f;
  const float fit = std::min({1.0f, workWidth / (kWidthDips * wanted), workHeight / (kHeightDips * wanted)});
  Placement placement;
  placement.dpi = monitorDpi * std::max(fit, 0.1f);
  const int width = static_cast<int>(placement.dpi * kWidthDips / 96.0f);
  const int height = static_cast<int>(placement.dpi * kHeightDips / 96.0f);
  LONG left = work.left + (work.right - work.left - width) / 2;
  LONG top = work.top + (work.bottom - work.top - height) / 2;
  if (corner != nullptr) {
    left = std::clamp<LONG>(corner->x, work.left, std::max<LONG>(work.left, work.right - width));
    top = std::clamp<LONG>(corner->y, work.top, std::max<LONG>(work.top, work.bottom - height));
  }
  placement.rect = RECT{left, top, left + width, top + height};
  return placement;
}

// The work area of a monitor; the primary screen when it cannot be read.
RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

LauncherWindow::LauncherWindow(const StartupOptions& startupOptions)
    : startup(startupOptions),
      createdAt(std::chrono::steady_clock::now()),
      lastFrameTime(createdAt),
      generator(MakeEmberGenerator()) {}

LauncherWindow::~LauncherWindow() {
  // Only the failure path of Create gets here; a normal run ends with ExitProcess.
  taskbarList.Reset();
  ui = UiState{};
  particles.clear();
  input.hotRects.clear();
  input.lastHotRects.clear();
  backgroundImage.Reset();
  emblemImage.Reset();
  updater.reset();  // cancels a run and waits for the worker to leave it
  launcherDir.clear();
  if (window && IsWindow(window)) DestroyWindow(window);
}

void LauncherWindow::SetCurrent(LauncherWindow* current) { g_window = current; }

void LauncherWindow::ApplyLanguage(int language) {
  SetLanguage(language);
  renderer.SetLocale(GetLanguage(CurrentLanguage()).locale);
}

bool LauncherWindow::Create(HINSTANCE instance, bool updated, const std::vector<std::u16string>& updateAddresses) {
  launcherDir = ParentPath(ModulePath());
  ApplyLanguage(StartupLanguage(startup.languageOverride, LoadGameSettings(launcherDir).language));
  updater.reset();
  UpdaterOptions options;
  options.rateLimit = LoadLauncherSettings(launcherDir).downloadLimit;
  updater = std::make_unique<Updater>(launcherDir, NormalizeUpdateAddresses(updateAddresses), updated, options);

  // The cause goes to the log where it happens: the player only sees that no window came.
  const auto cannotOpen = [&](const char16_t* step) {
    const DWORD code = GetLastError();
    PatchLog(launcherDir).Write(u"cannot open the window: " + std::u16string(step) + u" failed (" + Decimal(code) + u")");
    return false;
  };

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DROPSHADOW;
  windowClass.lpfnWndProc = StaticWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                 GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClassName;
  if (!RegisterClassExW(&windowClass)) return cannotOpen(u"registering the window class");

  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  const Placement placement = PlaceIn(WorkAreaOf(monitor), MonitorDpi(monitor), nullptr);
  dpi = placement.dpi;
  taskbarButtonMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");

  const RECT& at = placement.rect;
  window = CreateWindowExW(WS_EX_APPWINDOW, kWindowClassName, kWindowTitle,
                           WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, at.left, at.top, at.right - at.left,
                           at.bottom - at.top, nullptr, nullptr, instance, nullptr);
  if (!window) return cannotOpen(u"creating the window");
  // A second start in this folder finds this window by it, not another folder's launcher.
  MarkWindowOfFolder(window, launcherDir);
  DwmSetWindowAttribute(window, kRoundCornersAttribute, &kRoundCorners, sizeof kRoundCorners);

  // The renderer draws offscreen; the window shows the frames it composes (FrameBuffer).
  if (!renderer.Initialize(nullptr, dpi)) return cannotOpen(u"starting the renderer");
  renderer.SetLocale(GetLanguage(CurrentLanguage()).locale);
  LoadImages();
  UpdateEmbers(particles, generator, 0.0f, clock);
  RECT client{};
  GetClientRect(window, &client);
  if (!frameBuffer.Resize(client.right, client.bottom)) return cannotOpen(u"making the frame buffer");

  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  updater->Start(false);
  return true;
}

void LauncherWindow::RunMessageLoop() {
  const double fastInterval = 1.0 / DisplayRefreshRate();
  const double restInterval = 1.0 / kRestFramesPerSecond;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        work.WaitIdle();  // a settings file being written is finished first
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    double now = SteadyNow();
    if (InputWaiting(input)) {
      // Input: the next frame comes at the display's rate, and so do those after it.
      fastUntil = now + kFastAfterInputSeconds;
      nextFrameAt = std::min(nextFrameAt, lastDrawAt + fastInterval);
    }
    const bool hidden = WindowHidden(window);
    Snapshot snapshot;
    if (!Advance(hidden, snapshot)) continue;  // closing: WM_QUIT follows
    if (hidden) {
      // Nothing drawn; a restart, the close after the game start and finished file work
      // still happen, as Advance runs on every wake.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, kHiddenWakeMs, kWakeMask);
      continue;
    }
    if (now >= nextFrameAt) {
      DrawFrame(snapshot);
      lastDrawAt = now;
      now = SteadyNow();
      nextFrameAt = lastDrawAt + (now < fastUntil ? fastInterval : restInterval);
    }
    const double wait = nextFrameAt - now;
    if (wait > 0) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::ceil(wait * 1000.0)), kWakeMask);
    }
  }
}

DipPoint LauncherWindow::PointFromLParam(LPARAM lParam) const {
  const float scale = dpi / 96.0f;
  return DipPoint{static_cast<float>(static_cast<short>(LOWORD(lParam))) / scale,
                  static_cast<float>(static_cast<short>(HIWORD(lParam))) / scale};
}

double LauncherWindow::SteadyNow() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - createdAt).count();
}

void LauncherWindow::QueueKey(WPARAM virtualKey) {
  InputEvent event;
  event.kind = InputEventKind::KeyDown;
  event.queuedAt = SteadyNow();
  event.key.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (virtualKey) {
    case VK_RETURN: event.key.key = Key::Enter; break;
    case VK_ESCAPE: event.key.key = Key::Escape; break;
    case VK_TAB: event.key.key = Key::Tab; break;
    case VK_SPACE: event.key.key = Key::Space; break;
    case VK_LEFT: event.key.key = Key::Left; break;
    case VK_RIGHT: event.key.key = Key::Right; break;
    case VK_UP: event.key.key = Key::Up; break;
    case VK_DOWN: event.key.key = Key::Down; break;
    default: event.key.key = Key::Other; break;
  }
  QueueInput(input, event);
}

LRESULT LauncherWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (taskbarButtonMessage != 0 && message == taskbarButtonMessage) {
    taskbarList.Reset();
    ComPtr<ITaskbarList3> list;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITaskbarList3,
                                   reinterpret_cast<void**>(list.ReleaseAndGetAddressOf()))) &&
        SUCCEEDED(list->HrInit())) {
      taskbarList = list;
    }
    return 0;
  }
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      renderer.Resize(LOWORD(lParam), HIWORD(lParam), dpi);
      return 0;
    case WM_PAINT: {
      // Frames are composed by the message loop; a part of the window that shows again
      // gets the last one.
      PAINTSTRUCT paint;
      BeginPaint(hwnd, &paint);
      frameBuffer.Show(paint.hdc, {PixelRect{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                                             paint.rcPaint.bottom}});
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      PrintClient(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_CLOSE:
      if (updater) updater->RequestCancel();
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, InLastHotRects(input, cursorPos) ? IDC_HAND : IDC_ARROW));
        return 1;
      }
      break;
    case WM_NCHITTEST: {
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ScreenToClient(hwnd, &point);
      const float scale = dpi / 96.0f;
      const DipPoint dip{static_cast<float>(point.x) / scale, static_cast<float>(point.y) / scale};
      if (dip.y < kDragStripHeight) return InLastHotRects(input, dip) ? HTCLIENT : HTCAPTION;
      return HTCLIENT;
    }
    case WM_KEYDOWN:
      QueueKey(wParam);
      return 0;
    case WM_MOUSEMOVE:
      cursorPos = PointFromLParam(lParam);
      QueueInput(input, InputEvent{InputEventKind::Move, cursorPos, {}});
      if (!trackingLeave) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd;
        trackingLeave = TrackMouseEvent(&track) != FALSE;
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      cursorPos = PointFromLParam(lParam);
      QueueInput(input, InputEvent{InputEventKind::Press, cursorPos, {}});
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      QueueInput(input, InputEvent{InputEventKind::Release, PointFromLParam(lParam), {}});
      return 0;
    case WM_MOUSELEAVE:
      trackingLeave = false;
      if (GetCapture() != hwnd) cursorPos = DipPoint{-1.0f, -1.0f};
      QueueInput(input, InputEvent{InputEventKind::Leave, {}, {}});
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the suggested place, fitted to its work area.
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      const POINT corner{suggested->left, suggested->top};
      const Placement placement = PlaceIn(WorkAreaOf(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)),
                                          static_cast<float>(HIWORD(wParam)), &corner);
      dpi = placement.dpi;
      const RECT& at = placement.rect;
      SetWindowPos(hwnd, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      RECT client{};
      GetClientRect(hwnd, &client);
      renderer.Resize(client.right, client.bottom, dpi);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vyr::patcher
