// The fields of the AI order dialog: what a new order shows, how the trigger box and the enabled
// controls follow the order and trigger types, how an order is shown and stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../../ai_dialogs_fixture.h"
#include "missions_editor/dialogs/orders/order_dialog_fields.h"
#include "ui_dialogs.h"

namespace {

// Every control that holds a part of an order other than its label, type and trigger.
const uint32_t ARGUMENT_CONTROLS[] = {
    ORDER_ID_LINE,       ORDER_ID_MODIFIER,    ORDER_ID_MOD_VALUE, ORDER_ID_SPEED,        ORDER_ID_X,
    ORDER_ID_Z,          ORDER_ID_HEIGHT,      ORDER_ID_RADIUS,    ORDER_ID_PARAMETER,    ORDER_ID_VALUE,
    ORDER_ID_VALUE2,     ORDER_ID_TEXT,        ORDER_ID_COLOR,     ORDER_ID_TRIGGER_TYPE, ORDER_ID_BEGIN_STATE,
    ORDER_ID_END_STATE,  ORDER_ID_TIME,        ORDER_ID_TECHNICS,  ORDER_ID_SIDE,         ORDER_ID_SIDE2,
    ORDER_ID_BUILDING,   ORDER_ID_DESTRUCTION, ORDER_ID_LEADING,   ORDER_ID_STATE,        ORDER_ID_GROUP,
    ORDER_ID_INTO_GROUP, ORDER_ID_SPECWEAPON,  ORDER_ID_SHELL,     ORDER_ID_WORK,         ORDER_ID_OPERATION,
    ORDER_ID_TRIGGER1,   ORDER_ID_TRIGGER2};

// Answers 0 to every message, so no notification fills, enables or stores anything. What the tests
// see comes from the routines they call themselves.
plat::t_lresult Quiet(plat::t_window, uint32_t, plat::t_wparam, plat::t_lparam) { return 0; }

// Tests open the bare window, call fill_order_dialog, then change controls or call
// enable_order_controls or store_order_dialog, and destroy the window at the end.
// State().current_order must be set before the fill: with an order there the dialog shows that
// order, and with null it shows a new one at the given map point.
class OrderDialogFieldsTest : public AiDialogTest {
 protected:
  // The order dialog's window alone, without the dialog object: the routines under test drive it.
  plat::t_window Open() {
    // The lookup returns 0 on success and reports the module that holds the template; the window
    // must be created from that same module. The caller owns the window and has to destroy it.
    plat::t_instance module = nullptr;
    EXPECT_EQ(resman->find_resource(294, plat::RT_DIALOG, &module), 0);
    plat::t_window dialog = plat::create_dialog_param(module, 294, nullptr, &Quiet, 0);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  // Gives each slot a text of its own, such as "s7" for slot 7, so that a control's text tells
  // which slot it was filled from.
  static std::string SlotText(int32_t n) { return "s" + std::to_string(n); }
  // The slot a control shows ("s<n>" gives n), or 0.
  static int32_t ShownSlot(plat::t_window dialog, uint32_t id) {
    // Defaults such as "speed1" or "side_allied" also begin with an s, so everything after it must
    // be digits: "s12" gives 12, "speed1" gives 0. Slots count from 1, which leaves 0 free to mean
    // no slot.
    const std::string text = Text(dialog, id);
    if (text.size() < 2 || text[0] != 's' || text.find_first_not_of("0123456789", 1) != std::string::npos) return 0;
    return std::stoi(text.substr(1));
  }
};

TEST_F(OrderDialogFieldsTest, NewOrderShowsTheDefaultsAtTheMapPoint) {
  AddOrder("a", OT_WAIT);
  AddOrder("b", OT_WAIT);
  AddAiObject("i_aicommander:c1");
  AddAiObject("i_aiexecutor:e1", "i_aicommander:c1", "i_t34:t1");
  AddTechnic("i_t34:t1");
  AddTechnic("i_ze9:z1");
  plat::t_window d = Open();
  // The map point is shown with two decimals, 12.5 as "12.50", while the height, radius and time
  // defaults have one.
  fill_order_dialog(d, 12.5f, -3.0f);

  EXPECT_EQ(Text(d, ORDER_ID_LABEL), "command");
  EXPECT_EQ(Selection(d, ORDER_ID_TYPE), static_cast<int32_t>(OT_MOVEMOD));
  EXPECT_EQ(Text(d, ORDER_ID_TYPE), "ot_movemod");
  EXPECT_EQ(Lines(d, ORDER_ID_TYPE).size(), static_cast<size_t>(OT_COUNT));
  const std::pair<uint32_t, const char*> texts[] = {{ORDER_ID_HEIGHT, "0.0"},
                                                    {ORDER_ID_RADIUS, "100.0"},
                                                    {ORDER_ID_SPEED, "speed1"},
                                                    {ORDER_ID_COLOR, "0xff000000"},
                                                    {ORDER_ID_X, "12.50"},
                                                    {ORDER_ID_Z, "-3.00"},
                                                    {ORDER_ID_TRIGGER, "dummy"},
                                                    {ORDER_ID_LINE, "0"},
                                                    {ORDER_ID_TIME, "5.0"},
                                                    {ORDER_ID_VALUE, "0.0"},
                                                    {ORDER_ID_VALUE2, "0.0"},
                                                    {ORDER_ID_DESTRUCTION, "0.0"},
                                                    {ORDER_ID_TRIGGER1, "dummy"},
                                                    {ORDER_ID_TRIGGER2, "dummy"},
                                                    {ORDER_ID_END_STATE, "ts_active"},
                                                    {ORDER_ID_BEGIN_STATE, "ts_passive"},
                                                    {ORDER_ID_MODIFIER, "mod_move"},
                                                    {ORDER_ID_MOD_VALUE, "modmove_hide"},
                                                    {ORDER_ID_TRIGGER_TYPE, "trigger_wait"},
                                                    {ORDER_ID_SIDE, "side_allied"},
                                                    {ORDER_ID_SPECWEAPON, "spweap_atmines"},
                                                    {ORDER_ID_COUNT, "objects: 2"},
                                                    {ORDER_ID_TEXT, ""}};
  for (const auto& [id, text] : texts) EXPECT_EQ(Text(d, id), text) << id;
  // These controls stay hidden because no order is current yet.
  for (uint32_t id : {ORDER_ID_DELETE, ORDER_ID_PICK, ORDER_ID_GO}) EXPECT_FALSE(Visible(d, id)) << id;

  // The lists of the map's vehicles and commanders.
  EXPECT_EQ(Lines(d, ORDER_ID_TECHNICS), (std::vector<std::string>{"dummy", "i_t34:t1", "i_ze9:z1"}));
  EXPECT_EQ(Lines(d, ORDER_ID_LEADING), (std::vector<std::string>{"i_t34:t1", "i_ze9:z1"}));
  EXPECT_EQ(Lines(d, ORDER_ID_GROUP), (std::vector<std::string>{"dummy", "i_aicommander:c1"}));
  EXPECT_EQ(Lines(d, ORDER_ID_INTO_GROUP), (std::vector<std::string>{"i_aicommander:c1"}));
  EXPECT_EQ(Text(d, ORDER_ID_LEADING), "i_t34:t1");
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, BuildingLinesCountBuildingsWithoutACatalogueEntry) {
  t_folder_entry* first = new t_folder_entry{};
  copy_field(first->name, sizeof first->name, "house.bld");
  first->index = 0;
  first->next = new t_folder_entry{};
  copy_field(first->next->name, sizeof first->next->name, "tower.bld");
  first->next->index = 1;
  State().building_catalogue = first;
  // The number in a line is the building's position on the map, not its row in the list. Position
  // 0 has catalogue index 1, the tower; position 1 has index 7, which has no entry and gets no
  // line but is still counted; position 2 is the house, hence "2:house.bld".
  for (int32_t b : {1, 7, 0}) {
    auto* record = new t_building_node{};
    record->building = b;
    append_record(State().whole_map.buildings, record);
  }
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  EXPECT_EQ(Lines(d, ORDER_ID_BUILDING), (std::vector<std::string>{"0:tower.bld", "2:house.bld"}));
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, TriggerBoxFollowsTheOrderTypeUnlessTyped) {
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  // The last argument is the trigger type, which the score trigger test varies; here only the
  // order type matters.
  enable_order_controls(d, OT_ADDTRIGGER, 0, 0);
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), "active");
  enable_order_controls(d, OT_GOTO, 0, 0);
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), "dummy");
  const uint32_t active[] = {OT_SKIP,       OT_TEXT,       OT_ADDTRIGGER, OT_SETTRIGGER,
                             OT_SPECWEAPON, OT_ACTIVATECP, OT_ADDCP,      OT_SOUND};
  // All types run through one window, so each call starts from the word the previous one left.
  // This checks the change from "active" to "dummy" as well as the reverse.
  for (uint32_t type = 0; type < OT_COUNT; ++type) {
    enable_order_controls(d, type, 0, 0);
    const bool wants_active = std::find(std::begin(active), std::end(active), type) != std::end(active);
    EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), wants_active ? "active" : "dummy") << AI_ORDER_WORDS[type];
  }
  // A text that is neither "active" nor "dummy" counts as the user's own, and it must survive a
  // change of type in both directions.
  SetText(d, ORDER_ID_TRIGGER, "tr7");
  enable_order_controls(d, OT_ADDTRIGGER, 0, 0);
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), "tr7");
  enable_order_controls(d, OT_GOTO, 0, 0);
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), "tr7");
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, ScoreTriggerEnablesItsTriggerAndBothValues) {
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  enable_order_controls(d, OT_ADDTRIGGER, 0, TRIGGER_SCORE);
  for (uint32_t id : {ORDER_ID_TRIGGER1, ORDER_ID_VALUE, ORDER_ID_VALUE2, ORDER_ID_TRIGGER_TYPE})
    EXPECT_TRUE(Enabled(d, id)) << id;
  for (uint32_t id : {ORDER_ID_TRIGGER2, ORDER_ID_OPERATION, ORDER_ID_RADIUS, ORDER_ID_X})
    EXPECT_FALSE(Enabled(d, id)) << id;
  // A trigger type outside the list enables none of the trigger's own controls.
  enable_order_controls(d, OT_ADDTRIGGER, 0, TRIGGER_COUNT);
  EXPECT_FALSE(Enabled(d, ORDER_ID_TRIGGER1));
  EXPECT_TRUE(Enabled(d, ORDER_ID_TRIGGER_TYPE));
  plat::destroy_window(d);
}

// Every order type and every trigger: a control is enabled exactly when it shows a slot that the
// script file writes for that order (its map point and free text included).
TEST_F(OrderDialogFieldsTest, EnabledControlsAreThoseOfTheSlotsTheOrderWrites) {
  struct t_case {
    uint32_t type;
    int32_t trigger;  // -1: none
  };
  // OT_ADDTRIGGER is left out of the first loop because its controls depend on the trigger as
  // well; it gets one case per trigger instead.
  std::vector<t_case> cases;
  for (uint32_t type = 0; type < OT_COUNT; ++type)
    if (type != OT_ADDTRIGGER) cases.push_back({type, -1});
  for (int32_t trigger = 0; trigger < static_cast<int32_t>(TRIGGER_COUNT); ++trigger)
    cases.push_back({OT_ADDTRIGGER, trigger});

  for (const t_case& c : cases) {
    // Each case starts with an empty order list, so the dialog deals with a single order. The old
    // order is gone after this call, and current_order must point at the new one before the dialog
    // is filled.
    free_ai_orders(State());
    t_ai_order* order = AddOrder("o", c.type);
    for (int32_t n = 1; n <= static_cast<int32_t>(AI_ORDER_ARGUMENTS); ++n)
      copy_field(order->Slot(n), AI_ORDER_TEXT, SlotText(n));
    // This has to follow the loop above, which would otherwise overwrite the trigger word with
    // "s1".
    if (c.trigger >= 0) copy_field(order->Slot(1), AI_ORDER_TEXT, AI_TRIGGER_WORDS[static_cast<size_t>(c.trigger)]);
    copy_field(order->Text, sizeof order->Text, "text");
    State().current_order = order;
    plat::t_window d = Open();
    fill_order_dialog(d, 0.0f, 0.0f);

    std::set<int32_t> used;
    bool point = false, text = false;
    // Collects what a layout writes. Entries above 0 are slot numbers; the map point and the free
    // text are kept outside the slots, so they are noted as flags. Calling it twice joins the
    // order's layout with the trigger's.
    auto take = [&](const t_field_layout& layout) {
      for (size_t i = 0; i < layout.count; ++i) {
        if (layout.fields[i] > 0) used.insert(layout.fields[i]);
        point |= layout.fields[i] == AF_X;
        text |= layout.fields[i] == AF_TEXT;
      }
    };
    take(order_layout(c.type));
    if (c.trigger >= 0) take(trigger_layout(AI_TRIGGER_WORDS[static_cast<size_t>(c.trigger)]));

    const std::string what =
        std::string(AI_ORDER_WORDS[c.type]) +
        (c.trigger >= 0 ? std::string(" ") + AI_TRIGGER_WORDS[static_cast<size_t>(c.trigger)] : "");
    std::set<int32_t> shown;
    for (uint32_t id : ARGUMENT_CONTROLS) {
      int32_t slot = ShownSlot(d, id);
      // Slot 1 holds the trigger word here, not a marker, so ShownSlot can't recognise it and the
      // slot is given by hand.
      if (id == ORDER_ID_TRIGGER_TYPE && c.trigger >= 0) slot = 1;
      bool expected = slot > 0 && used.count(slot) > 0;
      // The coordinates and the free text show no marker, so their expected state comes from the
      // flags.
      if (id == ORDER_ID_X || id == ORDER_ID_Z) expected = point;
      if (id == ORDER_ID_TEXT) expected = text;
      EXPECT_EQ(Enabled(d, id), expected) << what << ": control " << id;
      if (expected && slot > 0) shown.insert(slot);
    }
    // The loop checks control by control; this checks the other direction, that each written slot
    // has an enabled control showing it. If an order wrote slots 1 and 2 and only slot 1 had a
    // control, this comparison would fail.
    EXPECT_EQ(shown, used) << what;
    plat::destroy_window(d);
  }
}

TEST_F(OrderDialogFieldsTest, ModifierOrderOffersThatModifiersValues) {
  t_ai_order* order = AddOrder("f", OT_SETMOD, AI_NO_TRIGGER, {"mod_formation", "modfor_column"}, 4.0f, 5.0f);
  State().current_order = order;
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  EXPECT_EQ(Lines(d, ORDER_ID_MOD_VALUE),
            (std::vector<std::string>{"modfor_none", "modfor_line", "modfor_column", "modfor_wedge", "modfor_v"}));
  EXPECT_EQ(Selection(d, ORDER_ID_MOD_VALUE), 2);
  EXPECT_EQ(Text(d, ORDER_ID_MOD_VALUE), "modfor_column");
  EXPECT_EQ(Selection(d, ORDER_ID_MODIFIER), 3);
  EXPECT_EQ(Text(d, ORDER_ID_LABEL), "f");
  // The position comes from the order itself; the 0, 0 given to the fill is only for new orders.
  EXPECT_EQ(Text(d, ORDER_ID_X), "4.00");
  EXPECT_TRUE(Visible(d, ORDER_ID_DELETE));
  // The picker lists every order and shows this one.
  EXPECT_TRUE(Visible(d, ORDER_ID_PICK));
  EXPECT_EQ(Text(d, ORDER_ID_PICK), "f");
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, ExistingTriggerOrderKeepsTheDefaultsOfItsEmptySlots) {
  // Only the first four slots are given. Slot 5, the radius, is empty, and an empty slot leaves
  // the default "100.0" in its control instead of clearing it.
  t_ai_order* order = AddOrder("t", OT_ADDTRIGGER, "tr1", {"trigger_place", "ts_passive", "ts_win", "i_t34:t1"});
  State().current_order = order;
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER_TYPE), "trigger_place");
  EXPECT_EQ(Selection(d, ORDER_ID_TRIGGER_TYPE), static_cast<int32_t>(TRIGGER_PLACE));
  EXPECT_EQ(Text(d, ORDER_ID_END_STATE), "ts_win");
  EXPECT_EQ(Text(d, ORDER_ID_TECHNICS), "i_t34:t1");
  EXPECT_EQ(Text(d, ORDER_ID_RADIUS), "100.0");  // slot 5 is empty
  EXPECT_EQ(Text(d, ORDER_ID_TRIGGER), "tr1");
  EXPECT_TRUE(Enabled(d, ORDER_ID_RADIUS));
  EXPECT_FALSE(Enabled(d, ORDER_ID_SIDE));
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, StoringANewOrderAppendsItUnderAUniqueLabel) {
  AddOrder("fw", OT_SETMOD);
  // The label "fw" is taken, so the store appends the counter: 4 gives "fw_4" and the counter
  // moves on to 5.
  editor->SetNameCounter(4);
  plat::t_window d = Open();
  fill_order_dialog(d, 7.0f, 8.0f);
  SetText(d, ORDER_ID_LABEL, "fw");
  // Only the leading number of the field is read, so this stores 12.5.
  SetText(d, ORDER_ID_X, "12.5 metres");
  store_order_dialog(d);
  ASSERT_EQ(State().whole_map.orders.count, 2u);
  t_ai_order* stored = State().whole_map.orders.first->next;
  // The stored order becomes the current one. That is why the second fill and store below work on
  // the same record and its own label doesn't count as taken.
  EXPECT_EQ(State().current_order, stored);
  EXPECT_STREQ(stored->Label, "fw_4");
  EXPECT_EQ(editor->NameCounter(), 5u);
  EXPECT_EQ(stored->Type, OT_MOVEMOD);
  EXPECT_STREQ(stored->Trigger, "dummy");
  // A new order is of type OT_MOVEMOD, which writes its untouched defaults to slots 1 to 3 and
  // leaves slot 4 empty.
  EXPECT_STREQ(stored->Slot(1), "0.0");
  EXPECT_STREQ(stored->Slot(2), "100.0");
  EXPECT_STREQ(stored->Slot(3), "speed1");
  EXPECT_STREQ(stored->Slot(4), "");
  EXPECT_FLOAT_EQ(stored->PosX, 12.5f);
  EXPECT_FLOAT_EQ(stored->PosZ, 8.0f);
  EXPECT_EQ(State().selected_kind, SK_ORDER);
  EXPECT_FLOAT_EQ(State().selected_x, 12.5f);
  EXPECT_FLOAT_EQ(State().selected_z, 8.0f);

  // Stored again under its own label: nothing to make unique.
  fill_order_dialog(d, 0.0f, 0.0f);
  store_order_dialog(d);
  EXPECT_STREQ(stored->Label, "fw_4");
  EXPECT_EQ(editor->NameCounter(), 5u);
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, StoredLabelsFitTheirField) {
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  // A typed label is cut to 30 characters, so five of these 35 are dropped.
  SetText(d, ORDER_ID_LABEL, std::string(35, 'a'));
  store_order_dialog(d);
  EXPECT_EQ(std::string(State().whole_map.orders.first->Label), std::string(30, 'a'));

  // A taken label of 30 characters made unique still fits 31 with its number whole.
  State().current_order = nullptr;
  editor->SetNameCounter(12);
  fill_order_dialog(d, 0.0f, 0.0f);
  SetText(d, ORDER_ID_LABEL, std::string(30, 'a'));
  store_order_dialog(d);
  const std::string made = State().whole_map.orders.first->next->Label;
  // The name is shortened, not the number: 28 letters and "_12" make 31 characters.
  EXPECT_EQ(made.size(), 31u);
  EXPECT_EQ(made.substr(made.size() - 3), "_12");
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, TriggerOrderStoresAllNineteenSlots) {
  t_ai_order* order = AddOrder("t", OT_ADDTRIGGER, "tr1", {"trigger_dead", "ts_passive", "ts_win"});
  // Slots 4 to 19 get a recognisable old value, so a slot the store empties can be told from one
  // it writes back unchanged.
  for (int32_t n = 4; n <= 19; ++n) copy_field(order->Slot(n), AI_ORDER_TEXT, "old");
  copy_field(order->Text, sizeof order->Text, "kept?");
  State().current_order = order;
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  // An empty field must reach the order as an empty slot. These three controls belong to slots 5,
  // 17 and 19, and the other thirteen from 4 on must still read "old".
  for (uint32_t id : {ORDER_ID_RADIUS, ORDER_ID_VALUE2, ORDER_ID_TRIGGER1}) SetText(d, id, "");
  SetText(d, ORDER_ID_TEXT, std::string(1100, 'x'));
  store_order_dialog(d);
  EXPECT_STREQ(order->Slot(1), "trigger_dead");
  EXPECT_STREQ(order->Slot(3), "ts_win");
  EXPECT_STREQ(order->Slot(5), "");   // 1068
  EXPECT_STREQ(order->Slot(17), "");  // 1090
  EXPECT_STREQ(order->Slot(19), "");  // 1202
  for (int32_t n : {4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}) EXPECT_STREQ(order->Slot(n), "old") << n;
  // Of the 1100 characters typed, 1022 are kept, and they replace the earlier text.
  EXPECT_EQ(std::string(order->Text), std::string(1022, 'x'));
  // Storing an existing order changes it in place, so the list doesn't grow.
  EXPECT_EQ(State().whole_map.orders.count, 1u);
  plat::destroy_window(d);
}

TEST_F(OrderDialogFieldsTest, OtherOrdersKeepTheSlotsTheyDoNotUse) {
  // This order uses only slot 1, the line number. Slots 2 and 3 hold text it has no use for, and
  // storing must leave that text alone.
  t_ai_order* order = AddOrder("g", OT_GOTO, AI_NO_TRIGGER, {"3", "unused", "unused"});
  State().current_order = order;
  plat::t_window d = Open();
  fill_order_dialog(d, 0.0f, 0.0f);
  EXPECT_EQ(Text(d, ORDER_ID_LINE), "3");
  SetText(d, ORDER_ID_LINE, "5");
  store_order_dialog(d);
  EXPECT_STREQ(order->Slot(1), "5");
  EXPECT_STREQ(order->Slot(2), "unused");
  EXPECT_STREQ(order->Slot(3), "unused");
  plat::destroy_window(d);
}

}  // namespace
