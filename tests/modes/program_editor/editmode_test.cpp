// The program editor driven by a scripted user: an editor object in a world over bin/ (the
// resource object of outside.so, the probes of testmod.so), its level in its own object manager.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "editor_fixture.h"
#include "h_except.h"
#include "h_objman.h"
#include "probe.h"
#include "program_editor/h_editmode.h"
#include "program_editor/h_link_dialog.h"
#include "program_editor/h_name_dialog.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"
#include "world_objects.h"

using namespace plat;

namespace {

// A record of a cache written by the tests: its spec (with groups) and its data.
struct t_record {
  std::string spec;
  std::string data;
};

class EditmodeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
    MakeBin({"outside.so"}, {"testmod.so"});
    NewEditor();
  }
  void TearDown() override {
    DropEditor();
    EditorTest::TearDown();
  }
  // The editor is made by this program's own factory, which its world does not know: the count
  // of the single instance goes back down here when the world has deleted it.
  void NewEditor() {
    world = std::make_unique<h_objman>("", "bin");
    editor = static_cast<h_editmode*>(test_support::create_here(*world, "i_editmode", "editmode"));
    ASSERT_NE(editor, nullptr);
  }
  void DropEditor() {
    if (!world) return;
    world.reset();
    GetFactory()->DecCount("i_editmode");
  }

  h_editmode_dialog& Dlg() { return editor->Dialog(); }
  h_objman& Level() { return editor->Level(); }
  t_window Window() { return Dlg().GetWindow(); }
  t_window Item(uint32_t id) { return get_dlg_item(Window(), id); }
  void Cmd(uint32_t id, uint32_t code = 0) { send_message(Window(), WM_COMMAND, make_wparam(id, code), 0); }
  static t_window NameDialog() { return find_window(UI_CLASS_DIALOG, "Object name"); }
  static t_window LinkDialog() { return find_window(UI_CLASS_DIALOG, "Links"); }
  // Types the text into the name dialog and presses OK.
  static void TypeName(const std::string& text) {
    set_window_text(get_dlg_item(NameDialog(), NAME_ID_INSTANCE), text);
    send_message(NameDialog(), WM_COMMAND, make_wparam(NAME_ID_OK, 0), 0);
  }
  static void CancelName() { send_message(NameDialog(), WM_COMMAND, make_wparam(NAME_ID_CANCEL, 0), 0); }
  // Selects a row of a list box by its text, as a click does.
  void Pick(uint32_t list_id, const std::string& text) {
    t_window list = Item(list_id);
    t_lresult row =
        send_message(list, LB_FINDSTRINGEXACT, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>(text.c_str()));
    ASSERT_GE(row, 0) << text;
    send_message(list, LB_SETCURSEL, static_cast<t_wparam>(row), 0);
    Cmd(list_id, LBN_SELCHANGE);
  }
  void PickGroup(const std::string& text) {
    t_window combo = Item(EM_ID_GROUPS);
    t_lresult row =
        send_message(combo, CB_FINDSTRINGEXACT, static_cast<t_wparam>(-1), reinterpret_cast<t_lparam>(text.c_str()));
    ASSERT_GE(row, 0) << text;
    send_message(combo, CB_SETCURSEL, static_cast<t_wparam>(row), 0);
    Cmd(EM_ID_GROUPS, CBN_SELENDOK);
  }
  // The texts of a list box or combo box.
  t_strings Rows(uint32_t id, bool combo = false) {
    t_window w = Item(id);
    t_strings out;
    const t_lresult n = send_message(w, combo ? uint32_t{CB_GETCOUNT} : uint32_t{LB_GETCOUNT}, 0, 0);
    for (t_lresult i = 0; i < n; ++i) {
      std::string text(256, '\0');
      send_message(w, combo ? uint32_t{CB_GETLBTEXT} : uint32_t{LB_GETTEXT}, static_cast<t_wparam>(i),
                   reinterpret_cast<t_lparam>(text.data()));
      out.push_back(text.c_str());
    }
    return out;
  }
  t_strings Members(const char* group) {
    t_strings out;
    Level().ListObjects(out, group);
    std::sort(out.begin(), out.end());
    return out;
  }
  t_strings Groups() {
    t_strings out;
    Level().ListGroups(out);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Creates an object of the class under the typed name (the name dialog's OK).
  std::vector<t_user_step> Create(const std::string& cls, const std::string& typed) {
    return {[this, cls] {
              Pick(EM_ID_CLASSES, cls);
              Cmd(EM_ID_CREATE);
            },
            [typed] { TypeName(typed); }};
  }
  // Opens a cache through the Open menu item.
  void OpenStep(const std::string& path) {
    AnswerFile(false, path);
    Cmd(EM_MENU_OPEN);
  }
  // Runs the editor with the steps; the window is closed afterwards without saving.
  void Run(std::vector<t_user_step> steps) {
    steps.push_back([this] {
      if (!Dlg().IsSaved()) Answer(IDNO);
      send_message(Window(), WM_CLOSE, 0, 0);
    });
    set_user_steps(std::move(steps));
    EXPECT_EQ(editor->Message(MSG_RUN, nullptr), 0);
  }
  static std::vector<t_user_step> Join(std::initializer_list<std::vector<t_user_step>> parts) {
    std::vector<t_user_step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  // The saved data of a new object of the class, made in a world of its own.
  std::string DefaultData(const std::string& spec) {
    h_objman maker("", "bin");
    h_object* o = test_support::create(maker, spec);
    return o ? SavedBytes(o) : std::string();
  }
  static void WriteCache(const std::string& path, const std::string& run, const std::vector<t_record>& records) {
    t_bin_writer out;
    out.write_u32(CACHE_MAGIC);
    out.write_u32(CACHE_VERSION);
    out.write_u32(static_cast<uint32_t>(records.size()));
    out.write_string(run);
    for (const t_record& r : records) {
      out.write_string(r.spec);
      out.write_u32(OF_CACHED);
      out.write_u32(static_cast<uint32_t>(r.data.size()));
      out.write_bytes(r.data.data(), r.data.size());
    }
    test_support::write_file(path, std::string(out.view()));
  }
  // A cache of new objects of the specs.
  void MakeCache(const std::string& path, const std::string& run, std::initializer_list<const char*> specs) {
    std::vector<t_record> records;
    for (const char* s : specs) records.push_back({s, DefaultData(s)});
    WriteCache(path, run, records);
  }

  std::unique_ptr<h_objman> world;
  h_editmode* editor = nullptr;
};

constexpr uint32_t LEVEL_MENU_ITEMS[] = {122, 128, 130, 131, 132, 133, 134, 135, 137, 139, 142, 146};
constexpr uint32_t LEVEL_BUTTONS[] = {1007, 1019, 1008, 1018, 1012, 1011, 1013, 1014, 1002, 1004};

}  // namespace

TEST_F(EditmodeTest, NamesCountUpAcrossNewLevelsAndProposedObjects) {
  std::vector<std::string> seen;
  Run({[&] {
         Cmd(EM_MENU_NEW);
         seen.push_back(Dlg().CacheFile());
         Pick(EM_ID_CLASSES, "i_random");
         Cmd(EM_ID_CREATE);
       },
       [&] {
         seen.push_back(get_window_text(get_dlg_item(NameDialog(), NAME_ID_INTERFACE)));
         seen.push_back(get_window_text(get_dlg_item(NameDialog(), NAME_ID_INSTANCE)));
         CancelName();
       },
       [&] {
         seen.push_back(Dlg().SelectedObject());
         Answer(IDNO);
         Cmd(EM_MENU_NEW);
         seen.push_back(Dlg().CacheFile());
       }});
  // Cancelling the name dialog creates the proposed name.
  EXPECT_EQ(seen, (std::vector<std::string>{"cache_0.ca", "i_random", "random_1", "i_random:random_1", "cache_2.ca"}));

  h_editmode_dialog fresh;
  for (int i = 0; i < 3; ++i) fresh.ProposeName("i_x");
  EXPECT_EQ(fresh.ProposeName("i_landman"), "i_landman:landman_3");
}

TEST_F(EditmodeTest, CreatedObjectJoinsTypedGroupsAndIsSelected) {
  bool enabled_before = true, enabled_after = false;
  t_strings groups_shown;
  Run(Join(
      {{[&] { enabled_before = is_window_enabled(Item(EM_ID_DELETE)); }}, Create("i_random", "rnd_1, units"), {[&] {
         enabled_after = is_window_enabled(Item(EM_ID_DELETE));
         groups_shown = Rows(EM_ID_GROUPS, true);
         EXPECT_EQ(Dlg().SelectedObject(), "i_random:rnd_1");
         EXPECT_EQ(Rows(EM_ID_OBJECTS), t_strings{"i_random:rnd_1"});
         EXPECT_FALSE(Dlg().IsSaved());
         EXPECT_EQ(Dlg().CurrentGroup(), "all");
         t_strings classes;
         Level().ListClasses(classes);
         std::sort(classes.begin(), classes.end());
         EXPECT_EQ(Rows(EM_ID_CLASSES), classes);
       }}}));
  EXPECT_FALSE(enabled_before);
  EXPECT_TRUE(enabled_after);
  EXPECT_EQ(groups_shown, (t_strings{"all", "units"}));
  EXPECT_EQ(Members("units"), t_strings{"i_random:rnd_1"});
  EXPECT_EQ(Members("all"), t_strings{"i_random:rnd_1"});
}

TEST_F(EditmodeTest, GroupCommandsAddRemoveAndKeepAll) {
  Run(Join({Create("i_random", "r"),
            {[&] { Cmd(EM_ID_ADD_TO_GROUPS); }, [] { TypeName("a ,b, c"); },
             [&] {
               EXPECT_EQ(Groups(), (t_strings{"a", "all", "b", "c"}));
               // An empty text adds the object to no group (OK does nothing, Cancel gives "").
               Cmd(EM_ID_ADD_TO_GROUPS);
             },
             [] {
               TypeName("");
               CancelName();
             },
             [&] {
               EXPECT_EQ(Groups(), (t_strings{"a", "all", "b", "c"}));
               // Removing from the current group does nothing while it is "all".
               Cmd(EM_ID_REMOVE_FROM_GROUP);
               EXPECT_EQ(Members("all"), t_strings{"i_random:r"});
               PickGroup("b");
               EXPECT_EQ(Dlg().CurrentGroup(), "b");
               EXPECT_EQ(Dlg().SelectedObject(), "i_random:r");
               Cmd(EM_ID_REMOVE_FROM_GROUP);
               EXPECT_EQ(Groups(), (t_strings{"a", "all", "c"}));
               EXPECT_EQ(Members("all"), t_strings{"i_random:r"});
               // Deleting group "a" deletes its member, the last object: the empty state.
               PickGroup("a");
               Answer(IDYES);
               Cmd(EM_ID_DELETE_GROUP);
               EXPECT_TRUE(Groups().empty());
               EXPECT_TRUE(Dlg().IsEmpty());
             }}}));
}

TEST_F(EditmodeTest, DeletingTheLastObjectReturnsToTheEmptyState) {
  std::vector<int> enabled, grayed;
  Run(Join({Create("i_random", "r"), {[&] {
              Cmd(EM_ID_DELETE);
              for (uint32_t id : LEVEL_BUTTONS) enabled.push_back(is_window_enabled(Item(id)) ? 1 : 0);
              for (uint32_t id : LEVEL_MENU_ITEMS)
                grayed.push_back((get_menu_state(get_menu(Window()), id, MF_BYCOMMAND) & MF_GRAYED) ? 1 : 0);
            }}}));
  EXPECT_TRUE(Dlg().IsEmpty());
  EXPECT_TRUE(Dlg().IsSaved());
  EXPECT_EQ(enabled, std::vector<int>(std::size(LEVEL_BUTTONS), 0));
  EXPECT_EQ(grayed, std::vector<int>(std::size(LEVEL_MENU_ITEMS), 1));
  EXPECT_TRUE(Groups().empty());
}

TEST_F(EditmodeTest, RecreateRestoresDefaultsAndResetSendsDefaults) {
  const std::string fresh_random = DefaultData("i_random:r");
  std::string seeded = fresh_random;
  ASSERT_GE(seeded.size(), 4u);
  seeded[seeded.size() - 4] = 5;  // the seed, saved last
  std::string probe_data = DefaultData("i_mark:t");
  WriteCache("level.ca", "", {{"i_random:r", seeded}, {"i_mark:t", probe_data}});
  std::string before, after;
  uint32_t value = 0;
  bool saved_after_reset = true;
  Run({[&] { OpenStep("level.ca"); },
       [&] {
         EXPECT_TRUE(Dlg().IsSaved());
         Pick(EM_ID_OBJECTS, "i_random:r");
         h_object* r = nullptr;
         Level().FindObject("i_random:r", &r);
         before = SavedBytes(r);
         Cmd(EM_ID_RECREATE);
         Level().FindObject("i_random:r", &r);
         after = SavedBytes(r);
         Pick(EM_ID_OBJECTS, "i_mark:t");
         Answer(IDNO);  // the save prompt of a later command is not wanted
         Cmd(EM_ID_RESET);
         saved_after_reset = Dlg().IsSaved();
         h_object* t = nullptr;
         Level().FindObject("i_mark:t", &t);
         value = static_cast<i_probe*>(t)->GetValue();
       }});
  EXPECT_EQ(before, seeded);
  EXPECT_EQ(after, fresh_random);
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(saved_after_reset);
}

TEST_F(EditmodeTest, AddLoadsASecondCacheKeepingTheSelection) {
  MakeCache("one.ca", "", {"i_random:a", "i_random:b"});
  MakeCache("two.ca", "", {"i_random:c"});
  Run({[&] { OpenStep("one.ca"); },
       [&] {
         Pick(EM_ID_OBJECTS, "i_random:b");
         AnswerFile(false, "two.ca");
         Cmd(EM_MENU_ADD);
         EXPECT_EQ(Dlg().SelectedObject(), "i_random:b");
         EXPECT_FALSE(Dlg().IsSaved());
         EXPECT_EQ(Rows(EM_ID_OBJECTS), (t_strings{"i_random:a", "i_random:b", "i_random:c"}));
       }});
}

TEST_F(EditmodeTest, LinkDialogRenamesLinksAndKeepsAnEmptiedName) {
  t_strings rows_class, rows_name;
  Run(Join({Create("i_window", "window"),
            {[&] { Cmd(EM_ID_LINKS); },
             [&] {
               t_window list = get_dlg_item(LinkDialog(), LINK_ID_LIST);
               for (int32_t r = 0; r < 3; ++r) {
                 rows_class.push_back(h_dialog::GetListViewText(list, r, 0));
                 rows_name.push_back(h_dialog::GetListViewText(list, r, 1));
               }
               user_click_list_cell(list, 2, 1);
               set_window_text(get_focus(), "clock");
               user_key(VK_RETURN);
               user_click_list_cell(list, 0, 1);
               set_window_text(get_focus(), "");
               user_key(VK_RETURN);
               send_message(LinkDialog(), WM_COMMAND, make_wparam(LINK_ID_OK, 0), 0);
             }}}));
  EXPECT_EQ(rows_class, (t_strings{"i_generprior", "i_physprior", "i_timer"}));
  EXPECT_EQ(rows_name, (t_strings{"generprior", "physprior", "timer"}));
  h_object* window = nullptr;
  ASSERT_EQ(Level().FindObject("i_window:window", &window), 0);
  t_strings links;
  Level().ListLinks(window, links, false);
  EXPECT_EQ(links, (t_strings{"i_generprior:generprior", "i_physprior:physprior", "i_timer:clock"}));
}

TEST_F(EditmodeTest, CheckLinksReportsUnlinkedAndMissingEntryElseCongratulates) {
  MakeCache("window.ca", "", {"i_window:window"});
  MakeCache("full.ca", "i_window:window",
            {"i_window:window", "i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"});
  testing::internal::CaptureStderr();
  Run({[&] { OpenStep("window.ca"); },
       [&] {
         Cmd(EM_MENU_CHECK);
         OpenStep("full.ca");
       },
       [&] { Cmd(EM_MENU_CHECK); }});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read("out/check.rep"),
            "Check report\nUnlinked 3 links!\nNo entry!\n\n"
            "   1. i_window:window, i_generprior:generprior\n"
            "   2. i_window:window, i_physprior:physprior\n"
            "   3. i_window:window, i_timer:timer\n");
  // The report viewer was asked to show it (without a viewer the path is printed).
  EXPECT_NE(err.find("out/check.rep"), std::string::npos);
  const auto& shown = ui_shown_log();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "message_box: Conglaturations!: Check sucessfull!"), shown.end());
}

TEST_F(EditmodeTest, CreateWithLinksReportsWhatNoModuleOffers) {
  Run({[&] {
         Pick(EM_ID_CLASSES, "i_needy");
         Cmd(EM_MENU_CREATE_WITH_LINKS);
       },
       [] { TypeName("n"); }});
  EXPECT_EQ(Read("out/create.rep"), "Creation report\nDon't created 1 objects!\n\n   1. i_absent:absent\n");
  EXPECT_EQ(Members("all"), t_strings{"i_needy:n"});
}

TEST_F(EditmodeTest, DamagedRecordIsReportedAndTheRestLoads) {
  std::string data = DefaultData("i_random:b");
  WriteCache("damaged.ca", "", {{"i_random:a", DefaultData("i_random:a")}, {"i_random:b", data + "xxxx"}});
  testing::internal::CaptureStderr();
  Run({[&] { OpenStep("damaged.ca"); }});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read("out/load.rep"), "Load report\nDamaged 1 objects!\n\n   1. i_random:b\n");
  EXPECT_EQ(Members("all"), (t_strings{"i_random:a", "i_random:b"}));
}

TEST_F(EditmodeTest, AnOpenedLevelShowsItsObjectsWithTheLevelControlsEnabled) {
  MakeCache("level.ca", "i_random:a", {"i_random:a", "i_random:b"});
  std::vector<int> enabled;
  bool empty = true;
  Run({[&] {
    OpenStep("level.ca");
    for (uint32_t id : LEVEL_BUTTONS) enabled.push_back(is_window_enabled(Item(id)) ? 1 : 0);
    empty = Dlg().IsEmpty();
  }});
  EXPECT_FALSE(empty);
  EXPECT_EQ(enabled, std::vector<int>(std::size(LEVEL_BUTTONS), 1));
}

// A level file not read whole (a record of a class no module offers ends the load; a damaged
// record is skipped) shows what was read, says so, and is saved under another name only: saving
// over it would lose the records the level lacks.
TEST_F(EditmodeTest, ALevelNotReadWholeIsSavedUnderAnotherNameOnly) {
  struct t_case {
    const char* file;
    std::vector<t_record> records;
    t_strings members;  // what the level holds after the load
    const char* told;   // the box that says so at load, or null when the load report does
  };
  const std::string a = DefaultData("i_random:a"), c = DefaultData("i_random:c");
  const t_case cases[] = {
      {"unknown.ca",
       {{"i_random:a", a}, {"i_nosuch:x", "zz"}, {"i_random:c", c}},
       {"i_random:a"},
       "message_box: Load level: unknown.ca could not be read whole: the level holds only the objects read before the "
       "fault. Save it under another name."},
      {"damaged.ca",
       {{"i_random:a", a}, {"i_random:b", DefaultData("i_random:b") + "xxxx"}, {"i_random:c", c}},
       {"i_random:a", "i_random:b", "i_random:c"},
       nullptr},
  };
  for (const t_case& k : cases) WriteCache(k.file, "i_random:a", k.records);
  testing::internal::CaptureStderr();
  for (const t_case& k : cases) {
    SCOPED_TRACE(k.file);
    const std::string original = Read(k.file);
    const std::string other = std::string("other_") + k.file;
    Run({[&] {
      OpenStep(k.file);
      EXPECT_EQ(Members("all"), k.members);
      EXPECT_EQ(Rows(EM_ID_OBJECTS), k.members);
      EXPECT_FALSE(Dlg().IsEmpty());
      EXPECT_TRUE(is_window_enabled(Item(EM_ID_DELETE)));
      EXPECT_EQ(Dlg().Entry(), "i_random:a");
      const auto& shown = ui_shown_log();
      if (k.told) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), k.told), shown.end());
      }
      // The file is not proposed, and neither its name nor another path to it is taken.
      for (const std::string& path : {std::string(k.file), folder + "/./" + k.file}) {
        AnswerFile(true, path);
        Cmd(EM_MENU_SAVE);
        EXPECT_EQ(shown.end()[-2], "save_file: ");
        EXPECT_EQ(shown.back(),
                  "message_box: Save level: " + path + " was not read whole: save the level under another name.");
      }
      AnswerFile(true, other);
      Cmd(EM_MENU_SAVE);
      EXPECT_TRUE(Dlg().IsSaved());
      EXPECT_EQ(Dlg().CacheFile(), other);
    }});
    EXPECT_EQ(Read(k.file), original);
    EXPECT_TRUE(Exists(other));
    DropEditor();
    NewEditor();
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(EditmodeTest, SavingAGroupAloneAndSavingAnOpenedCacheUnchanged) {
  // Records in name order, the order a save writes them in.
  MakeCache("level.ca", "i_random:a", {"i_mark:c, units", "i_random:a", "i_random:b, units"});
  Run({[&] { OpenStep("level.ca"); },
       [&] {
         AnswerFile(true, "same.ca");
         Cmd(EM_MENU_SAVE);
         PickGroup("units");
         Answer(IDNO);
         AnswerFile(true, "units.ca");
         Cmd(EM_MENU_SAVE);
         EXPECT_TRUE(Dlg().IsSaved());
       }});
  EXPECT_EQ(Read("same.ca"), Read("level.ca"));
  h_objman check("", "bin");
  ASSERT_EQ(check.LoadCache("units.ca", nullptr, false, nullptr), 0);
  t_strings all;
  check.ListObjects(all, "all");
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (t_strings{"i_mark:c", "i_random:b"}));
}

TEST_F(EditmodeTest, FailedSaveWarnsAndLeavesTheLevelUnsaved) {
  std::filesystem::create_directories("taken.ca");  // a folder: the cache cannot be written there
  bool saved = true;
  Run(Join({Create("i_random", "r"), {[&] {
              AnswerFile(true, "taken.ca");
              Cmd(EM_MENU_SAVE);
              saved = Dlg().IsSaved();
            }}}));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(Dlg().Recent().empty());
  const auto& shown = ui_shown_log();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "message_box: Error: Unable to save the level."), shown.end());
}

TEST_F(EditmodeTest, MenuOffersTheLevelAndTheObjectCommandsInTwoPopups) {
  // Each popup's rows by id: 0 a separator, MENU_NOT_FOUND a popup nested in it.
  std::vector<std::string> titles;
  std::vector<std::vector<uint32_t>> popups;
  Run({[&] {
    const t_menu bar = get_menu(Window());
    for (int32_t p = 0; p < get_menu_item_count(bar); ++p) {
      titles.push_back(get_menu_string(bar, static_cast<uint32_t>(p), MF_BYPOSITION));
      const t_menu popup = get_sub_menu(bar, p);
      std::vector<uint32_t> ids;
      for (int32_t i = 0; popup && i < get_menu_item_count(popup); ++i) ids.push_back(get_menu_item_id(popup, i));
      popups.push_back(ids);
    }
  }});
  EXPECT_EQ(titles, (std::vector<std::string>{"Level", "Object"}));
  ASSERT_EQ(popups.size(), 2u);
  // The recent levels go between the two separators at positions 7 and 8.
  EXPECT_EQ(popups[0], (std::vector<uint32_t>{123, 126, 146, 122, 0, 128, 142, 0, 0, 138}));
  EXPECT_EQ(popups[1], (std::vector<uint32_t>{129, 263, 130, 131, 132, 137, 133, 134, 135, 139}));
}

TEST_F(EditmodeTest, RecentLevelsKeepOrderLimitAndSurviveARestart) {
  Run(Join({Create("i_random", "r"), {[&] {
              // Nine saves: the same path twice keeps one entry, the ninth drops the oldest.
              for (const char* path :
                   {"1.ca", "2.ca", "3.ca", "4.ca", "5.ca", "6.ca", "7.ca", "8.ca", "2.ca", "with blank.ca"}) {
                AnswerFile(true, path);
                Cmd(EM_MENU_SAVE);
              }
              const t_menu popup = get_sub_menu(get_menu(Window()), 0);
              EXPECT_EQ(get_menu_string(popup, EDITMODE_RECENT_POSITION, MF_BYPOSITION), "with blank.ca");
              EXPECT_EQ(get_menu_item_id(popup, EDITMODE_RECENT_POSITION + 7), EM_MENU_RECENT_FIRST + 7);
            }}}));
  const t_strings expected{"with blank.ca", "2.ca", "8.ca", "7.ca", "6.ca", "5.ca", "4.ca", "3.ca"};
  EXPECT_EQ(Dlg().Recent(), expected);
  EXPECT_EQ(Read("out/recent.txt"), "with blank.ca\n2.ca\n8.ca\n7.ca\n6.ca\n5.ca\n4.ca\n3.ca\n");

  // A new editor reads the list back; an entry whose file is gone is dropped when chosen.
  std::filesystem::remove("8.ca");
  DropEditor();
  NewEditor();
  Run({[&] {
    EXPECT_EQ(Dlg().Recent(), expected);
    // The menu a person opens holds them, in order, with their ids.
    const t_menu popup = get_sub_menu(get_menu(Window()), 0);
    ASSERT_NE(popup, nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
      const int32_t position = EDITMODE_RECENT_POSITION + static_cast<int32_t>(i);
      EXPECT_EQ(get_menu_string(popup, static_cast<uint32_t>(position), MF_BYPOSITION), expected[i]);
      EXPECT_EQ(get_menu_item_id(popup, position), EM_MENU_RECENT_FIRST + i);
    }
    Cmd(EM_MENU_RECENT_FIRST + 2);
    Cmd(EM_MENU_RECENT_FIRST);
    EXPECT_EQ(Members("all"), t_strings{"i_random:r"});
  }});
  EXPECT_EQ(Read("out/recent.txt"), "with blank.ca\n2.ca\n7.ca\n6.ca\n5.ca\n4.ca\n3.ca\n");
}

TEST_F(EditmodeTest, EntryMissingFromTheCacheShowsNothingAndDoesNotRun) {
  MakeCache("level.ca", "i_mark:gone", {"i_mark:mark"});
  Run({[&] {
    OpenStep("level.ca");
    EXPECT_EQ(get_window_text(Item(EM_ID_ENTRY_LABEL)), "");
    Cmd(EM_ID_RUN);
  }});
  EXPECT_EQ(Dlg().Entry(), "");
  EXPECT_FALSE(Exists("host.log"));
}

TEST_F(EditmodeTest, RunLevelLinksRunsAndReloadsTheLevel) {
  MakeCache("level.ca", "i_mark:mark", {"i_mark:mark", "i_mark:peer"});
  h_object* before = nullptr;
  h_object* after = nullptr;
  size_t count_after = 0;
  Run({[&] {
    OpenStep("level.ca");
    EXPECT_EQ(get_window_text(Item(EM_ID_ENTRY_LABEL)), "i_mark:mark");
    Level().FindObject("i_mark:mark", &before);
    Cmd(EM_ID_RUN);
    Level().FindObject("i_mark:mark", &after);
    count_after = Members("all").size();
    EXPECT_TRUE(Dlg().IsSaved());
  }});
  // The probe resolved its link before it ran.
  EXPECT_EQ(Read("host.log"), "mark i_mark:mark peer=i_mark:peer\n");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(static_cast<i_probe*>(after)->GetRuns(), 0);  // a new object, read from the file
  EXPECT_EQ(count_after, 2u);
  (void)before;
}

TEST_F(EditmodeTest, ErrorOfTheLevelLeavesTheEditorAfterTheReload) {
  MakeCache("level.ca", "i_mark:throw8", {"i_mark:throw8"});
  plat::set_user_steps({[&] {
    OpenStep("level.ca");
    Cmd(EM_ID_RUN);
  }});
  try {
    editor->Message(MSG_RUN, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), 8);
    EXPECT_EQ(e.GetText(), "thrown by a test object");
  }
  EXPECT_EQ(Members("all"), t_strings{"i_mark:throw8"});
  EXPECT_EQ(Dlg().Entry(), "i_mark:throw8");
}

// The property dialog answers the same whichever way it closes: the level is unsaved only when
// the object's parameters changed, so opening and cancelling (or OK with nothing changed) asks
// nothing at exit.
TEST_F(EditmodeTest, EditParametersMarksTheLevelUnsavedOnlyWhenAValueChanged) {
  struct t_case {
    const char* what;
    const char* typed;  // typed into the "Plants" row; null: nothing typed
    uint32_t button;    // OK (1044) or Cancel (1045)
    bool saved;
  };
  const t_case cases[] = {
      {"cancel", nullptr, 1045, true},
      {"ok unchanged", nullptr, 1044, true},
      {"typed then cancel", "7", 1045, true},
      {"typed then ok", "7", 1044, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    bool saved = !c.saved;
    std::string caption;
    Run(Join({Create("i_floraeff", "flora"),
              {[&] {
                 Answer(IDNO);
                 AnswerFile(true, "f.ca");
                 Cmd(EM_MENU_SAVE);
                 Cmd(EM_ID_EDIT);
               },
               [&] {
                 caption = get_window_text(dialog_test::t_prop_dialog_user::Dialog());
                 if (c.typed) dialog_test::t_prop_dialog_user::TypeInto(2, c.typed);
                 send_message(dialog_test::t_prop_dialog_user::Dialog(), WM_COMMAND, make_wparam(c.button, 0), 0);
               },
               [&] { saved = Dlg().IsSaved(); }}}));
    EXPECT_EQ(caption, "Properties");
    EXPECT_EQ(saved, c.saved);
    DropEditor();
    NewEditor();
  }
}
