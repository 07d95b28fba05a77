// The dialog templates of the missions editor's AI dialogs: the AI object, the two find dialogs,
// the AI order, a commander's order list and an observer's script text. Captions of the fields
// are static texts with the id 65535, which no code asks for.
#include "resman_data.h"

namespace {

// The AI object dialog: name (1084), type (1065), side (1069), experience (1090), leadership
// (1092), morale (1091), linked technic (1117), superior (1116), script file (1149) with its load
// (1113) and edit (1152) buttons, the AI script button (1187) with its note (1059), a
// button that does nothing (1110), Delete (1061) and OK.
constexpr const char* AI_OBJECT_DIALOG = R"(# AI object
dialog 0 0 420 330 0x90C80000 "AI object"
control 65535 "STATIC" 0x00000000 8 12 100 20 "Name"
control 1084 "EDIT" 0x00810080 112 8 296 24 ""
control 65535 "STATIC" 0x00000000 8 40 100 20 "Type"
control 1065 "COMBOBOX" 0x00210003 112 36 140 200 ""
control 65535 "STATIC" 0x00000000 8 68 100 20 "Side"
control 1069 "COMBOBOX" 0x00210003 112 64 140 200 ""
control 65535 "STATIC" 0x00000000 8 96 100 20 "Experience"
control 1090 "EDIT" 0x00810080 112 92 80 24 ""
control 65535 "STATIC" 0x00000000 8 124 100 20 "Leadership"
control 1092 "EDIT" 0x00810080 112 120 80 24 ""
control 65535 "STATIC" 0x00000000 8 152 100 20 "Morale"
control 1091 "EDIT" 0x00810080 112 148 80 24 ""
control 65535 "STATIC" 0x00000000 8 180 100 20 "Technic"
control 1117 "COMBOBOX" 0x00210002 112 176 296 200 ""
control 65535 "STATIC" 0x00000000 8 208 100 20 "Superior"
control 1116 "COMBOBOX" 0x00210002 112 204 296 200 ""
control 65535 "STATIC" 0x00000000 8 236 100 20 "Script file"
control 1149 "EDIT" 0x00810080 112 232 296 24 ""
control 1113 "BUTTON" 0x00010000 112 260 140 24 "Load script..."
control 1152 "BUTTON" 0x00010000 268 260 140 24 "Edit script text..."
control 1187 "BUTTON" 0x00010000 208 92 200 24 "AI script..."
control 1059 "STATIC" 0x00000000 208 120 200 24 "Orders this commander runs"
control 1110 "BUTTON" 0x00010000 208 148 200 24 ""
control 1061 "BUTTON" 0x00010000 248 298 76 24 "Delete"
control 1 "BUTTON" 0x00010001 332 298 76 24 "OK"
)";

// The find AI object dialog: the name (1150, an editable list) and OK.
constexpr const char* FIND_AI_OBJECT_DIALOG = R"(# find AI object
dialog 0 0 320 90 0x90C80000 "Find AI object"
control 65535 "STATIC" 0x00000000 8 12 60 20 "Name"
control 1150 "COMBOBOX" 0x00210002 72 8 240 200 ""
control 1 "BUTTON" 0x00010001 236 56 76 24 "OK"
)";

// The script text dialog: the tabs (1173) over the text (1151), the state text (1174), reload
// (1013), save as (1014) and OK.
constexpr const char* SCRIPT_TEXT_DIALOG = R"(# script text
dialog 0 0 640 480 0x90C80000 "Script text"
control 1173 "SysTabControl32" 0x00010000 8 8 624 24 ""
control 1151 "RichEdit20A" 0x00A11044 8 36 624 400 ""
control 1174 "STATIC" 0x00000000 8 448 200 20 ""
control 1013 "BUTTON" 0x00010000 304 444 100 24 "Reload"
control 1014 "BUTTON" 0x00010000 412 444 100 24 "Save as..."
control 1 "BUTTON" 0x00010001 556 444 76 24 "OK"
)";

// The AI order dialog: the order's label (1084), order word (1176), trigger (1089) and map point
// (1112, 1111); the argument controls; the order picker (1110) with Go (1113); the order count
// (1179); store and new (1152), Delete (1061) and OK.
constexpr const char* AI_ORDER_DIALOG = R"(# AI order
dialog 0 0 800 470 0x90C80000 "AI order"
control 65535 "STATIC" 0x00000000 8 12 90 20 "Label"
control 1084 "EDIT" 0x00810080 100 8 160 24 ""
control 65535 "STATIC" 0x00000000 8 40 90 20 "Order"
control 1176 "COMBOBOX" 0x00210003 100 36 160 300 ""
control 65535 "STATIC" 0x00000000 8 68 90 20 "Trigger"
control 1089 "EDIT" 0x00810080 100 64 160 24 ""
control 65535 "STATIC" 0x00000000 8 96 90 20 "x, z"
control 1112 "EDIT" 0x00810080 100 92 76 24 ""
control 1111 "EDIT" 0x00810080 184 92 76 24 ""
control 65535 "STATIC" 0x00000000 8 124 90 20 "Height"
control 1083 "EDIT" 0x00810080 100 120 160 24 ""
control 65535 "STATIC" 0x00000000 8 152 90 20 "Radius"
control 1068 "EDIT" 0x00810080 100 148 160 24 ""
control 65535 "STATIC" 0x00000000 8 180 90 20 "Speed"
control 1126 "EDIT" 0x00810080 100 176 160 24 ""
control 65535 "STATIC" 0x00000000 8 208 90 20 "Line"
control 1088 "EDIT" 0x00810080 100 204 160 24 ""
control 65535 "STATIC" 0x00000000 8 236 90 20 "Modifier"
control 1122 "COMBOBOX" 0x00210002 100 232 160 200 ""
control 65535 "STATIC" 0x00000000 8 264 90 20 "Value"
control 1175 "COMBOBOX" 0x00210002 100 260 160 200 ""
control 65535 "STATIC" 0x00000000 8 292 90 20 "Parameter"
control 1194 "COMBOBOX" 0x00210002 100 288 160 200 ""
control 65535 "STATIC" 0x00000000 8 320 90 20 "Value"
control 1193 "EDIT" 0x00810080 100 316 160 24 ""
control 65535 "STATIC" 0x00000000 8 348 90 20 "Second value"
control 1202 "EDIT" 0x00810080 100 344 160 24 ""
control 65535 "STATIC" 0x00000000 8 376 90 20 "Colour"
control 1060 "BUTTON" 0x00010000 100 372 160 24 ""
control 65535 "STATIC" 0x00000000 272 12 90 20 "Trigger type"
control 1195 "COMBOBOX" 0x00210002 364 8 160 300 ""
control 65535 "STATIC" 0x00000000 272 40 90 20 "Begin state"
control 1208 "COMBOBOX" 0x00210002 364 36 160 200 ""
control 65535 "STATIC" 0x00000000 272 68 90 20 "End state"
control 1209 "COMBOBOX" 0x00210002 364 64 160 200 ""
control 65535 "STATIC" 0x00000000 272 96 90 20 "State"
control 1207 "COMBOBOX" 0x00210002 364 92 160 200 ""
control 65535 "STATIC" 0x00000000 272 124 90 20 "Time"
control 1210 "EDIT" 0x00810080 364 120 160 24 ""
control 65535 "STATIC" 0x00000000 272 152 90 20 "Technics"
control 1198 "COMBOBOX" 0x00210002 364 148 160 200 ""
control 65535 "STATIC" 0x00000000 272 180 90 20 "Leading"
control 1192 "COMBOBOX" 0x00210002 364 176 160 200 ""
control 65535 "STATIC" 0x00000000 272 208 90 20 "Side"
control 1203 "COMBOBOX" 0x00210002 364 204 160 200 ""
control 65535 "STATIC" 0x00000000 272 236 90 20 "Second side"
control 1211 "COMBOBOX" 0x00210002 364 232 160 200 ""
control 65535 "STATIC" 0x00000000 272 264 90 20 "Building"
control 1205 "COMBOBOX" 0x00210002 364 260 160 200 ""
control 65535 "STATIC" 0x00000000 272 292 90 20 "Destruction"
control 1206 "EDIT" 0x00810080 364 288 160 24 ""
control 65535 "STATIC" 0x00000000 272 320 90 20 "Group"
control 1199 "COMBOBOX" 0x00210002 364 316 160 200 ""
control 65535 "STATIC" 0x00000000 272 348 90 20 "Into group"
control 1200 "COMBOBOX" 0x00210002 364 344 160 200 ""
control 65535 "STATIC" 0x00000000 536 12 90 20 "Special weapon"
control 1201 "COMBOBOX" 0x00210002 628 8 164 200 ""
control 65535 "STATIC" 0x00000000 536 40 90 20 "Shell"
control 1196 "COMBOBOX" 0x00210002 628 36 164 200 ""
control 65535 "STATIC" 0x00000000 536 68 90 20 "Work"
control 1197 "COMBOBOX" 0x00210002 628 64 164 200 ""
control 65535 "STATIC" 0x00000000 536 96 90 20 "Operation"
control 1204 "COMBOBOX" 0x00210002 628 92 164 200 ""
control 65535 "STATIC" 0x00000000 536 124 90 20 "Trigger 1"
control 1090 "EDIT" 0x00810080 628 120 164 24 ""
control 65535 "STATIC" 0x00000000 536 152 90 20 "Trigger 2"
control 1091 "EDIT" 0x00810080 628 148 164 24 ""
control 1110 "COMBOBOX" 0x00210002 536 204 180 300 ""
control 1113 "BUTTON" 0x00010000 724 204 68 24 "Go"
control 1179 "STATIC" 0x00000000 536 236 256 20 ""
control 65535 "STATIC" 0x00000000 8 404 90 20 "Text"
control 1059 "EDIT" 0x00A11044 100 404 424 56 ""
control 1152 "BUTTON" 0x00010000 536 436 100 24 "Store and new"
control 1061 "BUTTON" 0x00010000 644 404 68 24 "Delete"
control 1 "BUTTON" 0x00010001 724 436 68 24 "OK"
)";

// The find order dialog: the order's label (1177, an editable list), its description (1180)
// and OK.
constexpr const char* FIND_ORDER_DIALOG = R"(# find AI order
dialog 0 0 360 300 0x90C80000 "Find AI order"
control 65535 "STATIC" 0x00000000 8 12 60 20 "Label"
control 1177 "COMBOBOX" 0x00210002 72 8 280 200 ""
control 1180 "STATIC" 0x00000000 8 40 344 220 ""
control 1 "BUTTON" 0x00010001 276 268 76 24 "OK"
)";

// The order list dialog: the scripts (1181), the shown script's rows (1182) with its counter
// (1186), every order (1184), add (1095), remove (1061), up (1188), down (1189), the description
// of the chosen order (1180) and OK.
constexpr const char* ORDER_LIST_DIALOG = R"(# commanders' order lists
dialog 0 0 640 420 0x90C80000 "Order lists"
control 65535 "STATIC" 0x00000000 8 12 80 20 "Commander"
control 1181 "COMBOBOX" 0x00210003 92 8 240 300 ""
control 1182 "LISTBOX" 0x00A10001 8 40 240 300 ""
control 1186 "STATIC" 0x00000000 8 348 240 20 ""
control 1095 "BUTTON" 0x00010000 256 40 100 24 "<< Add"
control 1061 "BUTTON" 0x00010000 256 72 100 24 "Remove"
control 1188 "BUTTON" 0x00010000 256 104 100 24 "Up"
control 1189 "BUTTON" 0x00010000 256 136 100 24 "Down"
control 1184 "LISTBOX" 0x00A10001 364 40 268 150 ""
control 1180 "STATIC" 0x00000000 364 198 268 170 ""
control 1 "BUTTON" 0x00010001 556 388 76 24 "OK"
)";

}  // namespace

void add_ai_dialog_resources(plat::t_resource_module& module) {
  module.entries.push_back({plat::RT_DIALOG, 227, AI_OBJECT_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 230, FIND_AI_OBJECT_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 231, SCRIPT_TEXT_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 294, AI_ORDER_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 300, FIND_ORDER_DIALOG});
  module.entries.push_back({plat::RT_DIALOG, 301, ORDER_LIST_DIALOG});
}
