// The SOUND driver's calls and the synthesis of their notes.
#include "platform/sound/vsound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Not owned: whoever installs a device keeps it alive while it is installed or opened by the
// driver.
SoundDevice* gInstalled = nullptr;

SoundDevice& device() {
  if (gInstalled) return *gInstalled;
  static AlsaSoundDevice alsa;
  return alsa;
}

struct Driver {
  bool open = false;
  // Kept apart from gInstalled so that installing another device while the driver is open does not
  // redirect the later play, stop and close calls.
  SoundDevice* device = nullptr;  // the one opened, closed with the driver
  SoundVoice voice;
  int playingMilliseconds = 0;
};

Driver& driver() {
  static Driver d;
  return d;
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The time a note takes, in seconds: a whole note is four quarters.
double noteSeconds(const SoundVoice& voice, const SoundVoice::Note& note) {
  // Four quarters of 60 / tempo seconds make 240 / tempo. At tempo 120 a quarter note (length 4)
  // takes 0.5 s; one dot multiplies it by 1.5, to 0.75 s, and two dots by 1.75.
  double seconds = 240.0 / voice.tempo / note.length;
  return seconds * (2.0 - std::pow(0.5, note.dots));
}

}  // namespace

SoundDevice::~SoundDevice() = default;

SoundDevice* setSoundDevice(SoundDevice* device) {
  SoundDevice* old = gInstalled;
  gInstalled = device;
  return old;
}

double noteFrequency(int note) {
  // Twelve semitones double the frequency: note 58 gives 880 Hz, and note 37 about 261.6 Hz.
  if (note <= 0) return 0;
  // Note 46 is the A above middle C.
  return 440.0 * std::pow(2.0, (note - 46) / 12.0);
}

// Tempo, volume, mode and pitch are applied here and not when a note is queued, so the last accent
// set before StartSound governs every note in the queue.
std::vector<std::int16_t> renderVoice(const SoundVoice& voice, int rate) {
  std::vector<std::int16_t> samples;
  double amplitude = 16000.0 * voice.volume / 255.0;
  // A few milliseconds of fade at each end keep the notes from clicking.
  const int fade = rate / 200;
  for (const SoundVoice::Note& note : voice.notes) {
    auto total = static_cast<std::size_t>(std::lround(noteSeconds(voice, note) * rate));
    // Articulation shortens the sound, not the note's time. A quarter at tempo 120 and 22050 Hz
    // fills 11025 samples, of which 9647 sound in normal mode and 8269 in staccato; the rest stays
    // silent.
    double sounding = voice.mode == S_LEGATO ? 1.0 : voice.mode == S_STACCATO ? 0.75 : 0.875;
    auto heard = static_cast<std::size_t>(std::lround(static_cast<double>(total) * sounding));
    // The rest is tested before the pitch is added; otherwise a transposed rest would turn into an
    // audible note.
    double frequency = note.note == 0 ? 0 : noteFrequency(note.note + voice.pitch);
    std::size_t start = samples.size();
    samples.resize(start + total, 0);
    if (frequency <= 0) continue;
    for (std::size_t i = 0; i < heard; ++i) {
      double envelope = 1.0;
      // The distance to the nearer end of the sounding part. At 22050 Hz the fade is 110 samples,
      // so sample 55 is at half strength.
      auto from = static_cast<double>(std::min(i, heard - 1 - i));
      if (from < fade) envelope = from / fade;
      double value = amplitude * envelope * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
      samples[start + i] = static_cast<std::int16_t>(std::lround(value));
    }
  }
  return samples;
}

int OpenSound() {
  Driver& d = driver();
  if (d.open) return S_SERDVNA;
  SoundDevice& chosen = device();
  if (!chosen.open(kSoundRate)) return S_SERDVNA;
  d.open = true;
  d.device = &chosen;
  d.voice = SoundVoice();
  return 1;
}

void CloseSound() {
  Driver& d = driver();
  if (!d.open) return;
  d.device->stop();
  d.device->close();
  d.open = false;
  d.device = nullptr;
  d.voice = SoundVoice();
}

int SetVoiceAccent(int voice, int tempo, int volume, int mode, int pitch) {
  Driver& d = driver();
  // Everything is checked before anything is stored, so a refused call leaves the previous accent
  // whole.
  if (!d.open || voice != 1) return S_SERDVC;
  if (tempo < 32 || tempo > 255) return S_SERDTP;
  if (volume < 0 || volume > 255) return S_SERDVL;
  if (mode != S_NORMAL && mode != S_LEGATO && mode != S_STACCATO) return S_SERDMD;
  if (pitch < 0 || pitch > 83) return S_SERDPT;
  d.voice.tempo = tempo;
  d.voice.volume = volume;
  d.voice.mode = mode;
  d.voice.pitch = pitch;
  return 0;
}

int SetVoiceNote(int voice, int note, int length, int dots) {
  Driver& d = driver();
  if (!d.open || voice != 1) return S_SERDVC;
  if (note < 0 || note > 84) return S_SERBDNT;
  if (!isPowerOfTwo(length) || length > 64) return S_SERDLN;
  if (dots < 0 || dots > 3) return S_SERDCC;
  d.voice.notes.push_back({note, length, dots});
  return 0;
}

int StartSound() {
  Driver& d = driver();
  if (!d.open) return S_SERDVC;
  double seconds = 0;
  // The length is summed before the queue is cleared, since WaitSoundState bounds its wait by it.
  // The accent settings remain for the next notes.
  for (const SoundVoice::Note& note : d.voice.notes) seconds += noteSeconds(d.voice, note);
  d.playingMilliseconds = static_cast<int>(seconds * 1000);
  std::vector<std::int16_t> samples = renderVoice(d.voice);
  d.voice.notes.clear();
  d.device->play(samples);
  return 0;
}

int WaitSoundState(int state) {
  Driver& d = driver();
  if (!d.open) return S_SERDVC;
  if (state < S_QUEUEEMPTY || state > S_ALLTHRESHOLD) return S_SERDMD;
  d.device->wait(d.playingMilliseconds + 1000);
  // A second wait without a new StartSound is then bounded by the extra second alone.
  d.playingMilliseconds = 0;
  return 0;
}

int StopSound() {
  Driver& d = driver();
  if (!d.open) return S_SERDVC;
  d.device->stop();
  d.voice.notes.clear();
  return 0;
}

BufferSoundDevice::BufferSoundDevice() : previous_(setSoundDevice(this)) {}

BufferSoundDevice::~BufferSoundDevice() {
  // The driver may still hold this object as its device, so it is closed before the object goes.
  // Nested buffers must be destroyed in reverse order for previous_ to restore the right device.
  CloseSound();
  setSoundDevice(previous_);
}

bool BufferSoundDevice::open(int r) {
  ++opens;
  if (!present) return false;
  rate = r;
  return true;
}

void BufferSoundDevice::play(const std::vector<std::int16_t>& played) {
  samples.insert(samples.end(), played.begin(), played.end());
}

bool BufferSoundDevice::wait(int) {
  ++waits;
  return true;
}
