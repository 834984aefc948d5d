// The date entry of the search options.
#include "windows/search/detail/tdatebox.h"

#include <cstdlib>

#include "platform/views/kernel/veditline.h"
#include "platform/views/kernel/vspinbutton.h"

namespace {

// A year as typed: two digits or fewer by the program's one rule, four
// as they stand; 0 when it is no year the box takes.
int typedYear(const std::string& text) {
  long year = std::atol(text.c_str());
  if (text.empty() || year < 0) return 0;
  if (text.size() <= 2) return widenYear(static_cast<int>(year));
  return year >= 1970 && year <= 2100 ? static_cast<int>(year) : 0;
}

}  // namespace

V_REGISTER(TDateBox, "TDateBox", vCreate<TDateBox>, &VView::classRecord(), &TWindow::classRecord());

TDateBox::TDateBox() = default;

TDateBox::TDateBox(const VFrame& frame, VWindow* parent, const VString& statusText, std::int32_t helpContext) {
  create(parent, frame.x, frame.y, frame.width, frame.height);
  // The fields sit on the white of an edit.
  setBackground(vRgb(255, 255, 255));
  setStatusText(statusText);
  setHelpContext(helpContext);
  switch (dateOrder()) {
    case 1:
      order_ = {kDay, kMonth, kYear};
      break;
    case 2:
      order_ = {kYear, kMonth, kDay};
      break;
    default:
      order_ = {kMonth, kDay, kYear};
      break;
  }
  for (int place = 0; place < 3; ++place) {
    Field which = order_[static_cast<std::size_t>(place)];
    auto& f = fields_[which];
    f = std::make_unique<VEditLine>(VFrame{}, this, VEditLine::kPlain);
    f->setChangeAction(VCallback(std::function<void()>([this, which] {
      pending_[which] = true;
      changed();
    })));
    f->setFocusAction(VCallback(std::function<void()>([this, which] { focused(which); })));
  }
  spin_ = std::make_unique<VSpinButton>(VFrame{}, this);
  spin_->setStepAction([this](int direction) { spin(direction); });
  resized(width(), height());
  last_ = order_[0];
  setFocusProxy(fields_[last_].get());
  showAll();
}

TDateBox::~TDateBox() = default;

void TDateBox::resized(int width, int height) {
  // Four-digit years need a wider third of the box than two digits did.
  static constexpr double kPlaces[3][2] = {{2.00, 26.00}, {31.00, 26.00}, {60.00, 38.00}};
  int arrows = std::max(12, height / 2);
  int fields = std::max(0, width - arrows);
  for (int place = 0; place < 3; ++place) {
    VEditLine& f = fieldAt(place);
    f.setGeometry(static_cast<int>(kPlaces[place][0] * fields / 100), height * 6 / 100,
                  static_cast<int>(kPlaces[place][1] * fields / 100), height * 88 / 100);
  }
  spin_->setGeometry(width - arrows, 0, arrows, height);
}

VEditLine& TDateBox::fieldAt(int place) { return *fields_[order_[static_cast<std::size_t>(place)]]; }

void TDateBox::setDate(std::uint32_t time) {
  value_.setSeconds(time);
  pending_ = {};
  showAll();
}

void TDateBox::show(Field which) {
  static const char* const kPictures[3] = {"%d", "%m", "%Y"};
  if (std::unique_ptr<VString> text = value_.format(kPictures[which])) fields_[which]->setText(*text);
}

void TDateBox::showAll() {
  for (Field f : {kDay, kMonth, kYear}) show(f);
}

void TDateBox::changed() { validate(false); }

bool TDateBox::validate(bool force) {
  for (Field which : {kDay, kMonth, kYear}) {
    if (!pending_[which]) continue;
    std::string text = fields_[which]->text().str();
    // A year is complete at four digits, a day or a month at two.
    std::size_t enough = which == kYear ? 4 : 2;
    if (!force && text.size() < enough) return true;
    pending_[which] = false;
    long number = std::atol(text.c_str());
    bool valid = true;
    const int before[3] = {value_.day(), value_.month(), value_.year()};
    switch (which) {
      case kDay:
        valid = !text.empty() && number >= 1 && number <= 31;
        if (valid) value_.setDay(static_cast<int>(number));
        showAll();
        break;
      case kMonth:
        valid = !text.empty() && number >= 1 && number <= 12;
        if (valid) value_.setMonth(static_cast<int>(number));
        break;
      case kYear: {
        int year = typedYear(text);
        valid = year != 0;
        if (valid) value_.setYear(year);
        break;
      }
    }
    // A month or a year can roll the day over (02/30 is 03/02), so every
    // part the commit moved is shown again; a part it left alone keeps
    // what is being typed there.
    const int after[3] = {value_.day(), value_.month(), value_.year()};
    show(which);
    for (Field f : {kDay, kMonth, kYear}) {
      if (f != which && before[f] != after[f]) show(f);
    }
    return valid;
  }
  return true;
}

std::int64_t TDateBox::date() {
  if (!validate(true)) return -1;
  return value_.seconds();
}

void TDateBox::spin(int direction) {
  VWindow* focus = vFocusWindow();
  for (Field which : {kDay, kMonth, kYear}) {
    if (fields_[which].get() != focus) continue;
    // A pending entry goes in first, so that the step starts from it.
    validate(true);
    switch (which) {
      case kDay:
        value_.setDay(value_.day() + direction);
        break;
      case kMonth:
        value_.setMonth(value_.month() + direction);
        break;
      case kYear:
        value_.setYear(value_.year() + direction);
        break;
    }
    showAll();
    fields_[which]->selectAll();
    return;
  }
}

void TDateBox::focused(Field which) {
  last_ = which;
  setFocusProxy(fields_[which].get());
  activate();
}
