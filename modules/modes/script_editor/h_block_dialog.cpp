/*
 * Lets the user edit a block's whole text and build placeholders from a few controls. OnInit puts
 * the constructor's text into the text box, which holds the working copy from then on. OnKind
 * switches the range boxes with the chosen kind, OnInsert appends a placeholder to the box, and
 * OnSave hands the box's contents to save_block and closes the window.
 */
#include "script_editor/h_block_dialog.h"

#include "script/script_library.h"
#include "ui_controls.h"

using namespace plat;

namespace {

// The cast is unchecked; it holds because these handlers are registered only by this class's own
// constructor.
h_block_dialog* self(h_dialog* d) { return static_cast<h_block_dialog*>(d); }

// The kinds of placeholder in the order Insert writes them, with what each writes before the
// label (the number's range is written apart).
struct t_kind_option {
  uint32_t id;
  const char* code;
};
// The digit after "%e" is the field kind, so it must agree with t_field_kind. The constructor also
// walks this table to register OnKind for each id.
constexpr t_kind_option WORD_OPTIONS[] = {
    {BLOCK_ID_TEXT_KIND, "%s"},
    {BLOCK_ID_COMMON_KIND, "%e2"},
    {BLOCK_ID_SYSTEM_KIND, "%e3"},
    {BLOCK_ID_MODIFICATOR_KIND, "%e4"},
    {BLOCK_ID_MODIFICATOR_PARAM_KIND, "%e5"},
    {BLOCK_ID_TRIGGER_KIND, "%e6"},
    {BLOCK_ID_PARAM_KIND, "%e7"},
};

}  // namespace

h_block_dialog::h_block_dialog(std::string text) : m_text(std::move(text)) {
  const t_dialog_handler table[] = {
      {WM_INITDIALOG, DH_MESSAGE, &h_block_dialog::OnInit},
      {WM_CLOSE, DH_MESSAGE, &h_block_dialog::OnClose},
      {BLOCK_ID_NUMBER_KIND, DH_COMMAND, &h_block_dialog::OnKind},
      {BLOCK_ID_INSERT, DH_COMMAND, &h_block_dialog::OnInsert},
      {BLOCK_ID_SAVE, DH_COMMAND, &h_block_dialog::OnSave},
      {BLOCK_ID_CANCEL, DH_COMMAND, &h_dialog::OnCloseButton},
  };
  AddHandlers(table, std::size(table));
  for (const t_kind_option& option : WORD_OPTIONS) {
    const t_dialog_handler row{option.id, DH_COMMAND, &h_block_dialog::OnKind};
    AddHandlers(&row, 1);
  }
}

int32_t h_block_dialog::OnInit(h_dialog* d, t_window, t_wparam, t_lparam) {
  h_block_dialog* b = self(d);
  send_message(b->GetItem(BLOCK_ID_NUMBER_KIND), BM_SETCHECK, BST_CHECKED, 0);
  set_window_text(b->GetItem(BLOCK_ID_TEXT), b->m_text);
  return 1;
}

int32_t h_block_dialog::OnClose(h_dialog*, t_window, t_wparam, t_lparam) { return 1; }

void h_block_dialog::EnableRange(bool enable) const {
  const uint32_t ids[] = {BLOCK_ID_MINIMUM, BLOCK_ID_MAXIMUM};
  EnableItems(ids, std::size(ids), enable);
}

bool h_block_dialog::Checked(uint32_t id) const { return send_message(GetItem(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

int32_t h_block_dialog::OnKind(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  // The high word of wparam is the notification and the low word the control's id.
  if (hi_word(wparam) != BN_CLICKED) return 0;
  self(d)->EnableRange(lo_word(wparam) == BLOCK_ID_NUMBER_KIND);
  return 1;
}

int32_t h_block_dialog::OnInsert(h_dialog* d, t_window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  h_block_dialog* b = self(d);
  t_window text_box = b->GetItem(BLOCK_ID_TEXT);
  std::string text = get_window_text(text_box);
  // With 1, 10 and the label Count this appends "%n(1-10)[Count]"; with the trigger kind it would
  // be "%e6[Count]". The range goes in as typed, without a check.
  if (b->Checked(BLOCK_ID_NUMBER_KIND))
    text.append("%n(")
        .append(get_window_text(b->GetItem(BLOCK_ID_MINIMUM)))
        .append("-")
        .append(get_window_text(b->GetItem(BLOCK_ID_MAXIMUM)))
        .append(")");
  // Every checked option adds its code, so a well-formed placeholder relies on just one kind being
  // checked.
  for (const t_kind_option& option : WORD_OPTIONS)
    if (b->Checked(option.id)) text += option.code;
  text.append("[").append(get_window_text(b->GetItem(BLOCK_ID_LABEL))).append("]");
  set_window_text(text_box, text);
  return 1;
}

int32_t h_block_dialog::OnSave(h_dialog* d, t_window window, t_wparam wparam, t_lparam) {
  if (hi_word(wparam) != BN_CLICKED) return 0;
  // The text is read before WM_CLOSE is sent, while the text box still exists.
  save_block(get_window_text(self(d)->GetItem(BLOCK_ID_TEXT)));
  send_message(window, WM_CLOSE, 0, 0);
  return 1;
}
