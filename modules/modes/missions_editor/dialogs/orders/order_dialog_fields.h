// The fields of the AI order dialog: which control holds which part of an order, what the lists
// offer and start with, which controls an order type and a trigger type enable, and the three
// routines that move an order between the dialog and its record.
//
// The dialog edits current_order, or a new order when that is null. Both directions use one
// table of argument slots by order type, and one table says which controls each order type and
// trigger type use.
#pragma once

#include <cstdint>

#include "ui_types.h"

// Controls of the AI order dialog.
enum : uint32_t {
  ORDER_ID_TEXT = 1059,   // the free text
  ORDER_ID_COLOR = 1060,  // the colour slot: a button whose caption is the colour number
  ORDER_ID_DELETE = 1061,
  ORDER_ID_RADIUS = 1068,
  ORDER_ID_HEIGHT = 1083,
  ORDER_ID_LABEL = 1084,
  ORDER_ID_LINE = 1088,  // the line of ot_goto
  ORDER_ID_TRIGGER = 1089,
  ORDER_ID_TRIGGER1 = 1090,
  ORDER_ID_TRIGGER2 = 1091,
  ORDER_ID_PICK = 1110,  // the label to go to
  ORDER_ID_Z = 1111,
  ORDER_ID_X = 1112,
  ORDER_ID_GO = 1113,
  ORDER_ID_SPEED = 1126,
  ORDER_ID_STORE_NEW = 1152,
  ORDER_ID_MODIFIER = 1122,
  ORDER_ID_MOD_VALUE = 1175,
  ORDER_ID_TYPE = 1176,
  ORDER_ID_COUNT = 1179,  // "objects: n"
  ORDER_ID_LEADING = 1192,
  ORDER_ID_VALUE = 1193,
  ORDER_ID_PARAMETER = 1194,
  ORDER_ID_TRIGGER_TYPE = 1195,
  ORDER_ID_SHELL = 1196,
  ORDER_ID_WORK = 1197,
  ORDER_ID_TECHNICS = 1198,
  ORDER_ID_GROUP = 1199,
  ORDER_ID_INTO_GROUP = 1200,
  ORDER_ID_SPECWEAPON = 1201,
  ORDER_ID_VALUE2 = 1202,
  ORDER_ID_SIDE = 1203,
  ORDER_ID_OPERATION = 1204,
  ORDER_ID_BUILDING = 1205,
  ORDER_ID_DESTRUCTION = 1206,
  ORDER_ID_STATE = 1207,
  ORDER_ID_BEGIN_STATE = 1208,
  ORDER_ID_END_STATE = 1209,
  ORDER_ID_TIME = 1210,
  ORDER_ID_SIDE2 = 1211,
};

// Enables exactly the controls the order type uses, and for ot_addtrigger those its trigger type
// (0 to 25; any other value adds none) uses; fills the modifier value list with the values of the
// modifier (0 to 5; any other index leaves it empty) and selects its first line; and sets the
// trigger box to "active" or "dummy" as the order type wants, when it reads one of those two.
void enable_order_controls(plat::t_window dialog, uint32_t type, int32_t modifier, int32_t trigger);

// Fills every list and shows current_order, or a new order at the map point (x, z).
void fill_order_dialog(plat::t_window dialog, float x, float z);

// Stores the dialog into current_order; a new order is appended to the order list first. The
// label is made unique among the other orders; the order becomes the selected record of the map.
void store_order_dialog(plat::t_window dialog);
