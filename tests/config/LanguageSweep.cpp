// Each test runs in a process of its own, but a whole binary may run in one: the language, its tables and the
// functions of rich messages live for the process, and what a test chose or loaded, or a function that counts into its
// stack, would reach the tests after it. So every test begins with them as at launch.
#include "config/localization/BinaryLocalizationTable.h"
#include "config/localization/LocalizationMgr.h"

#include <gtest/gtest.h>

namespace {

class LanguageSweep final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        KVN::Localization::LocalizationMgr::Forget();
        KVN::Localization::BinaryLocalizationTable::preciseSearch = false;
    }
};

const bool s_Sweeping = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LanguageSweep);
    return true;
}();

} // namespace
