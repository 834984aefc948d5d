// The frame's commands that choose topics from lists and search them:
// the Directory, the updates list, Move and Search.
#include <memory>

#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/views/core/vcollect.h"
#include "store/manager/confmanager.h"
#include "store/records/cuserdata.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "store/server/server.h"
#include "store/topics/conference.h"

void CTopView::openChosen(const std::vector<CHandle>& handles) {
  // The loaded topics as they are now; the collection holds them, not owns.
  auto topics = std::make_unique<VOrdCollect>();
  for (const CHandle& handle : handles) {
    if (Conference* topic = findLoadedConf(handle)) topics->add(topic);
  }
  openTopics(std::move(topics));
}

int CTopView::open() {
  TFrameLists* lists = neighbours_.lists;
  if (!lists || !loggedUser_.record() || !topics_.tree()) return notBuiltYet();
  // The record keeps the opposites: hierarchical, and all topics.
  bool alphabetical = !loggedUser_.record()->getListType();
  bool joinedOnly = !loggedUser_.record()->getListInclude();
  pauseTimer();
  TFrameLists::Chosen chosen = lists->directory(*this, alphabetical, joinedOnly, topics_.filter());
  resumeTimer();
  if (alphabetical == loggedUser_.record()->getListType() || joinedOnly == loggedUser_.record()->getListInclude()) {
    showBusyCaption(327);
    loggedUser_.record()->setListType(!alphabetical);
    loggedUser_.record()->setListInclude(!joinedOnly);
    putUserWithTree(kPartBig | kPartPict | kPartQuick);
    endWait();
  }
  if (chosen) openChosen(*chosen);
  return 1;
}

int CTopView::updates() {
  TFrameLists* lists = neighbours_.lists;
  if (!lists || !topics_.tree()) return notBuiltYet();
  pauseTimer();
  TFrameLists::Chosen chosen = lists->updates(*this);
  resumeTimer();
  if (chosen) openChosen(*chosen);
  return 1;
}

int CTopView::moveTopic() {
  TTopicWindow* window = activeTopicWindow();
  Conference* topic = window ? window->getConference() : nullptr;
  ConfManager* manager = servers_.home() ? servers_.home()->manager() : nullptr;
  if (!neighbours_.lists || !topic || !manager || !mayModerate(&CTopView::moveTopic)) {
    beep();
    return 0;
  }
  pauseTimer();
  neighbours_.lists->move(*this, *topic, *manager);
  resumeTimer();
  return 1;
}

int CTopView::search() {
  if (!neighbours_.lists || !topics_.tree()) return notBuiltYet();
  if (!searchData_) searchData_ = std::make_unique<CSearchData>();
  if (searchWindow_ && searchData_->dialog() && searchWindow_->activate()) return 1;
  // A window closed since is made afresh, with fresh settings.
  searchWindow_.reset();
  searchWindow_ = neighbours_.lists->search(*this, *searchData_);
  return 1;
}
