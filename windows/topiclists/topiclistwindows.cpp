// The frame's topic lists: each dialog runs on the stack for one command.
#include "windows/topiclists/topiclistwindows.h"

#include "frame/login/tloggeduser.h"
#include "frame/topics/tloadedtopics.h"
#include "frame/window/frameparts.h"
#include "store/records/cuserdata.h"
#include "store/search/cquery.h"
#include "store/topics/cappend.h"
#include "windows/search/csrchdlg.h"
#include "windows/topiclists/detail/clistdlg.h"
#include "windows/topiclists/detail/cmovedlg.h"
#include "windows/topiclists/detail/cupdtdlg.h"

// Runs the topic dialogs for the frame and creates its search window. The list and move dialogs
// are modal and run inside their constructors, so a result is complete once the local dialog
// object exists, and is null if nothing was chosen. The search window instead outlives the call:
// the caller owns a wrapper that holds the dialog until it closes.
TFrameLists::Chosen TopicListWindows::directory(CTopView& frame, bool& alphabetical, bool& joinedOnly,
                                                VString& filter) {
  Chosen chosen;
  CListDlg dialog(windowOf(frame), loadedTopicsOf(frame).tree(), chosen, alphabetical, joinedOnly, filter);
  return chosen;
}

TFrameLists::Chosen TopicListWindows::updates(CTopView& frame) {
  Chosen chosen;
  CUpdtDlg dialog(frame, chosen);
  return chosen;
}

void TopicListWindows::move(CTopView& frame, const Conference& topic, ConfManager& manager) {
  // Starts empty and is discarded afterwards, so a filter typed while moving a topic does not
  // carry over to the other lists.
  VString filter;
  CMoveDlg dialog(windowOf(frame), loadedTopicsOf(frame).tree(), filter, topic, manager, &frame);
}

namespace {

// Keeps the search window for the frame and deletes it once it closed,
// after the closing action has returned.
class SearchWindow : public TSearchWindow, public VMessageTarget {
 public:
  SearchWindow(CTopView& frame, CSearchData& parameters) {
    CUserData* record = loggedUserOf(frame).record();
    // A stored value of 0 means alphabetical, and likewise joined only for the next setting;
    // without a user record the window starts alphabetical with all topics.
    bool alphabetical = record ? !record->getListType() : true;
    bool joinedOnly = record ? !record->getListInclude() : false;
    dialog_ = std::make_unique<CSrchDlg>(frame, parameters, alphabetical, joinedOnly, loadedTopicsOf(frame).filter());
    // The action is called from the dialog's own closing code, so deleting the dialog here would
    // destroy an object still in use; the posted message defers that.
    dialog_->setClosedAction([this] { VNotifier::instance().post(this, kClosed); });
  }
  bool activate() override {
    // After the dialog is gone the wrapper may still exist, hence the null checks here and in
    // enable.
    if (!dialog_) return false;
    dialog_->bringToFront();
    return true;
  }
  void enable(bool on) override {
    if (dialog_) dialog_->enable(on);
  }
  void postedMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
    if (message == kClosed) dialog_.reset();
  }

 private:
  static constexpr unsigned kClosed = 1;
  std::unique_ptr<CSrchDlg> dialog_;
};

}  // namespace

std::unique_ptr<TSearchWindow> TopicListWindows::search(CTopView& frame, CSearchData& parameters) {
  return std::make_unique<SearchWindow>(frame, parameters);
}
