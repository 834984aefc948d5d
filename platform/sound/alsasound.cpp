// The sound device over ALSA: non-blocking writes, so that waiting for the
// notes stays bounded however the device behaves.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdarg>
#include <thread>

#include "platform/sound/vsound.h"

namespace {

// ALSA reports a missing card on standard error; the caller's fallback is
// all the user should notice.
void quiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* pcmOf(void* pcm) { return static_cast<snd_pcm_t*>(pcm); }

}  // namespace

AlsaSoundDevice::AlsaSoundDevice(std::string name) : name_(std::move(name)) {}

AlsaSoundDevice::~AlsaSoundDevice() { close(); }

bool AlsaSoundDevice::open(int rate) {
  if (pcm_) return true;
  snd_lib_error_set_handler(quiet);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    snd_config_update_free_global();
    return false;
  }
  // Half a second of buffer holds a short tune whole.
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, static_cast<unsigned>(rate), 1,
                         500000) < 0) {
    snd_pcm_close(pcm);
    snd_config_update_free_global();
    return false;
  }
  pcm_ = pcm;
  return true;
}

void AlsaSoundDevice::write() {
  snd_pcm_t* pcm = pcmOf(pcm_);
  while (pcm && written_ < pending_.size()) {
    snd_pcm_sframes_t n =
        snd_pcm_writei(pcm, pending_.data() + written_, static_cast<snd_pcm_uframes_t>(pending_.size() - written_));
    if (n == -EAGAIN) return;
    if (n < 0 && snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
      // A device that cannot go on plays nothing more.
      written_ = pending_.size();
      return;
    }
    if (n > 0) written_ += static_cast<std::size_t>(n);
  }
}

void AlsaSoundDevice::play(const std::vector<std::int16_t>& samples) {
  if (!pcm_) return;
  pending_ = samples;
  written_ = 0;
  write();
}

bool AlsaSoundDevice::wait(int maxMilliseconds) {
  if (!pcm_) return true;
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(maxMilliseconds);
  while (Clock::now() < deadline) {
    write();
    snd_pcm_sframes_t delay = 0;
    bool allWritten = written_ >= pending_.size();
    bool running = snd_pcm_state(pcmOf(pcm_)) == SND_PCM_STATE_RUNNING;
    if (allWritten && (!running || snd_pcm_delay(pcmOf(pcm_), &delay) < 0 || delay <= 0)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void AlsaSoundDevice::stop() {
  if (pcm_) {
    snd_pcm_drop(pcmOf(pcm_));
    snd_pcm_prepare(pcmOf(pcm_));
  }
  pending_.clear();
  written_ = 0;
}

void AlsaSoundDevice::close() {
  if (!pcm_) return;
  snd_pcm_close(pcmOf(pcm_));
  pcm_ = nullptr;
  snd_config_update_free_global();
}
