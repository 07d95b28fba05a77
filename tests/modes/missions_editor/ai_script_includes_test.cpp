// The two files every AI script includes: data/scripts/defs.pd (the numbers of the script's
// words) and vars.pd (the variables of its "_vars" block). Shipped in data/demo/data/scripts and
// made by the recipe below (run these tests with CORE_WRITE_DEMO=1 to write them anew after the
// vocabulary changes); a script the editor writes reads with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "h_pdfile.h"
#include "missions_editor/ai/ai_lists.h"
#include "missions_editor/ai/ai_script_file.h"
#include "missions_editor/ai/ai_script_model.h"
#include "missions_editor/map_objects.h"
#include "missions_editor/missions_editor_state.h"
#include "temp_dir.h"

namespace {

// The macro and the path join as adjacent string literals, so CORE_SOURCE_DIR has to be a literal.
// The slash at the end lets a file name be added directly.
const std::string SHIPPED = CORE_SOURCE_DIR "/data/demo/data/scripts/";

// Numbers each list from 0 again, so the same number stands for words of different lists. A word
// put in the middle of a list raises the numbers of those after it, and the shipped defs.pd then
// no longer matches.
std::string DefsRecipe() {
  struct t_list {
    const char* title;
    const t_word_list* words;
  };
  const t_list lists[] = {{"Orders.", &AI_ORDER_WORDS},
                          {"Triggers.", &AI_TRIGGER_WORDS},
                          {"Trigger states.", &AI_TRIGGER_STATES},
                          {"Parameters.", &AI_PARAMETERS},
                          {"Shell types.", &AI_SHELL_TYPES},
                          {"Special weapons.", &AI_SPECIAL_WEAPONS},
                          {"Work types.", &AI_WORK_TYPES},
                          {"Logical operations.", &AI_LOGICAL_OPERATIONS},
                          {"Modifiers.", &AI_MODIFIERS},
                          {"Values of mod_move.", &AI_MODIFIER_VALUES[0]},
                          {"Values of mod_fire.", &AI_MODIFIER_VALUES[1]},
                          {"Values of mod_mode.", &AI_MODIFIER_VALUES[2]},
                          {"Values of mod_formation.", &AI_MODIFIER_VALUES[3]},
                          {"Values of mod_scan.", &AI_MODIFIER_VALUES[4]},
                          {"Values of mod_trace.", &AI_MODIFIER_VALUES[5]},
                          {"Sides.", &AI_SIDES}};
  std::string out = "// The numbers of the words of the AI scripts, by their place in each list.\n";
  for (const t_list& list : lists) {
    out += "// " + std::string(list.title) + "\n";
    // The index is the number: the third word of a list becomes "#define <word> 2".
    for (size_t i = 0; i < list.words->count; ++i)
      out += "#define " + std::string((*list.words)[i]) + " " + std::to_string(i) + "\n";
  }
  return out;
}

std::string VarsRecipe() {
  return "// The variables of the \"_vars\" block of the AI scripts: the speeds that orders name (km/h).\n"
         "speed1, t_float32, 10.0;\n"
         "speed2, t_float32, 20.0;\n"
         "speed3, t_float32, 40.0;\n";
}

// Compares whole texts, so a changed space or line end in a shipped file fails as well as a
// changed number.
TEST(AiScriptIncludesTest, ShippedIncludesAreMadeByTheRecipe) {
  const std::pair<std::string, std::string> files[] = {{"defs.pd", DefsRecipe()}, {"vars.pd", VarsRecipe()}};
  for (const auto& [name, text] : files) {
    // The variable needs no particular value: getenv gives a non-null pointer even when it is set
    // to nothing. The files are written before the comparison, which then reads the new ones.
    if (std::getenv("CORE_WRITE_DEMO")) {
      std::filesystem::create_directories(SHIPPED);
      test_support::write_file(SHIPPED + name, text);
    }
    EXPECT_EQ(test_support::read_file(SHIPPED + name), text)
        << "data/demo/data/scripts/" << name << " is out of date: run this test with CORE_WRITE_DEMO=1";
  }
}

TEST(AiScriptIncludesTest, ScriptTheEditorWritesReadsWithThem) {
  const std::string folder = test_support::make_temp_dir("scripts");
  t_missions_editor_state state;
  // The script names its includes without a folder, so they are copied beside it.
  for (const char* name : {"defs.pd", "vars.pd"}) test_support::copy_file(SHIPPED + name, folder + "/" + name);
  for (size_t d = 0; d < 5; ++d) make_default_order(d, append_record(state.whole_map.orders, new t_ai_order{}));
  state.ai_scripts = t_ai_scripts{};
  state.ai_scripts.count = 1;
  copy_field(state.ai_scripts.slot[0].Name, AI_ORDER_TEXT, "i_aicommander:c1");
  // A script slot holds pointers to orders, so the order has to be in the map's list before it is
  // looked up here.
  state.ai_scripts.slot[0].order[0] = find_ai_order(state, "fw");
  state.ai_scripts.slot[0].count = 1;
  test_support::write_file(folder + "/script.pd", format_ai_script(state));

  h_pdfile pd;
  EXPECT_GT(pd.Load(folder + "/script.pd"), 0);
  EXPECT_TRUE(pd.Skipped().empty()) << pd.Skipped();
  EXPECT_TRUE(pd.Balanced());
  t_pd_handle orders;
  // An assertion that stops the test, because the handle is dereferenced just below.
  ASSERT_TRUE(pd.FindBlock("_orders", nullptr, &orders));
  std::vector<std::string> statements;
  pd.ReadStatements(&*orders, &statements);
  // One statement for each of the five default orders made above.
  EXPECT_EQ(statements.size(), 5u);
  EXPECT_TRUE(pd.FindBlock("i_aicommander:c1", nullptr, nullptr));
  // The variable is defined in vars.pd and not in the script, so finding it shows that the include
  // inside "_vars" was followed.
  EXPECT_TRUE(pd.FindVar("speed1", nullptr));
  // The script itself, defs.pd and vars.pd.
  EXPECT_EQ(pd.FileNames().size(), 3u);
}

}  // namespace
