// Verifies the SOUND driver: the notes' pitch and length as rendered, the
// driver calls' checks and results, and the failure without a device.
#include "platform/sound/vsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// The pitch of a stretch of samples from its rising zero crossings.
double measuredFrequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to, int rate) {
  std::size_t first = 0, last = 0;
  int crossings = 0;
  // The loop starts one past `from` because each step looks back at the sample before. A rise is
  // counted only from a negative sample to one at or above zero, so a stretch that begins at zero
  // adds no crossing for its first cycle.
  for (std::size_t i = from + 1; i < to; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // One crossing bounds no whole period, and without this check the division below would be by
  // zero.
  if (crossings < 2) return 0;
  // Three crossings at samples 50, 100 and 150 hold two periods in 100 samples, which at 22050 a
  // second gives 441 hertz.
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

// Silence means samples of exactly zero. An empty range counts as silent, which the legato cases
// need: their sounding part is the whole note, so the tail checked after it has no samples.
bool silent(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (samples[i] != 0) return false;
  }
  return true;
}

TEST(SoundRendering, PitchLengthAndArticulationOfOneNote) {
  struct Case {
    const char* name;
    int tempo, mode, pitch, note, length, dots;
    // A quarter lasts 60 / tempo seconds. At 180 an eighth is 1/6 second, two dots make it 1.75
    // times as long, and 0.29167 * 22050 = 6431.25 is cut to 6431.
    std::size_t samples;  // at 22050 a second
    // Each step of the note number is a semitone around note 46 at 440: note 49 gives 440 *
    // 2^(3/12) = 523.25. The pitch is added to the note, so 34 with pitch 12 sounds as 46.
    double hertz;         // 0: a rest
    double sounding;      // the part of the note that sounds
  } cases[] = {
      {"a quarter A at 120", 120, S_NORMAL, 0, 46, 4, 0, 11025, 440.0, 0.875},
      {"a double-dotted eighth D sharp at 180", 180, S_LEGATO, 0, 40, 8, 2, 6431, 311.13, 1.0},
      {"a dotted thirty-second middle C at 180", 180, S_LEGATO, 0, 37, 32, 1, 1378, 261.63, 1.0},
      {"staccato", 120, S_STACCATO, 0, 49, 2, 0, 22050, 523.25, 0.75},
      {"transposed an octave", 120, S_LEGATO, 12, 34, 4, 0, 11025, 440.0, 1.0},
      {"a rest", 120, S_NORMAL, 0, 0, 4, 0, 11025, 0, 0},
  };
  for (const Case& c : cases) {
    SoundVoice voice;
    voice.tempo = c.tempo;
    voice.mode = c.mode;
    voice.pitch = c.pitch;
    voice.volume = 200;
    voice.notes = {{c.note, c.length, c.dots}};
    std::vector<std::int16_t> samples = renderVoice(voice, kSoundRate);
    ASSERT_EQ(samples.size(), c.samples) << c.name;
    // For the normal quarter this is 11025 * 0.875 = 9646.875, rounded to 9647; the samples from
    // there on have to be zero.
    auto heard = static_cast<std::size_t>(std::lround(static_cast<double>(c.samples) * c.sounding));
    if (c.hertz == 0) {
      EXPECT_TRUE(silent(samples, 0, samples.size())) << c.name;
      continue;
    }
    // Neighbouring semitones lie about 6 percent apart, so a tolerance of 1 percent still catches
    // a note that is off by one.
    EXPECT_NEAR(measuredFrequency(samples, 0, heard, kSoundRate), c.hertz, c.hertz * 0.01) << c.name;
    EXPECT_TRUE(silent(samples, heard, samples.size())) << c.name << ": the rest of the note is silent";
    EXPECT_FALSE(silent(samples, 0, heard / 2)) << c.name;
  }
}

TEST(SoundRendering, TheVolumeScalesTheLoudness) {
  auto peak = [](int volume) {
    SoundVoice voice;
    voice.volume = volume;
    voice.notes = {{46, 4, 0}};
    int most = 0;
    for (std::int16_t s : renderVoice(voice, kSoundRate)) most = std::max(most, std::abs(int{s}));
    return most;
  };
  EXPECT_EQ(peak(0), 0);
  // Twice 128 is 256 against 255, so a linear scale leaves a difference of about 1/255 of the
  // peak, at most some 129 in 16-bit samples and within the 200 allowed.
  EXPECT_NEAR(peak(255), 2 * peak(128), 200);
}

// The driver's calls, on a device that keeps what it plays.
TEST(SoundDriver, NotesQueuedAndPlayedOnTheDevice) {
  // The driver calls take no device, yet they act on this one, so it has to exist before
  // OpenSound.
  BufferSoundDevice device;
  EXPECT_EQ(SetVoiceNote(1, 40, 8, 2), S_SERDVC) << "closed";
  ASSERT_EQ(OpenSound(), 1);
  EXPECT_EQ(OpenSound(), S_SERDVNA) << "open already";
  EXPECT_EQ(device.rate, kSoundRate);
  struct Call {
    const char* name;
    std::function<int()> call;
    int result;
  } calls[] = {
      {"voice 2", [] { return SetVoiceNote(2, 40, 8, 0); }, S_SERDVC},
      {"note 85", [] { return SetVoiceNote(1, 85, 8, 0); }, S_SERBDNT},
      {"length 3", [] { return SetVoiceNote(1, 40, 3, 0); }, S_SERDLN},
      {"length 128", [] { return SetVoiceNote(1, 40, 128, 0); }, S_SERDLN},
      {"four dots", [] { return SetVoiceNote(1, 40, 8, 4); }, S_SERDCC},
      {"tempo 31", [] { return SetVoiceAccent(1, 31, 200, S_LEGATO, 0); }, S_SERDTP},
      {"volume 256", [] { return SetVoiceAccent(1, 180, 256, S_LEGATO, 0); }, S_SERDVL},
      {"mode 3", [] { return SetVoiceAccent(1, 180, 200, 3, 0); }, S_SERDMD},
      {"pitch 84", [] { return SetVoiceAccent(1, 180, 200, S_LEGATO, 84); }, S_SERDPT},
  };
  // Each call has one argument out of range and the others valid, so the result names the check
  // that refused it. The sample count after StartSound also shows that no refused note was queued.
  for (const Call& c : calls) EXPECT_EQ(c.call(), c.result) << c.name;
  // The tempo of 120 makes each of the two quarters below 11025 samples long, the rest included.
  ASSERT_EQ(SetVoiceAccent(1, 120, 200, S_LEGATO, 0), 0);
  ASSERT_EQ(SetVoiceNote(1, 46, 4, 0), 0);
  ASSERT_EQ(SetVoiceNote(1, 0, 4, 0), 0);
  EXPECT_TRUE(device.samples.empty()) << "nothing plays before StartSound";
  ASSERT_EQ(StartSound(), 0);
  EXPECT_EQ(device.samples.size(), 22050u) << "two quarters";
  EXPECT_EQ(WaitSoundState(S_ALLTHRESHOLD), 0);
  EXPECT_EQ(device.waits, 1);
  EXPECT_EQ(StopSound(), 0);
  ASSERT_EQ(StartSound(), 0);
  EXPECT_EQ(device.samples.size(), 22050u) << "the queue was emptied as it played";
  CloseSound();
  EXPECT_EQ(device.closes, 1);
  EXPECT_EQ(StartSound(), S_SERDVC);
  ASSERT_EQ(OpenSound(), 1) << "open again after the close";
  CloseSound();
}

TEST(SoundDriver, WithoutADeviceTheDriverDoesNotOpen) {
  BufferSoundDevice device;
  device.present = false;
  EXPECT_EQ(OpenSound(), S_SERDVNA);
  EXPECT_EQ(SetVoiceNote(1, 40, 8, 2), S_SERDVC);
  // Closing a driver that never opened must not reach the device, hence the count of zero closes.
  CloseSound();
  EXPECT_EQ(device.closes, 0) << "nothing was opened";

  // This device is called directly and not through the driver; its close is also called after the
  // failed open.
  AlsaSoundDevice missing("hw:CARD=NoSuchCardHere");
  EXPECT_FALSE(missing.open(kSoundRate)) << "a card that is not there";
  missing.close();
}

}  // namespace
