// The script-block editor ("i_script"): a tool mode that runs its main dialog inside MSG_RUN.
// It links the resource object that supplies the dialogs' templates; its private object
// manager (over "bin" in the working folder) holds no objects and opens the preview.
#pragma once

#include <string>

#include "h_object.h"
#include "h_objman.h"
#include "i_resman.h"
#include "script_editor/h_script_dialog.h"

class h_script final : public h_object {
 public:
  explicit h_script(t_create_ctx* ctx);

  h_script_dialog& Dialog() { return m_dialog; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  // Runs the main dialog until it closes. A start object is sent no MSG_LINK: a link never
  // resolved is resolved first, the resource object created in this world when it is missing.
  int32_t OnRun(t_msg* msg);
  int32_t OnSave(t_msg* msg);

  std::string m_resman_name = "i_resman:resman";
  i_resman* m_resman = nullptr;
  h_script_dialog m_dialog;
  h_objman m_private;
};
