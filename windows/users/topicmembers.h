// What the topic window does with its topic's members, information and
// name: the member list (joining, leaving, and the members editor for the
// moderator and the supervisor), the information dialog with the right to
// change the topic, and renaming. The topic window calls these, as the
// frame's Members and Rename commands do.
#pragma once

#include <functional>

class CTopView;
class Conference;
class VWindow;

// Whether the logged-in user may change the topic: the supervisor, or its
// moderator (login names compared without regard to case: they are kept
// in upper case, a moderator's name may have been typed otherwise).
bool mayModerateTopic(CTopView& frame, Conference& topic);
// Shows and edits the topic's member list: 1 when the list ran, 0 without
// the topic's information.
int editTopicMembers(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner);
// The information dialog's Members button: the member list of the topic
// as it is by then, and the topic object afterwards (null once it is gone).
std::function<Conference*()> topicMembersAction(CTopView& frame, Conference& topic, bool mayModerate, VWindow* owner);
// The information dialog with the right to change the topic worked out
// here and the member list behind its Members button. Whether OK.
bool showTopicInfo(CTopView& frame, Conference& topic, VWindow* owner, bool newTopic);
// Asks for a new name until it is neither empty nor taken, then renames
// the topic; a rename the store refuses, or a topic gone while the
// question was open, is reported. 1 when renamed.
int renameTopic(CTopView& frame, Conference& topic, VWindow* owner);
