// The SOUND driver's calls: one voice whose notes are queued, synthesised
// as PCM and played on a sound device (ALSA's default, or one a test
// installs). Without a device OpenSound answers S_SERDVNA, the failure
// callers fall back on with a beep.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of the calls: 0 or more is success.
enum : int {
  S_SERDVNA = -1,  // no device (none there, or the driver is open already)
  S_SEROFM = -2,   // out of memory
  S_SERBDNT = -5,  // a note outside 0..84
  S_SERDLN = -6,   // a length that is no power of two from 1 to 64
  S_SERDCC = -7,   // a dot count outside 0..3
  S_SERDTP = -8,   // a tempo outside 32..255
  S_SERDVL = -9,   // a volume outside 0..255
  S_SERDMD = -10,  // an unknown mode
  S_SERDPT = -12,  // a pitch outside 0..83
  S_SERDVC = -13,  // a voice that is not 1, or the driver is closed
};

// Articulation of SetVoiceAccent.
enum : int { S_NORMAL = 0, S_LEGATO = 1, S_STACCATO = 2 };
// States WaitSoundState waits for: every state means "the queue has played".
enum : int { S_QUEUEEMPTY = 0, S_THRESHOLD = 1, S_ALLTHRESHOLD = 2 };

// Opens the driver: the number of voices (1), or S_SERDVNA.
int OpenSound();
// Stops what plays, empties the queue and lets the device go.
void CloseSound();
// Tempo in quarter notes a minute; the pitch transposes by semitones.
int SetVoiceAccent(int voice, int tempo, int volume, int mode, int pitch);
// Queues a note: 1..84 in semitones, 37 middle C (0 is a rest), the
// length as a fraction of a whole note (4 a quarter), each dot adding half
// the time before it.
int SetVoiceNote(int voice, int note, int length, int dots);
// Starts playing the queued notes.
int StartSound();
// Waits until the queue has played, at most its length and a second more.
int WaitSoundState(int state);
// Stops playing and empties the queue.
int StopSound();

// Where the samples go: 16-bit mono at the rate given.
class SoundDevice {
 public:
  virtual ~SoundDevice();
  // False when there is no device to play on.
  virtual bool open(int rate) = 0;
  // Starts playing the samples, without waiting for them.
  virtual void play(const std::vector<std::int16_t>& samples) = 0;
  // Waits until everything played, at most the bound; false when it did
  // not finish.
  virtual bool wait(int maxMilliseconds) = 0;
  virtual void stop() = 0;
  virtual void close() = 0;
};

// Installs a device (null: ALSA's default again); returns the old one.
SoundDevice* setSoundDevice(SoundDevice* device);

// The samples of notes at the rate: what StartSound hands the device.
struct SoundVoice {
  int tempo = 120, volume = 128, mode = S_NORMAL, pitch = 0;
  struct Note {
    int note, length, dots;
  };
  std::vector<Note> notes;
};
constexpr int kSoundRate = 22050;
std::vector<std::int16_t> renderVoice(const SoundVoice& voice, int rate = kSoundRate);
// The frequency of a note number in hertz; 0 for a rest.
double noteFrequency(int note);

// An ALSA PCM device by name ("default", "hw:0", ...).
class AlsaSoundDevice : public SoundDevice {
 public:
  explicit AlsaSoundDevice(std::string name = "default");
  ~AlsaSoundDevice() override;
  bool open(int rate) override;
  void play(const std::vector<std::int16_t>& samples) override;
  bool wait(int maxMilliseconds) override;
  void stop() override;
  void close() override;

 private:
  void write();
  std::string name_;
  void* pcm_ = nullptr;
  std::vector<std::int16_t> pending_;
  std::size_t written_ = 0;
};

// Keeps what it is given, for tests; `present` false makes it a machine
// without a sound device.
class BufferSoundDevice : public SoundDevice {
 public:
  BufferSoundDevice();
  ~BufferSoundDevice() override;
  BufferSoundDevice(const BufferSoundDevice&) = delete;
  BufferSoundDevice& operator=(const BufferSoundDevice&) = delete;

  bool open(int rate) override;
  void play(const std::vector<std::int16_t>& played) override;
  bool wait(int) override;
  void stop() override { ++stops; }
  void close() override { ++closes; }

  bool present = true;
  int rate = 0;
  int opens = 0, closes = 0, stops = 0, waits = 0;
  std::vector<std::int16_t> samples;  // everything played, in order

 private:
  SoundDevice* previous_;
};
