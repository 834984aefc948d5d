// The frame's parts one at a time, for code that needs one of them and not
// the frame's whole class: the logged-in user, the loaded topics, and the
// frame as the window that owns dialogs.
#pragma once

class CTopView;
class TLoadedTopics;
class TLoggedUser;
class VWindow;

const TLoggedUser& loggedUserOf(const CTopView& frame);
TLoadedTopics& loadedTopicsOf(CTopView& frame);
VWindow* windowOf(CTopView& frame);
