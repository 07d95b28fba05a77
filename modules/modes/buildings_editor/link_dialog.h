// The link dialog (template 194) over the first two selected blocks: it shows the inflexibility of
// the first block's link to the second (1042) and of the second's link back (1043), or "absent",
// and stores both values (OK), removes the links between the two (Unlink) or links them (Link).
#pragma once

#include <cstdint>

#include "building_model.h"
#include "editors/h_editor_dialog.h"

inline constexpr uint32_t LINK_DIALOG_TEMPLATE = 194;
// The field text of a link that does not exist.
inline constexpr const char* LINK_ABSENT = "absent";

enum : uint32_t {
  LINK_ID_FIRST_VALUE = 1042,   // the first block's link to the second
  LINK_ID_SECOND_VALUE = 1043,  // the second block's link to the first
  LINK_ID_UNLINK = 1056,
  LINK_ID_LINK = 1057,
  LINK_ID_PAIR = 1186,      // "a with b"
  LINK_ID_BOTH_1_0 = 1215,  // presets of both fields
  LINK_ID_BOTH_0_5 = 1216,
  LINK_ID_BOTH_0_1 = 1217,
  LINK_ID_FIRST_1_0 = 1218,  // presets of the first field
  LINK_ID_FIRST_0_5 = 1219,
  LINK_ID_FIRST_0_1 = 1220,
  LINK_ID_FIRST_FROM = 1221,  // the numbers of the first link: a to b
  LINK_ID_FIRST_TO = 1223,
  LINK_ID_SECOND_FROM = 1224,  // the numbers of the second link: b to a
  LINK_ID_SECOND_TO = 1225,
};

class link_dialog : public h_editor_dialog {
 public:
  // The two blocks of the edited building (either may be null or not in the building).
  link_dialog(t_building& building, t_building_block* first, t_building_block* second);

 private:
  static const t_dialog_handler HANDLERS[];
  static int32_t OnInit(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnOk(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnUnlink(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnLink(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);
  static int32_t OnPreset(h_dialog* d, plat::t_window window, plat::t_wparam wparam, plat::t_lparam lparam);

  t_building& m_building;
  t_building_block* m_first;
  t_building_block* m_second;
  // The remembered links: the first block's to the second, the second's to the first.
  t_block_link* m_first_link = nullptr;
  t_block_link* m_second_link = nullptr;
};
