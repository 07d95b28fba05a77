// The named semaphore between processes and the lending of the start-up lock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "named_semaphore.h"
#include "startup_lock.h"
#include "temp_dir.h"

namespace {

using plat::t_named_semaphore;

// Exercises a semaphore that is found by name and a start-up lock whose holder lends it to a
// second one. SetUp points XDG_RUNTIME_DIR at a test folder before any name is resolved. Most
// tests let several objects in one process play the separate parties; only the test of a dying
// holder forks.
class NamedSemaphoreTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1); }
};

TEST_F(NamedSemaphoreTest, OneReleaseWakesOneWait) {
  t_named_semaphore parent, child, other;
  EXPECT_FALSE(child.open("i_batchbuild:b"));  // none yet
  ASSERT_EQ(parent.create("i_batchbuild:b"), t_named_semaphore::t_create::CREATED);
  EXPECT_EQ(other.create("i_batchbuild:b"), t_named_semaphore::t_create::EXISTS);
  EXPECT_FALSE(other.is_open());
  EXPECT_EQ(parent.wait(0), t_named_semaphore::t_wait::TIMED_OUT);
  ASSERT_TRUE(child.open("i_batchbuild:b"));
  EXPECT_TRUE(child.release());
  EXPECT_FALSE(child.release());  // the count is at most 1
  // The refused second release added nothing: the first wait takes the single count, and the next
  // one finds none.
  EXPECT_EQ(parent.wait(1000), t_named_semaphore::t_wait::SIGNALLED);
  EXPECT_EQ(parent.wait(0), t_named_semaphore::t_wait::TIMED_OUT);
  // Gone with its creator.
  child.close();
  parent.close();
  EXPECT_FALSE(child.open("i_batchbuild:b"));
}

TEST_F(NamedSemaphoreTest, HolderThatDiesBlocksNobody) {
  const pid_t pid = fork();
  if (pid == 0) {
    t_named_semaphore held;
    // _exit runs no destructors, so held is never closed and the name is left just as a killed
    // process would leave it.
    _exit(held.create("gen") == t_named_semaphore::t_create::CREATED ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(status, 0);
  t_named_semaphore next;
  EXPECT_FALSE(next.open("gen"));
  EXPECT_EQ(next.create("gen"), t_named_semaphore::t_create::CREATED);
  EXPECT_EQ(next.wait(0), t_named_semaphore::t_wait::TIMED_OUT);  // a left count does not carry over
}

TEST_F(NamedSemaphoreTest, NamesStayInsideTheUsersFolder) {
  const std::string folder = plat::t_startup_lock::folder();
  for (const char* name : {"a/b", "../up", "i_x:y", "a\nb"}) {
    const std::string path = t_named_semaphore::path_of(name);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    ASSERT_EQ(path.rfind(folder + "/sem-", 0), 0u) << name;
    // Index folder.size() is the slash after the folder, so the search starts at "sem-" and finds
    // only a slash that came from the name.
    EXPECT_EQ(path.find('/', folder.size() + 1), std::string::npos) << name;
    EXPECT_EQ(path.find('\n'), std::string::npos) << name;
  }
  EXPECT_EQ(t_named_semaphore::path_of("i_x:y"), folder + "/sem-i_x%3Ay");
}

TEST_F(NamedSemaphoreTest, LentLockIsHeldByBothUntilBothLetGo) {
  plat::t_startup_lock lender("lock");
  ASSERT_TRUE(lender.try_acquire());
  // A started host inherits its own descriptor of the lender's open lock file.
  const std::string value = lender.lend_value();
  const int inherited = ::dup(lender.descriptor());
  ASSERT_GE(inherited, 0);
  // The value is a descriptor number, a colon and the rest; only the number is swapped, so "5:1:2"
  // with a duplicate numbered 7 becomes "7:1:2".
  setenv(plat::t_startup_lock::LEND_VARIABLE, (std::to_string(inherited) + value.substr(value.find(':'))).c_str(), 1);
  auto borrower = std::make_unique<plat::t_startup_lock>("lock");
  ASSERT_TRUE(borrower->adopt_lent());
  EXPECT_TRUE(borrower->borrowed());
  // Adopting also removes the variable, so processes started later do not inherit it.
  EXPECT_EQ(std::getenv(plat::t_startup_lock::LEND_VARIABLE), nullptr);
  plat::t_startup_lock third("lock");
  EXPECT_FALSE(third.try_acquire());
  // The borrower ends: the lender still holds it.
  borrower->release();
  borrower.reset();
  EXPECT_FALSE(third.try_acquire());
  lender.release();
  EXPECT_TRUE(third.try_acquire());
}

TEST_F(NamedSemaphoreTest, LendingVariableIsCheckedBeforeItIsTrusted) {
  plat::t_startup_lock lender("lock");
  ASSERT_TRUE(lender.try_acquire());
  plat::t_startup_lock other_name("other");
  ASSERT_TRUE(other_name.try_acquire());
  const std::string good = lender.lend_value();
  const std::string fd = good.substr(0, good.find(':'));
  // In turn: no number at all, the right descriptor with other numbers behind it, a value lent for
  // another lock name, one trailing character too many, and a negative descriptor.
  for (const std::string& value :
       {std::string("junk"), fd + ":1:2", other_name.lend_value(), good + "x", std::string("-1:0:0")}) {
    setenv(plat::t_startup_lock::LEND_VARIABLE, value.c_str(), 1);
    plat::t_startup_lock borrower("lock");
    EXPECT_FALSE(borrower.adopt_lent()) << value;
    EXPECT_FALSE(borrower.held()) << value;
  }
}

}  // namespace
