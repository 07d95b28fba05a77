// The executor as a unit's controller that screens read: its commander and its experience from
// the crew entry of its stream, and the text object's label of a unit or controller.
#include <gtest/gtest.h>

#include "i_controller.h"
#include "i_text.h"
#include "saved_bytes.h"
#include "temp_dir.h"
#include "world_fixture.h"

namespace {

// An executor stream without script, records, orders or boarding list; `tail` follows the
// record values (the optional entries).
t_stream_builder ExecutorStream() {
  t_stream_builder b({"i_physprior:physprior", "i_tracked:t1", "i_camera:camera"});
  b.Dword(0).Float(0.0f).Dword(0);                       // report bits, report start, no script
  b.Dword(static_cast<uint32_t>(-1)).Dword(1).Dword(0);  // own side, controller, no records
  return b;
}

TEST(ControllerTest, CrewEntryGivesCommanderAndExperienceAndSavesAsItCame) {
  h_objman man("", MakeWorldBin());
  // The crew entry stands after the orders, camera word, an empty boarding list and an end entry
  // that names nothing.
  t_stream_builder crewed = ExecutorStream();
  crewed.Dword(0).Dword(0).Dword(0);                    // orders, camera, board
  crewed.Float(0.0f).String("").String("").String("");  // no end entry
  crewed.String("i_aicommander:red").Float(0.75f);      // the crew entry
  auto* c = dynamic_cast<i_controller*>(CreateWith(man, "i_aiexecutor:crewed", crewed));
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->experience(), 0.75f);
  std::string commander = "stale";
  c->commander_name(commander);
  EXPECT_EQ(commander, "i_aicommander:red");
  EXPECT_EQ(SavedBytes(c), crewed.Bytes());

  // Without a crew entry: no commander, experience 0, and the record ends where it ended.
  t_stream_builder plain = ExecutorStream();
  plain.Dword(0).Dword(0);
  auto* p = dynamic_cast<i_controller*>(CreateWith(man, "i_aiexecutor:plain", plain));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->experience(), 0.0f);
  p->commander_name(commander);
  EXPECT_EQ(commander, "");
  EXPECT_EQ(SavedBytes(p), plain.Bytes());
}

TEST(ControllerTest, LabelJoinsTranslatedNamesAndTheSide) {
  h_objman man("", MakeWorldBin());
  const std::string dir = test_support::make_temp_dir("texts");
  // Numbered texts, and shown names of a class (by a number) and of one object (by its text).
  test_support::write_file(dir + "/texts.txt",
                           "10\tT-34\n11\tRed command\ni_t34\t#10\ni_aiexecutor\tComputer crew\n"
                           "i_aicommander:blue\tBlue command\n");
  auto* text =
      dynamic_cast<i_text*>(CreateWith(man, "i_text:text", t_stream_builder({"i_env:env"}).String(dir + "/texts.txt")));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->Message(MSG_LINK, nullptr), 0);
  struct t_case {
    const char* name;
    const char* commander;
    uint32_t side;
    const char* label;
  } cases[] = {
      {"#10", "#11", 0, "T-34 - Red command [0]"},
      {"#10", "", 1, "T-34 [1]"},
      {"i_tracked:t1", "i_aicommander:red", 7, "i_tracked:t1 - i_aicommander:red [7]"},
      {"i_t34:target", "", 2, "T-34 [2]"},
      {"i_aiexecutor:target", "i_aicommander:blue", 2, "Computer crew - Blue command [2]"},
  };
  for (const t_case& c : cases) {
    std::string out = "stale";
    text->format_label(c.name, c.commander, out, c.side);
    EXPECT_EQ(out, c.label) << c.name;
  }
}

}  // namespace
