/*
 * Turns a modeless dialog into a blocking call: Run polls the message queue until WindowProc, on
 * an accepted WM_CLOSE, posts the WM_QUIT that ends the loop.
 */
#include "h_modal_dialog.h"

#include "ui_window.h"
#include "window_utils.h"

using namespace plat;

t_lresult h_modal_dialog::WindowProc(t_window window, uint32_t message, t_wparam wparam, t_lparam lparam) {
  t_lresult result = h_dialog::WindowProc(window, message, wparam, lparam);
  if (message == WM_CLOSE && result == 1) {
    // The parent is enabled before the dialog window is destroyed; a disabled window cannot take
    // the activation, so Windows would pass it to some other window.
    if (m_parent) {
      enable_window(m_parent, true);
      set_active_window(m_parent);
    }
    destroy_window(window);
    post_quit_message(0);
    m_window = nullptr;
  }
  return result;
}

void h_modal_dialog::OnIdle() {}

int32_t h_modal_dialog::Run(uint32_t template_id, i_resman* provider, t_window parent, uint32_t menu_id) {
  if (!Create(template_id, provider, parent)) return 1;
  if (menu_id != 0) SetMenu(menu_id);
  if (parent) enable_window(parent, false);
  CenterWindow(parent, m_window);
  // The loop never blocks: with nothing queued it idles and polls again.
  for (;;) {
    t_message msg;
    if (peek_message(msg, nullptr, PM_REMOVE)) {
      translate_message(msg);
      dispatch_message(msg);
      if (msg.message == WM_QUIT) break;
    } else {
      OnIdle();
    }
  }
  return 0;
}
