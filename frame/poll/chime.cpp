// The sound that announces new comments: the user's choice of nothing, a
// beep, or a three-note chime on the sound driver, which beeps instead when
// there is no sound device.
#include "frame/poll/tpoll.h"
#include "frame/window/ctopview.h"
#include "platform/sound/vsound.h"
#include "platform/win/winmsgbox.h"
#include "store/records/cuserdata.h"

void TPoll::chime(const CUserData* record) {
  if (!record || record->notifySound() == CUserData::kSoundNone) return;
  int opened = OpenSound();
  bool beep = record->notifySound() == CUserData::kSoundBeep || opened == S_SERDVNA || opened == S_SEROFM;
  if (!beep) {
    CloseSound();
    beep = OpenSound() < 0;
  }
  if (beep) {
    MessageBeep(MB_ICONEXCLAMATION);
  } else {
    SetVoiceAccent(1, 180, 200, S_LEGATO, 0);
    SetVoiceNote(1, 40, 8, 2);
    SetVoiceNote(1, 37, 8, 2);
    SetVoiceNote(1, 37, 32, 1);
    StartSound();
    WaitSoundState(S_ALLTHRESHOLD);
    StopSound();
  }
  CloseSound();
}

void CTopViewSub::chime() { TPoll::chime(userRecord()); }
