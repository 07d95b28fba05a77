// The program editor ("i_editmode"): a start object that opens a level's program cache in an
// object manager of its own, over the module libraries of "bin" in the working folder, and runs
// its main window until the window closes.
#pragma once

#include "h_editmode_dialog.h"
#include "h_object.h"
#include "h_objman.h"
#include "i_resman.h"

class h_editmode final : public h_object {
 public:
  // Has its owner create "i_resman:resman" (joined to the editor's group) and resolves its link
  // at once: a start object is sent no MSG_LINK. Throws when the resource object cannot be had.
  explicit h_editmode(t_create_ctx* ctx);

  h_editmode_dialog& Dialog() { return m_dialog; }
  h_objman& Level() { return m_level; }

 private:
  // Runs the main window; an error of a level run inside it is raised again here.
  int32_t OnRun(t_msg* msg);

  i_resman* m_resman = nullptr;
  h_objman m_level;
  h_editmode_dialog m_dialog;
};
