// The dialog templates of the missions editor's map-record dialogs: labels, buildings,
// technics, map objects, road, ground-work and zone points, and sound sources. Control ids are
// the ones the dialogs address; the layout is a plain grid of captions and fields.
#include "resman_data.h"

namespace {

// Label: the text (1059), the colour button (1058), the position text (1066), Delete, OK.
constexpr const char* LABEL_DIALOG = R"(# label
dialog 0 0 320 140 0x90C80000 "Label"
control 0 "STATIC" 0x00000000 8 12 60 20 "Text"
control 1059 "EDIT" 0x00810080 72 8 240 24 ""
control 1058 "BUTTON" 0x00010000 72 40 100 24 "Colour..."
control 1066 "STATIC" 0x00000000 180 44 132 20 ""
control 1061 "BUTTON" 0x00010000 152 104 76 24 "Delete"
control 1 "BUTTON" 0x00010001 236 104 76 24 "OK"
)";

// Building: file (1065), rotation (1062), height offset (1082), material (1070), sound link
// (1213), record number (1211), buildings editor (1110), position (1112, 1111), Delete, OK.
constexpr const char* BUILDING_DIALOG = R"(# building
dialog 0 0 360 300 0x90C80000 "Building"
control 0 "STATIC" 0x00000000 8 12 100 20 "Building"
control 1065 "COMBOBOX" 0x00210003 112 8 240 200 ""
control 0 "STATIC" 0x00000000 8 40 100 20 "Rotation"
control 1062 "COMBOBOX" 0x00210003 112 36 240 200 ""
control 0 "STATIC" 0x00000000 8 68 100 20 "Height offset"
control 1082 "EDIT" 0x00810080 112 64 100 24 ""
control 0 "STATIC" 0x00000000 8 96 100 20 "Material"
control 1070 "COMBOBOX" 0x00210003 112 92 240 200 ""
control 0 "STATIC" 0x00000000 8 124 100 20 "Sound"
control 1213 "COMBOBOX" 0x00210003 112 120 240 200 ""
control 0 "STATIC" 0x00000000 8 152 100 20 "Number"
control 1211 "EDIT" 0x00810880 112 148 100 24 ""
control 0 "STATIC" 0x00000000 8 180 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 176 100 24 ""
control 1111 "EDIT" 0x00810080 220 176 100 24 ""
control 1110 "BUTTON" 0x00010000 8 264 120 24 "Buildings editor"
control 1061 "BUTTON" 0x00010000 192 264 76 24 "Delete"
control 1 "BUTTON" 0x00010001 276 264 76 24 "OK"
)";

// Vehicle and crew: name (1084, editable), heading (1062), height (1083), direction picture
// (1097, 100 x 100) with the pick button (1099) laid over it, so that a click on the picture
// picks the direction under the cursor; executor box (1106), crew name (1172) and its button
// (1110), properties (1100), position, Delete, OK.
constexpr const char* TECHNIC_DIALOG = R"(# technic
dialog 0 0 400 320 0x90C80000 "Vehicle and crew"
control 0 "STATIC" 0x00000000 8 12 100 20 "Object"
control 1084 "COMBOBOX" 0x00210002 112 8 240 200 ""
control 0 "STATIC" 0x00000000 8 40 100 20 "Heading"
control 1062 "EDIT" 0x00810080 112 36 100 24 ""
control 0 "STATIC" 0x00000000 8 68 100 20 "Height"
control 1083 "EDIT" 0x00810080 112 64 100 24 ""
control 1097 "STATIC" 0x00000000 224 36 100 100 ""
control 1099 "BUTTON" 0x00010000 224 36 100 100 ""
control 1106 "BUTTON" 0x00010003 8 172 200 20 "AI executor"
control 1172 "EDIT" 0x00810080 112 196 160 24 ""
control 1110 "BUTTON" 0x00010000 280 196 112 24 "From object"
control 0 "STATIC" 0x00000000 8 228 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 224 100 24 ""
control 1111 "EDIT" 0x00810080 220 224 100 24 ""
control 1100 "BUTTON" 0x00010000 8 284 100 24 "Properties"
control 1061 "BUTTON" 0x00010000 232 284 76 24 "Delete"
control 1 "BUTTON" 0x00010001 316 284 76 24 "OK"
)";

// Map object: mesh (1138) or flora (1139), mesh file (1065), flora kind (1066), material (1070),
// destruction (1122), sound (1071), placement (1085) and its options (1190, 1191), radius (1068),
// density (1067), height (1083), angles (1086, 1055, 1056), age (1101), width (1104),
// orientation (1088), technique (1089), mesh view (1110), position, Delete, OK.
constexpr const char* MAPOBJECT_DIALOG = R"(# map object
dialog 0 0 480 420 0x90C80000 "Map object"
control 1138 "BUTTON" 0x00010009 8 8 100 20 "Mesh object"
control 1139 "BUTTON" 0x00010009 112 8 100 20 "Flora"
control 0 "STATIC" 0x00000000 8 36 100 20 "Mesh"
control 1065 "COMBOBOX" 0x00210003 112 32 200 200 ""
control 0 "STATIC" 0x00000000 8 64 100 20 "Flora"
control 1066 "COMBOBOX" 0x00210003 112 60 200 200 ""
control 0 "STATIC" 0x00000000 8 92 100 20 "Material"
control 1070 "COMBOBOX" 0x00210003 112 88 200 200 ""
control 0 "STATIC" 0x00000000 8 120 100 20 "Destruction"
control 1122 "COMBOBOX" 0x00210003 112 116 200 200 ""
control 0 "STATIC" 0x00000000 8 148 100 20 "Sound"
control 1071 "COMBOBOX" 0x00210003 112 144 200 200 ""
control 0 "STATIC" 0x00000000 8 176 100 20 "Placement"
control 1085 "COMBOBOX" 0x00210003 112 172 100 200 ""
control 1190 "BUTTON" 0x00010009 220 172 80 20 "Option 1"
control 1191 "BUTTON" 0x00010009 304 172 80 20 "Option 2"
control 0 "STATIC" 0x00000000 8 204 100 20 "Radius"
control 1068 "EDIT" 0x00810080 112 200 100 24 ""
control 0 "STATIC" 0x00000000 220 204 80 20 "Density"
control 1067 "EDIT" 0x00810080 304 200 100 24 ""
control 0 "STATIC" 0x00000000 8 232 100 20 "Height"
control 1083 "EDIT" 0x00810080 112 228 100 24 ""
control 0 "STATIC" 0x00000000 8 260 100 20 "Angles x, y, z"
control 1086 "EDIT" 0x00810080 112 256 80 24 ""
control 1055 "EDIT" 0x00810080 200 256 80 24 ""
control 1056 "EDIT" 0x00810080 288 256 80 24 ""
control 0 "STATIC" 0x00000000 8 288 100 20 "Age"
control 1101 "EDIT" 0x00810080 112 284 80 24 ""
control 0 "STATIC" 0x00000000 200 288 80 20 "Width"
control 1104 "EDIT" 0x00810080 288 284 80 24 ""
control 1088 "BUTTON" 0x00010003 8 316 100 20 "Orientation"
control 0 "STATIC" 0x00000000 112 316 80 20 "Technique"
control 1089 "EDIT" 0x00810080 200 312 168 24 ""
control 0 "STATIC" 0x00000000 8 344 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 340 100 24 ""
control 1111 "EDIT" 0x00810080 220 340 100 24 ""
control 1110 "BUTTON" 0x00010000 8 384 100 24 "View mesh"
control 1061 "BUTTON" 0x00010000 312 384 76 24 "Delete"
control 1 "BUTTON" 0x00010001 396 384 76 24 "OK"
)";

// Road point: type (1065), width (1104), slope (1105), switches (1106 to 1109), position; the
// buttons OK, new road (1095), append (1110), insert (1113), copy (1152), delete point (1061)
// and delete road (1161).
constexpr const char* ROAD_DIALOG = R"(# road point
dialog 0 0 420 280 0x90C80000 "Road point"
control 0 "STATIC" 0x00000000 8 12 100 20 "Type"
control 1065 "COMBOBOX" 0x00210003 112 8 200 200 ""
control 0 "STATIC" 0x00000000 8 40 100 20 "Width"
control 1104 "EDIT" 0x00810080 112 36 100 24 ""
control 0 "STATIC" 0x00000000 8 68 100 20 "Slope"
control 1105 "EDIT" 0x00810080 112 64 100 24 ""
control 1106 "BUTTON" 0x00010003 8 96 100 20 "Plane ground"
control 1107 "BUTTON" 0x00010003 112 96 100 20 "Posts"
control 1108 "BUTTON" 0x00010003 216 96 100 20 "Traffic signs"
control 1109 "BUTTON" 0x00010003 320 96 92 20 "Gutters"
control 0 "STATIC" 0x00000000 8 128 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 124 100 24 ""
control 1111 "EDIT" 0x00810080 220 124 100 24 ""
control 1095 "BUTTON" 0x00010000 8 176 96 24 "New road"
control 1110 "BUTTON" 0x00010000 108 176 96 24 "Append point"
control 1113 "BUTTON" 0x00010000 208 176 96 24 "Insert point"
control 1152 "BUTTON" 0x00010000 308 176 104 24 "Copy to all"
control 1161 "BUTTON" 0x00010000 8 244 96 24 "Delete road"
control 1061 "BUTTON" 0x00010000 232 244 96 24 "Delete point"
control 1 "BUTTON" 0x00010001 336 244 76 24 "OK"
)";

// Ground-work point: kind (1065), soil (1070), width (1104), depth (1114), slope (1105),
// orientation (1120), position and the buttons of the road point dialog.
constexpr const char* TRENCH_DIALOG = R"(# ground-work point
dialog 0 0 420 300 0x90C80000 "Ground work point"
control 0 "STATIC" 0x00000000 8 12 100 20 "Kind"
control 1065 "COMBOBOX" 0x00210003 112 8 200 200 ""
control 0 "STATIC" 0x00000000 8 40 100 20 "Soil"
control 1070 "COMBOBOX" 0x00210003 112 36 200 200 ""
control 0 "STATIC" 0x00000000 8 68 100 20 "Width"
control 1104 "EDIT" 0x00810080 112 64 100 24 ""
control 0 "STATIC" 0x00000000 220 68 80 20 "Depth"
control 1114 "EDIT" 0x00810080 304 64 100 24 ""
control 0 "STATIC" 0x00000000 8 96 100 20 "Slope"
control 1105 "EDIT" 0x00810080 112 92 100 24 ""
control 0 "STATIC" 0x00000000 220 96 80 20 "Orientation"
control 1120 "EDIT" 0x00810080 304 92 100 24 ""
control 0 "STATIC" 0x00000000 8 128 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 124 100 24 ""
control 1111 "EDIT" 0x00810080 220 124 100 24 ""
control 1095 "BUTTON" 0x00010000 8 176 96 24 "New work"
control 1110 "BUTTON" 0x00010000 108 176 96 24 "Append point"
control 1113 "BUTTON" 0x00010000 208 176 96 24 "Insert point"
control 1152 "BUTTON" 0x00010000 308 176 104 24 "Copy to all"
control 1161 "BUTTON" 0x00010000 8 264 96 24 "Delete work"
control 1061 "BUTTON" 0x00010000 232 264 96 24 "Delete point"
control 1 "BUTTON" 0x00010001 336 264 76 24 "OK"
)";

// Zone point: the switchable groups (height 1106, material 1109, blur 1108, texture 1107,
// colours 1135, tillage 1132) with their fields, the plant switches, options, index, position
// and the buttons (append 1113, insert 1114 here).
constexpr const char* ZONE_DIALOG = R"(# zone point
dialog 0 0 560 480 0x90C80000 "Zone point"
control 1106 "BUTTON" 0x00010003 8 8 100 20 "Height"
control 1146 "BUTTON" 0x00010009 112 8 60 20 "Mode 1"
control 1147 "BUTTON" 0x00010009 176 8 60 20 "Mode 2"
control 1148 "BUTTON" 0x00010009 240 8 60 20 "Mode 3"
control 1083 "EDIT" 0x00810080 304 4 80 24 ""
control 1128 "BUTTON" 0x00010003 392 8 100 20 "Plane zone"
control 1109 "BUTTON" 0x00010003 8 36 100 20 "Material"
control 1070 "COMBOBOX" 0x00210003 112 32 200 200 ""
control 1108 "BUTTON" 0x00010003 8 64 100 20 "Blur"
control 1124 "EDIT" 0x00810080 112 60 80 24 ""
control 1125 "COMBOBOX" 0x00210003 200 60 112 200 ""
control 1107 "BUTTON" 0x00010003 8 92 100 20 "Texture"
control 1142 "EDIT" 0x00810080 112 88 80 24 ""
control 1043 "EDIT" 0x00810080 200 88 80 24 ""
control 1143 "EDIT" 0x00810080 288 88 80 24 ""
control 1135 "BUTTON" 0x00010003 8 120 100 20 "Colours"
control 1136 "EDIT" 0x00810080 112 116 100 24 ""
control 1110 "BUTTON" 0x00010000 216 116 60 24 "Upper..."
control 1137 "EDIT" 0x00810080 284 116 100 24 ""
control 1115 "BUTTON" 0x00010000 388 116 60 24 "Lower..."
control 1157 "BUTTON" 0x00010009 112 144 80 20 "Colour mode 0"
control 1158 "BUTTON" 0x00010009 200 144 80 20 "Colour mode 1"
control 1132 "BUTTON" 0x00010003 8 176 100 20 "Tillage"
control 1133 "EDIT" 0x00810080 112 172 80 24 ""
control 1134 "EDIT" 0x00810080 200 172 80 24 ""
control 1055 "EDIT" 0x00810080 288 172 80 24 ""
control 1129 "BUTTON" 0x00010003 8 208 100 20 "Flowers"
control 1130 "BUTTON" 0x00010003 112 208 100 20 "Small grass"
control 1131 "BUTTON" 0x00010003 216 208 100 20 "Big grass"
control 1054 "BUTTON" 0x00010009 8 236 80 20 "Option 0"
control 1154 "BUTTON" 0x00010009 92 236 80 20 "Option 1"
control 1051 "BUTTON" 0x00010009 176 236 80 20 "Option 2"
control 1155 "BUTTON" 0x00010009 260 236 80 20 "Option 3"
control 0 "STATIC" 0x00000000 348 240 60 20 "Index"
control 1156 "EDIT" 0x00810080 412 236 80 24 ""
control 0 "STATIC" 0x00000000 8 272 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 268 100 24 ""
control 1111 "EDIT" 0x00810080 220 268 100 24 ""
control 1095 "BUTTON" 0x00010000 8 320 100 24 "New zone"
control 1113 "BUTTON" 0x00010000 112 320 100 24 "Append point"
control 1114 "BUTTON" 0x00010000 216 320 100 24 "Insert point"
control 1152 "BUTTON" 0x00010000 320 320 100 24 "Copy to all"
control 1161 "BUTTON" 0x00010000 8 444 100 24 "Delete zone"
control 1061 "BUTTON" 0x00010000 392 444 76 24 "Delete point"
control 1 "BUTTON" 0x00010001 476 444 76 24 "OK"
)";

// Sound source: file (1163, editable), position, absolute (1107), radius switch (1106) and
// radius (1068), environment (1070), 3-D (1109), looped (1108), volume (1133), distances (1134,
// 1135), time (1165, 1169), life time (1055, 1056), variance (1043), comment (1162), number
// (1211), duration (1167), EAX note (1171), and the preview, front, Delete and OK buttons.
constexpr const char* SOUND_DIALOG = R"(# sound source
dialog 0 0 480 440 0x90C80000 "Sound source"
control 0 "STATIC" 0x00000000 8 12 100 20 "Sound"
control 1163 "COMBOBOX" 0x00210002 112 8 200 200 ""
control 1110 "BUTTON" 0x00010000 320 8 48 24 "Play"
control 1113 "BUTTON" 0x00010000 372 8 48 24 "Stop"
control 1188 "BUTTON" 0x00010000 424 8 24 24 "+"
control 1189 "BUTTON" 0x00010000 452 8 24 24 "-"
control 1167 "STATIC" 0x00000000 112 36 240 20 ""
control 1171 "STATIC" 0x00000000 320 36 156 20 ""
control 0 "STATIC" 0x00000000 8 64 100 20 "x, z"
control 1112 "EDIT" 0x00810080 112 60 100 24 ""
control 1111 "EDIT" 0x00810080 220 60 100 24 ""
control 1107 "BUTTON" 0x00010003 328 64 140 20 "Absolute position"
control 1106 "BUTTON" 0x00010003 8 92 100 20 "Radius"
control 1068 "EDIT" 0x00810080 112 88 100 24 ""
control 0 "STATIC" 0x00000000 8 120 100 20 "Environment"
control 1070 "COMBOBOX" 0x00210003 112 116 200 200 ""
control 1109 "BUTTON" 0x00010003 8 148 100 20 "3-D sound"
control 1108 "BUTTON" 0x00010003 112 148 100 20 "Looped"
control 0 "STATIC" 0x00000000 8 176 100 20 "Volume"
control 1133 "EDIT" 0x00810080 112 172 100 24 ""
control 0 "STATIC" 0x00000000 8 204 100 20 "Distances"
control 1134 "EDIT" 0x00810080 112 200 100 24 ""
control 1135 "EDIT" 0x00810080 220 200 100 24 ""
control 0 "STATIC" 0x00000000 8 232 100 20 "Time min, s"
control 1165 "EDIT" 0x00810080 112 228 60 24 ""
control 1169 "EDIT" 0x00810080 180 228 60 24 ""
control 0 "STATIC" 0x00000000 8 260 100 20 "Life time min, s"
control 1055 "EDIT" 0x00810080 112 256 60 24 ""
control 1056 "EDIT" 0x00810080 180 256 60 24 ""
control 0 "STATIC" 0x00000000 8 288 100 20 "Variance"
control 1043 "EDIT" 0x00810080 112 284 100 24 ""
control 0 "STATIC" 0x00000000 8 316 100 20 "Comment"
control 1162 "EDIT" 0x00810080 112 312 240 24 ""
control 0 "STATIC" 0x00000000 8 344 100 20 "Number"
control 1211 "EDIT" 0x00810880 112 340 60 24 ""
control 1212 "BUTTON" 0x00010000 180 340 100 24 "To the front"
control 1061 "BUTTON" 0x00010000 312 404 76 24 "Delete"
control 1 "BUTTON" 0x00010001 396 404 76 24 "OK"
)";

}  // namespace

// Appends eight dialog entries to the module that make_resources is filling, after the editors'
// entries and before the AI dialogs'. Nothing here looks for an existing entry, so a second call
// on the same module would append all eight again. In normal use that cannot happen:
// system_resources builds the module once, in a function-local static, and hands it out as const.
// Resources are told apart by type and id, so a new dialog needs a number not yet used with
// RT_DIALOG. For example, 232 lies inside this function's range of 211 to 233 but already belongs
// to the configurator.
void add_map_dialog_resources(plat::t_resource_module& module) {
  // Two ids mean the same in all eight templates: 1 is OK, with the default-button style, and 1061
  // deletes the record or point. None of them has a Cancel button. Captions carry id 0, so code
  // cannot address one of them by its id; a text that has to change at run time needs an id of its
  // own, as 1066 has here. The label's position is such a static text and cannot be typed in,
  // while the other seven dialogs have edit fields 1112 for x and 1111 for z.
  module.entries.push_back({plat::RT_DIALOG, 211, LABEL_DIALOG});
  // The record number (1211) is display only: its style 0x00810880 is the usual edit style
  // 0x00810080 plus 0x800, which is ES_READONLY in Win32. The combo boxes are 200 high because in
  // Win32 that height includes the opened list. The first one starts at y 8 and so reaches 208,
  // across the rows below it, yet closed it takes a single row. Shrinking it to the row height
  // would leave no room for the list.
  module.entries.push_back({plat::RT_DIALOG, 218, BUILDING_DIALOG});
  // The picture (1097) and the pick button (1099) share the rectangle 224, 36, 100 x 100, so
  // moving or resizing one means changing the other in the same way. The button is needed because
  // the picture is a STATIC with style 0, without SS_NOTIFY, and such a control does not report
  // clicks to its owner in Win32. The object combo box has style ending in 2 (CBS_DROPDOWN), which
  // accepts typed names; the lists ending in 3 (CBS_DROPDOWNLIST) accept a choice from the list
  // alone. Heading (1062) is an edit field here but a combo box in the building dialog.
  module.entries.push_back({plat::RT_DIALOG, 220, TECHNIC_DIALOG});
  // One template serves both meshes and flora, so the fields of both kinds are present together
  // and the template itself hides or disables none of them. The angle fields do not have
  // consecutive ids: x is 1086, y is 1055 and z is 1056, so a loop counting up from 1086 would
  // miss y and z. Ids also change meaning between dialogs: 1066 is the flora list here but the
  // position text of a label, and 1110 views the mesh here but opens the buildings editor in the
  // building dialog.
  module.entries.push_back({plat::RT_DIALOG, 221, MAPOBJECT_DIALOG});
  // Two buttons delete, with different reach: 1061 removes the point, as in the other dialogs,
  // while 1161 removes the whole road. The same pair returns in the ground-work and zone dialogs
  // for their own records. The four switches 1106 to 1109 are check boxes (style ending in 3,
  // BS_AUTOCHECKBOX in Win32), so each one toggles independently of the others and by itself when
  // clicked.
  module.entries.push_back({plat::RT_DIALOG, 224, ROAD_DIALOG});
  // The button ids match the road point dialog one for one: 1095 new, 1110 append, 1113 insert,
  // 1152 copy, 1161 delete all of it and 1061 delete the point. Width (1104) and slope (1105) keep
  // their ids too, so code handling those controls can treat both dialogs alike. Depth takes 1114,
  // which is the Insert button of the zone dialog, so that sharing must not be extended to zones
  // without remapping the ids.
  module.entries.push_back({plat::RT_DIALOG, 226, TRENCH_DIALOG});
  // Here 1110 and 1115 are the colour buttons, which is why append moves to 1113 and insert to
  // 1114. A handler taken over from the road dialog would insert where the user asked to append.
  // The modes follow their ids, mode = id - 1145, so 1147 is Mode 2, and colour modes 0 and 1 are
  // 1157 and 1158. The four options do not: Option 0 to 3 are 1054, 1154, 1051 and 1155, so their
  // number has to come from a table or a switch, not from arithmetic. No field starts disabled,
  // whatever the state of its group's switch.
  module.entries.push_back({plat::RT_DIALOG, 229, ZONE_DIALOG});
  // Several ids have other meanings in the zone dialog: 1133 and 1134 are tillage fields there but
  // volume and the first distance here, and 1135 is the Colours switch there but the second
  // distance here. Likewise 1110 and 1113 are Play and Stop, not append and insert. The sound
  // number (1211) is read-only, as in the building dialog, with the "To the front" button (1212)
  // beside it. The duration (1167) and the EAX note (1171) are static texts that start empty, so
  // they show nothing until code sets them.
  module.entries.push_back({plat::RT_DIALOG, 233, SOUND_DIALOG});
}
