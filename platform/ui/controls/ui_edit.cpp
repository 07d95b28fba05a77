// Edit controls, single- and multi-line; rich edits are kept as plain multi-line edits.
#include <algorithm>
#include <cstring>

#include "ui_control_kit.h"

namespace plat {
namespace {

// Handles the messages of text edit controls, keeping the text in the window and the selection and
// length limit in per-window state. Line queries rescan the text each time, so no line table has
// to be kept in step with edits. Typed characters, Backspace, Delete and EM_REPLACESEL meet in
// edit_replace_selection, which applies the limit, moves the caret and tells the parent. sel_end
// serves as the caret, so sel_start may lie on either side of it. richedit_proc forces the
// multi-line style and then takes the same path.
struct t_edit : t_control_state {
  size_t sel_start = 0, sel_end = 0;
  size_t limit = 30000;
};

bool multiline(t_window w) { return (w->style & ES_MULTILINE) != 0; }

// Start offsets of the lines of an edit's text (lines end at "\r\n" or a lone "\n").
std::vector<size_t> line_starts(t_window w) {
  // The first line starts at 0 even in an empty text, so the result has at least one entry and
  // EM_LINELENGTH can index it without a check.
  std::vector<size_t> starts{0};
  if (!multiline(w)) return starts;
  const std::string& t = w->text;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') starts.push_back(i + 1);
  return starts;
}

// For "ab\r\ncd" and start 0 the newline is found at 3 and the '\r' before it is dropped, giving
// 2. The test against the text size keeps a '\r' that ends the text with no newline after it.
size_t line_length_at(t_window w, size_t start) {
  const std::string& t = w->text;
  size_t end = multiline(w) ? t.find('\n', start) : std::string::npos;
  if (end == std::string::npos) end = t.size();
  if (end > start && t[end - 1] == '\r' && end < t.size()) --end;
  return end - start;
}

size_t line_of_char(t_window w, size_t index) {
  auto starts = line_starts(w);
  size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= index) ++line;
  return line;
}

void edit_replace_selection(t_window w, const std::string& text, bool notify) {
  auto* e = state_of<t_edit>(w);
  // The ends may come in either order and are cut to the text, because std::string::replace throws
  // when its start lies past the end.
  size_t a = std::min({e->sel_start, e->sel_end, w->text.size()});
  size_t b = std::min(std::max(e->sel_start, e->sel_end), w->text.size());
  std::string insert = text;
  // Room is the limit less the text that stays: with limit 10 and 3 of 8 characters selected, 5
  // stay and 5 may go in. Comparing first avoids an unsigned wrap when the text that stays is
  // already over the limit.
  size_t room = e->limit > w->text.size() - (b - a) ? e->limit - (w->text.size() - (b - a)) : 0;
  if (insert.size() > room) {
    insert.resize(room);
    notify_parent_command(w, EN_MAXTEXT);
  }
  w->text.replace(a, b - a, insert);
  e->sel_start = e->sel_end = a + insert.size();
  if (notify) notify_parent_command(w, EN_CHANGE);
}

}  // namespace

t_lresult edit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  auto* e = state_of<t_edit>(w);
  size_t len = w->text.size();
  switch (msg) {
    case WM_SETTEXT:
      // The limit is not applied here; it only cuts what goes through edit_replace_selection.
      w->text = text_arg(lp);
      e->sel_start = e->sel_end = 0;
      notify_parent_command(w, EN_CHANGE);
      return 1;
    case EM_GETSEL:
    case EM_EXGETSEL: {
      auto a = static_cast<uint32_t>(std::min(e->sel_start, e->sel_end));
      auto b = static_cast<uint32_t>(std::max(e->sel_start, e->sel_end));
      if (msg == EM_GETSEL) {
        if (wp) *reinterpret_cast<uint32_t*>(wp) = a;
        if (lp) *reinterpret_cast<uint32_t*>(lp) = b;
        return static_cast<t_lresult>(make_wparam(a, b));
      }
      if (lp) {
        reinterpret_cast<int32_t*>(lp)[0] = static_cast<int32_t>(a);
        reinterpret_cast<int32_t*>(lp)[1] = static_cast<int32_t>(b);
      }
      return 0;
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
      intptr_t a, b;
      if (msg == EM_SETSEL) {
        a = static_cast<intptr_t>(wp);
        b = lp;
      } else {
        if (!lp) return 0;
        a = reinterpret_cast<const int32_t*>(lp)[0];
        b = reinterpret_cast<const int32_t*>(lp)[1];
      }
      if (a == -1) {  // remove the selection, keeping the caret
        e->sel_start = e->sel_end;
        return 0;
      }
      // A negative position means the end of the text, so 0 and -1 select everything: with 12
      // characters the selection becomes 0 to 12.
      auto clip = [len](intptr_t v) { return v < 0 ? len : std::min(static_cast<size_t>(v), len); };
      e->sel_start = clip(a);
      e->sel_end = clip(b);
      return 0;
    }
    case EM_REPLACESEL: edit_replace_selection(w, text_arg(lp), true); return 0;
    case EM_GETLINECOUNT: return static_cast<t_lresult>(line_starts(w).size());
    case EM_LINEINDEX: {
      auto starts = line_starts(w);
      intptr_t line = static_cast<intptr_t>(wp);
      // Line -1 asks for the line that holds the caret.
      if (line == -1) line = static_cast<intptr_t>(line_of_char(w, e->sel_end));
      if (line < 0 || static_cast<size_t>(line) >= starts.size()) return -1;
      return static_cast<t_lresult>(starts[static_cast<size_t>(line)]);
    }
    case EM_LINEFROMCHAR: {
      intptr_t index = static_cast<intptr_t>(wp);
      return static_cast<t_lresult>(line_of_char(w, index < 0 ? e->sel_end : static_cast<size_t>(index)));
    }
    case EM_LINELENGTH: {
      intptr_t index = static_cast<intptr_t>(wp);
      size_t at = index < 0 ? e->sel_end : std::min(static_cast<size_t>(index), len);
      return static_cast<t_lresult>(line_length_at(w, line_starts(w)[line_of_char(w, at)]));
    }
    case EM_GETLINE: {
      // The buffer's first word holds its size in characters; no terminator is written.
      auto starts = line_starts(w);
      if (!lp || wp >= starts.size()) return 0;
      char* buffer = reinterpret_cast<char*>(lp);
      uint16_t room;
      // Copied bytewise because the caller's buffer need not be aligned for a 16-bit read. It must
      // be read before the line's text overwrites it.
      std::memcpy(&room, buffer, sizeof room);
      size_t n = std::min<size_t>(line_length_at(w, starts[wp]), room);
      std::memcpy(buffer, w->text.data() + starts[wp], n);
      return static_cast<t_lresult>(n);
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      size_t v = msg == EM_LIMITTEXT ? static_cast<size_t>(wp) : static_cast<size_t>(lp);
      // Zero asks for the largest limit, which depends on whether the edit is multi-line.
      e->limit = v ? v : (multiline(w) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<t_lresult>(e->limit);
    case EM_SETREADONLY: w->style = wp ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY); return 1;
    case EM_SCROLLCARET:
    case EM_SETCHARFORMAT:
    case EM_SETBKGNDCOLOR:
    case EM_SETEVENTMASK: return 0;  // nothing is drawn
    case WM_SETFOCUS: notify_parent_command(w, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notify_parent_command(w, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: take_focus(w); return 0;
    case WM_CHAR: {
      // Read-only stops typing and Delete, while WM_SETTEXT and EM_REPLACESEL still change the
      // text.
      if (w->style & ES_READONLY) return 0;
      auto c = static_cast<unsigned char>(wp);
      if (c == 0x08) {
        // With nothing selected, Backspace first selects the character before the caret, so one
        // replacement by nothing serves both cases.
        if (e->sel_start == e->sel_end && e->sel_end > 0) e->sel_start = e->sel_end - 1;
        edit_replace_selection(w, "", true);
      } else if (c == '\r') {
        if (multiline(w)) edit_replace_selection(w, "\r\n", true);
      } else if (c >= 0x20 || (c == '\t' && multiline(w))) {
        if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
        edit_replace_selection(w, std::string(1, static_cast<char>(c)), true);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wp) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (e->sel_start == e->sel_end && e->sel_end < len) e->sel_end = e->sel_start + 1;
          edit_replace_selection(w, "", true);
          return 0;
        case VK_HOME: e->sel_start = e->sel_end = 0; return 0;
        case VK_END: e->sel_start = e->sel_end = len; return 0;
        // The caret is tested first because sel_end is unsigned and would wrap below 0.
        case VK_LEFT: e->sel_start = e->sel_end = e->sel_end ? e->sel_end - 1 : 0; return 0;
        case VK_RIGHT: e->sel_start = e->sel_end = std::min(e->sel_end + 1, len); return 0;
        default: return 0;
      }
    default: return def_window_proc(w, msg, wp, lp);
  }
}

t_lresult richedit_proc(t_window w, uint32_t msg, t_wparam wp, t_lparam lp) {
  // Set again on each message, before edit_proc sees it, so that the line functions split the text
  // even if the style was changed in between.
  w->style |= ES_MULTILINE;
  return edit_proc(w, msg, wp, lp);
}

}  // namespace plat
