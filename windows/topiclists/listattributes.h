// The list attributes that the topic dialogs share below their lists: the
// filter line with its label, the Type group (alphabetical or
// hierarchical), the Include group (joined or all available), the
// centred caption and the panel round them, each dialog with its own
// places and texts.
#pragma once

#include <cstdint>

#include "platform/views/core/vstring.h"

class VDialog;
class VEditLine;
class VRadioButton;

struct ListAttributes {
  struct Place {
    double x, y, width, height;  // % of the client area, or of the group
  };
  struct Control {
    Place place;
    std::uint16_t text;
  };
  Place panel;
  Control caption;
  Control filterLabel;
  Place filter;
  Control typeGroup, alphabetical, hierarchical;
  Control includeGroup, joined, all;

  // Adds the panel first, so that every other control lies above it; the
  // filter line holds the text. The controls are named "panel",
  // "attributes", "filterLabel", "filter", "type", "alphabetical",
  // "hierarchical", "include", "joined" and "all"; the radios are groups
  // 1 (type) and 2 (include).
  struct Made {
    VEditLine* filter;
    VRadioButton *alphabetical, *hierarchical, *joined, *all;
  };
  void addPanel(VDialog& dialog) const;
  Made addControls(VDialog& dialog, const VString& filterText) const;
};
