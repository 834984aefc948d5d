// Toolbar buttons that open a topic: a door tinted in the topic's colour,
// the topic's name as label and the script that opens it as command; made
// from topics dropped on the toolbar.
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/terrormgr.h"
#include "foundation/tstring.h"
#include "frame/toolbar/tgraphicbutton.h"
#include "frame/toolbar/ttoolbar.h"
#include "frame/window/ctopview.h"
#include "platform/views/pictures/vport.h"
#include "platform/win/winstring.h"
#include "store/manager/confmanager.h"
#include "store/topics/cinfo.h"
#include "store/topics/confdata.h"
#include "store/topics/conference.h"

VString CTopViewSub::openTopicScript(const VString& name) {
  // A literal knows one escape, \" for a quote, and ends at a line end; a
  // backslash before the closing quote would read as that escape. Such
  // characters go in as CHR$ outside the literal, so that every name reads
  // back exactly and none can end the statement early.
  std::string script = "OpenTopic(\"";
  for (unsigned char c : name.view()) {
    if (c == '"') {
      script += "\\\"";
    } else if (c == '\\' || c < 0x20 || c == 0x7F) {
      script += "\" + CHR$(" + std::to_string(c) + ") + \"";
    } else {
      script += static_cast<char>(c);
    }
  }
  script += "\")";
  return VString(script);
}

std::unique_ptr<TGraphicButton> CTopView::makeConfButton(Conference& topic) {
  std::uint32_t colour = ConfData::kNoColour;
  if (std::unique_ptr<ConfData> record = getConfUserRec(topic.handle(), true)) colour = record->colour;
  if (colour == ConfData::kNoColour) {
    std::unique_ptr<CInfo> info = topic.getInfo();
    colour = info ? info->colour : CInfo::kDefaultColour;
  }
  auto face = std::make_unique<TBitMap>("confbutton");
  TBitMap door("confbutton"), mask("confbuttonmask");
  {
    // The colour fills the door's opening: the mask keeps it inside the
    // frame and the door's own lines are merged over it.
    int width = 0, height = 0;
    face->getSize(width, height);
    VPort port(face.get());
    port.open();
    VBrush brush(colour & 0x00FFFFFF);
    VBrush* before = port.brush(&brush);
    port.fillRect(0, 0, width, height);
    port.brush(before);
    port.rasterOp(R2_MASKPEN);
    port.copyBitmap(mask, 0, 0);
    port.rasterOp(R2_MERGEPEN);
    port.copyBitmap(door, 0, 0);
    port.close();
  }
  VString status(wsprintf(std::string::npos, resString(482), topic.name().str()));
  return std::make_unique<TGraphicButton>(
      this, std::move(face), nullptr, nullptr,
      std::bind_front(&CTopViewSub::runButtonCommand, static_cast<CTopViewSub*>(this)), nullptr, status, topic.name(),
      CTopViewSub::openTopicScript(topic.name()), 0, 0, true);
}

int CTopView::acceptConfDrop(TMoveableGraphic* graphic) {
  clearConfDrop();
  const VObject* data = graphic ? graphic->dataObject() : nullptr;
  const CHandle* handle = nullptr;
  if (data && data->isKindOf(Conference::classRecord())) handle = &static_cast<const Conference*>(data)->handle();
  else if (data && data->isKindOf(CHandle::classRecord())) handle = static_cast<const CHandle*>(data);
  if (!handle) return 0;
  // The handle is kept, not the graphic's data: the picture the drag
  // started from may be rebuilt before the drop.
  confDropHandle_ = std::make_unique<CHandle>();
  confDropHandle_->copyFrom(handle);
  confDropObject_ = graphic;
  return 1;
}

void CTopView::clearConfDrop() {
  confDropObject_ = nullptr;
  confDropHandle_.reset();
}

int CTopView::dropConfButton(TMoveableGraphic* graphic, int x, int y) {
  bool accepted = graphic && graphic == confDropObject_ && confDropHandle_;
  Conference* topic = accepted ? findLoadedConf(*confDropHandle_) : nullptr;
  clearConfDrop();
  if (!topic || !toolbar_ || !loggedUser_.record()) return 0;
  toolbar_->insertButton(makeConfButton(*topic).release(), toolbar_->indexAtPoint(x, y), true);
  // The button shows already: a record that cannot be stored is said, or
  // it would vanish at the next login unannounced.
  if (putUserWithTree(kPartBig | kPartPict | kPartQuick) != 0 && gErrorMgr) gErrorMgr->error(2515, userName());
  return 1;
}

std::vector<CHandle> CTopView::pickTopics(VWindow* owner, const VString& title, const VString& filter) {
  if (!neighbours_.topicPicker) return {};
  return neighbours_.topicPicker->pickTopics(*this, owner, title, filter);
}
