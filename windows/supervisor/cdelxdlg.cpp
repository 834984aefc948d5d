// The run over all topics. The tree the manager hands over is this
// dialog's: it is deleted, topics and all, when the run ends.
#include "windows/supervisor/cdelxdlg.h"

#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "platform/views/kernel/vnotifier.h"
#include "platform/win/winmsgbox.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/topics/conference.h"

namespace {

// Takes the topic tree out of the manager, counts its topics, then has each delete its expired
// comments while a label and a percentage follow the progress. The run happens inside the
// constructor, before the modal loop starts, so the yield in deleteFrom is what lets messages
// through. That is how cancel can be reached during the run; it sets a flag which the walk tests
// before the next topic. showOutcome then turns the counters into the final texts.
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
// Texts of this program beyond the ones of the run itself.
constexpr std::uint16_t kStopQuestion = 8001;
constexpr std::uint16_t kProcessedWithErrors = 8002;
constexpr std::uint16_t kSomeNotProcessed = 8003;

std::string tableText(std::uint16_t id) { return resString(id); }

}  // namespace

V_REGISTER(CDelXDlg, "CDelXDlg", nullptr, &VDialog::classRecord());

CDelXDlg::CDelXDlg(VWindow* owner, ConfManager* manager) : CDelXDlg(owner, manager, kBuildOnly) {
  if (!confirm()) return;
  deleteExpired();
  runModal();
}

CDelXDlg::CDelXDlg(VWindow* owner, ConfManager* manager, BuildOnly)
    : VDialog(owner, VString(resString(169)), Units{52, 77, 166, 62}), manager_(manager) {
  addLabel("message", VString(), vPercent(3.61), vPercent(11.29), vPercent(92.77), vPercent(12.90), kNoPrefix);
  percentBox_ = std::make_unique<TStatusBox>(0, 0, 0, 0, this, true, true);
  percentBox_->setForeground(vRgb(0, 0, 128));
  addControl("percent", *percentBox_, vPercent(3.61), vPercent(38.71), vPercent(92.77), vPercent(19.35));
  percentBox_->setPercent(0);
  addOkButton(VString(resString(5012)), vPercent(13.86), vPercent(69.35), vPercent(26.51), vPercent(22.58));
  addCancelButton(VString(resString(5011)), vPercent(59.04), vPercent(69.35), vPercent(26.51), vPercent(22.58));
  enableControl("ok", false);
}

CDelXDlg::~CDelXDlg() = default;

bool CDelXDlg::confirm() { return MessageBox(this, tableText(150), tableText(169), kQuestion) == IDYES; }

void CDelXDlg::deleteExpired() {
  show();
  TTime reference;
  reference.setTime(0, 0, 0);
  std::unique_ptr<Tree> tree = manager_ ? manager_->detachTree() : nullptr;
  working_ = true;
  if (tree) {
    // The topics are counted first because deleteFrom divides by the total.
    tree->forEach([this](VObject*&) {
      ++topics_;
      return 1;
    });
    std::uint32_t seconds = reference.seconds();
    tree->forEach([this, seconds](VObject*& item) {
      // A stop does not end the walk: the callback goes on returning 1 and skips each remaining
      // topic.
      if (stop_ == 0 && item) deleteFrom(*static_cast<Conference*>(item), seconds);
      return 1;
    });
    Tree::destroyAll(std::move(tree));
  }
  working_ = false;
  showOutcome();
}

void CDelXDlg::deleteFrom(Conference& topic, std::uint32_t reference) {
  VDialog::setText("message", VString(wsprintf(std::string::npos, tableText(149), topic.name().str())));
  // A topic that fails keeps its comments; the run goes on and counts it.
  if (topic.deleteExpiredAppends(reference) != 0) ++failed_;
  ++processed_;
  // The product is made in 64 bits so that large counts cannot overflow; 7 of 40 topics give 700 /
  // 40 = 17. The divisor is at least 1 here, as the first pass counted this topic.
  percentBox_->setPercent(static_cast<int>(std::int64_t{processed_} * 100 / topics_));
  VNotifier::instance().yield();
}

void CDelXDlg::showOutcome() {
  enableControl("ok", true);
  enableControl("cancel", false);
  VDialog::setText(
      "message", VString(failed_ > 0 ? wsprintf(std::string::npos, tableText(kProcessedWithErrors), processed_, failed_)
                                     : wsprintf(std::string::npos, tableText(146), processed_)));
  // A stop takes precedence over failures in this box; with 40 topics and 7 processed it reports
  // 33. Failed topics are among the processed ones, and the message above still gives their
  // number.
  if (stop_ != 0) {
    percentBox_->setText(VString(wsprintf(std::string::npos, tableText(148), topics_ - processed_)));
  } else if (failed_ > 0) {
    percentBox_->setText(VString(wsprintf(std::string::npos, tableText(kSomeNotProcessed), failed_)));
  } else {
    percentBox_->setText(VString(tableText(147)));
  }
  focusControl("ok");
}

void CDelXDlg::cancel() {
  if (!working_) {
    end(kOk);
    return;
  }
  if (MessageBox(this, tableText(kStopQuestion), tableText(169), kQuestion) == IDYES) stop_ = 1;
}
