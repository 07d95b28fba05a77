// The README's command blocks: every script, preset, test area label, test, start object and demo
// file a command names is there, so that a new user's first commands do not rot as the tree moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = CORE_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the README's ```sh blocks, without their comments.
std::vector<std::string> CommandLines(const std::string& readme) {
  std::vector<std::string> lines;
  std::istringstream in(readme);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      inside = !inside && line == "```sh";
      continue;
    }
    if (!inside) continue;
    // A comment begins at a '#' after a blank, outside quotes.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (!quoted && line[i] == '#' && (i == 0 || line[i - 1] == ' ')) {
        line.resize(i);
        break;
      }
    }
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A command line's words as the shell splits them: blanks outside double quotes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// Whether a test source of the area defines the test Suite.Name.
bool AreaHasTest(const std::string& area, const std::string& suite, const std::string& name) {
  const std::regex defined("TEST(_F|_P)?\\(\\s*" + suite + ",\\s*" + name + "\\s*\\)");
  for (const auto& entry : fs::recursive_directory_iterator(SOURCE / "tests" / area))
    if (entry.path().extension() == ".cpp" && std::regex_search(ReadText(entry.path()), defined)) return true;
  return false;
}

// Whether a source of the product registers the class with a factory.
bool ClassIsRegistered(const std::string& name) {
  const std::string registration = "REGISTER_CLASS(\"" + name + "\"";
  for (const char* root : {"modules", "outside"})
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE / root))
      if (entry.path().extension() == ".cpp" && ReadText(entry.path()).find(registration) != std::string::npos)
        return true;
  return false;
}

// The problems of one command line; `checked` counts the names it looked up.
std::vector<std::string> Problems(const std::string& line, int& checked) {
  std::vector<std::string> problems;
  const std::vector<std::string> words = Words(line);
  const std::string presets = ReadText(SOURCE / "CMakePresets.json");
  const fs::path demo = SOURCE / "data" / "demo";
  const std::regex test_binary("build/debug/tests-bin/test_([a-z]+)");
  const std::regex start_spec("(i_[a-z0-9_]+):[^,]*,.*");
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const std::string next = i + 1 < words.size() ? words[i + 1] : "";
    std::smatch m;
    if (w.rfind("scripts/", 0) == 0 || w.rfind(".ci/", 0) == 0) {
      ++checked;
      if (!fs::is_regular_file(SOURCE / w)) problems.push_back("no script " + w);
    } else if (w == "--preset") {
      ++checked;
      if (presets.find("\"name\": \"" + next + "\"") == std::string::npos) problems.push_back("no preset " + next);
    } else if (w == "-L" && words[0] == "ctest") {
      ++checked;
      if (!fs::is_regular_file(SOURCE / "tests" / next / "CMakeLists.txt")) problems.push_back("no test area " + next);
    } else if (std::regex_match(w, m, test_binary)) {
      ++checked;
      const std::string area = m[1];
      if (!fs::is_regular_file(SOURCE / "tests" / area / "CMakeLists.txt")) problems.push_back("no test area " + area);
      const std::string filter = "--gtest_filter=";
      if (next.rfind(filter, 0) == 0) {
        const std::string test = next.substr(filter.size());
        const size_t dot = test.find('.');
        if (dot == std::string::npos || !AreaHasTest(area, test.substr(0, dot), test.substr(dot + 1)))
          problems.push_back("no test " + test + " in " + area);
      }
    } else if (words[0] == "bin/core" && std::regex_match(w, m, start_spec)) {
      ++checked;
      if (!ClassIsRegistered(m[1])) problems.push_back("no module registers " + m[1].str());
      // The files a start object's parameters name are the demo's, relative to its game folder.
      const size_t cache = w.find("-p:");
      if (cache != std::string::npos && !fs::is_regular_file(demo / w.substr(cache + 3)))
        problems.push_back("the demo has no " + w.substr(cache + 3));
      const std::regex pack(" -[a-z?]+ -([^ ]+)");
      if (std::regex_search(w, m, pack) && !fs::is_directory(demo / fs::path(m[1].str()).parent_path()))
        problems.push_back("the demo has no folder for " + m[1].str());
    } else if (w == "cd") {
      ++checked;
      // The game folder the main job makes.
      if (ReadText(SOURCE / "scripts" / "main.sh").find("game=" + next + "\n") == std::string::npos)
        problems.push_back("the main job makes no game folder " + next);
    }
  }
  return problems;
}

TEST(ReadmeCommandsTest, EveryNameACommandBlockUsesIsThere) {
  const std::vector<std::string> lines = CommandLines(ReadText(SOURCE / "README.md"));
  ASSERT_FALSE(lines.empty()) << "the README has no command block";
  int checked = 0;
  for (const std::string& line : lines) {
    for (const std::string& problem : Problems(line, checked)) ADD_FAILURE() << line << ": " << problem;
  }
  // The two commands, the game folder, the start objects, a test area and a test at least.
  EXPECT_GE(checked, 8);
}

// The checks themselves: lines that name what is not there are caught.
TEST(ReadmeCommandsTest, NamesThatAreNotThereAreCaught) {
  const struct {
    const char* line;
    const char* problem;
  } cases[] = {
      {"scripts/mian.sh", "no script scripts/mian.sh"},
      {"ctest --preset debug -L Host", "no test area Host"},
      {"ctest --preset dbg", "no preset dbg"},
      {"build/debug/tests-bin/test_host --gtest_filter=HostTest.NoSuchTest", "no test HostTest.NoSuchTest in host"},
      {"bin/core \"i_nosuchmode:x, bin\"", "no module registers i_nosuchmode"},
      {"bin/core \"i_startmode:startmode, bin,-p:nothing.ca\"", "the demo has no nothing.ca"},
      {"bin/core \"i_arcman:arcman, bin, -l -levels/level09/levpack.cd\"",
       "the demo has no folder for levels/level09/levpack.cd"},
      {"cd build/release/game", "the main job makes no game folder build/release/game"},
  };
  for (const auto& c : cases) {
    int checked = 0;
    const std::vector<std::string> problems =
        Problems(CommandLines("```sh\n" + std::string(c.line) + "\n```\n")[0], checked);
    EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.line;
  }
}

}  // namespace
