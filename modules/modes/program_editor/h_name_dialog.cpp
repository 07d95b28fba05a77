/*
 * Splits a proposed name at its first colon, lets the user edit the part after it, and joins the
 * two again on OK.
 */
#include "h_name_dialog.h"

#include "ui_controls.h"

using namespace plat;

namespace {

h_name_dialog* self(h_dialog* d) { return static_cast<h_name_dialog*>(d); }

}  // namespace

// "a:b:c" splits into "a" and "b:c"; without a colon the whole proposal becomes the interface part
// and the instance part stays empty. The result starts as the proposal, so leaving without OK
// needs no work.
h_name_dialog::h_name_dialog(std::string proposal) : m_proposed(!proposal.empty()), m_result(proposal) {
  const size_t colon = proposal.find(':');
  m_interface = proposal.substr(0, colon);
  if (colon != std::string::npos) m_instance = proposal.substr(colon + 1);
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_name_dialog::OnInit},
      {WM_CLOSE, DH_MESSAGE, &h_name_dialog::OnClose},
      {NAME_ID_OK, DH_COMMAND, &h_name_dialog::OnOk},
      {NAME_ID_CANCEL, DH_COMMAND, &h_dialog::OnCloseButton},
  };
  AddHandlers(table, std::size(table));
}

int32_t h_name_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_name_dialog* n = self(d);
  set_window_text(n->GetItem(NAME_ID_INTERFACE), n->m_interface);
  set_window_text(n->GetItem(NAME_ID_INSTANCE), n->m_instance);
  return 1;
}

int32_t h_name_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) { return 1; }

int32_t h_name_dialog::OnOk(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_name_dialog* n = self(d);
  const std::string text = get_window_text(n->GetItem(NAME_ID_INSTANCE));
  // An empty name is refused by leaving the dialog open and the result unchanged.
  if (text.empty()) return 1;
  n->m_result = n->m_proposed ? n->m_interface + ":" + text : text;
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}
