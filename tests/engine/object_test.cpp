// The object base: dispatch, handler chains, links and the base handlers.
#include <gtest/gtest.h>

#include <sstream>

#include "h_except.h"
#include "h_objman.h"
#include "saved_bytes.h"
#include "streams.h"
#include "temp_dir.h"

namespace {

// Sends messages to small recording objects and checks which handlers ran, in what order and with
// what result. Handlers are registered in tables by message number, append their own digit to the
// object's call list, and return values chosen to show whether the chain stops. Other tests cover
// messages that the base class answers itself, links resolved by name through the manager, and the
// saved form of those links. The last test checks the exception family that a failed critical link
// throws.
struct t_counting : h_object {
  explicit t_counting(i_objman* owner, std::string name = "i_counting:c")
      : h_object(owner, std::move(name), OF_CACHED) {}
  std::vector<int> calls;
  int32_t A(t_msg*) {
    calls.push_back(1);
    return 0;
  }
  int32_t B(t_msg*) {
    calls.push_back(2);
    // 4 is the result that ends a chain; the 9 and 5 returned by the next two handlers do not.
    return 4;
  }
  int32_t C(t_msg*) {
    calls.push_back(3);
    return 9;
  }
  int32_t D(t_msg*) {
    calls.push_back(4);
    return 5;
  }
  // The flag lives outside the object so that it can be read after destruction. It points at a
  // test's local variable, so that test must set it back to null before returning, or a later
  // destructor would write to a dead variable.
  static bool* destroyed;
  ~t_counting() override {
    if (destroyed) *destroyed = true;
  }
};
bool* t_counting::destroyed = nullptr;

class ObjectTest : public ::testing::Test {
 protected:
  // As a fixture member the manager outlives the objects declared inside a test body.
  h_objman man{"", test_support::make_temp_dir("empty")};
};

TEST_F(ObjectTest, DispatchRunsChainInOrderAndStopsAtFour) {
  t_counting o(&man);
  EXPECT_EQ(o.Message(1000, nullptr), 3);  // no chain: nothing runs
  EXPECT_TRUE(o.calls.empty());

  const t_handler_entry table[] = {{500, Handler(&t_counting::A), 0},
                                   {500, Handler(&t_counting::B), 0},
                                   {500, Handler(&t_counting::C), 0},
                                   {600, Handler(&t_counting::A), 0},
                                   {600, Handler(&t_counting::D), 0}};
  o.AddHandlers(table, std::size(table));
  EXPECT_EQ(o.Message(500, nullptr), 4);
  // A returns 0 and the chain goes on, B returns 4 and ends it, so C never runs.
  EXPECT_EQ(o.calls, (std::vector<int>{1, 2}));
  o.calls.clear();
  EXPECT_EQ(o.Message(600, nullptr), 5);  // the last handler's result, not combined
  EXPECT_EQ(o.calls, (std::vector<int>{1, 4}));
}

TEST_F(ObjectTest, AtFrontAndDuplicateHandlers) {
  t_counting o(&man);
  // The third field set to 1 puts C ahead of the A registered before it. Registering A twice makes
  // it run twice, and the result is the 0 of the last A, not the 9 of C.
  const t_handler_entry table[] = {
      {700, Handler(&t_counting::A), 0}, {700, Handler(&t_counting::C), 1}, {700, Handler(&t_counting::A), 0}};
  o.AddHandlers(table, std::size(table));
  EXPECT_EQ(o.Message(700, nullptr), 0);
  EXPECT_EQ(o.calls, (std::vector<int>{3, 1, 1}));
}

// Objects of one class share their handler map: a handler added to one object (from a table on
// the stack, or from a handler while the chain runs) is its own alone.
struct t_growing : t_counting {
  using t_counting::t_counting;
  int32_t Grow(t_msg*) {
    calls.push_back(5);
    static const t_handler_entry more[] = {{800, Handler(&t_growing::Extra), 0}, {801, Handler(&t_growing::Extra), 0}};
    // This extends the chain for message 800 while that same chain is running, so dispatch must
    // cope with the chain growing under it.
    AddHandlers(more, std::size(more));
    return 0;
  }
  int32_t Extra(t_msg*) {
    calls.push_back(6);
    return 0;
  }
};

// The table is gone when this returns, and a later call may place another one at the same address.
// An object must therefore neither keep a pointer to it nor recognise a table by address alone.
void AddOne(h_object& o, int32_t id) {
  const t_handler_entry table[] = {{id, Handler(&t_counting::A), 0}};
  o.AddHandlers(table, 1);
}

TEST_F(ObjectTest, HandlersAddedToOneObjectAreItsOwnAlone) {
  // Both objects start from the same static table, the case in which a shared map could carry one
  // object's additions over to the other.
  static const t_handler_entry table[] = {{800, Handler(&t_growing::Grow), 0}};
  t_growing a(&man), b(&man);
  a.AddHandlers(table, 1);
  b.AddHandlers(table, 1);
  EXPECT_EQ(a.Message(800, nullptr), 0);
  EXPECT_EQ(a.calls, (std::vector<int>{5, 6}));  // added while the chain ran: runs in the same pass
  EXPECT_EQ(a.Message(801, nullptr), 0);
  EXPECT_EQ(b.Message(801, nullptr), MSG_RESULT_UNHANDLED);
  // Message 800 was sent to a alone, so b has neither run Grow nor gained Extra.
  EXPECT_TRUE(b.calls.empty());

  // One table on the stack with another content each time.
  t_counting c(&man), d(&man);
  AddOne(c, 900);
  AddOne(d, 901);
  AddOne(d, 900);
  EXPECT_EQ(c.Message(900, nullptr), 0);
  EXPECT_EQ(c.Message(901, nullptr), MSG_RESULT_UNHANDLED);
  EXPECT_EQ(d.Message(901, nullptr), 0);
  EXPECT_EQ(d.Message(900, nullptr), 0);
  EXPECT_EQ(c.calls, (std::vector<int>{1}));
  EXPECT_EQ(d.calls, (std::vector<int>{1, 1}));
}

TEST_F(ObjectTest, DeleteDestroysWithoutRunningAHandlerForIt) {
  bool destroyed = false;
  t_counting::destroyed = &destroyed;
  auto* o = new t_counting(&man);
  const t_handler_entry table[] = {{MSG_DELETE, Handler(&t_counting::A), 0}};
  o->AddHandlers(table, 1);
  // The object frees itself here, so o must not be used afterwards and needs no delete.
  EXPECT_EQ(o->Message(MSG_DELETE, nullptr), 0);
  EXPECT_TRUE(destroyed);
  t_counting::destroyed = nullptr;
}

TEST_F(ObjectTest, EnableDisableCountAndSetMode) {
  t_counting o(&man);
  // The activation count goes to 1, then 0, then -1: it may fall below zero, and the disable that
  // takes it there answers 1 instead of 0.
  EXPECT_EQ(o.Message(MSG_ENABLE, nullptr), 0);
  EXPECT_EQ(o.GetActivation(), 1);
  EXPECT_EQ(o.Message(MSG_DISABLE, nullptr), 0);
  EXPECT_EQ(o.Message(MSG_DISABLE, nullptr), 1);
  EXPECT_EQ(o.GetActivation(), -1);

  t_msg_data mode = t_msg_data::One(3);
  EXPECT_EQ(o.Message(MSG_SET_MODE, &mode), 0);
  EXPECT_EQ(o.GetMode(), 3u);
  // A null or short record carries no mode word: refused, mode unchanged.
  EXPECT_EQ(o.Message(MSG_SET_MODE, nullptr), 1);
  t_msg head;
  EXPECT_EQ(o.Message(MSG_SET_MODE, &head), 1);
  EXPECT_EQ(o.GetMode(), 3u);
}

TEST_F(ObjectTest, LinksResolveByNameAndCriticalLinksThrow) {
  auto* owned = new t_counting(&man, "i_target:t");  // the manager deletes it
  t_counting& target = *owned;
  ASSERT_EQ(man.AddToGroup(owned, nullptr), 0);

  // The manager counts the resolutions of objects that have links, before their members change.
  const uint64_t count = man.LinkCount();
  t_counting none(&man);
  EXPECT_EQ(none.Message(MSG_LINK, nullptr), 0);
  EXPECT_TRUE(none.LinksResolved());
  EXPECT_EQ(man.LinkCount(), count);

  t_counting o(&man);
  // A non-null dummy value shows that a failed lookup writes null and does not just leave the
  // member alone.
  h_object* found = reinterpret_cast<h_object*>(1);
  t_counting* typed = nullptr;
  h_object* missing = reinterpret_cast<h_object*>(1);
  // The text after the comma does not change which object is found, and a link may fill a pointer
  // of a derived type.
  const t_link links[] = {Link("i_target:t", &found), Link("i_target:t, all", &typed), Link("i_nothing:x", &missing)};
  o.AddLinks(links, std::size(links));
  EXPECT_EQ(o.Message(MSG_LINK, nullptr), 1);  // the last lookup's result
  EXPECT_EQ(found, &target);
  EXPECT_EQ(typed, &target);
  EXPECT_EQ(missing, nullptr);
  // A missing object behind an ordinary link still counts as resolved; its member is simply null.
  EXPECT_TRUE(o.LinksResolved());
  EXPECT_EQ(man.LinkCount(), count + 1);

  t_counting c(&man);
  h_object* first = nullptr;
  h_object* crit = reinterpret_cast<h_object*>(1);
  h_object* after = reinterpret_cast<h_object*>(1);
  // The order matters: the link before the critical one is filled, the critical one is set to
  // null, and the one after it is never reached.
  const t_link clinks[] = {Link("i_target:t", &first), Link("i_nothing:y", &crit, LF_CRITICAL),
                           Link("i_target:t", &after)};
  c.AddLinks(clinks, std::size(clinks));
  try {
    c.Message(MSG_LINK, nullptr);
    FAIL() << "no exception";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_LINK);
    EXPECT_EQ(e.GetText(), "sync failure");
  }
  EXPECT_EQ(first, &target);
  EXPECT_EQ(crit, nullptr);
  EXPECT_EQ(after, reinterpret_cast<h_object*>(1));  // links after the failure stay as they were
  EXPECT_FALSE(c.LinksResolved());
  EXPECT_EQ(man.LinkCount(), count + 2);  // a failed resolution changed a member too
}

TEST_F(ObjectTest, SaveLinksWritesCountAndNames) {
  t_counting o(&man);
  // The pointers stay null throughout, since saving writes the names of the links and does not
  // need them resolved.
  h_object *a = nullptr, *b = nullptr;
  const t_link links[] = {Link("i_a:one", &a), Link("i_b:twelve", &b)};
  o.AddLinks(links, 2);
  int32_t result = -1;
  const std::string bytes = SavedBytes(&o, &result);
  EXPECT_EQ(result, 0);
  // A four-byte count, then a four-byte length and the text without a terminator for each name: 4
  // + 11 + 14 = 29 bytes.
  ASSERT_EQ(bytes.size(), 4u + (4 + 7) + (4 + 10));
  // The length is given explicitly because the literal contains NULs. The low byte comes first, so
  // the count 2 is stored as 02 00 00 00.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x02\0\0\0\x07\0\0\0", 8));
  EXPECT_EQ(bytes.substr(8, 7), "i_a:one");
}

TEST(ExceptTest, CopiesKeepTextAndCode) {
  try {
    try {
      throw errors::h_except_sync(errors::ERR_LINK);
    } catch (const errors::h_except& e) {
      // Copying into the base type drops the derived class, so text and code must be held in the
      // base part to survive the second throw.
      errors::h_except copy = e;
      throw copy;
    }
  } catch (const std::exception&) {
    // This clause stands first so that it would catch the exception if the family ever derived
    // from std::exception.
    FAIL() << "the family is not a standard exception";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetText(), "sync failure");
    EXPECT_EQ(e.GetCode(), 7);
  }
  EXPECT_EQ(errors::h_except().GetText(), "critical failure");
  EXPECT_EQ(errors::h_except_run(errors::ERR_RUN).GetText(), "unable to run program");
}

}  // namespace
