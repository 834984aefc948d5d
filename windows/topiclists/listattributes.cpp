// The shared list attributes of the topic dialogs.
#include "windows/topiclists/listattributes.h"

#include <array>
#include <utility>

#include "foundation/tstring.h"
#include "platform/views/kernel/vdialog.h"

namespace {

// Turns a dialog's table of percentages and text ids into real controls. The panel has a call of
// its own, so that a dialog can add its list between the panel and the remaining controls. Radio
// places are given relative to their group box and are converted to client-area percentages first;
// the pointers handed back let the caller attach actions and read the filter line.
VString resText(std::uint16_t id) { return VString(resString(id)); }

// A place inside a group as a place in the client area.
ListAttributes::Place within(const ListAttributes::Place& group, const ListAttributes::Place& inner) {
  // A group at x 10 with width 40 and an inner place at x 25 with width 50 give x = 10 + 25 * 40 /
  // 100 = 20 and width = 50 * 40 / 100 = 20.
  return {group.x + inner.x * group.width / 100, group.y + inner.y * group.height / 100,
          inner.width * group.width / 100, inner.height * group.height / 100};
}

}  // namespace

void ListAttributes::addPanel(VDialog& dialog) const {
  dialog.addLabel("panel", VString(), vPercent(panel.x), vPercent(panel.y), vPercent(panel.width),
                  vPercent(panel.height));
}

ListAttributes::Made ListAttributes::addControls(VDialog& dialog, const VString& filterText) const {
  Made made{};
  auto at = [](const Place& p) {
    return std::array<int, 4>{vPercent(p.x), vPercent(p.y), vPercent(p.width), vPercent(p.height)};
  };
  auto a = at(caption.place);
  dialog.addLabel("attributes", resText(caption.text), a[0], a[1], a[2], a[3], VDialog::kCentred);
  for (auto [name, group] : {std::pair{"type", &typeGroup}, std::pair{"include", &includeGroup}}) {
    auto g = at(group->place);
    dialog.addGroupBox(name, resText(group->text), g[0], g[1], g[2], g[3]);
  }
  struct Radio {
    const char* name;
    const Control* control;
    const Control* group;
    int number;
    VRadioButton** into;
  };
  // The numbers 1 and 2 keep order and inclusion as separate choices. Every radio is created
  // unchecked, so the caller must check one in each group.
  for (const Radio& r :
       {Radio{"alphabetical", &alphabetical, &typeGroup, 1, &made.alphabetical},
        Radio{"hierarchical", &hierarchical, &typeGroup, 1, &made.hierarchical},
        Radio{"joined", &joined, &includeGroup, 2, &made.joined}, Radio{"all", &all, &includeGroup, 2, &made.all}}) {
    auto p = at(within(r.group->place, r.control->place));
    *r.into = dialog.addRadioButton(r.name, resText(r.control->text), r.number, false, p[0], p[1], p[2], p[3]);
  }
  auto l = at(filterLabel.place);
  dialog.addLabel("filterLabel", resText(filterLabel.text), l[0], l[1], l[2], l[3]);
  auto f = at(filter);
  made.filter = dialog.addEdit("filter", filterText, f[0], f[1], f[2], f[3]);
  return made;
}
