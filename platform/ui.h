// User-interface area of the platform layer: windows, dialogs, controls, menus and their messages.
//
// The code above this layer is written against a message model: a window handle, a message
// number and two pointer-sized parameters, window procedures, messages sent at once or posted to
// a queue, and modal loops that poll that queue. This area offers that model. It draws nothing:
// every window and control keeps its state in memory, so it runs headless, and a test plays the
// user by sending the messages that clicks and keys would produce (see "the simulated user"
// below) and reads the controls back.
//
// Message numbers, notification codes, styles and virtual-key codes have their Windows values,
// because some of them reach files, payloads and peers. Records passed through messages are our
// own (t_rect, t_nmhdr, t_lv_item, ...).
//
// Everything runs on one thread; nothing here is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "handles.h"

namespace plat {

using t_wparam = uintptr_t;
using t_lparam = intptr_t;
using t_lresult = intptr_t;

// A window procedure; a dialog procedure has the same form (its result is "handled").
using t_window_proc = t_lresult (*)(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam);

struct t_point {
  int32_t x = 0, y = 0;
};
struct t_rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

constexpr uint16_t lo_word(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hi_word(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr t_wparam make_wparam(uint32_t low, uint32_t high) {
  return static_cast<t_wparam>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr t_lparam make_lparam(int32_t low, int32_t high) {
  return static_cast<t_lparam>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

// ---- window messages ---------------------------------------------------------------------------
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,
  WM_GETTEXT = 0x000D,
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_SHOWWINDOW = 0x0018,
  WM_SETFONT = 0x0030,
  WM_GETFONT = 0x0031,
  WM_NOTIFY = 0x004E,
  WM_NCDESTROY = 0x0082,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_INITDIALOG = 0x0110,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_HSCROLL = 0x0114,
  WM_VSCROLL = 0x0115,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MOUSEWHEEL = 0x020A,
  WM_CAPTURECHANGED = 0x0215,
  WM_USER = 0x0400,
  WM_APP = 0x8000,
};

// WM_ACTIVATE states.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };

// ---- window styles -------------------------------------------------------------------------------
enum : uint32_t {
  WS_OVERLAPPED = 0x00000000,
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_MINIMIZE = 0x20000000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000,
  WS_BORDER = 0x00800000,
  WS_DLGFRAME = 0x00400000,
  WS_VSCROLL = 0x00200000,
  WS_HSCROLL = 0x00100000,
  WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000,
  WS_GROUP = 0x00020000,
  WS_TABSTOP = 0x00010000,
};

// Indexes of get_window_long / set_window_long.
enum : int32_t {
  GWLP_WNDPROC = -4,
  GWLP_ID = -12,
  GWL_STYLE = -16,
  GWL_EXSTYLE = -20,
  GWLP_USERDATA = -21,
};

// show_window commands.
enum : int32_t { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_SHOWNA = 8 };

// ---- buttons ---------------------------------------------------------------------------------
enum : uint32_t {
  BS_PUSHBUTTON = 0x0,
  BS_DEFPUSHBUTTON = 0x1,
  BS_CHECKBOX = 0x2,
  BS_AUTOCHECKBOX = 0x3,
  BS_RADIOBUTTON = 0x4,
  BS_3STATE = 0x5,
  BS_AUTO3STATE = 0x6,
  BS_GROUPBOX = 0x7,
  BS_AUTORADIOBUTTON = 0x9,
  BS_TYPEMASK = 0xF,
  BM_GETCHECK = 0x00F0,
  BM_SETCHECK = 0x00F1,
  BM_GETSTATE = 0x00F2,
  BM_SETSTATE = 0x00F3,
  BM_CLICK = 0x00F5,
  BST_UNCHECKED = 0,
  BST_CHECKED = 1,
  BST_INDETERMINATE = 2,
  BN_CLICKED = 0,
  BN_DBLCLK = 5,
};

// ---- edit controls (rich edit controls are kept as plain text edits) -------------------------
enum : uint32_t {
  ES_LEFT = 0x0000,
  ES_MULTILINE = 0x0004,
  ES_PASSWORD = 0x0020,
  ES_AUTOVSCROLL = 0x0040,
  ES_AUTOHSCROLL = 0x0080,
  ES_READONLY = 0x0800,
  ES_WANTRETURN = 0x1000,
  ES_NUMBER = 0x2000,
  EM_GETSEL = 0x00B0,
  EM_SETSEL = 0x00B1,
  EM_SCROLLCARET = 0x00B7,
  EM_GETLINECOUNT = 0x00BA,
  EM_LINEINDEX = 0x00BB,
  EM_LINELENGTH = 0x00C1,
  EM_REPLACESEL = 0x00C2,
  EM_GETLINE = 0x00C4,
  EM_LIMITTEXT = 0x00C5,
  EM_LINEFROMCHAR = 0x00C9,
  EM_SETREADONLY = 0x00CF,
  EM_GETLIMITTEXT = 0x00D5,
  EM_EXGETSEL = WM_USER + 52,
  EM_EXLIMITTEXT = WM_USER + 53,
  EM_EXSETSEL = WM_USER + 55,
  EM_SETBKGNDCOLOR = WM_USER + 67,
  EM_SETCHARFORMAT = WM_USER + 68,
  EM_SETEVENTMASK = WM_USER + 69,
  EN_SETFOCUS = 0x0100,
  EN_KILLFOCUS = 0x0200,
  EN_CHANGE = 0x0300,
  EN_UPDATE = 0x0400,
  EN_MAXTEXT = 0x0501,
};

// ---- list boxes --------------------------------------------------------------------------------
enum : uint32_t {
  LBS_NOTIFY = 0x0001,
  LBS_SORT = 0x0002,
  LBS_MULTIPLESEL = 0x0008,
  LBS_EXTENDEDSEL = 0x0800,
  LB_ADDSTRING = 0x0180,
  LB_INSERTSTRING = 0x0181,
  LB_DELETESTRING = 0x0182,
  LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185,
  LB_SETCURSEL = 0x0186,
  LB_GETSEL = 0x0187,
  LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189,
  LB_GETTEXTLEN = 0x018A,
  LB_GETCOUNT = 0x018B,
  LB_SELECTSTRING = 0x018C,
  LB_GETTOPINDEX = 0x018E,
  LB_FINDSTRING = 0x018F,
  LB_GETSELCOUNT = 0x0190,
  LB_GETSELITEMS = 0x0191,
  LB_SETTOPINDEX = 0x0197,
  LB_GETITEMDATA = 0x0199,
  LB_SETITEMDATA = 0x019A,
  LB_FINDSTRINGEXACT = 0x01A2,
  LBN_SELCHANGE = 1,
  LBN_DBLCLK = 2,
};

// ---- combo boxes ------------------------------------------------------------------------------
enum : uint32_t {
  CBS_SIMPLE = 0x0001,
  CBS_DROPDOWN = 0x0002,
  CBS_DROPDOWNLIST = 0x0003,
  CBS_AUTOHSCROLL = 0x0040,
  CBS_SORT = 0x0100,
  CB_GETEDITSEL = 0x0140,
  CB_LIMITTEXT = 0x0141,
  CB_SETEDITSEL = 0x0142,
  CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144,
  CB_GETCOUNT = 0x0146,
  CB_GETCURSEL = 0x0147,
  CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149,
  CB_INSERTSTRING = 0x014A,
  CB_RESETCONTENT = 0x014B,
  CB_FINDSTRING = 0x014C,
  CB_SELECTSTRING = 0x014D,
  CB_SETCURSEL = 0x014E,
  CB_SHOWDROPDOWN = 0x014F,
  CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151,
  CB_GETDROPPEDSTATE = 0x0157,
  CB_FINDSTRINGEXACT = 0x0158,
  CBN_SELCHANGE = 1,
  CBN_DBLCLK = 2,
  CBN_SETFOCUS = 3,
  CBN_KILLFOCUS = 4,
  CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6,
  CBN_DROPDOWN = 7,
  CBN_CLOSEUP = 8,
  CBN_SELENDOK = 9,
  CBN_SELENDCANCEL = 10,
};
// Control id of a combo box's drop-down list, in the WM_COMMAND it sends to its combo box.
constexpr uint32_t COMBO_LIST_ID = 1000;

// Error result of list-box and combo-box messages.
constexpr t_lresult LB_ERR = -1;
constexpr t_lresult CB_ERR = -1;

// ---- notifications -----------------------------------------------------------------------------
struct t_nmhdr {
  t_window from = nullptr;
  uintptr_t id_from = 0;
  uint32_t code = 0;
};

enum : uint32_t {
  NM_CLICK = static_cast<uint32_t>(-2),
  NM_DBLCLK = static_cast<uint32_t>(-3),
  NM_RETURN = static_cast<uint32_t>(-4),
  NM_RCLICK = static_cast<uint32_t>(-5),
  NM_SETFOCUS = static_cast<uint32_t>(-7),
  NM_KILLFOCUS = static_cast<uint32_t>(-8),
};

// ---- list views (report style) ---------------------------------------------------------------
enum : uint32_t {
  LVS_REPORT = 0x0001,
  LVS_SINGLESEL = 0x0004,
  LVS_SHOWSELALWAYS = 0x0008,
  LVS_EX_GRIDLINES = 0x0001,
  LVS_EX_CHECKBOXES = 0x0004,
  LVS_EX_FULLROWSELECT = 0x0020,
  LVS_EX_ONECLICKACTIVATE = 0x0040,
  LVS_EX_TWOCLICKACTIVATE = 0x0080,
  LVS_EX_FLATSB = 0x0100,
  LVM_FIRST = 0x1000,
  LVM_GETITEMCOUNT = LVM_FIRST + 4,
  LVM_GETITEM = LVM_FIRST + 5,
  LVM_SETITEM = LVM_FIRST + 6,
  LVM_INSERTITEM = LVM_FIRST + 7,
  LVM_DELETEITEM = LVM_FIRST + 8,
  LVM_DELETEALLITEMS = LVM_FIRST + 9,
  LVM_GETNEXTITEM = LVM_FIRST + 12,
  LVM_GETITEMRECT = LVM_FIRST + 14,
  LVM_ENSUREVISIBLE = LVM_FIRST + 19,
  LVM_GETCOLUMN = LVM_FIRST + 25,
  LVM_SETCOLUMN = LVM_FIRST + 26,
  LVM_INSERTCOLUMN = LVM_FIRST + 27,
  LVM_DELETECOLUMN = LVM_FIRST + 28,
  LVM_GETCOLUMNWIDTH = LVM_FIRST + 29,
  LVM_SETCOLUMNWIDTH = LVM_FIRST + 30,
  LVM_SETITEMSTATE = LVM_FIRST + 43,
  LVM_GETITEMSTATE = LVM_FIRST + 44,
  LVM_GETITEMTEXT = LVM_FIRST + 45,
  LVM_SETITEMTEXT = LVM_FIRST + 46,
  LVM_GETSELECTEDCOUNT = LVM_FIRST + 50,
  LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54,
  LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55,
  LVM_GETSUBITEMRECT = LVM_FIRST + 56,
  LVIF_TEXT = 0x0001,
  LVIF_PARAM = 0x0004,
  LVIF_STATE = 0x0008,
  LVIS_FOCUSED = 0x0001,
  LVIS_SELECTED = 0x0002,
  LVNI_ALL = 0x0000,
  LVNI_FOCUSED = 0x0001,
  LVNI_SELECTED = 0x0002,
  LVCF_FMT = 0x0001,
  LVCF_WIDTH = 0x0002,
  LVCF_TEXT = 0x0004,
  LVCF_SUBITEM = 0x0008,
  LVCF_ORDER = 0x0020,
  LVCFMT_LEFT = 0,
  LVCFMT_RIGHT = 1,
  LVCFMT_CENTER = 2,
  LVIR_BOUNDS = 0,
  LVIR_ICON = 1,
  LVIR_LABEL = 2,
  LVN_ITEMCHANGED = static_cast<uint32_t>(-101),
  LVN_COLUMNCLICK = static_cast<uint32_t>(-108),
  LVN_ITEMACTIVATE = static_cast<uint32_t>(-114),
  LVN_KEYDOWN = static_cast<uint32_t>(-155),
};

// A column of LVM_INSERTCOLUMN / LVM_GETCOLUMN / LVM_SETCOLUMN.
struct t_lv_column {
  uint32_t mask = 0;  // LVCF_*
  int32_t fmt = LVCFMT_LEFT;
  int32_t cx = 0;
  char* text = nullptr;  // in: the title; out (LVM_GETCOLUMN): a buffer of text_max bytes
  int32_t text_max = 0;
  int32_t sub_item = 0;
  int32_t order = 0;
};

// An item of LVM_INSERTITEM / LVM_SETITEM / LVM_GETITEM / LVM_GETITEMTEXT / LVM_SETITEMSTATE.
struct t_lv_item {
  uint32_t mask = 0;  // LVIF_*
  int32_t item = 0;
  int32_t sub_item = 0;
  uint32_t state = 0;
  uint32_t state_mask = 0;
  char* text = nullptr;  // in: the text; out: a buffer of text_max bytes
  int32_t text_max = 0;
  t_lparam param = 0;
};

// Header of LVN_ITEMACTIVATE, NM_CLICK and NM_DBLCLK of a list view.
struct t_nm_item_activate {
  t_nmhdr hdr;
  int32_t item = -1;
  int32_t sub_item = 0;
  t_point action;  // the click, in the list view's client coordinates
};

// LVN_ITEMCHANGED and LVN_COLUMNCLICK.
struct t_nm_list_view {
  t_nmhdr hdr;
  int32_t item = -1;
  int32_t sub_item = 0;
  uint32_t new_state = 0;
  uint32_t old_state = 0;
  uint32_t changed = 0;
};

// LVN_KEYDOWN.
struct t_nm_lv_keydown {
  t_nmhdr hdr;
  uint16_t vkey = 0;
};

// ---- tree views ------------------------------------------------------------------------------
struct t_tree_item_rec;
using t_tree_item = t_tree_item_rec*;
inline const t_tree_item TVI_ROOT = reinterpret_cast<t_tree_item>(static_cast<intptr_t>(-0x10000));
inline const t_tree_item TVI_FIRST = reinterpret_cast<t_tree_item>(static_cast<intptr_t>(-0x0FFFF));
inline const t_tree_item TVI_LAST = reinterpret_cast<t_tree_item>(static_cast<intptr_t>(-0x0FFFE));

enum : uint32_t {
  TV_FIRST = 0x1100,
  TVM_INSERTITEM = TV_FIRST + 0,
  TVM_DELETEITEM = TV_FIRST + 1,
  TVM_EXPAND = TV_FIRST + 2,
  TVM_GETCOUNT = TV_FIRST + 5,
  TVM_GETNEXTITEM = TV_FIRST + 10,
  TVM_SELECTITEM = TV_FIRST + 11,
  TVM_GETITEM = TV_FIRST + 12,
  TVM_SETITEM = TV_FIRST + 13,
  TVGN_ROOT = 0x0,
  TVGN_NEXT = 0x1,
  TVGN_PREVIOUS = 0x2,
  TVGN_PARENT = 0x3,
  TVGN_CHILD = 0x4,
  TVGN_CARET = 0x9,
  TVIF_TEXT = 0x0001,
  TVIF_PARAM = 0x0004,
  TVIF_STATE = 0x0008,
  TVIF_HANDLE = 0x0010,
  TVIS_SELECTED = 0x0002,
  TVIS_EXPANDED = 0x0020,
  TVE_COLLAPSE = 0x1,
  TVE_EXPAND = 0x2,
  TVE_TOGGLE = 0x3,
  TVN_SELCHANGED = static_cast<uint32_t>(-402),
};

struct t_tv_item {
  uint32_t mask = 0;  // TVIF_*
  t_tree_item item = nullptr;
  uint32_t state = 0;
  uint32_t state_mask = 0;
  char* text = nullptr;  // in: the text; out: a buffer of text_max bytes
  int32_t text_max = 0;
  t_lparam param = 0;
};

struct t_tv_insert {
  t_tree_item parent = nullptr;  // null or TVI_ROOT: a root item
  t_tree_item after = TVI_LAST;  // TVI_FIRST, TVI_LAST or a sibling
  t_tv_item item;
};

struct t_nm_tree_view {
  t_nmhdr hdr;
  uint32_t action = 0;
  t_tv_item old_item;
  t_tv_item new_item;
};

// ---- tab controls --------------------------------------------------------------------------------
enum : uint32_t {
  TCM_FIRST = 0x1300,
  TCM_GETITEMCOUNT = TCM_FIRST + 4,
  TCM_GETITEM = TCM_FIRST + 5,
  TCM_SETITEM = TCM_FIRST + 6,
  TCM_INSERTITEM = TCM_FIRST + 7,
  TCM_DELETEITEM = TCM_FIRST + 8,
  TCM_DELETEALLITEMS = TCM_FIRST + 9,
  TCM_GETCURSEL = TCM_FIRST + 11,
  TCM_SETCURSEL = TCM_FIRST + 12,
  TCIF_TEXT = 0x0001,
  TCIF_PARAM = 0x0008,
  TCN_SELCHANGE = static_cast<uint32_t>(-551),
  TCN_SELCHANGING = static_cast<uint32_t>(-552),
};

struct t_tc_item {
  uint32_t mask = 0;  // TCIF_*
  char* text = nullptr;
  int32_t text_max = 0;
  t_lparam param = 0;
};

// ---- track bars --------------------------------------------------------------------------------
enum : uint32_t {
  TBS_HORZ = 0x0000,
  TBS_VERT = 0x0002,
  TBM_GETPOS = WM_USER,
  TBM_GETRANGEMIN = WM_USER + 1,
  TBM_GETRANGEMAX = WM_USER + 2,
  TBM_SETPOS = WM_USER + 5,
  TBM_SETRANGE = WM_USER + 6,
  TBM_SETRANGEMIN = WM_USER + 7,
  TBM_SETRANGEMAX = WM_USER + 8,
  TB_THUMBPOSITION = 4,
  TB_ENDTRACK = 8,
};

// ---- virtual keys -----------------------------------------------------------------------------
enum : uint32_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
};

// ---- the class names of the built-in window classes ------------------------------------------
inline constexpr const char* UI_CLASS_DIALOG = "#32770";
inline constexpr const char* UI_CLASS_BUTTON = "BUTTON";
inline constexpr const char* UI_CLASS_STATIC = "STATIC";
inline constexpr const char* UI_CLASS_EDIT = "EDIT";
inline constexpr const char* UI_CLASS_LISTBOX = "LISTBOX";
inline constexpr const char* UI_CLASS_COMBOBOX = "COMBOBOX";
inline constexpr const char* UI_CLASS_LISTVIEW = "SysListView32";
inline constexpr const char* UI_CLASS_TREEVIEW = "SysTreeView32";
inline constexpr const char* UI_CLASS_TAB = "SysTabControl32";
inline constexpr const char* UI_CLASS_TRACKBAR = "msctls_trackbar32";
// Rich edit classes are registered under both of their names, as plain multi-line edits.
inline constexpr const char* UI_CLASS_RICHEDIT = "RichEdit";
inline constexpr const char* UI_CLASS_RICHEDIT20 = "RichEdit20A";

// ---- window classes and windows -------------------------------------------------------------
// Registers a window class under a name (compared ignoring case) for the module that holds the
// procedure, as each module has its own classes. false when that module has the name already.
// A class whose module has been unloaded is forgotten, so a module loaded again registers anew.
bool register_class(const std::string& name, t_window_proc proc);

// Creates a window of a class of the calling module, or of a built-in class. A child (WS_CHILD) is placed in its parent's client
// area; any other window is placed on the screen, its parent (if any) being its owner.
// The procedure receives WM_CREATE; null when the class is unknown or WM_CREATE answers -1.
t_window create_window(const std::string& class_name, const std::string& text, uint32_t style, int32_t x,
                       int32_t y, int32_t width, int32_t height, t_window parent, uint32_t id,
                       void* create_param = nullptr, uint32_t ex_style = 0);
// Destroys a window, its owned windows and children: WM_DESTROY to each (parent first), then
// the record is freed. false for a window that does not exist.
bool destroy_window(t_window window);
// Whether the handle names a live window.
bool is_window(t_window window);

t_lresult send_message(t_window window, uint32_t message, t_wparam wparam = 0, t_lparam lparam = 0);
// Queues a message for a window (or, with a null window, for the queue alone). false for a
// window that does not exist.
bool post_message(t_window window, uint32_t message, t_wparam wparam = 0, t_lparam lparam = 0);
// Posts WM_QUIT with the exit code.
void post_quit_message(int32_t code);

struct t_message {
  t_window window = nullptr;
  uint32_t message = 0;
  t_wparam wparam = 0;
  t_lparam lparam = 0;
};
enum : uint32_t { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// Takes the first queued message for the window (null: any) when there is one. When the queue
// is empty, due timers are queued first, and then the simulated user takes its next step.
bool peek_message(t_message& out, t_window window = nullptr, uint32_t remove = PM_REMOVE);
// Key downs of printable characters also queue their WM_CHAR.
void translate_message(const t_message& msg);
// Hands the message to its window's procedure (a WM_TIMER with a callback calls it instead).
t_lresult dispatch_message(const t_message& msg);
// Number of queued messages (tests).
size_t queued_message_count();

t_lresult call_window_proc(t_window_proc proc, t_window window, uint32_t message, t_wparam wparam,
                           t_lparam lparam);
// The default handling of every message a procedure does not handle itself.
t_lresult def_window_proc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam);

intptr_t get_window_long(t_window window, int32_t index);
// Returns the previous value; GWLP_WNDPROC replaces the procedure (subclassing).
intptr_t set_window_long(t_window window, int32_t index, intptr_t value);

std::string get_window_text(t_window window);
bool set_window_text(t_window window, const std::string& text);
std::string get_class_name(t_window window);

t_window get_parent(t_window window);
t_window get_dlg_item(t_window dialog, uint32_t id);
uint32_t get_dlg_ctrl_id(t_window window);
std::vector<t_window> get_children(t_window window);
// The first top-level window of the class and text (either may be empty: any).
t_window find_window(const std::string& class_name, const std::string& text);

bool enable_window(t_window window, bool enable);  // the previous disabled state
bool is_window_enabled(t_window window);
// SW_SHOWNORMAL also activates a top-level window; SW_SHOW and SW_SHOWNA leave the active
// window as it is (the caller gives the focus where it wants it). The previous visibility.
bool show_window(t_window window, int32_t command);
bool is_window_visible(t_window window);

// Geometry. Window rectangles are in screen coordinates; client rectangles start at (0, 0).
// Our windows have no frame: the client area is the window rectangle.
bool get_window_rect(t_window window, t_rect& out);
bool get_client_rect(t_window window, t_rect& out);
bool move_window(t_window window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint = true);
bool client_to_screen(t_window window, t_point& point);
bool screen_to_client(t_window window, t_point& point);
bool invalidate_rect(t_window window, const t_rect* rect, bool erase);
bool update_window(t_window window);
t_point get_screen_size();
void set_screen_size(int32_t width, int32_t height);
// The deepest visible, enabled window under a screen point (top-level windows last shown
// first), or null.
t_window window_from_point(t_point screen);

t_window set_focus(t_window window);  // the window that had the focus
t_window get_focus();
t_window set_active_window(t_window window);  // the previously active window
t_window get_active_window();
t_window set_capture(t_window window);
bool release_capture();
t_window get_capture();

// Timers: WM_TIMER is queued for the window when the queue is empty and the time has come (the
// callback, when given, is called by dispatch_message instead of the window procedure).
using t_timer_proc = void (*)(t_window window, uint32_t message, uintptr_t id, uint32_t time);
uintptr_t set_timer(t_window window, uintptr_t id, uint32_t milliseconds, t_timer_proc proc = nullptr);
bool kill_timer(t_window window, uintptr_t id);
// The milliseconds the timers see: the real clock plus what advance_ui_clock added.
uint64_t ui_clock();
void advance_ui_clock(uint64_t milliseconds);

// Moves, sizes, shows or hides a window (the insert-after window is not used: our windows
// overlap in the order they were last shown).
enum : uint32_t {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOACTIVATE = 0x0010,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
};
bool set_window_pos(t_window window, t_window insert_after, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t flags);
bool set_foreground_window(t_window window);
enum : int32_t { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
int32_t get_system_metrics(int32_t index);
// A message number of our own for a name: the same number for the same name (ignoring case),
// from 0xC000 up.
uint32_t register_window_message(const std::string& name);

// Painting: nothing is drawn on a window, so the area to paint is its client area.
struct t_paint {
  t_rect area;
};
bool begin_paint(t_window window, t_paint& paint);
bool end_paint(t_window window, const t_paint& paint);

// The clipboard holds text; open_clipboard must come first and close_clipboard last.
bool open_clipboard(t_window owner);
bool empty_clipboard();
bool set_clipboard_text(const std::string& text);
bool get_clipboard_text(std::string& out);
bool close_clipboard();

// ---- fonts ------------------------------------------------------------------------------------
struct t_font_rec;
using t_font = t_font_rec*;
struct t_font_desc {
  std::string face;
  int32_t height = 0, width = 0, weight = 400;
  uint8_t italic = 0, underline = 0, strike_out = 0, char_set = 1, out_precision = 0, clip_precision = 0,
          quality = 0, pitch_and_family = 0;
};
t_font create_font(const t_font_desc& desc);
bool delete_font(t_font font);
// The description of a live font; null for one that was deleted.
const t_font_desc* font_desc(t_font font);

// ---- keys and the cursor ---------------------------------------------------------------------
// The key state the simulated user sets: 0x8000 while the key is down.
int16_t get_async_key_state(uint32_t vkey);
int16_t get_key_state(uint32_t vkey);
void set_key_down(uint32_t vkey, bool down);
// The state of every key: 0x80 while down.
bool get_keyboard_state(uint8_t state[256]);
// The keyboard layout: one, the US layout, whose code is its Windows layout handle value.
using t_keyboard_layout = uintptr_t;
t_keyboard_layout get_keyboard_layout(uint32_t thread);
// The character a key gives with the key state (letters, digits, space, Enter, Esc, Backspace,
// Tab): 1 with the character, 0 for a key without one.
int32_t to_ascii(uint32_t vkey, uint32_t scan_code, const uint8_t state[256], char* out, uint32_t flags,
                 t_keyboard_layout layout);
// The display counter of the system cursor: shown while it is 0 or more. The new count.
int32_t show_cursor(bool show);
// Shift and Control also report their left-hand keys.
bool get_cursor_pos(t_point& out);
bool set_cursor_pos(int32_t x, int32_t y);

// ---- resources: dialog templates and menus -------------------------------------------------
// A resource module is a table of resources by (type, id), the instance a resource provider
// names for a template or a menu. Resources are held in a text form of our own:
//
//   dialog <x> <y> <width> <height> <style> "<caption>"
//   control <id> "<class>" <style> <x> <y> <width> <height> "<text>"
//   ...
//
//   menu
//   popup "<text>"
//     item <id> "<text>" [checked] [grayed]
//     separator
//   end
//
// Numbers are decimal or 0x-hexadecimal; the style of a control gains WS_CHILD and WS_VISIBLE;
// "\"" and "\\" escape inside quotes; lines starting with '#' are comments.
enum : uint32_t { RT_MENU = 4, RT_DIALOG = 5 };
struct t_resource_module {
  std::string name;
  struct t_entry {
    uint32_t type;
    uint32_t id;
    std::string text;
  };
  std::vector<t_entry> entries;
  // The text of a resource, or null.
  const std::string* find(uint32_t type, uint32_t id) const;
};
using t_instance = const t_resource_module*;

struct t_dialog_item_template {
  uint32_t id = 0;
  std::string class_name;
  uint32_t style = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  std::string text;
};
struct t_dialog_template {
  int32_t x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  std::string caption;
  std::vector<t_dialog_item_template> items;
};
// Parses a dialog template; false (with the reason) when the text is malformed.
bool parse_dialog_template(const std::string& text, t_dialog_template& out, std::string* error = nullptr);

// Creates a modeless dialog from the template of that id in the instance: the dialog window
// (class "#32770", placed on the screen relative to its parent) and its controls; then sends
// WM_INITDIALOG with the parameter; when the procedure answers non-zero the first tab-stop
// control gets the focus. The dialog procedure is called first for every message; when it
// answers 0 the default handling runs (WM_CLOSE does nothing by default). null when the
// instance holds no such template or it is malformed.
t_window create_dialog_param(t_instance instance, uint32_t template_id, t_window parent, t_window_proc dialog_proc,
                             t_lparam param);
t_window create_dialog_indirect(const t_dialog_template& tmpl, t_window parent, t_window_proc dialog_proc,
                                t_lparam param);

// ---- menus ----------------------------------------------------------------------------------
struct t_menu_rec;
using t_menu = t_menu_rec*;
enum : uint32_t {
  MF_STRING = 0x0000,
  MF_BYCOMMAND = 0x0000,
  MF_ENABLED = 0x0000,
  MF_UNCHECKED = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_BYPOSITION = 0x0400,
  MF_SEPARATOR = 0x0800,
};
constexpr uint32_t MENU_NOT_FOUND = 0xFFFFFFFFu;

t_menu create_menu();
t_menu create_popup_menu();
bool destroy_menu(t_menu menu);
// Parses the menu of that id in the instance; null when it is absent or malformed.
t_menu load_menu(t_instance instance, uint32_t menu_id);
t_menu load_menu_text(const std::string& text, std::string* error = nullptr);
bool set_menu(t_window window, t_menu menu);
t_menu get_menu(t_window window);
bool draw_menu_bar(t_window window);
t_menu get_sub_menu(t_menu menu, int32_t position);
int32_t get_menu_item_count(t_menu menu);
uint32_t get_menu_item_id(t_menu menu, int32_t position);  // MENU_NOT_FOUND for a popup or none
// The item's flags (MF_CHECKED, MF_GRAYED, ...), MENU_NOT_FOUND when absent. Items are found
// by id (searching sub-menus) or, with MF_BYPOSITION, by position.
uint32_t get_menu_state(t_menu menu, uint32_t item, uint32_t flags);
std::string get_menu_string(t_menu menu, uint32_t item, uint32_t flags);
uint32_t check_menu_item(t_menu menu, uint32_t item, uint32_t flags);   // the previous check state
uint32_t enable_menu_item(t_menu menu, uint32_t item, uint32_t flags);  // the previous state
// Inserts before the item named by position (MF_BYPOSITION; -1 or past the end appends) or
// by id. With MF_POPUP the id is the sub-menu handle.
bool insert_menu(t_menu menu, uint32_t position, uint32_t flags, uintptr_t id_or_popup, const std::string& text);
bool append_menu(t_menu menu, uint32_t flags, uintptr_t id_or_popup, const std::string& text);
// Removes the item and destroys its sub-menu.
bool delete_menu(t_menu menu, uint32_t item, uint32_t flags);

// ---- message boxes and the common pickers ------------------------------------------------------
// They answer from the script a test sets; without a script they answer as a user who cancels.
enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int32_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

int32_t message_box(t_window owner, const std::string& text, const std::string& caption, uint32_t type);

// The colour chooser. Colours are Win32 colour values: red in the low byte, then green, blue.
enum : uint32_t { CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2 };
struct t_choose_color {
  t_window owner = nullptr;
  uint32_t color = 0;              // in with CC_RGBINIT; out on OK
  uint32_t* custom_colors = nullptr;  // 16 colours, read and written
  uint32_t flags = 0;
};
bool choose_color(t_choose_color& cc);

// The folder browser: true with the folder's path (no trailing separator) when one was chosen.
// The display name is primed by the caller and clipped to display_max - 1 bytes.
enum : uint32_t { BIF_RETURNONLYFSDIRS = 0x1, BIF_NEWDIALOGSTYLE = 0x40 };
struct t_browse_info {
  t_window owner = nullptr;
  std::string title;
  std::string display_name;  // in and out
  size_t display_max = 260;
  uint32_t flags = 0;
};
bool browse_for_folder(t_browse_info& info, std::string& path);

// The open and save pickers. The filter block is pairs of NUL-ended texts ended by a further NUL;
// the file buffer holds file_max characters, terminator included: a chosen path that does not
// fit fails the picker, as a short buffer does.
enum : uint32_t {
  OFN_OVERWRITEPROMPT = 0x00000002,
  OFN_PATHMUSTEXIST = 0x00000800,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_EXPLORER = 0x00080000,
};
struct t_open_file_name {
  t_window owner = nullptr;
  std::vector<char> filter;
  std::string file;  // in: primed; out: the chosen path
  size_t file_max = 260;
  uint32_t flags = 0;
};
bool get_open_file_name(t_open_file_name& ofn);
bool get_save_file_name(t_open_file_name& ofn);

// ---- the simulated user -----------------------------------------------------------------------
// A test plays the user with steps that run whenever the program waits for input: each time
// peek_message finds the queue empty, the next step runs (a step sends or posts the messages of
// a click or a key). Once the steps are used up, the user closes the dialog that waits for
// them (a visible dialog whose owner is disabled, or that has none) with WM_CLOSE; should a
// modal loop keep polling long after that, it is sent WM_QUIT so that nothing hangs. Other
// windows (a game window, a modeless dialog beside its working owner) are left alone.
using t_user_step = std::function<void()>;
void set_user_steps(std::vector<t_user_step> steps);
void add_user_step(t_user_step step);
size_t pending_user_steps();

// The answers of message boxes and pickers, taken in order. A message box takes the next
// answer that is a button id; the pickers take the next answer of their kind.
struct t_ui_answer {
  enum t_kind { MESSAGE_BOX, COLOR, FOLDER, OPEN_FILE, SAVE_FILE } kind = MESSAGE_BOX;
  bool ok = false;          // the pickers: OK (true) or Cancel
  int32_t button = IDCANCEL;  // message boxes
  uint32_t color = 0;       // COLOR: the chosen colour (Win32 value)
  std::string path;         // FOLDER, OPEN_FILE, SAVE_FILE
  // COLOR: custom colours the user changes (index, colour).
  std::vector<std::pair<int, uint32_t>> custom;
};
void push_ui_answer(const t_ui_answer& answer);
// What was shown: one line per message box or picker ("message_box: <caption>: <text>", ...).
const std::vector<std::string>& ui_shown_log();

// The actions of a user, each by the messages Windows would deliver.
// A left click at the centre of a window (or at a point of its client area): focus, capture,
// WM_LBUTTONDOWN and WM_LBUTTONUP.
void user_click(t_window window);
void user_click_at(t_window window, t_point client);
void user_double_click_at(t_window window, t_point client);
// A key down and up to the window with the focus (WM_KEYDOWN, the translated WM_CHAR, WM_KEYUP).
void user_key(uint32_t vkey);
// Types the characters into the window with the focus (WM_CHAR each).
void user_type(const std::string& text);
// Clicks the cell of a list view (the client point inside the cell).
void user_click_list_cell(t_window list_view, int32_t row, int32_t column);
// Picks an entry of a combo box's open drop-down list (opening it first).
void user_pick_combo(t_window combo, int32_t index);
// Clicks a menu item of the window's menu: WM_COMMAND with the item's id when it is enabled.
bool user_menu_command(t_window window, uint32_t id);
// Moves a track bar's thumb: TBM_SETPOS and the scroll notifications to its parent.
void user_move_trackbar(t_window trackbar, int32_t position);
// Clicks a tab of a tab control.
void user_select_tab(t_window tab, int32_t index);
// Clicks a tree view item.
void user_select_tree_item(t_window tree, t_tree_item item);

// Frees every window, timer, queued message, step and answer: a fresh start for the next test.
void reset_ui();

}  // namespace plat
