// Verifies the announcement's sound: nothing, the beep, or the chime's
// three notes at their pitch and length, and the beep when no sound device
// opens; the driver is closed after each.
#include <gtest/gtest.h>

#include <cmath>

#include "store/records/cuserdata.h"
#include "tests/frame/framedoubles.h"

namespace {

using namespace frame_test;

// The pitch of a stretch of samples from its rising zero crossings.
double pitchOf(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  std::size_t first = 0, last = 0;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to && i < samples.size(); ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * double{kSoundRate} / static_cast<double>(last - first);
}

using ChimeTest = FrameOnDatabase;

TEST_F(ChimeTest, TheUsersChoiceOfSound) {
  struct Case {
    const char* name;
    std::int16_t choice;
    bool device;
    bool beeps;
    std::size_t samples;
  } cases[] = {
      {"no sound", CUserData::kSoundNone, true, false, 0},
      {"the beep", CUserData::kSoundBeep, true, true, 0},
      {"the chime", CUserData::kSoundChime, true, false, 6431 + 6431 + 1378},
      {"the chime without a device", CUserData::kSoundChime, false, true, 0},
  };
  for (const Case& c : cases) {
    BufferSoundDevice device;
    device.present = c.device;
    boxes.beeps.clear();
    frame->userRecord()->setNotifySound(c.choice);
    frame->chime();
    EXPECT_EQ(boxes.beeps, c.beeps ? std::vector<unsigned>{MB_ICONEXCLAMATION} : std::vector<unsigned>{}) << c.name;
    EXPECT_EQ(device.samples.size(), c.samples) << c.name;
    EXPECT_EQ(device.closes, c.device ? device.opens : 0) << c.name << ": closed in every case";
  }
}

TEST_F(ChimeTest, TheChimesNotes) {
  BufferSoundDevice device;
  frame->userRecord()->setNotifySound(CUserData::kSoundChime);
  frame->chime();
  ASSERT_EQ(device.samples.size(), 6431u + 6431u + 1378u);
  EXPECT_EQ(device.opens, 2) << "opened, closed and opened again";
  EXPECT_EQ(device.waits, 1) << "the chime waits until it has played";
  struct Note {
    std::size_t from, to;
    double hertz;
  } notes[] = {{0, 6431, 311.13}, {6431, 12862, 261.63}, {12862, 14240, 261.63}};
  for (const Note& n : notes) EXPECT_NEAR(pitchOf(device.samples, n.from, n.to), n.hertz, n.hertz * 0.01) << n.from;
}

}  // namespace
