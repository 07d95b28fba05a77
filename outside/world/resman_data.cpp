#include "resman_data.h"

namespace {

// The property dialog: a report-style list view (1043), OK (1044) and Cancel (1045).
// Styles: the dialog is a visible popup with caption and system menu; the list view has the
// report style with single selection, a border and a tab stop; the buttons are tab stops, OK
// the default one.
constexpr const char* PROPERTY_DIALOG = R"(# property dialog
dialog 0 0 480 320 0x90C80000 "Properties"
control 1043 "SysListView32" 0x0081000D 8 8 464 264 ""
control 1044 "BUTTON" 0x00010001 312 280 76 24 "OK"
control 1045 "BUTTON" 0x00010000 396 280 76 24 "Cancel"
)";

// The missions editor's menu: every command of the editor, by id. The twelve view switches are
// check items: the editor sets their marks from its settings.
constexpr const char* MISSIONS_EDITOR_MENU = R"menu(# missions editor menu
menu
popup "&File"
  item 248 "&New mission"
  item 235 "&Load cache..."
  item 245 "&Merge cache..."
  item 236 "&Save cache..."
  separator
  item 268 "&Run level"
  separator
  item 266 "&Export map objects..."
  item 270 "Export &selection..."
  item 265 "&Import map objects (replace)..."
  item 272 "Import map objects (&add)..."
  separator
  item 230 "Load map &image..."
end
popup "&Add"
  item 208 "&Label (F5)"
  item 214 "&Building (F3)"
  item 221 "&Technic (F4)"
  item 224 "&Map object (F6)"
  item 238 "&Road point (F1)"
  item 254 "T&rench point (F2)"
  item 278 "&Zone point (F8)"
  item 291 "&Sound source (F9)"
  item 296 "AI &order (F11)"
  item 259 "&AI object (F7)"
end
popup "&Delete"
  item 210 "All &labels"
  item 217 "All &buildings"
  item 222 "All &technics"
  item 225 "All &map objects"
  item 241 "All &roads"
  item 255 "All t&renches"
  item 277 "All &zones"
  item 292 "All &sound sources"
  item 260 "All &AI objects"
  item 297 "All AI &orders"
end
popup "&View"
  item 251 "Show &grid (G)"
  item 249 "Show &coords"
  item 244 "Show &points"
  item 237 "Show &zones"
  item 279 "Show p&lant zones"
  item 267 "Show &roads"
  item 286 "Show &trenches"
  item 280 "Show &buildings"
  item 269 "Show &objects"
  item 261 "Show &AI"
  separator
  item 239 "&Stepped move"
  item 273 "S&hift coordinates"
end
popup "&World"
  item 288 "&Environment parameters..."
  item 289 "&Height-map generator..."
  item 290 "E&rosion generator..."
end
popup "A&I"
  item 281 "&Find AI object..."
  item 298 "Find AI &order..."
  item 301 "&Commanders' order lists..."
  separator
  item 295 "&Save AI scripts..."
end
)menu";

plat::t_resource_module make_resources() {
  plat::t_resource_module m;
  m.name = "outside";
  m.entries.push_back({plat::RT_DIALOG, 143, PROPERTY_DIALOG});
  m.entries.push_back({plat::RT_MENU, 204, MISSIONS_EDITOR_MENU});
  add_editor_resources(m);
  add_ai_dialog_resources(m);
  add_map_dialog_resources(m);
  return m;
}

}  // namespace

const plat::t_resource_module& system_resources() {
  static const plat::t_resource_module module = make_resources();
  return module;
}
