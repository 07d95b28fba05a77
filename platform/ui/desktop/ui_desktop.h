// The desktop presenter: where a display is present, every visible top-level window of this area
// (editor main windows, dialogs made from templates, the property editor, the configurator) is
// shown on the desktop as a toolkit window (Qt 6 Widgets) with its menu bar and controls, and what
// a person does there reaches the code as the very messages the simulated user sends (ui_user.h).
//
// The records stay the one source of truth: every change to a window's record raises the change
// signal below, the presenter notes the window, and the next time the queue is looked at
// (peek_message) it brings the widgets of the noted windows in line with their records. What a
// person does is turned into messages there too, never while a toolkit handler runs, so code
// that a message starts may run a modal loop of its own.
//
// While a person is present, a modal loop that finds the queue empty waits for them (blocking,
// yet waking for the next timer) instead of having the simulated user close its dialog, and
// message boxes and pickers are answered by the person through the desktop's own dialogs. Steps
// and answers a test has scripted still come first.
//
// Headless (no display, CORE_HEADLESS=1, the setting "Window" at 0, or a build without Qt) the
// presenter never starts and every call below that shows something does nothing. A presenter
// may also be started without a person (the offscreen platform), to take pictures of windows.
//
// Everything runs on the thread that runs the queue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui_dialogs.h"
#include "ui_types.h"

namespace plat {

// ---- seams of the window system (always present) ----------------------------------------------
// The change signal: called with the window whose record a message or a call may have changed
// (its text, contents, checks, selection, style, visibility, geometry, menu), after the change,
// and at its end, while the record is still there and marked as being destroyed. A menu edit
// calls it with a null window. One listener; null removes it.
using t_change_listener = std::function<void(t_window window)>;
void set_change_listener(t_change_listener listener);
// The top-level windows, in z order (the top last), visible or not.
std::vector<t_window> top_level_windows();
// Code page 1251 text as UTF-8 (every byte has its character); the way back is cp1251_of_utf8
// (ui_screen.h).
std::string utf8_of_cp1251(const std::string& text);

// ---- the presenter --------------------------------------------------------------------------
// Whether this build has the presenter (built with Qt).
bool desktop_built();
// Whether the presenter should start for a person: built with Qt, CORE_HEADLESS is not 1, a
// display is named and the setting "Window" is not 0. It reads the settings store, so it is
// linked with the rest of the layer (ui_screen_wanted.cpp), not into the window system.
bool desktop_wanted();
// Starts the presenter on the toolkit's platform (the display, or QT_QPA_PLATFORM). With a person,
// modal loops wait for them and boxes and pickers ask them; without one (pictures), nothing
// waits. false (the reason in error) when the build has no presenter or the platform refuses.
bool start_desktop(bool person, std::string& error);
// Whether the presenter runs, and whether a person is in front of it.
bool desktop_running();
bool person_present();
// Stops the presenter: every widget goes; the records stay.
void stop_desktop();

// Writes a PNG picture of every top-level window the first time the presenter shows it, into
// the folder as "window_<title>.png" (the title's letters and digits, the rest '_'); empty: none.
void set_desktop_pictures(const std::string& folder);

// Brings the widgets in line with the records now (the presenter does so by itself whenever the
// queue is looked at).
void sync_desktop();
// Writes a PNG picture of a top-level window as shown (with its menu bar); false when the
// presenter does not run, the window is not shown or the file cannot be written.
bool desktop_picture(t_window window, const std::string& png_path);
// The rectangle a control's widget takes in its top-level window's client area, as laid out;
// false when the control has no widget.
bool desktop_widget_rect(t_window control, t_rect& out);

// Pictures of a message box and of an open or save picker exactly as a person would be asked with
// them (caption, text, icon and buttons; title, filters, folder and file name), shown without
// waiting for an answer and closed again. When given, buttons gets the box's button texts,
// filters the picker's filter list, in code page 1251, folder the folder the picker opens in and title its title
// bar's text. false when the
// presenter does not run or the file cannot be written.
bool desktop_message_box_picture(t_window owner, const std::string& text, const std::string& caption, uint32_t type,
                                 const std::string& png_path, std::vector<std::string>* buttons = nullptr);
bool desktop_file_picker_picture(const t_open_file_name& ofn, bool save, const std::string& png_path,
                                 std::vector<std::string>* filters = nullptr, std::string* folder = nullptr,
                                 std::string* title = nullptr);

// Whether a control's text shows whole in its widget (not cut at its edge or its last line) in the
// font the widget shows it in; true for a control without a text of its own, false when the
// control has no widget.
bool desktop_text_fits(t_window control);

// The width a list view's column is shown at; -1 when the list view has no widget.
int32_t desktop_column_width(t_window list_view, int32_t column);

// The titles a top-level window's menu bar shows, in code page 1251; empty without a bar.
std::vector<std::string> desktop_menu_bar(t_window window);
// Opens the menu under the index-th title of a top-level window's bar, as a click on the title
// does; false when there is no such menu or it did not open.
bool desktop_open_menu(t_window window, int32_t index);
// The items of the menu open from a top-level window's bar, in code page 1251: a checked item's
// text after "[x] ", a greyed one's after "(grey) "; empty when none is open.
std::vector<std::string> desktop_open_menu_items(t_window window);

// A window whose client area the program paints through the graphics device: shows the frame
// (0xAARRGGBB pixels, width * height) in the window's widget, scaled to it. false when the
// window is not shown by the presenter.
bool present_desktop(t_window window, const uint32_t* pixels, int32_t width, int32_t height);
// A window the program paints whose last frame was the one before it again, with a person in
// front of the desktop and nothing queued: waits until the person does something, a timer comes
// due or the clock (ui_clock) reaches until, so that a window with nothing new to show does not
// draw the same frame over and over. false at once (no wait) otherwise.
bool wait_while_unchanged(t_window window, uint64_t until);

}  // namespace plat
