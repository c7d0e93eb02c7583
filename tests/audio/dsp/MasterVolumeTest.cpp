/*
 * Checks that MasterVolume keeps and clamps a volume even with no mixer to send it to, and that
 * the default card round-trips a value it reads back when a mixer is there.
 */
#include "audio/system/MasterVolume.h"

#include <gtest/gtest.h>

namespace tessaly::audio {
namespace {

TEST(MasterVolume, WithoutMixerKeepsTheValue) {
    MasterVolume volume("hw:97"); // no such card
    EXPECT_FALSE(volume.available());
    EXPECT_EQ(volume.controlName(), "");
    EXPECT_FALSE(volume.set(12345));
    EXPECT_EQ(volume.get(), 12345);
    // Without a mixer, set() reports failure but still stores the value, clamped to 0..65535:
    // 70000 reads back as 65535 and -3 as 0.
    EXPECT_FALSE(volume.set(70000));
    EXPECT_EQ(volume.get(), 65535);
    EXPECT_FALSE(volume.set(-3));
    EXPECT_EQ(volume.get(), 0);
}

TEST(MasterVolume, DefaultCardRoundTripsWhenPresent) {
    MasterVolume volume;
    if (!volume.available()) {
        EXPECT_FALSE(volume.set(40000));
        EXPECT_EQ(volume.get(), 40000);
        return;
    }
    const int before = volume.get();
    EXPECT_GE(before, 0);
    EXPECT_LE(before, 65535);
    EXPECT_TRUE(volume.set(before));
    EXPECT_EQ(volume.get(), before);
}

} // namespace
} // namespace tessaly::audio
