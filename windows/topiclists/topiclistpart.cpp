// The topic list of the Directory and of the picker.
#include "windows/topiclists/detail/topiclistpart.h"

#include "platform/views/kernel/vdialog.h"
#include "platform/views/kernel/vsunken.h"

// Joins the topic list to the controls that steer it. The constructor adds panel, list and
// controls in that order and ties each radio to a handler capturing this, so the object must stay
// in place while the radios can fire. setUp has to follow, since until then the list has no tree
// and no radio is checked. Later choices go to the list first and then to the owner's callback, if
// one is set.
TopicListPart::TopicListPart(VDialog& dialog, const ListAttributes& layout, const ListAttributes::Place& list,
                             VString* filter, std::uint16_t joinedFlags, std::uint16_t allFlags)
    : dialog_(dialog), filter_(filter), joinedFlags_(joinedFlags), allFlags_(allFlags) {
  layout.addPanel(dialog);
  VFrame place{vPercent(list.x), vPercent(list.y), vPercent(list.width), vPercent(list.height)};
  list_ = std::make_unique<ConfTreeBox>(place, &dialog, TMultiListBox::kHorizontalScroll, allFlags);
  dialog.addControl("topics", *list_, place.x, place.y, place.width, place.height);
  controls_ = layout.addControls(dialog, filter ? *filter : VString());
  controls_.alphabetical->setAction(VCallback(std::function<void()>([this] { chooseType(true); })));
  controls_.hierarchical->setAction(VCallback(std::function<void()>([this] { chooseType(false); })));
  controls_.joined->setAction(VCallback(std::function<void()>([this] { chooseInclude(true); })));
  controls_.all->setAction(VCallback(std::function<void()>([this] { chooseInclude(false); })));
}

TopicListPart::~TopicListPart() = default;

void TopicListPart::setUp(Tree* tree, bool alphabetical, bool joinedOnly) {
  (alphabetical ? controls_.alphabetical : controls_.hierarchical)->setChecked(true);
  (joinedOnly ? controls_.joined : controls_.all)->setChecked(true);
  // Filter, order and flags are set before the tree, so the first fill already uses them all; that
  // is also why setDisplayFlags is told not to rebuild.
  list_->setFilter(filter_);
  list_->setAlphabetical(alphabetical);
  list_->setDisplayFlags(joinedOnly ? joinedFlags_ : allFlags_, false);
  list_->setTree(tree);
}

bool TopicListPart::applyChangedFilter() {
  // False tells the caller that Enter had no filter to apply and can have its usual effect.
  if (!controls_.filter->isModified()) return false;
  VString typed = controls_.filter->text();
  if (filter_) *filter_ = typed;
  // The pointer is the same as before but the text behind it has changed, so it is handed over
  // again to make the list filter anew.
  list_->setFilter(filter_);
  // Setting the text again clears the changed mark.
  controls_.filter->setText(typed);
  return true;
}

void TopicListPart::chooseType(bool alphabetical) {
  list_->setAlphabetical(alphabetical);
  list_->setFocus();
  if (typeChosen) typeChosen(alphabetical);
}

void TopicListPart::chooseInclude(bool joinedOnly) {
  // Here the tree is already shown, so unlike in setUp the list must rebuild at once.
  list_->setDisplayFlags(joinedOnly ? joinedFlags_ : allFlags_, true);
  list_->setFocus();
  if (includeChosen) includeChosen(joinedOnly);
}

void TopicListPart::paint(VPort& port) const {
  bevelAround(port, dialog_, "panel");
  bevelAround(port, dialog_, "topics");
}
