// The patch manager: its saved settings, and patch lists applied in a patch world run by the
// start mode as a real bin/core process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "batch_fixture.h"
#include "dialog_fixture.h"
#include "h_dialog.h"
#include "h_factory.h"
#include "h_prop_dialog.h"
#include "path_rule.h"
#include "prop_dialog_user.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"
#include "tools/patch_files.h"
#include "ui_user.h"

namespace {

namespace fs = std::filesystem;

// Both slashes count as separators, so a path that starts with either is refused, as are drive
// letters, control bytes and "..", even at the end of a name as in "x..". An empty field passes
// this check; the patch run refuses it separately as naming no file or folder.
TEST(PatchRuleTest, FieldsThatLeaveTheirFolder) {
  struct {
    const char* field;
    bool inside;
  } cases[] = {
      {"a.txt", true},       {"dir/sub\\f.bin", true}, {"", true},     {".hidden", true},
      {"../x", false},       {"a/../../x", false},     {"x..", false}, {"/etc/passwd", false},
      {"\\share\\f", false}, {"c:\\x", false},         {"C:x", false}, {"a\tb", false},
      {"a\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(field_stays_inside(c.field), c.inside) << c.field;
  // The length is given because a plain C string would end at the zero byte, and the check would
  // then see just "a", which is inside.
  EXPECT_FALSE(field_stays_inside(std::string_view("a\0b", 3)));
}

// What a refused path, a name or a peer's text becomes before it goes to the terminal or a log
// line: control bytes and bytes 0x80 to 0xFF as "\xNN", everything else as it stands.
TEST(PatchRuleTest, ShownTextEscapesControlAndHighBytes) {
  // Texts with a zero byte need an explicit length, or they would be cut there. The literal with
  // \x9B is split in two because a hex escape takes in every hex digit that follows, so "\x9B2J"
  // would read the 2 as part of the escape.
  struct {
    std::string text, shown;
  } cases[] = {
      {"plain/a.txt", "plain/a.txt"},
      {"red\x1B[31m", "red\\x1B[31m"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"del\x7F", "del\\x7F"},
      {"csi\x9B"
       "2J",
       "csi\\x9B2J"},
      {"\x80\xFF", "\\x80\\xFF"},
      {"\xE0\xE1 tank", "\\xE0\\xE1 tank"},
  };
  // The escaped form also serves as the failure message, which keeps raw control bytes off the
  // terminal.
  for (const auto& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(PatchFilesTest, LargeFileIsCopiedInChunks) {
  const std::string folder = test_support::make_temp_dir("copy");
  // Nine MiB in three chunks, the largest of them a full PATCH_COPY_CHUNK, means a chunk size of
  // at least 3 MiB and below 4.5 MiB. A change of that constant beyond this range needs another
  // file size or count here.
  std::string bytes(9u << 20, '\0');
  // The fixed seed gives the same bytes on every run. Varied content makes a lost, repeated or
  // swapped chunk show up in the comparison, which a uniform file would hide.
  std::mt19937 rng(7);
  for (char& c : bytes) c = static_cast<char>(rng());
  test_support::write_file(folder + "/big.bin", bytes);
  ::chmod((folder + "/big.bin").c_str(), 0640);
  // A link at the destination is replaced, not written through.
  test_support::write_file(folder + "/victim.bin", "keep");
  fs::create_symlink(folder + "/victim.bin", folder + "/out.bin");
  t_copy_stats stats;
  ASSERT_TRUE(patch_copy_file(folder + "/big.bin", folder + "/out.bin", &stats));
  EXPECT_EQ(test_support::read_file(folder + "/out.bin"), bytes);
  EXPECT_EQ(test_support::read_file(folder + "/victim.bin"), "keep");
  EXPECT_EQ(stats.chunks, 3u);
  EXPECT_EQ(stats.largest, PATCH_COPY_CHUNK);
  // The copy takes over the permissions of its source, set to 0640 above, and not those of the
  // link's target that stood in the way.
  EXPECT_EQ(fs::status(folder + "/out.bin").permissions(), fs::perms(0640));
  // A folder or a missing file is no source; the destination stays as it was.
  EXPECT_FALSE(patch_copy_file(folder, folder + "/out.bin"));
  EXPECT_FALSE(patch_copy_file(folder + "/none", folder + "/out.bin"));
  EXPECT_EQ(test_support::read_file(folder + "/out.bin"), bytes);
}

TEST(PatchmanObjectTest, SettingsAreSavedAndLoadedByteForByte) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  // The last argument is the reader. Without one the object starts from its defaults, and with
  // one, as for the second object below, it takes its settings from the saved bytes.
  t_create_ctx ctx("patchman", &man, nullptr, nullptr);
  h_object* fresh = GetFactory()->Create("i_patchman", &ctx);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetName(), "i_patchman:patchman");
  // The start value is not 0, so the 0 expected below must have been written by the save.
  int32_t result = -1;
  const std::string defaults = SavedBytes(fresh, &result);
  EXPECT_EQ(result, 0);
  // The saved order is the link to the archive manager, then the temporary, patch and installation
  // folders, the patch list and the pack name. The property dialog shows the last two the other
  // way round.
  t_stream_builder expected({"i_arcman:arcman"});
  expected.String("ze9patch/")
      .String("patchdata\\")
      .String("./")
      .String("patchdata\\config\\patch.pd")
      .String("ze9.pk1");
  EXPECT_EQ(defaults, expected.Bytes());
  fresh->Message(MSG_DELETE, nullptr);

  // Each value differs from its default and from the others, so a field that was skipped, swapped
  // or reset on loading would change the bytes.
  t_stream_builder own({"i_arcman:other"});
  own.String("t/").String("p/").String("i/").String("c.pd").String("x.pk1");
  const std::string bytes = own.Bytes();
  t_bin_reader reader(bytes);
  t_create_ctx loaded_ctx("patchman", &man, nullptr, &reader);
  h_object* loaded = GetFactory()->Create("i_patchman", &loaded_ctx);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SavedBytes(loaded), bytes);
  // MSG_DEFAULTS brings the defaults back; the link stays.
  EXPECT_EQ(loaded->Message(MSG_DEFAULTS, nullptr), 0);
  t_stream_builder reset({"i_arcman:other"});
  reset.String("ze9patch/").String("patchdata\\").String("./").String("patchdata\\config\\patch.pd").String("ze9.pk1");
  EXPECT_EQ(SavedBytes(loaded), reset.Bytes());
  loaded->Message(MSG_DELETE, nullptr);
}

// A test first calls SavePatchWorld, which writes the world to patch.ca, and then Apply, which
// writes the list and starts a process on that cache. Apply writes to patch.pd whatever list path
// the world was saved with. A failed ASSERT inside SavePatchWorld leaves that function alone, and
// the test itself goes on.
class PatchTest : public BatchTest {
 protected:
  // A patch world saved as patch.ca: the archive manager and the patch manager with the given
  // temporary folder, patch folder (by default "pd/"), installation folder ("inst/") and patch
  // list (patch.pd).
  void SavePatchWorld(const std::string& temp, bool with_arcman = true, const std::string& patch = "pd/",
                      const std::string& install = "inst/", const std::string& list = "patch.pd") {
    h_objman man("", game + "/bin");
    if (with_arcman) {
      ASSERT_NE(CreateWith(man, "i_arcman:arcman"), nullptr);
    }
    // The link to i_arcman:arcman is written even when that object was not created, which is how a
    // world with a missing archive manager is made.
    t_stream_builder b({"i_arcman:arcman"});
    b.String(temp).String(patch).String(install).String(list).String("ze9.pk1");
    ASSERT_NE(CreateWith(man, "i_patchman:patchman", b), nullptr);
    ASSERT_EQ(man.SaveCache(Path("patch.ca"), "i_patchman:patchman", nullptr), 0);
  }

  t_tool_run Apply(const std::string& list) {
    test_support::write_file(Path("patch.pd"), list);
    return RunGame({"i_startmode:startmode, bin,-p:patch.ca"});
  }
};

TEST_F(PatchTest, BlocksRunInFixedOrder) {
  SavePatchWorld("tmp/");
  fs::create_directories(Path("inst"));
  test_support::write_file(Path("pd/a.txt"), "new");
  test_support::write_file(Path("tmp/gone.txt"), "old");
  // The pack lies in the temporary folder because data patch lines look for their packs there.
  ASSERT_EQ(SaveRecord(Path("tmp/pack.pk1"), "seed", "s", 1, 1, 1), 0);
  // The blocks stand in the list as install, main, data but run as data, main, install. Main patch
  // lines work on the temporary folder and install lines on the installation folder. An unknown
  // operation gives a warning, and removing a file that does not exist reports no error.
  t_tool_run run = Apply(
      "{install_patch; 2, made; }\n"
      "{main_patch; 1, a.txt, a.txt; 7, x, y; 0, gone.txt; 0, never.txt; }\n"
      "{data_patch; -l -pack.pk1; -l -nosuch.pk1; -l -..\\pack.pk1; }\n");
  EXPECT_EQ(run.status, 2);  // the data patch's failures
  EXPECT_EQ(run.out,
            "Load data patch\n"
            "ERROR:Data patch failed: -l -nosuch.pk1\n"
            "ERROR:Data patch failed: -l -..\\pack.pk1\n"
            "Load main patch\n"
            "Process 1, a.txt, a.txt\nCopy file form pd/a.txt to tmp/a.txt\n"
            "Process 7, x, y\nWARNING: Unknown operation!\n"
            "Process 0, gone.txt\nRemove file tmp/gone.txt\n"
            "Process 0, never.txt\nRemove file tmp/never.txt\n"
            "Load install patch\n"
            "Process 2, made\nCreate directory inst/made\n" +
                END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path("tmp/a.txt")), "new");
  EXPECT_FALSE(fs::exists(Path("tmp/gone.txt")));
  EXPECT_TRUE(fs::is_directory(Path("inst/made")));
}

TEST_F(PatchTest, FoldersAndConfinement) {
  SavePatchWorld("t/");
  test_support::write_file(Path("pd/dir/one.txt"), "1");
  test_support::write_file(Path("pd/dir/two.txt"), "2");
  test_support::write_file(Path("pd/dir/sub/three.txt"), "3");
  test_support::write_file(Path("t/rd/f.txt"), "f");
  test_support::write_file(Path("t/rd/s/g.txt"), "g");
  test_support::write_file(Path("elsewhere/keep.txt"), "k");
  fs::create_directory_symlink(Path("elsewhere"), Path("t/lnk"));
  // One hundred bytes is well above the 8 bytes from which a record carries codec flags, so the
  // delta flag can be seen on it.
  test_support::write_file(Path("src/long.txt"), std::string(100, 'a'));
  ASSERT_EQ(SaveRecord(Path("t/p.pk1"), "seed", "s", 1, 1, 1), 0);
  // A copy line names its target first and its source second: "4, cd/, dir/" copies from pd/dir/
  // to t/cd/. The last three lines leave the folder once through the target, once through the
  // source and once through a drive letter.
  t_tool_run run = Apply(
      "{data_patch; -c -p.pk1; -a -p.pk1 -src\\*.*; }\n"
      "{main_patch; 4, cd/, dir/; 3, rd/; 3, lnk/; 1, ../evil.txt, a.txt; 1, x.txt, /etc/passwd; 0, c:\\x; }\n");
  // A refused line has no "Copy file" or "Remove file" text because the check comes before the
  // step. Removing rd/ reports an error since its sub-folder s keeps it from going, although its
  // direct file is deleted.
  EXPECT_EQ(run.out,
            "Load data patch\n"
            "Load main patch\n"
            "Process 4, cd/, dir/\nCopy directory t/cd/\n"
            "Process 3, rd/\nRemove directory t/rd/\nERROR:Unable to remove directory t/rd/!\n"
            "Process 3, lnk/\nRemove directory t/lnk/\nERROR:Unable to remove directory t/lnk/!\n"
            "Process 1, ../evil.txt, a.txt\nERROR:Path ../evil.txt leaves its folder, skipped!\n"
            "Process 1, x.txt, /etc/passwd\nERROR:Path /etc/passwd leaves its folder, skipped!\n"
            "Process 0, c:\\x\nERROR:Path c:\\x leaves its folder, skipped!\n" +
                END_PROMPT);
  // Copy directory takes the direct files only.
  EXPECT_EQ(test_support::read_file(Path("t/cd/one.txt")), "1");
  EXPECT_EQ(test_support::read_file(Path("t/cd/two.txt")), "2");
  EXPECT_FALSE(fs::exists(Path("t/cd/sub")));
  // Remove directory empties the folder of its files, keeps its sub-folders, and leaves a link's
  // target alone.
  EXPECT_FALSE(fs::exists(Path("t/rd/f.txt")));
  EXPECT_TRUE(fs::exists(Path("t/rd/s/g.txt")));
  EXPECT_TRUE(fs::exists(Path("elsewhere/keep.txt")));
  EXPECT_FALSE(fs::exists(Path("evil.txt")));
  // The delta flag of the first data_patch line stays set for the second.
  h_archive pack;
  ASSERT_EQ(pack.Open(Path("t/p.pk1")), 0);
  // The record is named after src/long.txt without folder or extension.
  t_archive_entry e("long", 0, 0, 0, nullptr, 0);
  ASSERT_NE(pack.IsPresent(e), 2);
  EXPECT_EQ(e.flags, 1u);
}

// A line that names the base folder itself, or reaches outside through a link (a linked folder
// on the target's way, a linked source file), is refused; the run ends with a failure status.
TEST_F(PatchTest, TheBaseItselfAndLinksThatLeadOutAreRefused) {
  SavePatchWorld("tmp/");
  test_support::write_file(Path("inst/keep.txt"), "k");
  test_support::write_file(Path("elsewhere/secret.txt"), "s");
  // The name data/evil.txt looks harmless as text, and only the file system shows that data leads
  // to elsewhere. This link sits on the way to a target; the one below is a source file itself.
  fs::create_directory_symlink(Path("elsewhere"), Path("inst/data"));
  test_support::write_file(Path("pd/a.txt"), "a");
  fs::create_symlink(Path("elsewhere/secret.txt"), Path("pd/linked.txt"));
  // The lines "3, ", "3, ." and "3, ./" all mean the installation folder itself, and removing it
  // would take keep.txt along. "4, copy, " has an empty source, which is the patch folder itself.
  // The last line is valid and comes after the refused ones to show that they do not stop the
  // list.
  t_tool_run run = Apply(
      "{install_patch; 3, ; 3, .; 3, ./; 4, copy, ; 1, data/evil.txt, a.txt; 1, b.txt, linked.txt; "
      "1, c.txt, a.txt; }\n");
  // A refused base is quoted as it was written in the list, while a link is reported with the
  // joined path, such as inst/data/evil.txt, because that check needs the real location.
  for (const char* line :
       {"ERROR:Path \"\" names no file or folder, skipped!", "ERROR:Path \".\" names no file or folder, skipped!",
        "ERROR:Path \"./\" names no file or folder, skipped!",
        "ERROR:Path inst/data/evil.txt leads outside its folder through a link, skipped!",
        "ERROR:Path pd/linked.txt leads outside its folder through a link, skipped!"})
    EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(test_support::read_file(Path("inst/keep.txt")), "k");
  EXPECT_FALSE(fs::exists(Path("elsewhere/evil.txt")));
  EXPECT_FALSE(fs::exists(Path("inst/b.txt")));
  EXPECT_EQ(test_support::read_file(Path("inst/c.txt")), "a");  // a sound line still runs
}

// A cache chooses the folders and the list: one that lies outside the game folder (absolute,
// climbing out, through a link) stops the run before any step, so no file outside is removed or
// copied over. An absolute folder inside the game folder, as the folder picker gives it, works.
TEST_F(PatchTest, FoldersAndListOutsideTheGameFolderPatchNothing) {
  const std::string outside = test_support::make_temp_dir("outside");
  test_support::write_file(outside + "/victim.txt", "mine");
  test_support::write_file(outside + "/pd/evil.txt", "evil");
  // This list is valid for the outside folder, so if it were read there, victim.txt would be at
  // risk.
  test_support::write_file(outside + "/patch.pd", "{install_patch; 0, victim.txt; }\n");
  test_support::write_file(Path("pd/evil.txt"), "evil");
  fs::create_directory_symlink(outside, Path("linked"));
  // The list both removes victim.txt and copies evil.txt over it, so either step taken in the
  // outside folder would change the text "mine" checked after every case.
  const std::string list = "{install_patch; 0, victim.txt; 1, victim.txt, evil.txt; }\n";
  // Each case spoils one setting and leaves the others sound, so the message must name that very
  // setting. In the last case the folder name holds a control byte: it is refused with the same
  // words, and the byte is shown escaped.
  struct {
    std::string temp, patch, install, list, refused;
  } cases[] = {
      {"tmp/", "pd/", outside + "/", "patch.pd", "installation directory " + outside + "/"},
      {"tmp/", "pd/", "../" + fs::path(outside).filename().string() + "/", "patch.pd",
       "installation directory ../" + fs::path(outside).filename().string() + "/"},
      {"tmp/", "pd/", "linked/", "patch.pd", "installation directory linked/"},
      {"tmp/", outside + "/pd/", "inst/", "patch.pd", "patch directory " + outside + "/pd/"},
      {outside + "/", "pd/", "inst/", "patch.pd", "temporary directory " + outside + "/"},
      {"tmp/", "pd/", "inst/", outside + "/patch.pd", "patch config file " + outside + "/patch.pd"},
      {"tmp/", "pd/", "in\x1Bst/", "patch.pd", "installation directory in\\x1Bst/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    SavePatchWorld(c.temp, true, c.patch, c.install, c.list);
    const t_tool_run run = Apply(list);
    // The whole output is compared, so no "Load" or "Process" line may come before the refusal.
    EXPECT_EQ(run.out, "ERROR:The " + c.refused + " lies outside the game folder!\n" + END_PROMPT);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(test_support::read_file(outside + "/victim.txt"), "mine");
  }
  // The game folder's own absolute path is inside it.
  test_support::write_file(Path("inst/victim.txt"), "old");
  // The same kind of absolute path is accepted when it lies under the game folder, for both
  // folders and the list. The old text "old" must then be replaced by "evil".
  SavePatchWorld("tmp/", true, game + "/pd/", game + "/inst/", game + "/patch.pd");
  const t_tool_run run = Apply("{install_patch; 1, victim.txt, evil.txt; }\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(test_support::read_file(Path("inst/victim.txt")), "evil");
}

TEST_F(PatchTest, BaseIsJoinedWithoutSeparator) {
  // The folder is given without a slash at its end, and the parts are simply put together: "tmp"
  // and "a.txt" give "tmpa.txt" in the game folder. A folder setting therefore has to end with its
  // separator.
  SavePatchWorld("tmp");
  test_support::write_file(Path("pd/a.txt"), "a");
  t_tool_run run = Apply("{main_patch; 1, a.txt, a.txt; }\n");
  EXPECT_EQ(run.out, "Load main patch\nProcess 1, a.txt, a.txt\nCopy file form pd/a.txt to tmpa.txt\n" + END_PROMPT);
  EXPECT_EQ(test_support::read_file(Path("tmpa.txt")), "a");
}

TEST_F(PatchTest, ArchiveManagerIsRequired) {
  SavePatchWorld("tmp/", false);
  t_tool_run run = Apply("{main_patch; 2, x; }\n");
  // The missing manager ends the host with status 1 and code 7, written as "0007", and not with
  // the status 2 of failed patch lines.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(test_support::read_file(Path("last_bug.txt")).substr(0, 4), "0007");
}

}  // namespace

namespace {

using namespace plat;
using namespace dialog_test;

class PatchmanDialogTest : public UiFixture, protected t_prop_dialog_user {};

TEST_F(PatchmanDialogTest, LabelsAndBaseFoldersCutToTheirFolderPart) {
  h_objman man("", test_support::make_temp_dir("emptybin"));
  t_create_ctx ctx("patchman", &man, nullptr, nullptr);
  h_object* tool = GetFactory()->Create("i_patchman", &ctx);
  ASSERT_NE(tool, nullptr);
  t_window app = make_app_window();
  set_active_window(app);
  std::vector<std::string> labels;
  // The steps are queued before MSG_EDIT is sent, because the message returns after the dialog has
  // closed. The last step must therefore press OK, or the call would keep waiting.
  set_user_steps({
      [&] {
        // Column 1 holds the label of a row and column 2 its value, which is the cell clicked in
        // the next step.
        for (int32_t row = 0; row < 5; ++row) labels.push_back(h_dialog::GetListViewText(List(), row, 1));
      },
      [] {
        user_click_list_cell(List(), 0, 2);
        user_type("patch/tmp");
        user_key(VK_RETURN);
      },
      [] { user_click(get_dlg_item(Dialog(), PROP_OK_ID)); },
  });
  // The cast to i_resman* comes before the one to an integer, since a base part may lie at another
  // address than the object, and the receiver gets nothing but the number.
  t_msg_data msg(reinterpret_cast<uintptr_t>(static_cast<i_resman*>(&res)), reinterpret_cast<uintptr_t>(app));
  EXPECT_EQ(tool->Message(MSG_EDIT, &msg), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{"Temporary directory for patching", "Patch directory",
                                              "Installation directory", "Pak file name", "Patch config file"}));
  // The typed "patch/tmp" is cut after its last slash to "patch/". The other four settings keep
  // their defaults, so closing the dialog with OK must not alter rows that were not edited.
  t_stream_builder expected({"i_arcman:arcman"});
  expected.String("patch/").String("patchdata\\").String("./").String("patchdata\\config\\patch.pd").String("ze9.pk1");
  EXPECT_EQ(SavedBytes(tool), expected.Bytes());
  tool->Message(MSG_DELETE, nullptr);
}

}  // namespace
