#include "base/io/File.h"
#include "support/main/Folders.h"
#include "support/main/Soak.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

namespace {

/// The bytes that a case's damage leaves of a sound file, after the damages of the cases named before it.
Base::Bytes DamagedBy(const std::string& name, std::initializer_list<std::string> before) {
    const std::filesystem::path folder = Testing::ScratchDir();
    const std::filesystem::path file = folder / "kept.bin";
    Base::Bytes sound(4096);
    for (size_t index = 0; index < sound.size(); ++index) {
        sound[index] = static_cast<uint8_t>(index * 7);
    }
    for (const std::string& other : before) {
        Base::File::WriteAtomic(file.string(), sound);
        std::mt19937 random = Testing::RandomOfCase(1, other);
        Testing::Damage(file, Testing::Harm::Flipped, random);
    }
    Base::File::WriteAtomic(file.string(), sound);
    std::mt19937 random = Testing::RandomOfCase(1, name);
    Testing::Damage(file, Testing::Harm::Flipped, random);
    Base::Bytes damaged = Base::File::ReadBytes(file.string());
    EXPECT_NE(damaged, sound) << name;
    return damaged;
}

} // namespace

// A swept case that broke an invariant is repeated alone with its seed: it must damage the very bytes it damaged
// among the others, and another case of the same seed its own.
TEST(SweepDamage, ACaseFlipsTheSameBytesAloneOrAfterOthersAndAnotherCaseItsOwn) {
    const std::string flipped = "files/kept.bin:flipped";
    const Base::Bytes alone = DamagedBy(flipped, {});
    EXPECT_EQ(DamagedBy(flipped, {}), alone);
    EXPECT_EQ(DamagedBy(flipped, {"files/a.bin:flipped", "files/b.bin:zeroed"}), alone);
    EXPECT_NE(DamagedBy("files/other.bin:flipped", {}), alone);
    // The seed chooses too.
    std::mt19937 one = Testing::RandomOfCase(1, flipped);
    std::mt19937 two = Testing::RandomOfCase(2, flipped);
    EXPECT_NE(one(), two());
}
