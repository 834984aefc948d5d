// TopicListPart: the topic list of a topic dialog with its list
// attributes: the Type radios switch the order, the Include radios the
// display flags (joined topics only or every available one), and the
// filter line, once changed, is applied on Enter instead of the dialog's
// OK. The Directory and the picker share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "windows/topiclists/conftreebox.h"
#include "windows/topiclists/listattributes.h"

class Tree;
class VDialog;
class VPort;

class TopicListPart {
 public:
  // The list is named "topics"; its style and the flags of each Include
  // choice are the dialog's.
  TopicListPart(VDialog& dialog, const ListAttributes& layout, const ListAttributes::Place& list, VString* filter,
                std::uint16_t joinedFlags, std::uint16_t allFlags);
  ~TopicListPart();

  ConfTreeBox& list() { return *list_; }
  // The radios as given, the list's filter, order and display flags, then
  // the tree.
  void setUp(Tree* tree, bool alphabetical, bool joinedOnly);
  // When the filter line was changed since it was last applied: its text
  // goes into the filter and the list is filtered again; true then.
  bool applyChangedFilter();
  // Told of each choice of the user, after the list took it.
  std::function<void(bool alphabetical)> typeChosen;
  std::function<void(bool joinedOnly)> includeChosen;
  // The sunken frames round the panel and the list.
  void paint(VPort& port) const;

 private:
  void chooseType(bool alphabetical);
  void chooseInclude(bool joinedOnly);

  VDialog& dialog_;
  VString* filter_;
  std::uint16_t joinedFlags_, allFlags_;
  std::unique_ptr<ConfTreeBox> list_;
  ListAttributes::Made controls_{};
};
