// The activity log viewer.
#include "windows/activitylog/clogdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "foundation/ttime.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/vowned.h"
#include "store/manager/confmanager.h"
#include "store/records/conflog.h"
#include "store/topics/conference.h"
#include "platform/views/kernel/vsunken.h"
#include "windows/controls/tmultilistbox.h"

namespace {

// Shows a range of the change log as text lines in a modal dialog. The public constructor
// delegates to the build-only one, which makes the controls, picks the opening range and fills the
// list, and only then enters the modal loop. showList writes last_, from_ and to_ to the controls
// and rebuilds the list from the manager; ok() reads the two edit lines back into from_ and to_
// and calls it again. Those fields are the range in force, so a refused entry is overwritten with
// the old number.
std::string number(long value) { return std::to_string(value); }

}  // namespace

V_REGISTER(CLogDlg, "CLogDlg", nullptr, &VDialog::classRecord());

CLogDlg::CLogDlg(VWindow* owner, ConfManager* manager) : CLogDlg(owner, manager, kBuildOnly) { runModal(); }

CLogDlg::CLogDlg(VWindow* owner, ConfManager* manager, BuildOnly)
    : VDialog(owner, VString(resString(176)), Units{19, 17, 199, 167}), manager_(manager) {
  addLabel("lastLabel", VString(resString(220)), vPercent(2.51), vPercent(3.59), vPercent(38.69), vPercent(4.79));
  addLabel("last", VString(), vPercent(42.21), vPercent(2.40), vPercent(15.58), vPercent(7.19), kNoPrefix);
  addLabel("fromLabel", VString(resString(221)), vPercent(2.51), vPercent(14.97), vPercent(22.61), vPercent(4.79));
  addEdit("from", VString(), vPercent(26.63), vPercent(13.77), vPercent(17.59), vPercent(7.19));
  addLabel("toLabel", VString(resString(222)), vPercent(46.23), vPercent(14.97), vPercent(8.54), vPercent(4.79));
  addEdit("to", VString(), vPercent(55.78), vPercent(13.77), vPercent(17.59), vPercent(7.19));
  addCancelButton(VString(resString(5014)), vPercent(76.38), vPercent(1.80), vPercent(20.10), vPercent(8.38));
  addOkButton(VString(resString(223)), vPercent(76.38), vPercent(13.17), vPercent(20.10), vPercent(7.78));
  VFrame place{vPercent(3.02), vPercent(25.75), vPercent(94.97), vPercent(72.46)};
  // The member owns the box; the dialog is handed a reference under the name that paint() uses for
  // its edge.
  list_ = std::make_unique<TMultiListBox>(
      place, this, TMultiListBox::kBorder | TMultiListBox::kHorizontalScroll | TMultiListBox::kSingleSelection);
  list_->setHorizontalExtent(TMultiListBox::kExtent);
  addControl("list", *list_, place.x, place.y, place.width, place.height);
  last_ = manager_ ? manager_->lastLogSeqno() : 0;
  to_ = last_;
  // Both ends are shown: a last number of 250 opens on 150 to 250, which is 101 records, and 40
  // opens on 1 to 40. With 0 the range is 1 to 0 and the list stays empty.
  from_ = std::max<std::int32_t>(last_ - kOpeningRange, 1);
  showList();
}

CLogDlg::~CLogDlg() = default;

void CLogDlg::paint(VPort& port) {
  for (const char* control : {"last", "from", "to", "list"}) sunkenEdgeAround(port, *this, control);
}

int CLogDlg::lineCount() const { return list_->count(); }
VString CLogDlg::line(int index) const { return list_->text(index); }

void CLogDlg::showList() {
  VWaitCursor hourglass;
  // Read again on each call, so Update shows the current last number; to_ does not follow it.
  if (manager_) last_ = manager_->lastLogSeqno();
  setText("last", VString(number(last_)));
  setText("from", VString(number(from_)));
  setText("to", VString(number(to_)));
  list_->clear();
  if (!manager_) return;
  std::int32_t sequence = from_;
  std::unique_ptr<VOrdCollect> records = manager_->readLog(sequence);
  if (!records) return;
  std::string topicName;
  std::int32_t previous = 0;
  bool named = false;
  std::int32_t n = from_;
  // Records carry no number here: n counts up from from_ in step with i, so the collection has to
  // start at from_ without gaps. For 5 to 7 the loop stops after three records, however many were
  // read.
  for (std::size_t i = 0; i < records->count() && n <= to_; ++i, ++n) {
    auto* record = static_cast<ConfLog*>(records->at(i));
    // Runs of records about one topic look it up once.
    if (!named || record->id != previous) {
      if (record->id == 0) {
        topicName = resString(225);
      } else if (record->type == kLogGroupChange) {
        topicName = "user";
      } else {
        std::unique_ptr<Conference> topic = manager_->getConfByNumber(record->id);
        topicName = topic ? topic->name().str() : std::string(resString(225));
      }
      previous = record->id;
      // Without this flag a first record with id 0 would equal the initial previous and be listed
      // with an empty name.
      named = true;
    }
    std::unique_ptr<VString> when = TTime(record->time).format(resString(224));
    char tail[400];
    // The buffer bounds the line: a very long topic name is cut at its end, while the time is
    // joined on outside the buffer.
    std::snprintf(tail, sizeof tail, "  %ld  %d:%s  %ld:%s", static_cast<long>(n), int{record->type},
                  ConfLog::typeName(record->type).str().c_str(), static_cast<long>(record->id), topicName.c_str());
    list_->addString(VString((when ? when->str() : std::string()) + tail));
  }
  // release() gives up ownership first, so the unique_ptr does not delete the collection a second
  // time.
  freeWithContents(records.release());
}

std::int32_t CLogDlg::readNumber(const std::string& control, std::int32_t old) {
  // atol takes leading digits: "12x" counts as 12, while an empty line or "x" gives 0 and is
  // refused.
  long value = std::atol(text(control).str().c_str());
  if (value > 0) return static_cast<std::int32_t>(value);
  if (gErrorMgr) gErrorMgr->error(2508, VString());
  focusControl(control);
  return old;
}

void CLogDlg::ok() {
  // Both lines are read even when the first is refused, so a valid second number still takes
  // effect.
  from_ = readNumber("from", from_);
  to_ = readNumber("to", to_);
  showList();
}
