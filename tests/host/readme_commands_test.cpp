// The README's names: every script, preset, test area label, test, start object and demo file a
// command block names is there, and so is every file, folder and program the text names in
// backticks, so that what a new user reads does not rot as the tree moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <set>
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

// The backticked spans of a README's text outside its fenced blocks.
std::vector<std::string> QuotedSpans(const std::string& readme) {
  std::vector<std::string> spans;
  std::istringstream in(readme);
  std::string line;
  bool fenced = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
      const size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      spans.push_back(line.substr(open + 1, close - open - 1));
      open = close + 1;
    }
  }
  return spans;
}

// A regular expression for a name the README gives as a pattern: `*` stands for any text, and a
// run of four or more digits or of N (out/frame_00080.bmp, out/frame_NNNNN.bmp) for a number as
// the main job writes it, a run of N or a `*`.
std::string NamePattern(const std::string& name) {
  std::string pattern;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    size_t run = i;
    while (run < name.size() && (std::isdigit(static_cast<unsigned char>(name[run])) || name[run] == 'N')) ++run;
    if (run - i >= 4) {
      pattern += "([0-9]+|N+|\\*)";
      i = run - 1;
    } else if (c == '*') {
      pattern += "[^ '\"]*";
    } else {
      if (std::string("\\^$.|?+()[]{}").find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
  }
  return pattern;
}

// Whether a line of the text matches the pattern; only lines holding its longest literal piece
// are tried.
bool SomeLineMatches(const std::string& text, const std::string& pattern) {
  std::string piece, longest;
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size() && pattern[i] == '\\' && i + 1 < pattern.size()) {
      piece += pattern[++i];
    } else if (i < pattern.size() && std::string("([^$|?*+{}])").find(pattern[i]) == std::string::npos) {
      piece += pattern[i];
    } else {
      if (piece.size() > longest.size()) longest = piece;
      piece.clear();
      // Skip a bracket expression whole.
      if (i < pattern.size() && pattern[i] == '[') i = pattern.find(']', i + 2);
    }
  }
  const std::regex expression(pattern);
  for (size_t at = text.find(longest); at != std::string::npos; at = text.find(longest, at)) {
    const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t end = std::min(text.find('\n', at), text.size());
    if (std::regex_search(text.substr(begin, end - begin), expression)) return true;
    at = end + 1;
  }
  return false;
}

// The text of every source file under the roots, joined.
std::string SourcesText(std::initializer_list<const char*> roots) {
  std::string text;
  for (const char* root : roots)
    for (const auto& entry : fs::recursive_directory_iterator(SOURCE / root)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".cpp" || ext == ".h" || ext == ".txt" || ext == ".cmake") text += ReadText(entry.path()) + "\n";
    }
  return text;
}

// The paths under the demo's game folder, relative to it, folders ending in '/'.
const std::vector<std::string>& DemoPaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    const fs::path demo = SOURCE / "data" / "demo";
    for (const auto& entry : fs::recursive_directory_iterator(demo))
      all.push_back(fs::relative(entry.path(), demo).generic_string() + (entry.is_directory() ? "/" : ""));
    return all;
  }();
  return paths;
}

// Whether a README word is the name of a file, folder or program: a path with a folder or a file
// name with an extension, or a bench_/fuzz_/test_ program. Commands' other words, keys, settings,
// placeholders (<name>) and paths outside the game folder ($XDG_..., ~/..., /dev/null) are not.
bool IsFileName(const std::string& w) {
  static const std::regex name("[a-z0-9_.*][A-Za-z0-9_./*-]*");
  static const std::regex file("[^/]*/.*|.*\\.[a-z0-9]{1,3}");
  static const std::regex program("(bench|fuzz|test)_[a-z0-9_]+");
  if (!std::regex_match(w, name) || w.rfind("..", 0) == 0) return false;
  if (w[0] == '.' && w.find('/') == std::string::npos) return false;  // an extension alone: `.bmp`
  return std::regex_match(w, file) || std::regex_match(w, program);
}

// What the README's text names in backticks and is not there; `checked` counts the names.
std::vector<std::string> NameProblems(const std::string& readme, int& checked) {
  static const std::string presets = ReadText(SOURCE / "CMakePresets.json");
  static const std::string main_job = ReadText(SOURCE / "scripts" / "main.sh");
  static const std::string fuzz_targets = ReadText(SOURCE / "tests" / "fuzz" / "CMakeLists.txt");
  static const std::string test_builds = SourcesText({"tests"});
  // The files the programs write at run time name themselves in the product's sources.
  static const std::string product = SourcesText({"engine", "host", "modules", "outside", "platform"});
  // Made by the build in every game folder's bin (the host, the module libraries, the sound
  // library's folder), so neither the tree nor the demo holds them.
  static const std::set<std::string> built = {"bin/", "bin/core", "bin/lib", "bin/lib/", "*.so"};
  // Made at run time only, under names no source spells out: the archive manager's extraction
  // names each file by its record in the pack and the extension it is given; the career keeps a
  // state file it cannot read under that file's name and a suffix.
  static const std::set<std::string> run_time = {"grids/*.exr", "data/career.dat.refused"};
  static const std::set<std::string> source_roots = {"scripts", "docs",    "tests",   "bench",    "engine",
                                                     "host",    "modules", "outside", "platform", "interfaces",
                                                     "data",    "cmake",   ".ci"};
  std::vector<std::string> problems;
  std::set<std::string> seen;
  for (const std::string& span : QuotedSpans(readme))
    for (const std::string& w : Words(span)) {
      if (!IsFileName(w) || !seen.insert(w).second) continue;
      ++checked;
      const std::string root = w.substr(0, w.find('/'));
      std::smatch m;
      if (std::regex_match(w, m, std::regex("bench_([a-z0-9_]+)"))) {
        if (!fs::is_regular_file(SOURCE / "bench" / (m[1].str() + ".cpp"))) problems.push_back("no benchmark " + w);
        continue;
      }
      if (std::regex_match(w, m, std::regex("fuzz_([a-z0-9_]+)"))) {
        if (fuzz_targets.find("core_fuzz_target(" + m[1].str()) == std::string::npos)
          problems.push_back("no fuzz target " + w);
        continue;
      }
      if (std::regex_match(w, m, std::regex("test_([a-z0-9_]+)"))) {
        if (!fs::is_regular_file(SOURCE / "tests" / m[1].str() / "CMakeLists.txt") &&
            test_builds.find("add_executable(" + w + " ") == std::string::npos)
          problems.push_back("no test program " + w);
        continue;
      }
      if (root == "build") {
        // A build folder of a preset, and a folder the build, the tests or the main job make in it.
        const std::string preset =
            w.substr(6, w.find('/', 6) == std::string::npos ? std::string::npos : w.find('/', 6) - 6);
        const std::string rest = w.size() > 6 + preset.size() + 1 ? w.substr(6 + preset.size() + 1) : "";
        const std::string leaf = rest.substr(0, rest.find('/'));
        if (presets.find("\"name\": \"" + preset + "\"") == std::string::npos)
          problems.push_back("no build folder " + w);
        else if (!leaf.empty() && main_job.find(w) == std::string::npos &&
                 test_builds.find("/" + leaf) == std::string::npos && !fs::exists(SOURCE / leaf))
          problems.push_back("nothing makes " + w);
        continue;
      }
      if (built.count(w) || run_time.count(w)) continue;
      const std::string trimmed = w.back() == '/' ? w.substr(0, w.size() - 1) : w;
      if (source_roots.count(root) && fs::exists(SOURCE / trimmed)) continue;
      // The demo's game folder holds it (anywhere, for a name given inside its folder).
      const std::regex in_demo("(.*/)?" + NamePattern(w) + (w.back() == '/' ? "" : "/?"));
      bool found = false;
      for (const std::string& path : DemoPaths())
        if (std::regex_match(path, in_demo)) found = true;
      if (found) continue;
      // The main job writes it into its game folder.
      if (SomeLineMatches(main_job, NamePattern(trimmed) + "($|[^A-Za-z0-9_])")) continue;
      // A program writes it, or a desktop test (its pictures, to the build's pictures folder).
      const std::string leaf = fs::path(trimmed).filename().string();
      if (SomeLineMatches(product, NamePattern(leaf))) continue;
      if (leaf.rfind("desktop_", 0) == 0 && SomeLineMatches(test_builds, NamePattern(leaf.substr(0, leaf.find('*')))))
        continue;
      problems.push_back("nothing holds or makes " + w);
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

TEST(ReadmeCommandsTest, EveryFileAndProgramTheTextNamesIsThere) {
  int checked = 0;
  for (const std::string& problem : NameProblems(ReadText(SOURCE / "README.md"), checked)) ADD_FAILURE() << problem;
  // The scripts, the docs, the demo's files, the main job's pictures and the benchmarks at least.
  EXPECT_GE(checked, 50);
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

// The names the text gives in backticks: those not there are caught, those there, made by the build,
// the main job or a program pass, and the words that name no file are left alone.
TEST(ReadmeCommandsTest, FileNamesThatAreNotThereAreCaught) {
  const struct {
    const char* span;
    const char* problem;  // empty: no problem
  } cases[] = {
      {"scripts/mian.sh", "nothing holds or makes scripts/mian.sh"},
      {"docs/formats.md", ""},
      {"docs/nothing.md", "nothing holds or makes docs/nothing.md"},
      {"data/demo/sounds", ""},
      {"tests/outside/world/no_such_test.cpp", "nothing holds or makes tests/outside/world/no_such_test.cpp"},
      {"bench_gfx_bench", ""},
      {"bench_nothing_bench", "no benchmark bench_nothing_bench"},
      {"fuzz_pdfile", ""},
      {"fuzz_nothing", "no fuzz target fuzz_nothing"},
      {"test_physic_warm_frame", ""},
      {"test_nothing", "no test program test_nothing"},
      {"build/debug", ""},
      {"build/dbg", "no build folder build/dbg"},
      {"world.ca", ""},
      {"cache/menu.ca", ""},
      {"cache/nothing.ca", "nothing holds or makes cache/nothing.ca"},
      {"*_armor.bmp", ""},
      {"data/sounds/", ""},
      {"out/radiosity.bmp", ""},
      {"out/frame_00080.bmp", ""},
      {"out/nothing.bmp", "nothing holds or makes out/nothing.bmp"},
      {"last_bug.txt", ""},
      {"desktop_program_editor_*.bmp", ""},
      {"bin/core", ""},
      {"aplay sound.wav", ""},
      {"DemoFrame/Floor", ""},
      {"$XDG_RUNTIME_DIR", ""},
      {"cache/<name>.ca", ""},
  };
  for (const auto& c : cases) {
    int checked = 0;
    const std::vector<std::string> problems = NameProblems("a `" + std::string(c.span) + "` b\n", checked);
    const std::vector<std::string> expected =
        *c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{};
    EXPECT_EQ(problems, expected) << c.span;
  }
}

}  // namespace
