// The built-in controls of the user-interface area: buttons, static texts, edits, list boxes,
// combo boxes, list views, tree views, tab controls and track bars; their messages,
// notifications and records, and the names of their window classes.
#pragma once

#include <cstdint>

#include "ui_window.h"

namespace plat {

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
  CBS_TYPEMASK = 0x0003,  // the style's kind of combo box: simple, drop-down or drop-down list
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
  // The state image: with check boxes, 1 unchecked and 2 checked.
  LVIS_STATEIMAGEMASK = 0xF000,
  LVIS_UNCHECKED = 0x1000,
  LVIS_CHECKED = 0x2000,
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

}  // namespace plat
