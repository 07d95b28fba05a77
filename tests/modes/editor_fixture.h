// Helpers of the editor tests: each test works in a folder of its own, made the current folder
// (the editors read and write below it: bin/, out/, data/scripts/), with a bin folder of built
// module libraries. A scripted user drives the editors' windows.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "ui_user.h"

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    before = std::filesystem::current_path();
    folder = test_support::make_temp_dir("editor");
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    plat::reset_ui();
    std::filesystem::current_path(before);
  }

  // Copies built module libraries into bin/ of the test's folder.
  void MakeBin(std::initializer_list<const char*> modules, std::initializer_list<const char*> test_modules = {}) {
    for (const char* m : modules) test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, folder + "/bin/" + m);
    for (const char* m : test_modules)
      test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/" + m, folder + "/bin/" + m);
  }

  static std::string Read(const std::string& path) { return test_support::read_file(path); }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  // A message box answer and file picker answers of the scripted user.
  static void Answer(int32_t button) {
    plat::t_ui_answer a;
    a.kind = plat::t_ui_answer::MESSAGE_BOX;
    a.button = button;
    plat::push_ui_answer(a);
  }
  static void AnswerFile(bool save, const std::string& path) {
    plat::t_ui_answer a;
    a.kind = save ? plat::t_ui_answer::SAVE_FILE : plat::t_ui_answer::OPEN_FILE;
    a.ok = !path.empty();
    a.path = path;
    plat::push_ui_answer(a);
  }

  std::filesystem::path before;
  std::string folder;
};
