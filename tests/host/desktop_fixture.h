// What the desktop tests share: an X server of the test's own (Xvfb on a free display number)
// with the pointer and keys a person would use (XTest), screenshots of its windows into the
// build's pictures folder, the environment of a host shown on it, and the demo's game folder.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gfx_picture.h"
#include "host_fixture.h"

#ifdef CORE_HAVE_XTEST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace desktop_test {

// A program on the search path, or empty.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string file = (dir.empty() ? "." : dir) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
  }
  return "";
}
// The Xvfb program on the search path, or empty.
inline std::string FindXvfb() { return FindProgram("Xvfb"); }

#ifdef CORE_HAVE_XTEST

// Whether a child has ended, its exit status (as wait_process gives it) then in status.
inline bool Ended(pid_t pid, int& status) {
  int st = 0;
  if (waitpid(pid, &st, WNOHANG) != pid) return false;
  status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

// Looks at the condition every poll_ms until it holds (true) or the time is up (false). The sleep
// is the interval between looks, not a pause the test relies on: the X server and the hosts give
// no event for what the tests wait on (a picture, a file, another process's window), and a loop
// without it would spin on a core the program under test needs.
inline bool WaitFor(const std::function<bool()>& done, int timeout_ms, int poll_ms = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
  return true;
}

// An X server of the test's own: Xvfb picks a free display number and tells it through a pipe.
// With a window manager wanted and openbox installed, openbox runs on it too, as on a person's
// desktop: top-level windows get frames (a title bar to drag, a close button), and the fixture
// finds a program's windows inside them.
class t_xvfb {
 public:
  explicit t_xvfb(const std::string& program, bool window_manager = true) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      // The server goes with the test, and keeps its talk out of the test's output.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) dup2(quiet, fd);
      const std::string fd = std::to_string(fds[1]);
      // The screen the window system takes the desktop to be (1024 x 768): a popup placed in
      // screen pixels then lies where the records say.
      execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
            "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline && poll(&p, 1, 100) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) m_name = ":" + number;
    if (!m_name.empty()) m_display = XOpenDisplay(m_name.c_str());
    // A window may go between two requests about it: its errors are answers, not the end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (m_display && window_manager) StartWindowManager();
  }
  ~t_xvfb() {
    if (m_wm_pid > 0) {
      kill(m_wm_pid, SIGTERM);
      int status = 0;
      waitpid(m_wm_pid, &status, 0);
    }
    if (m_display) XCloseDisplay(m_display);
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }

  Display* display() const { return m_display; }
  const std::string& name() const { return m_name; }
  // Whether a window manager has taken the screen; why not, when it has not.
  bool window_manager() const { return m_wm; }
  const std::string& no_window_manager() const { return m_no_wm; }

  // The window that holds a program's top-level window w: the window manager's frame, or w
  // itself where no window manager runs (or w is gone).
  Window Frame(Window w) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window frame = w;
    while (XQueryTree(m_display, frame, &root, &parent, &children, &count)) {
      if (children) XFree(children);
      if (!parent || parent == root) break;
      frame = parent;
    }
    return frame;
  }
  // The place and size of a window on the screen (x, y from the root window's corner).
  bool Placed(Window w, XWindowAttributes& a) const {
    if (!XGetWindowAttributes(m_display, w, &a)) return false;
    Window child = 0;
    XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), 0, 0, &a.x, &a.y, &child);
    return true;
  }

  // What a test asks of a shown window; every viewable window passes an empty test.
  using t_window_test = std::function<bool(Window, const XWindowAttributes&)>;

  // The first viewable top-level window that passes the test, with its attributes (its place on
  // the screen in x and y), or 0. A window found viewable may be gone by the next request (the
  // window system may replace a window it made while it sets up): a window counts once its
  // attributes read back too. Under a window manager a program's top-level window lies inside
  // the manager's frame: the program's window is the one looked at.
  Window ShownWindow(const t_window_test& wanted = {}, XWindowAttributes* attributes = nullptr) const {
    Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      const Window w = m_wm ? ClientOf(children[i]) : children[i];
      XWindowAttributes a{};
      if (w && w != m_wm_check && Placed(w, a) && a.map_state == IsViewable && (!wanted || wanted(w, a))) {
        found = w;
        if (attributes) *attributes = a;
      }
    }
    if (children) XFree(children);
    return found;
  }

  // Whether that window is shown now.
  bool Shown(Window w) const {
    return ShownWindow([w](Window s, const XWindowAttributes&) { return s == w; }) != 0;
  }

  // Waits until a window that passes the test is shown, the host has ended or the time is up:
  // the window, or 0. The default limit is minutes: a sanitized host on a loaded machine can take
  // more than half a minute to show its first window, and a host that ends ends the wait at once.
  Window WaitForShownWindow(pid_t host, const t_window_test& wanted = {}, XWindowAttributes* attributes = nullptr,
                            int timeout_ms = 300000) const {
    Window shown = 0;
    WaitFor(
        [&] {
          shown = ShownWindow(wanted, attributes);
          return shown != 0 || !Running(host);
        },
        timeout_ms);
    return shown;
  }

  // Waits until a popup is shown (a menu opened from a menu bar: a window the window manager does
  // not frame), the host has ended or the time is up: the popup, or 0. A busy machine opens a menu
  // later than a person's click; keys sent before it shows go to the window under it.
  Window WaitForPopup(pid_t host, int timeout_ms = 30000) const {
    return WaitForShownWindow(
        host, [](Window, const XWindowAttributes& a) { return a.override_redirect != 0; }, nullptr, timeout_ms);
  }

  // Waits until a window shows its controls (three colours or more: a window the toolkit has not
  // drawn yet shows its background alone), is gone, the host has ended or the time is up.
  void WaitForDrawn(pid_t host, Window w, int timeout_ms = 120000) const {
    WaitFor(
        [&] {
          XWindowAttributes a{};
          if (!XGetWindowAttributes(m_display, w, &a) || !Running(host)) return true;
          const int width = std::min(a.width, DisplayWidth(m_display, 0) - a.x);
          const int height = std::min(a.height, DisplayHeight(m_display, 0) - a.y);
          if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0) return false;
          const std::vector<uint32_t> shot = Screenshot(a.x, a.y, width, height);
          return std::set<uint32_t>(shot.begin(), shot.end()).size() >= 3;
        },
        timeout_ms);
  }

  // The pixels of a window's part on the screen as the server holds them (rows of the image the
  // server gives), or empty when the window is gone or off the screen: two pictures of a window
  // compare equal when it shows the same.
  std::vector<char> Picture(Window w) const {
    XWindowAttributes a{};
    if (!Placed(w, a)) return {};
    const int width = std::min(a.width, DisplayWidth(m_display, 0) - a.x);
    const int height = std::min(a.height, DisplayHeight(m_display, 0) - a.y);
    if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0) return {};
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), a.x, a.y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> out(image->data, image->data + size_t(image->bytes_per_line) * size_t(height));
    XDestroyImage(image);
    return out;
  }

  // Waits until a window is drawn (as WaitForDrawn has it) and its picture holds still: the same
  // pixels at every look for a quarter of a second (a busy program draws what it was told in one
  // go or in a few close together; a caret blinks slower). With other_than given, a picture that
  // holds still counts only when it differs from that one (the picture before the steps whose
  // effect is to be shown). True when it held still; false when the time is up, the window is
  // gone or the host has ended.
  bool WaitForSteady(pid_t host, Window w, const std::vector<char>& other_than = {}, int timeout_ms = 120000) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    WaitForDrawn(host, w, timeout_ms);
    std::vector<char> last;
    auto since = std::chrono::steady_clock::now();
    bool steady = false;
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - since).count());
    WaitFor(
        [&] {
          std::vector<char> now = Picture(w);
          if (now.empty() || !Running(host)) return true;
          const auto at = std::chrono::steady_clock::now();
          if (now != last) {
            last = std::move(now);
            since = at;
            return false;
          }
          steady = at - since >= std::chrono::milliseconds(250) && (other_than.empty() || last != other_than);
          return steady;
        },
        std::max(left, 0), 50);
    return steady;
  }

  // The pointer's place on the screen as the server has it; false when it cannot be read.
  bool Pointer(int& x, int& y) const {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &wx, &wy, &mask) != 0;
  }

  // Whether the window w, or a window inside it, has the keyboard.
  bool HasFocus(Window w) const {
    Window f = 0, root = 0, parent = 0, *children = nullptr;
    int revert = 0;
    unsigned count = 0;
    XGetInputFocus(m_display, &f, &revert);
    while (f && f != w && f != PointerRoot && XQueryTree(m_display, f, &root, &parent, &children, &count)) {
      if (children) XFree(children);
      children = nullptr;
      f = parent == root ? 0 : parent;
    }
    return f == w;
  }

  // The height of the menu bar a shown window carries, or 0 when it shows none (yet): the bar
  // runs along the window's top in one colour, 12 rows or more, and ends before a quarter of the
  // window's height. Read from the window itself, so a window that is gone shows none.
  int MenuBar(Window w) const {
    XWindowAttributes a{};
    if (!Placed(w, a) || a.map_state != IsViewable || a.width <= 10) return 0;
    // The window's part on the screen: the window system reads no more.
    const int seen = std::min(a.height, DisplayHeight(m_display, 0) - a.y);
    const int right = std::min(a.width, DisplayWidth(m_display, 0) - a.x) - 10;
    if (seen < 48 || right < 0 || a.x < 0 || a.y < 0) return 0;
    XImage* image = XGetImage(m_display, w, right, 0, 1, static_cast<unsigned>(seen), AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long top = XGetPixel(image, 0, 0);
    int bar = 1;
    while (bar < seen / 4 && XGetPixel(image, 0, bar) == top) ++bar;
    XDestroyImage(image);
    return bar >= 12 && bar < seen / 4 ? bar : 0;
  }

  // Waits until a window that passes the test is shown with its menu bar, the host has ended or
  // the time is up: the window (0 when none), its attributes and its bar's height. A window with a
  // menu bar may first come up as a plain window the window system replaces when the program
  // gives it the bar, later the busier the machine is; the window with the bar is the one the
  // person works in.
  Window WaitForMenuWindow(pid_t host, const t_window_test& wanted, XWindowAttributes* attributes, int* bar,
                           int timeout_ms = 120000) const {
    Window shown = 0;
    int height = 0;
    WaitFor(
        [&] {
          shown = ShownWindow(
              [&](Window w, const XWindowAttributes& a) { return (!wanted || wanted(w, a)) && MenuBar(w) > 0; },
              attributes);
          if (shown) height = MenuBar(shown);
          return (shown != 0 && height > 0) || !Running(host);
        },
        timeout_ms);
    if (bar) *bar = height;
    return height > 0 ? shown : 0;
  }

  // The window's title (as the toolkit sets it, in UTF-8), or empty.
  std::string Title(Window w) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
    if (XGetWindowProperty(m_display, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &left, &data) ==
            Success &&
        data) {
      title.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    if (title.empty()) {
      char* plain = nullptr;
      if (XFetchName(m_display, w, &plain) && plain) {
        title = plain;
        XFree(plain);
      }
    }
    return title;
  }
  // A test that passes the window of that title.
  t_window_test Titled(const std::string& title) const {
    return [this, title](Window w, const XWindowAttributes&) { return Title(w) == title; };
  }

  // The root window's pixels (0xRRGGBB) in a rectangle.
  std::vector<uint32_t> Screenshot(int x, int y, int w, int h) const {
    std::vector<uint32_t> out;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return out;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) out.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(m_display, sym);
    XTestFakeKeyEvent(m_display, code, True, 0);
    XTestFakeKeyEvent(m_display, code, False, 0);
    XFlush(m_display);
  }
  // Gives a key of the keyboard that has no symbol a symbol the keyboard lacks (a Cyrillic letter
  // on the server's US keyboard), so that Key then types it. Bound before a program starts, the
  // program reads the keyboard with it. False when every key has a symbol.
  bool BindSpareKey(KeySym sym) {
    if (XKeysymToKeycode(m_display, sym)) return true;
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(m_display, &low, &high);
    KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(low), high - low + 1, &per);
    if (!map) return false;
    int spare = 0;
    for (int code = high; code >= low && !spare; --code) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(code - low) * per + i] == NoSymbol;
      if (empty) spare = code;
    }
    XFree(map);
    if (!spare) return false;
    std::vector<KeySym> syms(static_cast<size_t>(per), NoSymbol);
    syms[0] = sym;
    if (per > 1) syms[1] = sym;
    XChangeKeyboardMapping(m_display, spare, per, syms.data(), 1);
    XSync(m_display, False);
    // This connection reads the new mapping too (its keyboard is cached).
    XMappingEvent changed{};
    changed.type = MappingNotify;
    changed.display = m_display;
    changed.request = MappingKeyboard;
    changed.first_keycode = spare;
    changed.count = 1;
    XRefreshKeyboardMapping(&changed);
    return XKeysymToKeycode(m_display, sym) != 0;
  }
  // A key held down or let go alone.
  void KeyState(KeySym sym, bool down) {
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, 0);
    XFlush(m_display);
  }
  void Click(unsigned button) {
    XTestFakeButtonEvent(m_display, button, True, 0);
    XTestFakeButtonEvent(m_display, button, False, 0);
    XFlush(m_display);
  }
  // Moves the pointer to a point of the screen, and waits until the server has it there: the
  // events of the move then come to the program before whatever is sent next (a click there).
  // False when the server never says so.
  bool MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, 0);
    XSync(m_display, False);
    // The server keeps the pointer on the screen.
    const int want_x = std::clamp(x, 0, DisplayWidth(m_display, 0) - 1);
    const int want_y = std::clamp(y, 0, DisplayHeight(m_display, 0) - 1);
    return WaitFor(
        [&] {
          int px = -1, py = -1;
          return Pointer(px, py) && px == want_x && py == want_y;
        },
        30000);
  }
  // Types small letters, digits, points, slashes, colons and underscores (the last two with Shift
  // held, as on a US keyboard), a key each.
  void Type(const std::string& text) {
    for (char c : text) {
      const bool shifted = c == ':' || c == '_';
      if (shifted) KeyState(XK_Shift_L, true);
      Key(c == '.'   ? XK_period
          : c == '/' ? XK_slash
          : c == ':' ? XK_semicolon
          : c == '_' ? XK_minus
                     : static_cast<KeySym>(static_cast<unsigned char>(c)));
      if (shifted) KeyState(XK_Shift_L, false);
    }
  }
  // A button held down or let go alone.
  void ButtonState(unsigned button, bool down) {
    XTestFakeButtonEvent(m_display, button, down ? True : False, 0);
    XFlush(m_display);
  }
  // Gives the window the keyboard, as a window manager does with the window clicked, and waits
  // until the server says that it (or a window inside it) has it: the keys sent next go there, and
  // the program hears of the focus before them. Asked again at each look (a window manager may
  // move the focus meanwhile). False when it never takes it, or is not shown (any more).
  bool Focus(Window w, int timeout_ms = 30000) {
    bool shown = true;
    WaitFor(
        [&] {
          XWindowAttributes a{};
          shown = XGetWindowAttributes(m_display, w, &a) && a.map_state == IsViewable;
          if (!shown) return true;
          XSetInputFocus(m_display, w, RevertToParent, CurrentTime);
          XSync(m_display, False);
          return HasFocus(w);
        },
        timeout_ms);
    return shown && HasFocus(w);
  }
  // Resizes a top-level window, as a person dragging its border through a window manager does.
  void Resize(Window w, int width, int height) {
    XResizeWindow(m_display, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(m_display);
  }
  // Moves the pointer onto a point of a window that shows where the pointer is (a map that writes
  // the pointer's place): first beside the point, then onto it, each time until the window's
  // picture has changed and holds still. The program has then read the pointer there, and what it
  // does at a click or key sent next happens at that point. False when the window never showed it.
  bool MoveOver(pid_t host, Window w, int x, int y) {
    bool shown = true;
    for (const int off : {2, 0}) {
      const std::vector<char> before = Picture(w);
      MoveTo(x - off, y - off);
      shown = WaitForSteady(host, w, before) && shown;
    }
    return shown;
  }
  // Whether a popup (a window the window manager does not frame: a menu, a list of choices) is
  // shown.
  bool PopupShown() const {
    return ShownWindow([](Window, const XWindowAttributes& a) { return a.override_redirect != 0; }) != 0;
  }
  // Gives the window the keyboard and presses Return in it, then waits for the answer: the window
  // gone, or, where a popup over it (its list of completions) was shown, the popup gone (Return
  // took the completion and the window stays). True when the window is gone.
  bool PressReturnIn(pid_t host, Window w, int timeout_ms = 120000) {
    if (!Focus(w)) return !Shown(w);
    const bool popup = PopupShown();
    Key(XK_Return);
    WaitFor([&] { return !Shown(w) || !Running(host) || (popup && !PopupShown()); }, timeout_ms);
    return !Shown(w);
  }

  // Asks the window to close, as a window manager's close button does.
  void Close(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, w, False, NoEventMask, &e);
    XFlush(m_display);
  }

 private:
  // A program's window in a top-level window: the window itself when it carries WM_STATE (the
  // window manager's mark of a client) or is a popup the manager leaves alone, else the first
  // child that carries it; the window itself when none does.
  Window ClientOf(Window top) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(m_display, top, &a)) return 0;
    if (a.override_redirect || HasState(top)) return top;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window client = top;
    if (XQueryTree(m_display, top, &root, &parent, &children, &count))
      for (unsigned i = 0; i < count; ++i)
        if (HasState(children[i])) {
          client = children[i];
          break;
        }
    if (children) XFree(children);
    return client;
  }
  bool HasState(Window w) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom state = XInternAtom(m_display, "WM_STATE", False);
    const bool has = XGetWindowProperty(m_display, w, state, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                        &left, &data) == Success &&
                     type != 0;
    if (data) XFree(data);
    return has;
  }
  // The window a window manager names on the root window as its check window (and names on that
  // window again): set once the manager has taken the screen; 0 before.
  Window WindowManagerCheck() const {
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto read = [&](Window on) -> Window {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, left = 0;
      unsigned char* data = nullptr;
      Window named = 0;
      if (XGetWindowProperty(m_display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
              Success &&
          data && count == 1 && format == 32)
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      if (data) XFree(data);
      return named;
    };
    const Window named = read(DefaultRootWindow(m_display));
    return named && read(named) == named ? named : 0;
  }
  // Starts openbox on this display and waits until it has taken the screen.
  void StartWindowManager() {
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) {
      m_no_wm = "openbox is not installed (Debian package openbox)";
      return;
    }
    m_wm_pid = fork();
    if (m_wm_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) dup2(quiet, fd);
      setenv("DISPLAY", m_name.c_str(), 1);
      execl(openbox.c_str(), openbox.c_str(), "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (m_wm_pid < 0) {
      m_no_wm = "openbox did not start";
      return;
    }
    int status = 0;
    WaitFor(
        [&] {
          m_wm_check = WindowManagerCheck();
          if (Ended(m_wm_pid, status)) m_wm_pid = -1;
          return m_wm_check != 0 || m_wm_pid < 0;
        },
        30000);
    m_wm = m_wm_check != 0;
    if (!m_wm) m_no_wm = "openbox did not take the screen";
  }

  pid_t m_pid = -1;
  std::string m_name;
  Display* m_display = nullptr;
  pid_t m_wm_pid = -1;
  Window m_wm_check = 0;
  bool m_wm = false;
  std::string m_no_wm;
};

// The environment of a host on the test's display: a window wanted, the sound device a dummy,
// frames shown by SDL's software renderer. A host on the test's display is not checked for leaks:
// the session bus library SDL opens keeps blocks until the process ends, some of them behind stacks
// that cannot be unwound, and with a display named the leak checker's own tracer may crash at the
// exit even of a host that stays headless (the host's own code is checked by every host test
// without a display).
struct t_display_env {
  t_display_env(const std::string& display, bool headless) {
    Set("DISPLAY", display);
    Set("CORE_HEADLESS", headless ? "1" : "0");
    Set("SDL_AUDIODRIVER", "dummy");
    Set("SDL_RENDER_DRIVER", "software");
    Set("ASAN_OPTIONS", "detect_leaks=0");
  }
  ~t_display_env() {
    for (const auto& [name, value] : m_saved)
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, std::make_pair(std::string(old ? old : ""), old != nullptr));
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> m_saved;
};

// A top-level window's picture from the display, written to the build's pictures folder.
inline bool WriteScreenshot(const t_xvfb& x, Window w, const std::string& name) {
  XWindowAttributes a{};
  if (!x.Placed(w, a)) return false;
  // The part of the window on the screen.
  const int width = std::min(a.width, DisplayWidth(x.display(), 0) - a.x);
  const int height = std::min(a.height, DisplayHeight(x.display(), 0) - a.y);
  if (a.x < 0 || a.y < 0 || width <= 0 || height <= 0) return false;
  const std::vector<uint32_t> shot = x.Screenshot(a.x, a.y, width, height);
  if (shot.size() != size_t(width) * size_t(height)) return false;
  plat::t_image image(width, height);
  for (size_t i = 0; i < shot.size(); ++i) image.pixels[i] = 0xFF000000u | shot[i];
  std::filesystem::create_directories(CORE_PICTURES_DIR);
  return plat::write_bmp_file(std::string(CORE_PICTURES_DIR) + "/" + name, image);
}

// The demo level's game folder, with the profile a new user gets (its default keys) as the
// current user's and every module the battle needs (the sound library in bin/lib too), taken
// from a build's bin folder (this build's by default), with that build's host as bin/core.
inline std::string MakeDemoGame(const std::string& from = CORE_BIN_DIR) {
  const std::string game = test_support::make_temp_dir("demo"), bin = game + "/bin";
  const std::string demo = CORE_SOURCE_DIR "/data/demo";
  for (const char* m : {"modes.so", "outside.so", "lands.so", "physic.so", "lib/Dorarid.so", "lib/libplatform_ui.so"})
    test_support::copy_file(from + "/" + m, bin + "/" + m);
  std::filesystem::copy_file(from + "/core", bin + "/core", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(demo, game,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy(demo + "/sounds", game + "/data/sounds",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  test_support::copy_file(demo + "/data/user_temp.pd", game + "/data/user_.pd");
  for (const char* f : {"defs.pd", "vars.pd"})
    test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + f, game + "/data/" + f);
  std::filesystem::create_directories(game + "/out");
  return game;
}

// The bin folder of the release build, for the tests that play the game at its own pace: a
// sanitised host draws a frame of the demo's battle in a tenth of a second or more of the CPU,
// several times slower than the game's clock, and on a busy machine slower still. The
// environment's CORE_RELEASE_BIN_DIR (scripts/test.sh sets it), else the release preset's folder
// of this source tree; empty when neither holds a host.
inline std::string ReleaseBin() {
  const char* set = std::getenv("CORE_RELEASE_BIN_DIR");
  const std::string bin = set && *set ? set : CORE_RELEASE_BIN_DIR;
  return access((bin + "/core").c_str(), X_OK) == 0 ? bin : "";
}
// Why a test that wants the release build is skipped without it.
inline const char* const NO_RELEASE_BUILD =
    "no release build (bin/core under CORE_RELEASE_BIN_DIR or " CORE_RELEASE_BIN_DIR
    "): this test plays the game at its own pace, which a sanitised host does not keep; build the release preset "
    "first (scripts/main.sh does)";

// Starts the host of a game folder (its bin/core) with the given arguments; standard output and
// error go to the file err.
inline pid_t StartGameHost(const std::string& game, const std::vector<std::string>& args, const std::string& err) {
  std::vector<std::string> all{game + "/bin/core"};
  all.insert(all.end(), args.begin(), args.end());
  return test_support::start_process(all, game, "/dev/null", err, err);
}

// A test on an X server of its own (with openbox where it is installed), skipped with a message
// where Xvfb is missing; the settings and the start-up lock of its hosts go to folders of the
// test's own. A check that needs the window manager's frames skips itself where none runs.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string program = FindXvfb();
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the desktop is not tested";
    m_xvfb = std::make_unique<t_xvfb>(program, WantsWindowManager());
    ASSERT_NE(m_xvfb->display(), nullptr) << "Xvfb did not start or its display does not open";
    if (!m_xvfb->window_manager()) std::printf("no window manager: %s\n", m_xvfb->no_window_manager().c_str());
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  }

  // Whether the test's display runs a window manager (where one is installed).
  virtual bool WantsWindowManager() const { return true; }

  std::unique_ptr<t_xvfb> m_xvfb;
};

#endif

}  // namespace desktop_test
