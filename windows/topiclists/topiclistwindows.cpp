// The frame's topic lists: each dialog runs on the stack for one command.
#include "windows/topiclists/topiclistwindows.h"

#include "frame/window/ctopview.h"
#include "windows/topiclists/clistdlg.h"
#include "windows/topiclists/cmovedlg.h"
#include "windows/topiclists/cupdtdlg.h"

TFrameLists::Chosen TopicListWindows::directory(CTopView& frame, bool& alphabetical, bool& joinedOnly,
                                                VString& filter) {
  Chosen chosen;
  CListDlg dialog(&frame, frame.topicTree(), chosen, alphabetical, joinedOnly, filter);
  return chosen;
}

TFrameLists::Chosen TopicListWindows::updates(CTopView& frame) {
  Chosen chosen;
  CUpdtDlg dialog(frame, chosen);
  return chosen;
}

void TopicListWindows::move(CTopView& frame, const Conference& topic, ConfManager& manager) {
  VString filter;
  CMoveDlg dialog(&frame, frame.topicTree(), filter, topic, manager, &frame);
}

std::unique_ptr<TSearchWindow> TopicListWindows::search(CTopView&, CSearchData&) { return nullptr; }
