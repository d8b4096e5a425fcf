#include "base/Renewable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Counted {
    Counted() { ++s_Made; }
    ~Counted() { ++s_Ended; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    int Value = 7;
    static inline int s_Made = 0;
    static inline int s_Ended = 0;
};

TEST(Renewable, AGroupRenewsTheStatesItHoldsAndNeverOneWhoseHolderHasGone) {
    Base::Renewals group;
    Base::Renewable<Counted> kept(group);
    {
        // A holder that ends before its group renews: its place in the group goes with it.
        const auto gone = std::make_unique<Base::Renewable<Counted>>(group);
        (*gone)->Value = 1;
    }
    kept->Value = 9;
    const int made = Counted::s_Made;
    const int ended = Counted::s_Ended;
    group.RenewAll();
    EXPECT_EQ(Counted::s_Ended, ended + 1);
    EXPECT_EQ(kept->Value, 7);
    EXPECT_EQ(Counted::s_Made, made + 1);
    // Renewed again, it is made afresh once more.
    group.RenewAll();
    EXPECT_EQ(kept->Value, 7);
    EXPECT_EQ(Counted::s_Ended, ended + 2);
}

} // namespace
