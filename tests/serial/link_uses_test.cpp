// The part every system's link shares: a close request wakes the waits once, and the
// handle is closed by the last use, exactly once.
#include "serial/link_uses.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zov {
namespace {

using namespace std::chrono_literals;

class TCountingLink : public TLinkBase {
  public:
    TCountingLink() : TLinkBase([this] { ++Closes; }, [this] { ++Wakes; }) {}
    ~TCountingLink() { CloseWhileMembersLive(); }
    void CloseAsTheDestructorDoes() { CloseWhileMembersLive(); }

    int Closes = 0;
    int Wakes = 0;
};

TEST(LinkBase, ACloseRequestWakesOnceAndTheLastUseClosesTheHandle) {
    TCountingLink Link;
    ASSERT_TRUE(Link.Acquire());
    ASSERT_TRUE(Link.Acquire());
    Link.RequestClose();
    EXPECT_EQ(Link.Wakes, 1);
    EXPECT_EQ(Link.Closes, 0);  // still in use
    EXPECT_FALSE(Link.Acquire());
    Link.RequestClose();
    EXPECT_EQ(Link.Wakes, 1);
    Link.Release();
    EXPECT_FALSE(Link.Closed());
    Link.Release();
    EXPECT_EQ(Link.Closes, 1);
    EXPECT_TRUE(Link.Closed());
    EXPECT_TRUE(Link.WaitClosed(0ms));
}

TEST(LinkBase, AnUnusedLinkClosesAtTheRequest) {
    TCountingLink Link;
    EXPECT_FALSE(Link.WaitClosed(1ms));
    Link.RequestClose();
    EXPECT_EQ(Link.Closes, 1);
    EXPECT_EQ(Link.Wakes, 1);
    EXPECT_TRUE(Link.Closed());
}

TEST(LinkBase, TheDestructorsCloseWakesNobodyAndClosesOnce) {
    TCountingLink Link;
    Link.CloseAsTheDestructorDoes();
    EXPECT_EQ(Link.Closes, 1);
    EXPECT_EQ(Link.Wakes, 0);
    Link.RequestClose();  // closing was requested already
    EXPECT_EQ(Link.Closes, 1);
    EXPECT_EQ(Link.Wakes, 0);
}

}  // namespace
}  // namespace zov
