// TDateBox: a date entry: three small fields for month, day and year in
// the order of the short date picture, with spin arrows that step the
// field that has the focus. The value keeps its time of day. Years show
// and are taken with four digits; two typed digits follow the program's
// one rule (00-69: 2000-2069, 70-99: 1970-1999).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/ttime.h"
#include "foundation/twindow.h"
#include "platform/views/kernel/vwindow.h"

class VEditLine;
class VSpinButton;

class TDateBox : public VView, public TWindow {
  V_CLASS(TDateBox);

  enum Field { kDay, kMonth, kYear };

  TDateBox();
  // With today's date; the status text and help context are the frame's
  // while the box has the focus.
  TDateBox(const VFrame& frame, VWindow* parent, const VString& statusText, std::int32_t helpContext);
  ~TDateBox() override;

  void setDate(std::uint32_t time);
  // Commits a pending entry (forced) and gives the value; -1 when the
  // entry was invalid and was replaced.
  std::int64_t date();
  // Commits the first changed field; false when it was replaced.
  bool validate(bool force);
  // Steps the field with the focus (+1 or -1); nothing without one.
  void spin(int direction);

  VEditLine& field(Field which) { return *fields_[which]; }
  // The field at a place from the left (0, 1, 2).
  VEditLine& fieldAt(int place);
  std::uint32_t value() const { return value_.seconds(); }
  // Places the fields and the arrows in the box's new size.
  void resized(int width, int height) override;

 private:
  void show(Field which);
  void showAll();
  void changed();
  void focused(Field which);

  TTime value_;
  std::array<std::unique_ptr<VEditLine>, 3> fields_;
  std::array<bool, 3> pending_{};
  std::array<Field, 3> order_{kMonth, kDay, kYear};
  std::unique_ptr<VSpinButton> spin_;
  Field last_ = kMonth;
};
