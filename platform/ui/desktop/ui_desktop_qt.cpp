// The desktop presenter through Qt 6 Widgets (see ui_desktop.h): one toolkit window per visible
// top-level window of the area, one widget per control, all mirroring the records; what a person
// does is queued as actions that send the simulated user's messages once the toolkit's handler
// has returned. Built without Qt, nothing starts and the person is never asked.
//
// One translation unit on purpose: the toolkit's headers are heavy, and the build pays for them
// once.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui_control_kit.h"
#include "ui_desktop.h"
#include "ui_internal.h"
#include "ui_screen.h"

#ifdef CORE_HAVE_QT
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#endif

namespace plat {

#ifndef CORE_HAVE_QT

bool desktop_built() { return false; }
bool start_desktop(bool, std::string& error) {
  error = "built without Qt 6 Widgets (Debian qt6-base-dev)";
  return false;
}
bool desktop_running() { return false; }
bool person_present() { return false; }
void stop_desktop() {}
void set_desktop_pictures(const std::string&) {}
void sync_desktop() {}
bool desktop_picture(t_window, const std::string&) { return false; }
bool desktop_widget_rect(t_window, t_rect&) { return false; }
std::vector<std::string> desktop_menu_bar(t_window) { return {}; }
bool desktop_open_menu(t_window, int32_t) { return false; }
std::vector<std::string> desktop_open_menu_items(t_window) { return {}; }
int32_t desktop_column_width(t_window, int32_t) { return -1; }
bool desktop_text_fits(t_window) { return false; }
bool present_desktop(t_window, const uint32_t*, int32_t, int32_t) { return false; }
void pump_desktop() {}
bool wait_for_person(uint64_t) { return false; }
bool wait_while_unchanged(t_window, uint64_t) { return false; }
bool ask_person_message_box(t_window, const std::string&, const std::string&, uint32_t, int32_t&) { return false; }
bool ask_person_file(t_open_file_name&, bool, bool&) { return false; }
bool ask_person_folder(t_browse_info&, std::string&, bool&) { return false; }
bool ask_person_color(t_choose_color&, bool&) { return false; }
bool desktop_message_box_picture(t_window, const std::string&, const std::string&, uint32_t, const std::string&,
                                 std::vector<std::string>*) {
  return false;
}
bool desktop_file_picker_picture(const t_open_file_name&, bool, const std::string&, std::vector<std::string>*,
                                 std::string*, std::string*) {
  return false;
}

#else

namespace {

QString qtext(const std::string& cp1251) { return QString::fromUtf8(utf8_of_cp1251(cp1251)); }
std::string record_text(const QString& text) { return cp1251_of_utf8(text.toUtf8().toStdString()); }
// Paths keep the file system's bytes, whatever the code page.
QString qpath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string record_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool is_class(t_window w, const char* name) { return equal_nocase(w->class_name, name); }

t_window top_level_of(t_window w) {
  while (is_window(w) && w->is_child()) w = w->parent;
  return w;
}

// The kinds of widget a window is shown as.
enum t_kind {
  K_CONTAINER,  // a child dialog: a plain area for its own children
  K_CANVAS,     // a window the program paints: the frames presented to it
  K_PUSH,
  K_CHECK,
  K_RADIO,
  K_GROUP,
  K_LABEL,
  K_LINE_EDIT,
  K_TEXT_EDIT,
  K_LIST,
  K_COMBO,
  K_LIST_VIEW,
  K_TREE,
  K_TAB,
  K_SLIDER,
};

t_kind kind_of(t_window w) {
  if (is_class(w, UI_CLASS_BUTTON)) {
    switch (w->style & BS_TYPEMASK) {
      case BS_GROUPBOX: return K_GROUP;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return K_CHECK;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return K_RADIO;
      default: return K_PUSH;
    }
  }
  if (is_class(w, UI_CLASS_STATIC)) return K_LABEL;
  if (is_class(w, UI_CLASS_EDIT) || is_class(w, UI_CLASS_RICHEDIT) || is_class(w, UI_CLASS_RICHEDIT20))
    return (w->style & ES_MULTILINE) ? K_TEXT_EDIT : K_LINE_EDIT;
  if (is_class(w, UI_CLASS_LISTBOX)) return K_LIST;
  if (is_class(w, UI_CLASS_COMBOBOX)) return K_COMBO;
  if (is_class(w, UI_CLASS_LISTVIEW)) return K_LIST_VIEW;
  if (is_class(w, UI_CLASS_TREEVIEW)) return K_TREE;
  if (is_class(w, UI_CLASS_TAB)) return K_TAB;
  if (is_class(w, UI_CLASS_TRACKBAR)) return K_SLIDER;
  if (is_class(w, UI_CLASS_DIALOG)) return K_CONTAINER;
  return K_CANVAS;
}

// The virtual-key code of a toolkit key; 0 for a key without one.
uint32_t vkey_of_qt(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<uint32_t>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
  struct t_pair {
    int key;
    uint32_t vkey;
  };
  static const t_pair pairs[] = {
      {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Space, VK_SPACE},
      {Qt::Key_Left, VK_LEFT},      {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Up, VK_UP},
      {Qt::Key_Down, VK_DOWN},      {Qt::Key_Home, VK_HOME},     {Qt::Key_End, VK_END},
      {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Insert, VK_INSERT},
      {Qt::Key_Delete, VK_DELETE},  {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
      {Qt::Key_Alt, VK_MENU},       {Qt::Key_Plus, VK_OEM_PLUS}, {Qt::Key_Minus, VK_OEM_MINUS},
  };
  for (const t_pair& p : pairs)
    if (p.key == key) return p.vkey;
  return 0;
}

struct t_presenter;
t_presenter* g_desktop = nullptr;
void queue_action(std::function<void()> action);

// A top-level window's frame: closing it asks the window to close (the records decide), moving
// it moves the window's record, and resizing it resizes the window's client area.
class t_frame final : public QWidget {
 public:
  explicit t_frame(t_window window) : m_window(window) {}
  t_window window() const { return m_window; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    const t_window w = m_window;
    queue_action([w] { post_message(w, WM_CLOSE, 0, 0); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Keys no control took: Esc and Enter in a dialog are its cancel and default buttons, as the
    // dialog manager has them; other keys go to the window with the focus, as the simulated
    // user's key does.
    const uint32_t vkey = vkey_of_qt(event->key());
    if (!vkey) return QWidget::keyPressEvent(event);
    const t_window w = m_window;
    queue_action([w, vkey] {
      if (!dialog_key(w, vkey) && get_focus()) user_key(vkey);
    });
  }
  // A person who moves the frame moves the window's record with it, so that what the program
  // places from the record (popups, child dialogs) comes where the person sees the window.
  // The record's rectangle is the whole window's: its place is the frame's (pos), title bar and
  // all, not the client area's.
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    const QPoint at = pos();
    if (at == m_placed) return;
    m_placed = at;
    const t_window w = m_window;
    queue_action([w, at] { move_record(w, at.x(), at.y()); });
  }

  // A person who resizes the frame resizes the window's client area with it (the frame less the
  // menu bar), so that a window the program paints is drawn at the size it is shown.
  // The window system reports the sizes the presenter asked for one by one, some after the
  // presenter has asked for the next: a size it asked for (that one, or a later one) is the
  // presenter's, however late it comes, and only another size is the person's.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const auto asked = std::find(m_asked.begin(), m_asked.end(), event->size());
    if (asked != m_asked.end()) {
      m_asked.erase(m_asked.begin(), asked + 1);
      return;
    }
    const t_window w = m_window;
    const int width = event->size().width(), height = std::max(0, event->size().height() - m_bar);
    queue_action([w, width, height] {
      if (!is_window(w) || (w->rect.width() == width && w->rect.height() == height)) return;
      set_window_pos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

 public:
  // The frame's place as the presenter put it: a move there is the presenter's, not the person's.
  void placed_at(const QPoint& at) { m_placed = at; }
  // A size the presenter gives the frame, with the height of its menu bar: a resize to it is the
  // presenter's, not the person's. The last few asked for are kept until they are reported.
  void sized_to(const QSize& size, int bar) {
    if (m_asked.size() >= 8) m_asked.erase(m_asked.begin());
    m_asked.push_back(size);
    m_bar = bar;
  }
  // Moves a window's record to a screen place, its size kept (nothing when it is there).
  static void move_record(t_window w, int x, int y) {
    if (!is_window(w) || (w->rect.left == x && w->rect.top == y)) return;
    set_window_pos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  t_window m_window;
  QPoint m_placed;
  std::vector<QSize> m_asked;  // sizes the presenter asked for, not yet reported
  int m_bar = 0;
};

// A window the program paints: shows the last frame presented to it, scaled to the area, and
// turns the pointer and keys into the messages of the game window's screen.
class t_canvas final : public QWidget {
 public:
  explicit t_canvas(t_window window) : m_window(window) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
  }
  void show_frame(const uint32_t* pixels, int32_t width, int32_t height) {
    // The same picture again needs no painting: the window shows it already.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_unchanged = m_frame.width() == width && m_frame.height() == height &&
                  m_frame.bytesPerLine() == static_cast<qsizetype>(width) * 4 &&
                  std::memcmp(m_frame.constBits(), pixels, bytes) == 0;
    if (m_unchanged) return;
    m_frame = QImage(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32).copy();
    update();
  }
  // Whether the last frame presented was the one before it again.
  bool unchanged() const { return m_unchanged; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (m_frame.isNull())
      p.fillRect(rect(), Qt::black);
    else
      p.drawImage(rect(), m_frame);
  }
  t_point client(const QPointF& at) const {
    t_rect r;
    get_client_rect(m_window, r);
    const int w = std::max(1, width()), h = std::max(1, height());
    return t_point{static_cast<int32_t>(at.x() * r.width() / w), static_cast<int32_t>(at.y() * r.height() / h)};
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const t_window w = m_window;
    const t_point at = client(e->position());
    const t_point last = m_last;
    m_last = at;
    queue_action([w, at, last] { screen_mouse_move(w, at, at.x - last.x, at.y - last.y); });
  }
  void button(QMouseEvent* e, bool down) {
    const uint32_t b = e->button() == Qt::LeftButton ? 0 : e->button() == Qt::RightButton ? 1 : 2;
    const t_window w = m_window;
    const t_point at = client(e->position());
    queue_action([w, at, b, down] { screen_mouse_button(w, at, b, down); });
  }
  void mousePressEvent(QMouseEvent* e) override { button(e, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { button(e, false); }
  void wheelEvent(QWheelEvent* e) override {
    const t_window w = m_window;
    const int32_t delta = e->angleDelta().y();
    if (delta) queue_action([w, delta] { screen_mouse_wheel(w, delta); });
  }
  void key(QKeyEvent* e, bool down) {
    const uint32_t vkey = vkey_of_qt(e->key());
    const t_window w = m_window;
    const std::string text = down ? record_text(e->text()) : std::string();
    const bool repeat = e->isAutoRepeat();
    queue_action([w, vkey, text, down, repeat] {
      const t_window target = is_window(get_focus()) ? get_focus() : w;
      if (vkey) {
        set_key_down(vkey, down);
        t_lparam lp = 1;
        if (repeat) lp |= t_lparam(1) << 30;
        if (!down) lp |= (t_lparam(1) << 30) | (t_lparam(1) << 31);
        if (down && !text.empty()) lp |= SCREEN_KEY_TEXT_APART;
        post_message(target, down ? WM_KEYDOWN : WM_KEYUP, vkey, lp);
      }
      for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) post_message(target, WM_CHAR, static_cast<unsigned char>(c), 1);
    });
  }
  void keyPressEvent(QKeyEvent* e) override { key(e, true); }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (!e->isAutoRepeat()) key(e, false);
  }

 private:
  t_window m_window;
  QImage m_frame;
  t_point m_last;
  bool m_unchanged = false;
};

// What a window is shown as.
struct t_view {
  t_kind kind = K_CONTAINER;
  QPointer<QWidget> widget;  // top-level windows: their frame
  QPointer<QWidget> client;  // where the children go
  QMenuBar* menu_bar = nullptr;
  std::string menu_layout;  // the menu's items as last built, to rebuild the bar only when they change
  std::string menu_states;  // their states as last shown
  t_rect rect;              // the record's rectangle as last placed
  uint32_t style = 0;       // the style the widget was made for
  bool top = false;
};

struct t_presenter {
  int argc = 1;
  char arg0[8] = "core";
  char* argv[2] = {arg0, nullptr};
  std::unique_ptr<QApplication> app;  // null when the process made its own
  bool person = false;
  std::map<t_window, t_view> views;
  std::set<t_window> dirty;
  bool everything_dirty = true;
  bool syncing = false;
  std::deque<std::function<void()>> actions;
  uint64_t acted = 0;  // actions run so far
  QTimer wake;
  std::string pictures;  // where each window's first picture goes; empty: nowhere
};

void queue_action(std::function<void()> action) {
  if (g_desktop) g_desktop->actions.push_back(std::move(action));
}

// ---- reading the records ------------------------------------------------------------------------

std::string item_text(t_window w, uint32_t len_msg, uint32_t text_msg, int32_t index) {
  const t_lresult n = send_message(w, len_msg, static_cast<t_wparam>(index), 0);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  send_message(w, text_msg, static_cast<t_wparam>(index), reinterpret_cast<t_lparam>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::vector<std::string> list_texts(t_window w, uint32_t count_msg, uint32_t len_msg, uint32_t text_msg) {
  std::vector<std::string> out;
  const t_lresult n = send_message(w, count_msg, 0, 0);
  for (t_lresult i = 0; i < n; ++i) out.push_back(item_text(w, len_msg, text_msg, static_cast<int32_t>(i)));
  return out;
}

std::string lv_text(t_window w, int32_t row, int32_t column) {
  char buffer[512] = {};
  t_lv_item item;
  item.sub_item = column;
  item.text = buffer;
  item.text_max = sizeof buffer;
  send_message(w, LVM_GETITEMTEXT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&item));
  return buffer;
}

// The menu's layout (each item's kind, id and text, and the popups' items within braces) and,
// apart, its items' states in the same order: a change of state alone (an item checked or
// greyed) is shown on the bar as it stands, so that a menu the person has open stays open.
void menu_shape(t_menu menu, std::string& layout, std::string& states) {
  const int32_t n = get_menu_item_count(menu);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t state = get_menu_state(menu, static_cast<uint32_t>(i), MF_BYPOSITION);
    const t_menu sub = get_sub_menu(menu, i);
    layout += sub ? 'P' : (state & MF_SEPARATOR) ? 'S' : 'I';
    layout += std::to_string(get_menu_item_id(menu, i)) + ':' +
              get_menu_string(menu, static_cast<uint32_t>(i), MF_BYPOSITION);
    states += std::to_string(state) + ';';
    if (sub) {
      layout += '{';
      menu_shape(sub, layout, states);
      layout += '}';
    }
    layout += ';';
  }
}

bool greyed(uint32_t state) { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }

// An item's action enabled and checked as its state says.
void show_state(QAction* a, uint32_t state) {
  a->setEnabled(!greyed(state));
  a->setCheckable((state & MF_CHECKED) != 0);
  a->setChecked((state & MF_CHECKED) != 0);
}

void fill_menu(QMenu* into, QMenuBar* bar, t_menu menu, t_window window) {
  const int32_t n = get_menu_item_count(menu);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t state = get_menu_state(menu, static_cast<uint32_t>(i), MF_BYPOSITION);
    const QString text = qtext(get_menu_string(menu, static_cast<uint32_t>(i), MF_BYPOSITION));
    // A popup's state carries its item count in the high byte, which may look like the separator
    // bit: a popup is told by its sub-menu first.
    const t_menu sub = get_sub_menu(menu, i);
    if (!sub && (state & MF_SEPARATOR)) {
      if (into) into->addSeparator();
      continue;
    }
    if (sub) {
      QMenu* m = into ? into->addMenu(text) : bar->addMenu(text);
      m->setEnabled(!greyed(state));
      fill_menu(m, nullptr, sub, window);
      continue;
    }
    const uint32_t id = get_menu_item_id(menu, i);
    QAction* a = into ? into->addAction(text) : bar->addAction(text);
    show_state(a, state);
    QObject::connect(a, &QAction::triggered,
                     [window, id] { queue_action([window, id] { user_menu_command(window, id); }); });
  }
}

// The states of a menu built by fill_menu from the same layout: its actions are its items in
// order, but for the separators a bar does not keep.
void restate_menu(const QList<QAction*>& actions, bool bar, t_menu menu) {
  qsizetype k = 0;
  const int32_t n = get_menu_item_count(menu);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t state = get_menu_state(menu, static_cast<uint32_t>(i), MF_BYPOSITION);
    const t_menu sub = get_sub_menu(menu, i);
    if (!sub && (state & MF_SEPARATOR) && bar) continue;
    if (k >= actions.size()) return;
    QAction* a = actions[k++];
    if (!sub && (state & MF_SEPARATOR)) continue;
    if (!sub) {
      show_state(a, state);
    } else if (QMenu* m = a->menu()) {
      m->setEnabled(!greyed(state));
      restate_menu(m->actions(), false, sub);
    }
  }
}

// ---- making widgets and what a person does with them --------------------------------------------

// The rows of a list view at the records' row height.
class t_row_delegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(ROW_HEIGHT);
    return size;
  }
};

// A list box: the arrows, Page Up, Page Down, Home and End go to the record as the keys (its own
// rules move the selection and tell the dialog), and the widget shows the record's selection.
class t_list final : public QListWidget {
 public:
  t_list(t_window window, QWidget* parent) : QListWidget(parent), m_window(window) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const uint32_t vkey = vkey_of_qt(event->key());
    if (vkey != VK_UP && vkey != VK_DOWN && vkey != VK_PRIOR && vkey != VK_NEXT && vkey != VK_HOME && vkey != VK_END)
      return QListWidget::keyPressEvent(event);
    event->accept();
    const t_window w = m_window;
    queue_action([w, vkey] {
      if (!is_window(w)) return;
      if (get_focus() != w) set_focus(w);
      user_key(vkey);
    });
  }

 private:
  t_window m_window;
};

// Typing: the part of the text that changed is selected in the record and typed over, as keys
// would (WM_CHAR each; Backspace where only a deletion happened).
void type_change(t_window w, const std::string& now) {
  if (!is_window(w)) return;
  const std::string was = get_window_text(w);
  size_t head = 0;
  while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
  size_t tail = 0;
  while (tail < was.size() - head && tail < now.size() - head &&
         was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  if (get_focus() != w) set_focus(w);
  send_message(w, EM_SETSEL, head, static_cast<t_lparam>(was.size() - tail));
  const std::string typed = now.substr(head, now.size() - head - tail);
  if (typed.empty()) {
    if (was.size() - tail > head) send_message(w, WM_CHAR, VK_BACK, 1);
    return;
  }
  for (size_t i = 0; i < typed.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(typed[i]);
    if (c == '\r') continue;
    send_message(w, WM_CHAR, c == '\n' ? '\r' : c, 1);
    if (!is_window(w)) return;
  }
}

// A push button: a click is the person's click on the record.
QWidget* make_push_button(t_window w, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setDefault((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, [w] { queue_action([w] { user_click(w); }); });
  return b;
}

// A check box (three states where the style asks): a click is the person's click.
QWidget* make_check_box(t_window w, QWidget* parent) {
  auto* b = new QCheckBox(parent);
  b->setTristate((w->style & BS_TYPEMASK) == BS_3STATE || (w->style & BS_TYPEMASK) == BS_AUTO3STATE);
  QObject::connect(b, &QCheckBox::clicked, [w] { queue_action([w] { user_click(w); }); });
  return b;
}

// A radio button: a click is the person's click; the records say which of a group is checked.
QWidget* make_radio_button(t_window w, QWidget* parent) {
  auto* b = new QRadioButton(parent);
  b->setAutoExclusive(false);  // the records say which of the group is checked
  QObject::connect(b, &QRadioButton::clicked, [w] { queue_action([w] { user_click(w); }); });
  return b;
}

// A static text, wrapped at the top left.
QWidget* make_label(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

// An edit line: what the person types reaches the record as typed keys.
QWidget* make_line_edit(t_window w, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  if (w->style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
  QObject::connect(e, &QLineEdit::textEdited, [w](const QString& text) {
    const std::string now = record_text(text);
    queue_action([w, now] { type_change(w, now); });
  });
  return e;
}

// A text of many lines: what the person types reaches the record as typed keys, lines ending in CR LF.
QWidget* make_text_edit(t_window w, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  QObject::connect(e, &QPlainTextEdit::textChanged, [w, e] {
    if (g_desktop && g_desktop->syncing) return;
    std::string now = record_text(e->toPlainText());
    std::string crlf;
    for (char c : now) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    queue_action([w, crlf] { type_change(w, crlf); });
  });
  return e;
}

// A list box: a click or a double click on a row is the person's, on the record's row scrolled into view.
QWidget* make_list_box(t_window w, QWidget* parent) {
  auto* l = new t_list(w, parent);
  auto click = [w](QListWidgetItem* item, bool twice) {
    const int32_t row = item->listWidget()->row(item);
    queue_action([w, row, twice] {
      if (!is_window(w)) return;
      t_rect r;
      get_client_rect(w, r);
      int32_t top = static_cast<int32_t>(send_message(w, LB_GETTOPINDEX, 0, 0));
      if (row < top || (row - top + 1) * ROW_HEIGHT > r.height()) {
        send_message(w, LB_SETTOPINDEX, static_cast<t_wparam>(row), 0);
        top = static_cast<int32_t>(send_message(w, LB_GETTOPINDEX, 0, 0));
      }
      const t_point at{2, (row - top) * ROW_HEIGHT + ROW_HEIGHT / 2};
      if (twice)
        user_double_click_at(w, at);
      else
        user_click_at(w, at);
    });
  };
  QObject::connect(l, &QListWidget::itemClicked, [click](QListWidgetItem* i) { click(i, false); });
  QObject::connect(l, &QListWidget::itemDoubleClicked, [click](QListWidgetItem* i) { click(i, true); });
  return l;
}

// A combo box: a pick is the person's pick of that entry.
QWidget* make_combo_box(t_window w, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable((w->style & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
  QObject::connect(c, &QComboBox::activated,
                   [w](int index) { queue_action([w, index] { user_pick_combo(w, index); }); });
  if (c->isEditable())
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [w](const QString& text) {
      const std::string now = record_text(text);
      queue_action([w, now] { user_retype_combo(w, now); });
    });
  return c;
}

// A list view: the clicks on a row's check box and on its cells, once or twice, are the person's.
QWidget* make_list_view(t_window w, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setRootIsDecorated(false);
  t->setUniformRowHeights(true);
  t->setSelectionMode((w->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
  // The header and the rows at the records' heights: what the program lays over a cell (an
  // in-place editor) lies over the cell the person sees.
  t->header()->setFixedHeight(HEADER_HEIGHT);
  t->setItemDelegate(new t_row_delegate(t));
  // A click on a row's check box turns it over in the record (which leaves the selection
  // alone); the click the view reports after it is that same click.
  auto toggled = std::make_shared<int32_t>(-1);
  QObject::connect(t, &QTreeWidget::itemChanged, [w, toggled](QTreeWidgetItem* item, int column) {
    if (column != 0) return;
    const int32_t row = item->treeWidget()->indexOfTopLevelItem(item);
    *toggled = row;
    queue_action([w, row] { user_click_list_check(w, row); });
  });
  auto cell = [w, toggled](QTreeWidgetItem* item, int column, bool twice) {
    const int32_t row = item->treeWidget()->indexOfTopLevelItem(item);
    if (!twice && *toggled == row) {
      *toggled = -1;
      return;
    }
    *toggled = -1;
    queue_action([w, row, column, twice] {
      user_click_list_cell(w, row, column);
      if (!twice || !is_window(w)) return;
      t_rect r;
      r.top = column;
      r.left = LVIR_LABEL;
      if (send_message(w, LVM_GETSUBITEMRECT, static_cast<t_wparam>(row), reinterpret_cast<t_lparam>(&r)))
        user_double_click_at(w, t_point{r.left + 1, r.top + 1});
    });
  };
  QObject::connect(t, &QTreeWidget::itemClicked, [cell](QTreeWidgetItem* i, int c) { cell(i, c, false); });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, [cell](QTreeWidgetItem* i, int c) { cell(i, c, true); });
  return t;
}

// A tree view: a click selects the item in the record, opening or closing expands it there.
QWidget* make_tree_view(t_window w, QWidget* parent) {
  auto* t = new QTreeWidget(parent);
  t->setHeaderHidden(true);
  QObject::connect(t, &QTreeWidget::itemClicked, [w](QTreeWidgetItem* i, int) {
    auto item = reinterpret_cast<t_tree_item>(i->data(0, Qt::UserRole).value<qulonglong>());
    queue_action([w, item] { user_select_tree_item(w, item); });
  });
  auto expand = [w](QTreeWidgetItem* i, bool open) {
    auto item = reinterpret_cast<t_tree_item>(i->data(0, Qt::UserRole).value<qulonglong>());
    queue_action([w, item, open] {
      send_message(w, TVM_EXPAND, open ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<t_lparam>(item));
    });
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, [expand](QTreeWidgetItem* i) { expand(i, true); });
  QObject::connect(t, &QTreeWidget::itemCollapsed, [expand](QTreeWidgetItem* i) { expand(i, false); });
  return t;
}

// A tab bar: a click on a tab selects it in the record.
QWidget* make_tab_bar(t_window w, QWidget* parent) {
  auto* t = new QTabBar(parent);
  QObject::connect(t, &QTabBar::tabBarClicked, [w](int index) {
    if (index >= 0) queue_action([w, index] { user_select_tab(w, index); });
  });
  return t;
}

// A trackbar: each move of the slider moves the record's.
QWidget* make_trackbar(t_window w, QWidget* parent) {
  auto* s = new QSlider((w->style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
  QObject::connect(s, &QSlider::actionTriggered, [w, s](int) {
    const int position = s->sliderPosition();
    queue_action([w, position] { user_move_trackbar(w, position); });
  });
  return s;
}

QWidget* make_widget(t_window w, t_kind kind, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (kind) {
    case K_CONTAINER: widget = new QWidget(parent); break;
    case K_CANVAS: widget = new t_canvas(w); break;
    case K_PUSH: widget = make_push_button(w, parent); break;
    case K_CHECK: widget = make_check_box(w, parent); break;
    case K_RADIO: widget = make_radio_button(w, parent); break;
    case K_GROUP: widget = new QGroupBox(parent); break;
    case K_LABEL: widget = make_label(parent); break;
    case K_LINE_EDIT: widget = make_line_edit(w, parent); break;
    case K_TEXT_EDIT: widget = make_text_edit(w, parent); break;
    case K_LIST: widget = make_list_box(w, parent); break;
    case K_COMBO: widget = make_combo_box(w, parent); break;
    case K_LIST_VIEW: widget = make_list_view(w, parent); break;
    case K_TREE: widget = make_tree_view(w, parent); break;
    case K_TAB: widget = make_tab_bar(w, parent); break;
    case K_SLIDER: widget = make_trackbar(w, parent); break;
  }
  if (kind == K_CANVAS) widget->setParent(parent);
  return widget;
}

// ---- bringing widgets in line with the records ---------------------------------------------------

void sync_list(QListWidget* l, t_window w) {
  const auto texts = list_texts(w, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
  bool same = l->count() == static_cast<int>(texts.size());
  for (int i = 0; same && i < l->count(); ++i) same = l->item(i)->text() == qtext(texts[static_cast<size_t>(i)]);
  if (!same) {
    l->clear();
    for (const auto& t : texts) l->addItem(qtext(t));
  }
  const t_lresult sel = send_message(w, LB_GETCURSEL, 0, 0);
  l->setCurrentRow(sel >= 0 && sel < l->count() ? static_cast<int>(sel) : -1);
}

void sync_combo(QComboBox* c, t_window w) {
  const auto texts = list_texts(w, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
  bool same = c->count() == static_cast<int>(texts.size());
  for (int i = 0; same && i < c->count(); ++i) same = c->itemText(i) == qtext(texts[static_cast<size_t>(i)]);
  if (!same) {
    c->clear();
    for (const auto& t : texts) c->addItem(qtext(t));
  }
  const t_lresult sel = send_message(w, CB_GETCURSEL, 0, 0);
  c->setCurrentIndex(sel >= 0 && sel < c->count() ? static_cast<int>(sel) : -1);
  if (c->isEditable()) {
    const QString text = qtext(get_window_text(w));
    if (c->currentText() != text) c->setEditText(text);
  }
}

// Whether a cell's text is a number (digits with a sign, a point and blanks around).
bool is_number_text(const std::string& text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != ' ' && c != '-' && c != '+' && c != '.')
      return false;
  }
  return digit;
}

// The widths a list view's columns are shown at: the records' widths, except that a column of
// numbers is widened to show its widest number whole (the desktop's font is wider than the one
// the widths were made for, and a cut number reads as another one); the column after it gives
// up that width, so that every later column lies where the records have it. A person's own
// resizing of a column stays until the records' widths or texts change.
void shown_column_widths(QTreeWidget* t, t_window w, std::vector<int32_t> widths, int32_t rows) {
  const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1) + 2;
  for (size_t c = 0; c + 1 < widths.size(); ++c) {
    int need = 0;
    bool numbers = rows > 0;
    for (int32_t r = 0; r < rows && numbers; ++r) {
      const std::string text = lv_text(w, r, static_cast<int32_t>(c));
      numbers = text.empty() || is_number_text(text);
      need = std::max(need, t->fontMetrics().horizontalAdvance(qtext(text)) + margin);
    }
    const int give = numbers ? std::min(need - widths[c], widths[c + 1] / 2) : 0;
    if (give <= 0) continue;
    widths[c] += give;
    widths[c + 1] -= give;
  }
  QList<int> shown(widths.begin(), widths.end());
  if (t->property("shown_widths").value<QList<int>>() == shown) return;
  t->setProperty("shown_widths", QVariant::fromValue(shown));
  // A column the records give no width is not shown at all: the toolkit keeps a least width for
  // every shown column, which would show the start of its texts and scroll the list sideways. The
  // first column of a list with check boxes holds them, and stays.
  const bool checks = (send_message(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
  for (int c = 0; c < static_cast<int>(shown.size()) && c < t->columnCount(); ++c) {
    const bool hidden = shown[c] <= 0 && !(c == 0 && checks);
    t->setColumnHidden(c, hidden);
    if (!hidden) t->setColumnWidth(c, shown[c]);
  }
}

void sync_list_view(QTreeWidget* t, t_window w) {
  QStringList titles;
  std::vector<int32_t> widths;
  for (int32_t col = 0; col < 64; ++col) {
    char buffer[256] = {};
    t_lv_column c;
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.text = buffer;
    c.text_max = sizeof buffer;
    if (!send_message(w, LVM_GETCOLUMN, static_cast<t_wparam>(col), reinterpret_cast<t_lparam>(&c))) break;
    titles << qtext(buffer);
    widths.push_back(c.cx);
  }
  const int columns = std::max<int>(1, static_cast<int>(titles.size()));
  if (t->columnCount() != columns || t->headerItem()->text(0) != (titles.isEmpty() ? QString() : titles[0])) {
    t->setColumnCount(columns);
    t->setHeaderLabels(titles);
    t->setProperty("shown_widths", QVariant());
  }
  t->setHeaderHidden(titles.isEmpty());
  const auto rows = static_cast<int32_t>(send_message(w, LVM_GETITEMCOUNT, 0, 0));
  shown_column_widths(t, w, widths, rows);
  while (t->topLevelItemCount() > rows) delete t->takeTopLevelItem(t->topLevelItemCount() - 1);
  while (t->topLevelItemCount() < rows) t->addTopLevelItem(new QTreeWidgetItem);
  const bool checks = (send_message(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
  for (int32_t r = 0; r < rows; ++r) {
    QTreeWidgetItem* item = t->topLevelItem(r);
    for (int c = 0; c < columns; ++c) {
      const QString text = qtext(lv_text(w, r, c));
      if (item->text(c) != text) item->setText(c, text);
    }
    const auto state = static_cast<uint32_t>(
        send_message(w, LVM_GETITEMSTATE, static_cast<t_wparam>(r), LVIS_STATEIMAGEMASK | LVIS_SELECTED));
    item->setSelected((state & LVIS_SELECTED) != 0);
    // The check box is the state image: 1 unchecked, 2 checked.
    if (checks) item->setCheckState(0, (state & LVIS_STATEIMAGEMASK) == LVIS_CHECKED ? Qt::Checked : Qt::Unchecked);
  }
}

void sync_tree_level(QTreeWidget* t, QTreeWidgetItem* parent, t_window w, t_tree_item first) {
  int index = 0;
  for (t_tree_item item = first; item; item = reinterpret_cast<t_tree_item>(send_message(
                                           w, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<t_lparam>(item)))) {
    char buffer[512] = {};
    t_tv_item tv;
    tv.mask = TVIF_TEXT | TVIF_STATE;
    tv.item = item;
    tv.text = buffer;
    tv.text_max = sizeof buffer;
    tv.state_mask = TVIS_SELECTED | TVIS_EXPANDED;
    send_message(w, TVM_GETITEM, 0, reinterpret_cast<t_lparam>(&tv));
    const int count = parent ? parent->childCount() : t->topLevelItemCount();
    QTreeWidgetItem* q = index < count ? (parent ? parent->child(index) : t->topLevelItem(index)) : nullptr;
    if (!q) {
      q = new QTreeWidgetItem;
      if (parent)
        parent->addChild(q);
      else
        t->addTopLevelItem(q);
    }
    q->setText(0, qtext(buffer));
    q->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(item))));
    q->setSelected((tv.state & TVIS_SELECTED) != 0);
    if (tv.state & TVIS_SELECTED) t->setCurrentItem(q);
    sync_tree_level(
        t, q, w,
        reinterpret_cast<t_tree_item>(send_message(w, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<t_lparam>(item))));
    q->setExpanded((tv.state & TVIS_EXPANDED) != 0);
    ++index;
  }
  const int count = parent ? parent->childCount() : t->topLevelItemCount();
  for (int i = count - 1; i >= index; --i) delete (parent ? parent->takeChild(i) : t->takeTopLevelItem(i));
}

void sync_tab(QTabBar* t, t_window w) {
  const auto n = static_cast<int>(send_message(w, TCM_GETITEMCOUNT, 0, 0));
  while (t->count() > n) t->removeTab(t->count() - 1);
  for (int i = 0; i < n; ++i) {
    char buffer[256] = {};
    t_tc_item item;
    item.mask = TCIF_TEXT;
    item.text = buffer;
    item.text_max = sizeof buffer;
    send_message(w, TCM_GETITEM, static_cast<t_wparam>(i), reinterpret_cast<t_lparam>(&item));
    if (i >= t->count())
      t->addTab(qtext(buffer));
    else if (t->tabText(i) != qtext(buffer))
      t->setTabText(i, qtext(buffer));
  }
  const auto sel = static_cast<int>(send_message(w, TCM_GETCURSEL, 0, 0));
  if (sel >= 0 && sel < n) t->setCurrentIndex(sel);
}

// The height a combo box shows closed: its template height includes the open list.
int shown_height(t_window w, t_kind kind, QWidget* widget) {
  const int h = w->rect.height();
  if (kind == K_COMBO) return std::min(h, std::max(widget->sizeHint().height(), ROW_HEIGHT + 8));
  return h;
}

void sync_content(t_window w, t_kind kind, QWidget* widget) {
  const QSignalBlocker block(widget);
  const QString text = qtext(w->text);
  switch (kind) {
    case K_PUSH: static_cast<QPushButton*>(widget)->setText(text); break;
    case K_CHECK: {
      auto* b = static_cast<QCheckBox*>(widget);
      b->setText(text);
      const auto check = send_message(w, BM_GETCHECK, 0, 0);
      b->setCheckState(check == BST_CHECKED         ? Qt::Checked
                       : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
      break;
    }
    case K_RADIO: {
      auto* b = static_cast<QRadioButton*>(widget);
      b->setText(text);
      b->setChecked(send_message(w, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    }
    case K_GROUP: static_cast<QGroupBox*>(widget)->setTitle(text); break;
    case K_LABEL: static_cast<QLabel*>(widget)->setText(text); break;
    case K_LINE_EDIT: {
      auto* e = static_cast<QLineEdit*>(widget);
      const QString now = qtext(get_window_text(w));
      if (e->text() != now) e->setText(now);
      e->setReadOnly((w->style & ES_READONLY) != 0);
      // A selection the code made shows (an in-place editor's whole text, typed over); one
      // byte of the code page is one character of the widget.
      uint32_t from = 0, to = 0;
      send_message(w, EM_GETSEL, reinterpret_cast<t_wparam>(&from), reinterpret_cast<t_lparam>(&to));
      if (to > from && (e->selectionStart() != static_cast<int>(from) || e->selectedText().size() != to - from))
        e->setSelection(static_cast<int>(from), static_cast<int>(to - from));
      break;
    }
    case K_TEXT_EDIT: {
      auto* e = static_cast<QPlainTextEdit*>(widget);
      QString now = qtext(get_window_text(w));
      now.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (e->toPlainText() != now) e->setPlainText(now);
      e->setReadOnly((w->style & ES_READONLY) != 0);
      break;
    }
    case K_LIST: sync_list(static_cast<QListWidget*>(widget), w); break;
    case K_COMBO: sync_combo(static_cast<QComboBox*>(widget), w); break;
    case K_LIST_VIEW: sync_list_view(static_cast<QTreeWidget*>(widget), w); break;
    case K_TREE:
      sync_tree_level(static_cast<QTreeWidget*>(widget), nullptr, w,
                      reinterpret_cast<t_tree_item>(send_message(w, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
      break;
    case K_TAB: sync_tab(static_cast<QTabBar*>(widget), w); break;
    case K_SLIDER: {
      auto* s = static_cast<QSlider*>(widget);
      s->setRange(static_cast<int>(send_message(w, TBM_GETRANGEMIN, 0, 0)),
                  static_cast<int>(send_message(w, TBM_GETRANGEMAX, 0, 0)));
      s->setValue(static_cast<int>(send_message(w, TBM_GETPOS, 0, 0)));
      break;
    }
    case K_CONTAINER:
    case K_CANVAS: break;
  }
}

void drop_view(t_window w);

// Whether a control's text shows whole in its widget at the widget's font: the text's width (a
// label's lines at its width) against the room the control's style leaves it. Controls without
// a text of their own fit.
bool text_fits(t_kind kind, QWidget* widget, const QFont& font) {
  const QStyle* style = widget->style();
  const QFontMetrics fm(font);
  const auto advance = [&](QString text) { return fm.horizontalAdvance(text.remove(QLatin1Char('&'))); };
  const int width = widget->width();
  switch (kind) {
    case K_PUSH: {
      const QString text = static_cast<QPushButton*>(widget)->text();
      const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
      const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
      return text.isEmpty() || advance(text) + 2 * frame + margin <= width;
    }
    case K_CHECK:
    case K_RADIO: {
      const QString text = static_cast<QAbstractButton*>(widget)->text();
      const bool check = kind == K_CHECK;
      const int indicator =
          style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget);
      const int spacing = style->pixelMetric(
          check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
      return text.isEmpty() || indicator + spacing + advance(text) <= width;
    }
    case K_LABEL: {
      auto* l = static_cast<QLabel*>(widget);
      if (l->text().isEmpty()) return true;
      // Whole words on lines of the label's width, as many lines as its height holds.
      const QRect need = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, l->text());
      return need.width() <= width && need.height() <= std::max(widget->height(), fm.height());
    }
    case K_GROUP: {
      const QString text = static_cast<QGroupBox*>(widget)->title();
      return text.isEmpty() || advance(text) + 2 * fm.averageCharWidth() <= width;
    }
    default: return true;
  }
}

// The desktop's font is wider than the one the dialogs were laid out for: a control whose text
// would be cut shows it in a smaller size of the font, down to the smallest that reads well.
void fit_text(t_kind kind, QWidget* widget) {
  if (kind != K_PUSH && kind != K_CHECK && kind != K_RADIO && kind != K_LABEL && kind != K_GROUP) return;
  constexpr double SMALLEST_POINTS = 6.0;
  QFont font = widget->parentWidget() ? widget->parentWidget()->font() : QApplication::font();
  if (font.pointSizeF() > 0)
    while (!text_fits(kind, widget, font) && font.pointSizeF() > SMALLEST_POINTS)
      font.setPointSizeF(std::max(SMALLEST_POINTS, font.pointSizeF() - 0.5));
  // Set only when it changes: a new font lays the widget out and paints it again.
  if (widget->font() != font) widget->setFont(font);
}

void sync_children(t_window parent, QWidget* into) {
  for (t_window c : parent->children) {
    if (!is_window(c)) continue;
    t_presenter& d = *g_desktop;
    auto it = d.views.find(c);
    const t_kind kind = kind_of(c);
    // A control whose kind changed with its style (a button made a check box) is made anew.
    if (it != d.views.end() && it->second.kind != kind) {
      drop_view(c);
      it = d.views.end();
    }
    if (it == d.views.end()) {
      t_view v;
      v.kind = kind;
      v.widget = make_widget(c, kind, into);
      v.client = v.widget;
      it = d.views.emplace(c, v).first;
    }
    t_view& v = it->second;
    v.widget->setGeometry(c->rect.left, c->rect.top, c->rect.width(), shown_height(c, kind, v.widget));
    v.widget->setEnabled((c->style & WS_DISABLED) == 0);
    sync_content(c, kind, v.widget);
    fit_text(kind, v.widget);
    v.widget->setVisible((c->style & WS_VISIBLE) != 0);
    // Group boxes lie beneath the controls they frame.
    if (kind == K_GROUP)
      v.widget->lower();
    else
      v.widget->raise();
    sync_children(c, v.client);
  }
}

void sync_menu(t_window w, t_view& v) {
  std::string layout, states;
  const t_menu menu = get_menu(w);
  if (menu) menu_shape(menu, layout, states);
  if (layout == v.menu_layout && (v.menu_bar != nullptr) == !layout.empty()) {
    if (v.menu_bar && states != v.menu_states) restate_menu(v.menu_bar->actions(), true, menu);
    v.menu_states = states;
    return;
  }
  v.menu_layout = layout;
  v.menu_states = states;
  delete v.menu_bar;
  v.menu_bar = nullptr;
  if (layout.empty()) return;
  v.menu_bar = new QMenuBar(v.widget);
  fill_menu(nullptr, v.menu_bar, menu, w);
  v.menu_bar->show();
}

void sync_top(t_window w) {
  t_presenter& d = *g_desktop;
  // A window given a menu bar is shown here, with it: the game window's screen has none.
  if (d.person && screen_open(w) && get_menu(w)) close_screen(w);
  auto it = d.views.find(w);
  const bool wanted = (w->style & WS_VISIBLE) && !screen_open(w) && w->rect.width() > 0 && w->rect.height() > 0;
  if (!wanted) {
    if (it != d.views.end()) drop_view(w);
    return;
  }
  if (it == d.views.end()) {
    t_view v;
    v.top = true;
    v.kind = w->children.empty() && !is_class(w, UI_CLASS_DIALOG) ? K_CANVAS : K_CONTAINER;
    auto* frame = new t_frame(w);
    v.widget = frame;
    // A control made as a window of its own (an in-place editor over a grid's cell) shows as its
    // widget in a frame without a border, above the window it lies over.
    const t_kind own = kind_of(w);
    if (own != K_CANVAS && own != K_CONTAINER) {
      v.kind = own;
      v.client = make_widget(w, own, frame);
      frame->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    } else {
      v.client = v.kind == K_CANVAS ? static_cast<QWidget*>(new t_canvas(w)) : new QWidget;
      v.client->setParent(frame);
    }
    it = d.views.emplace(w, v).first;
  }
  t_view& v = it->second;
  v.widget->setWindowTitle(qtext(w->text));
  sync_menu(w, v);
  int bar = 0;
  if (v.menu_bar) {
    // A bar not shown yet may not know its height: a line of its font and a margin at least.
    v.menu_bar->ensurePolished();
    bar = std::max(v.menu_bar->sizeHint().height(), v.menu_bar->fontMetrics().height() + 8);
  }
  // The frame is placed where the record says when that changes (else the person may have moved
  // it), and sized to the client area with the menu bar above it.
  const t_rect r = w->rect;
  if (r.left != v.rect.left || r.top != v.rect.top || r.width() != v.rect.width() || r.height() != v.rect.height()) {
    v.rect = r;
    // The layer's screen has its own size: a frame that would leave the desktop is moved onto it.
    int left = r.left, top = r.top;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      left = std::max(area.left(), std::min(left, area.right() + 1 - r.width()));
      top = std::max(area.top(), std::min(top, area.bottom() + 1 - (r.height() + bar)));
    }
    static_cast<t_frame*>(v.widget.data())->placed_at(QPoint(left, top));
    static_cast<t_frame*>(v.widget.data())->sized_to(QSize(r.width(), r.height() + bar), bar);
    // The record's place is the whole window's: the window manager's frame (its title bar with
    // the close button) goes there, not the client area, which would leave the title bar above
    // the screen for a window at the top.
    v.widget->resize(r.width(), r.height() + bar);
    v.widget->move(left, top);
    // A frame moved onto the desktop moves its record too: what the program places from the
    // record (popups, child dialogs) then comes where the person sees the window.
    if (left != r.left || top != r.top) {
      v.rect = t_rect{left, top, left + r.width(), top + r.height()};
      queue_action([w, left, top] { t_frame::move_record(w, left, top); });
    }
  } else if (v.widget->height() != r.height() + bar) {
    static_cast<t_frame*>(v.widget.data())->sized_to(QSize(r.width(), r.height() + bar), bar);
    v.widget->resize(r.width(), r.height() + bar);
  }
  if (v.menu_bar) v.menu_bar->setGeometry(0, 0, v.widget->width(), bar);
  v.client->setGeometry(0, bar, v.widget->width(), std::max(0, v.widget->height() - bar));
  v.widget->setEnabled((w->style & WS_DISABLED) == 0);
  const bool control = v.kind != K_CANVAS && v.kind != K_CONTAINER;
  if (control) sync_content(w, v.kind, v.client);
  sync_children(w, v.client);
  if (!v.widget->isVisible()) {
    v.widget->show();
    if (ui_state().active == w) v.widget->activateWindow();
    if (control && get_focus() == w) v.client->setFocus();
    if (!d.pictures.empty()) {
      std::string name = w->text;
      for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
      v.widget->grab().save(qpath(d.pictures + "/window_" + name + ".png"), "PNG");
    }
  }
}

void drop_view(t_window w) {
  t_presenter& d = *g_desktop;
  auto it = d.views.find(w);
  if (it == d.views.end()) return;
  // The widgets of the window's children go with it; so do their entries.
  delete it->second.widget.data();
  std::erase_if(d.views, [](const auto& entry) { return !entry.second.widget; });
}

void sync_all() {
  t_presenter& d = *g_desktop;
  if (d.syncing || (!d.everything_dirty && d.dirty.empty())) return;
  d.syncing = true;
  // Views of windows that are gone: their widgets go (a child's widget with its parent's, when
  // that went first), then every entry whose widget went.
  for (auto& [w, v] : d.views)
    if (!is_window(w) && v.widget) delete v.widget.data();
  std::erase_if(d.views, [](const auto& entry) { return !entry.second.widget; });
  std::set<t_window> tops;
  if (d.everything_dirty)
    for (t_window w : ui_state().top_levels) tops.insert(w);
  else
    for (t_window w : d.dirty)
      if (is_window(w)) tops.insert(top_level_of(w));
  d.dirty.clear();
  d.everything_dirty = false;
  for (t_window w : tops)
    if (is_window(w)) sync_top(w);
  d.syncing = false;
}

void run_actions() {
  // One at a time: an action may run a modal loop that comes back here.
  while (g_desktop && !g_desktop->actions.empty()) {
    auto action = std::move(g_desktop->actions.front());
    g_desktop->actions.pop_front();
    ++g_desktop->acted;
    action();
  }
}

QWidget* owner_widget(t_window owner) {
  if (!g_desktop) return nullptr;
  auto it = g_desktop->views.find(top_level_of(owner));
  return it == g_desktop->views.end() ? nullptr : it->second.widget;
}

// The filter block (pairs of NUL-ended texts) as the toolkit's filter list.
QString qt_filter(const std::vector<char>& block) {
  QStringList out;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : block) {
    if (c == '\0') {
      if (cur.empty()) break;
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = qtext(parts[i + 1]);
    patterns.replace(';', ' ');
    out << qtext(parts[i]) + " (" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace

bool desktop_built() { return true; }

bool start_desktop(bool person, std::string& error) {
  if (g_desktop) return true;
  auto* d = new t_presenter;
  if (!QApplication::instance()) {
    // The toolkit ends the process when its platform does not open: a display that is named
    // but refuses falls back to the offscreen platform, where no person is present.
    if (!std::getenv("QT_QPA_PLATFORM")) {
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      setenv("QT_QPA_PLATFORM", wayland && *wayland ? "wayland;xcb;offscreen" : "xcb;offscreen", 0);
    }
    d->app = std::make_unique<QApplication>(d->argc, d->argv);
  } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    error = "the process runs a toolkit application without widgets";
    delete d;
    return false;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  d->person = person && QGuiApplication::platformName() != QLatin1String("offscreen");
  d->wake.setSingleShot(true);
  g_desktop = d;
  set_change_listener([](t_window w) {
    if (!g_desktop) return;
    // A window at its end loses its view now: a window made next may take its record's place,
    // and must not find the view of another kind of window there.
    if (w && is_window(w) && w->destroying) {
      g_desktop->dirty.erase(w);
      drop_view(w);
      return;
    }
    if (g_desktop->syncing) return;
    if (w && is_window(w))
      g_desktop->dirty.insert(w);
    else
      g_desktop->everything_dirty = true;
  });
  g_desktop->everything_dirty = true;
  return true;
}

void set_desktop_pictures(const std::string& folder) {
  if (g_desktop) g_desktop->pictures = folder;
}

bool desktop_running() { return g_desktop != nullptr; }
bool person_present() { return g_desktop && g_desktop->person; }

void stop_desktop() {
  if (!g_desktop) return;
  set_change_listener(nullptr);
  for (auto& [w, v] : g_desktop->views)
    if (v.top && v.widget) delete v.widget.data();
  g_desktop->views.clear();
  t_presenter* d = g_desktop;
  g_desktop = nullptr;
  delete d;
}

void sync_desktop() {
  if (!g_desktop) return;
  g_desktop->everything_dirty = true;
  sync_all();
}

void pump_desktop() {
  if (!g_desktop) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  run_actions();
  if (g_desktop) sync_all();
}

bool wait_for_person(uint64_t until) {
  if (!person_present()) return false;
  sync_all();
  const uint64_t now = ui_clock();
  const int ms = until > now ? static_cast<int>(std::min<uint64_t>(until - now, 1000)) : 0;
  if (ms > 0 && g_desktop->actions.empty()) {
    g_desktop->wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (g_desktop) g_desktop->wake.stop();
  }
  run_actions();
  if (g_desktop) sync_all();
  return true;
}

bool wait_while_unchanged(t_window window, uint64_t until) {
  if (!person_present() || !ui_state().queue.empty() || !g_desktop->actions.empty()) return false;
  auto it = g_desktop->views.find(window);
  if (it == g_desktop->views.end()) return false;
  const auto* canvas =
      dynamic_cast<const t_canvas*>(it->second.top ? it->second.client.data() : it->second.widget.data());
  if (!canvas || !canvas->unchanged()) return false;
  // Until something happens: an action of the person's, or a message for the program. Timers
  // that come due meanwhile are queued when the wait ends: a timer alone (an editor's mouse
  // timer runs all the time) would have the window drawn again at the timer's pace.
  const uint64_t acted = g_desktop->acted;
  while (g_desktop && g_desktop->acted == acted && ui_state().queue.empty() && ui_clock() < until)
    wait_for_person(until);
  return true;
}

bool desktop_picture(t_window window, const std::string& png_path) {
  if (!g_desktop || !is_window(window)) return false;
  sync_desktop();
  auto it = g_desktop->views.find(window);
  if (it == g_desktop->views.end()) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return it->second.widget->grab().save(qpath(png_path), "PNG");
}

bool desktop_widget_rect(t_window control, t_rect& out) {
  if (!g_desktop) return false;
  auto it = g_desktop->views.find(control);
  if (it == g_desktop->views.end()) return false;
  auto top = g_desktop->views.find(top_level_of(control));
  if (top == g_desktop->views.end()) return false;
  const QPoint at = it->second.widget->mapTo(top->second.client, QPoint(0, 0));
  const QSize size = it->second.widget->size();
  out = t_rect{at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
  return true;
}

bool desktop_text_fits(t_window control) {
  if (!g_desktop) return false;
  auto it = g_desktop->views.find(control);
  if (it == g_desktop->views.end()) return false;
  QWidget* widget = it->second.top ? it->second.client.data() : it->second.widget.data();
  return text_fits(it->second.kind, widget, widget->font());
}

int32_t desktop_column_width(t_window list_view, int32_t column) {
  if (!g_desktop) return -1;
  auto it = g_desktop->views.find(list_view);
  if (it == g_desktop->views.end() || it->second.kind != K_LIST_VIEW) return -1;
  auto* t = static_cast<QTreeWidget*>(it->second.top ? it->second.client.data() : it->second.widget.data());
  if (column < 0 || column >= t->columnCount()) return -1;
  return t->isColumnHidden(column) ? 0 : t->columnWidth(column);
}

namespace {

// The menu bar a top-level window shows, or null.
QMenuBar* menu_bar_of(t_window window) {
  if (!g_desktop) return nullptr;
  auto it = g_desktop->views.find(window);
  return it == g_desktop->views.end() ? nullptr : it->second.menu_bar;
}

// The bar's menus of a top-level window, or none.
QList<QAction*> bar_actions(t_window window) {
  QMenuBar* bar = menu_bar_of(window);
  return bar ? bar->actions() : QList<QAction*>{};
}

}  // namespace

std::vector<std::string> desktop_menu_bar(t_window window) {
  std::vector<std::string> out;
  for (QAction* a : bar_actions(window))
    if (!a->isSeparator()) out.push_back(record_text(a->text()));
  return out;
}

bool desktop_open_menu(t_window window, int32_t index) {
  QMenuBar* bar = menu_bar_of(window);
  const QList<QAction*> titles = bar ? bar->actions() : QList<QAction*>{};
  if (index < 0 || index >= titles.size() || !titles[index]->menu()) return false;
  QMenu* m = titles[index]->menu();
  m->popup(bar->mapToGlobal(bar->actionGeometry(titles[index]).bottomLeft()));
  return m->isVisible();
}

std::vector<std::string> desktop_open_menu_items(t_window window) {
  std::vector<std::string> out;
  for (QAction* title : bar_actions(window)) {
    QMenu* m = title->menu();
    if (!m || !m->isVisible()) continue;
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) continue;
      out.push_back(std::string(a->isChecked() ? "[x] " : "") + (a->isEnabled() ? "" : "(grey) ") +
                    record_text(a->text()));
    }
    break;
  }
  return out;
}

bool present_desktop(t_window window, const uint32_t* pixels, int32_t width, int32_t height) {
  if (!g_desktop || !pixels || width <= 0 || height <= 0) return false;
  auto it = g_desktop->views.find(window);
  if (it == g_desktop->views.end()) return false;
  auto* canvas = dynamic_cast<t_canvas*>(it->second.top ? it->second.client.data() : it->second.widget.data());
  if (!canvas) return false;
  canvas->show_frame(pixels, width, height);
  return true;
}

namespace {

// A message box as it is put to the person: the caller's caption, text, icon and buttons, each
// button with the answer it gives.
struct t_box_button {
  QMessageBox::StandardButton qt;
  int32_t id;
};
std::vector<t_box_button> set_up_box(QMessageBox& box, const std::string& text, const std::string& caption,
                                     uint32_t type) {
  box.setWindowTitle(qtext(caption));
  box.setText(qtext(text));
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<t_box_button> buttons;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons all;
  for (const t_box_button& b : buttons) all |= b.qt;
  box.setStandardButtons(all);
  box.setDefaultButton(buttons.front().qt);
  return buttons;
}

// A picker as it is put to the person: open or save, the caller's filters, folder and file name.
void set_up_picker(QFileDialog& dialog, const t_open_file_name& ofn, bool save) {
  const QString primed = qpath(ofn.file);
  dialog.setWindowTitle(!ofn.title.empty() ? qtext(ofn.title) : save ? QStringLiteral("Save") : QStringLiteral("Open"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(qt_filter(ofn.filter));
  // The primed file's folder; a bare name opens where the last choice was made, and without
  // either, the current folder itself (not its parent).
  const bool bare = ofn.file.find_first_of("/\\") == std::string::npos;
  const std::string& last = ui_state().last_picker_folder;
  if (bare && !last.empty())
    dialog.setDirectory(qpath(last));
  else
    dialog.setDirectory(primed.isEmpty() ? QDir::currentPath() : QFileInfo(primed).absolutePath());
  if (!primed.isEmpty()) dialog.selectFile(QFileInfo(primed).fileName());
  if (!(ofn.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
}

// Shows a dialog without waiting on it, writes its picture and hides it again.
bool picture_of(QDialog& dialog, const std::string& png_path) {
  dialog.show();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  const bool saved = dialog.grab().save(qpath(png_path), "PNG");
  dialog.hide();
  return saved;
}

}  // namespace

bool ask_person_message_box(t_window owner, const std::string& text, const std::string& caption, uint32_t type,
                            int32_t& answer) {
  if (!person_present()) return false;
  sync_all();
  QMessageBox box(owner_widget(owner));
  const std::vector<t_box_button> buttons = set_up_box(box, text, caption, type);
  const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
  answer = buttons.size() == 1 ? buttons.front().id : 0;
  for (const t_box_button& b : buttons)
    if (b.qt == chosen) answer = b.id;
  return answer != 0;
}

bool ask_person_file(t_open_file_name& ofn, bool save, bool& chosen) {
  if (!person_present()) return false;
  sync_all();
  QFileDialog dialog(owner_widget(ofn.owner));
  // The toolkit's own dialog, as in the pictures: a desktop theme's native one is run through a
  // stand-in the toolkit counts as modal, and a window it left counted as blocked drops the
  // window manager's close requests (the editor would ignore its close button).
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  set_up_picker(dialog, ofn, save);
  chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (chosen) ofn.file = record_path(dialog.selectedFiles().front());
  return true;
}

bool desktop_message_box_picture(t_window owner, const std::string& text, const std::string& caption, uint32_t type,
                                 const std::string& png_path, std::vector<std::string>* buttons) {
  if (!g_desktop) return false;
  sync_all();
  QMessageBox box(owner_widget(owner));
  set_up_box(box, text, caption, type);
  if (!picture_of(box, png_path)) return false;
  if (buttons) {
    buttons->clear();
    for (QAbstractButton* b : box.buttons()) buttons->push_back(record_text(b->text().remove('&')));
  }
  return true;
}

bool desktop_file_picker_picture(const t_open_file_name& ofn, bool save, const std::string& png_path,
                                 std::vector<std::string>* filters, std::string* folder, std::string* title) {
  if (!g_desktop) return false;
  sync_all();
  QFileDialog dialog(owner_widget(ofn.owner));
  // The toolkit's own dialog: a desktop's native one is another process, with nothing to grab.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  set_up_picker(dialog, ofn, save);
  if (!picture_of(dialog, png_path)) return false;
  if (filters) {
    filters->clear();
    for (const QString& f : dialog.nameFilters()) filters->push_back(record_text(f));
  }
  if (folder) *folder = record_path(dialog.directory().absolutePath());
  if (title) *title = record_text(dialog.windowTitle());
  return true;
}

bool ask_person_folder(t_browse_info& info, std::string& path, bool& chosen) {
  if (!person_present()) return false;
  sync_all();
  const QString dir =
      QFileDialog::getExistingDirectory(owner_widget(info.owner), qtext(info.title), QDir::currentPath(),
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  chosen = !dir.isEmpty();
  if (chosen) path = record_path(dir);
  return true;
}

bool ask_person_color(t_choose_color& cc, bool& chosen) {
  if (!person_present()) return false;
  sync_all();
  // Colours are Win32 values: red in the low byte.
  auto qcolor = [](uint32_t c) {
    return QColor(static_cast<int>(color_red(c)), static_cast<int>(color_green(c)), static_cast<int>(color_blue(c)));
  };
  auto win32 = [](const QColor& c) {
    return color_value(static_cast<uint32_t>(c.red()), static_cast<uint32_t>(c.green()),
                       static_cast<uint32_t>(c.blue()));
  };
  if (cc.custom_colors)
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qcolor(cc.custom_colors[i]));
  const QColor picked = QColorDialog::getColor((cc.flags & CC_RGBINIT) ? qcolor(cc.color) : QColor(Qt::black),
                                               owner_widget(cc.owner), QString(), QColorDialog::DontUseNativeDialog);
  if (cc.custom_colors)
    for (int i = 0; i < 16; ++i) cc.custom_colors[i] = win32(QColorDialog::customColor(i));
  chosen = picked.isValid();
  if (chosen) cc.color = win32(picked);
  return true;
}

#endif

}  // namespace plat
