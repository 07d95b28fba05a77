// A dialog run modally: Run creates it, disables the parent, centres it and polls the message
// queue until an accepted WM_CLOSE ends the loop.
#pragma once

#include "h_dialog.h"

class h_modal_dialog : public h_dialog {
 public:
  using h_dialog::h_dialog;

  // As h_dialog's; when a WM_CLOSE message handler returned 1 it re-enables and activates the
  // parent, destroys the dialog window, posts WM_QUIT and forgets the window.
  plat::t_lresult WindowProc(plat::t_window window, uint32_t message, plat::t_wparam wparam,
                             plat::t_lparam lparam) override;
  // Called by Run whenever the message queue is empty; does nothing here.
  virtual void OnIdle();

  // 1 when Create fails (the parent is left alone), 0 when the loop ended.
  int32_t Run(uint32_t template_id, i_resman* provider, plat::t_window parent, uint32_t menu_id);
};
