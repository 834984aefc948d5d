// The frame's answers to other programs.
#include "frame/dde/tddeservice.h"

#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "foundation/pictures/tbitmap.h"
#include "foundation/tstring.h"
#include "frame/neighbours/tcommentheaders.h"
#include "frame/neighbours/ttopicwindow.h"
#include "frame/window/ctopview.h"
#include "platform/dde/vdde.h"
#include "platform/views/core/vcollect.h"
#include "platform/views/core/voutsidetext.h"
#include "platform/views/core/vowned.h"
#include "platform/win/winstring.h"
#include "store/directory/tuser.h"
#include "store/manager/confmanager.h"
#include "store/topics/cappend.h"
#include "store/topics/cinfo.h"
#include "store/topics/conference.h"

namespace {

constexpr const char kSystem[] = "System";
constexpr const char kNewAppend[] = "NewAppend";
constexpr const char kSysItems[] = "SysItems\tTopics\tStatus\tCurrentTopic\tFirstAppendNumber\tLastAppendNumber";

std::string textOf(const VString* text) { return text ? text->str() : std::string(); }

bool same(std::string_view a, std::string_view b) { return lstrcmpi(a, b) == 0; }

// The log text of a kind, with its values, as the frame's title shows it.
template <typename... Args>
VString logText(std::uint16_t id, const Args&... args) {
  return VString(wsprintf(256, resString(id), args...));
}

std::string nameOf(Conference* topic) { return topic ? topic->name().str() : std::string(); }

// The answer of an item of the system topic; none for an unknown item.
std::optional<std::string> systemItem(CTopView& frame, const std::string& item) {
  if (same(item, "SysItems")) return std::string(kSysItems);
  if (same(item, "Topics") || same(item, "AllTopics")) {
    std::string answer;
    if (same(item, "Topics")) {
      for (TTopicWindow* window : frame.topicWindows()) answer += nameOf(window->getConference()) + "\t";
    } else {
      for (Conference* topic : frame.loadedConfs()) answer += nameOf(topic) + "\t";
    }
    return answer + kSystem;
  }
  if (same(item, "Status")) return std::string(frame.isSuspended() ? "Busy" : "Ready");
  if (same(item, "CurrentTopic")) {
    TTopicWindow* window = frame.activeTopicWindow();
    return window ? nameOf(window->getConference()) : std::string();
  }
  return std::nullopt;
}

// A comment as text: its header line, then its texts and picture names,
// then its trailing text after an empty line.
std::string commentText(CTopView& frame, CAppend& comment) {
  TCommentHeaders* headers = frame.neighbours().headers;
  std::string text = headers ? headers->headerText(comment).str() : std::string();
  text += "\r\n";
  OwnedObject items(comment.detachPart(CAppend::kContent).release());
  if (items && items->isKindOf(VOrdCollect::classRecord())) {
    for (VObject* item : *static_cast<VOrdCollect*>(items.get())) {
      if (item->isKindOf(TBitMap::classRecord())) {
        text += static_cast<TBitMap*>(item)->name().str();
      } else if (item->isKindOf(VString::classRecord())) {
        text += static_cast<VString*>(item)->str();
      }
    }
  }
  if (const VString* trailing = comment.textPart(CAppend::kOrigin)) text += "\r\n\r\n" + trailing->str();
  return text;
}

// The answer of an item of a conference topic; none when the item is
// empty, the topic not one the user may open, or the comment not there.
std::optional<std::string> topicItem(CTopView& frame, const std::string& topicName, const std::string& item) {
  if (item.empty()) return std::nullopt;
  // A topic the frame had not loaded is the holder's, and goes with it.
  CTopView::FoundConference found = frame.findConferenceByName(VString(topicName));
  if (!found) return std::nullopt;
  Conference& topic = *found.topic;
  if (same(item, "FirstAppendNumber")) return wsprintf(32, "%ld", static_cast<long>(topic.firstAppendNumber()));
  if (same(item, "LastAppendNumber")) return wsprintf(32, "%ld", static_cast<long>(topic.lastAppendNumber()));
  if (same(item, kNewAppend)) return std::nullopt;
  std::int32_t number = static_cast<std::int32_t>(std::atol(item.c_str()));
  std::unique_ptr<VOrdCollect> read = topic.getAppends(number, number);
  if (!read || read->isEmpty()) {
    if (read) freeWithContents(read.release());
    return std::nullopt;
  }
  std::unique_ptr<CAppend> comment = takeObjectOf<CAppend>(read->removeAt(0));
  freeWithContents(read.release());
  if (!comment) return std::nullopt;
  return commentText(frame, *comment);
}

}  // namespace

TDdeService::TDdeService(CTopView& frame) : frame_(frame), server_(std::make_unique<VDdeServer>()) {
  server_->setHandler([this](VDde& conversation) { return request(conversation); });
  server_->listen();
}

TDdeService::~TDdeService() = default;

int TDdeService::request(VDde& conversation) {
  // Before login, after signing off and while a command holds the frame
  // (also in a modal dialog, where this can be reached from a nested loop)
  // nobody answers.
  if (!frame_.frameTimer().isRunning()) return 0;
  frame_.pauseTimer();
  VString kept = frame_.title();
  const std::string topic = conversation.topic().str();
  const std::string item = textOf(conversation.item());
  auto show = [this](const VString& text) { frame_.VWindow::setTitle(text); };
  int result = 0;

  switch (conversation.kind()) {
    case VDde::kInitiate: {
      std::string service = textOf(conversation.service());
      AnsiUpper(service);
      std::string wanted = textOf(conversation.initiateTopic());
      if (!service.empty() && !same(service, resString(322))) break;
      if (wanted.empty() || same(wanted, kSystem)) {
        // A conversation without a topic is one with the system topic.
        if (wanted.empty()) conversation.bindTopic(VString(kSystem));
        result = 1;
        break;
      }
      show(logText(426, service, wanted));
      result = frame_.findConferenceByName(VString(wanted)) ? 1 : 0;
      break;
    }
    case VDde::kAdvise:
    case VDde::kUnadvise:
      // Hot and warm links are not offered.
      show(logText(conversation.kind() == VDde::kAdvise ? 429 : 430,
                   conversation.item() ? item : std::string(resString(433))));
      break;
    case VDde::kRequest: {
      show(logText(427, topic, item));
      std::optional<std::string> answer =
          same(topic, kSystem) ? systemItem(frame_, item) : topicItem(frame_, topic, item);
      if (answer) {
        server_->advise(VString(item), VString(*answer), 1);
        result = 1;
      }
      break;
    }
    case VDde::kPoke:
      show(logText(428, topic, item));
      result = poke(conversation, topic, item);
      break;
    case VDde::kExecute: {
      VString command(textOf(conversation.command()));
      show(logText(425, command.str()));
      TFrameScripts* scripts = frame_.neighbours().scripts;
      if (scripts && scripts->knowsKeyword(frame_, command)) {
        scripts->runSentScript(frame_, command);
        result = 1;
      }
      break;
    }
    case VDde::kTerminate:
      show(logText(431));
      result = 1;
      break;
    default:
      show(logText(432));
      break;
  }

  frame_.VWindow::setTitle(kept);
  frame_.resumeTimer();
  return result;
}

int TDdeService::poke(VDde& conversation, const std::string& topicName, const std::string& item) {
  TUser* user = frame_.user();
  if (topicName.empty() || same(topicName, kSystem) || !same(item, kNewAppend) || !user) return 0;
  // Text and pictures only; a poke that carries neither adds nothing, nor
  // does one whose text is no UTF-8 or nothing but blank lines once made
  // into comment text.
  std::optional<std::string> text;
  if (const VString* poked = conversation.pokedText()) {
    text = vOutsideText(poked->view());
    if (!text || vIsBlankText(*text)) return 0;
  }
  std::span<const std::uint8_t> picture = conversation.pokedPicture();
  if (!text && picture.empty()) return 0;
  CTopView::FoundConference found = frame_.findConferenceByName(VString(topicName));
  if (!found || found.topic->priority() == CInfo::kRoot) return 0;
  Conference& topic = *found.topic;
  // The topic's own rules hold for other programs as for the user's
  // window: who may write, and whether the writer is named.
  if (!topic.canAccess(*user)) return 0;
  std::unique_ptr<CInfo> info = topic.getInfo();
  bool anonymous = info && info->type() == CInfo::kOnly && topic.manager() && topic.manager()->allowAnonymous();

  auto items = std::make_unique<VOrdCollect>();
  if (text) {
    items->add(new VString(std::move(*text)));
  } else {
    auto bitmap = std::make_unique<TBitMap>(picture);
    if (!bitmap->hasBitmap()) return 0;
    items->add(bitmap.release());
  }
  auto comment = std::make_unique<CAppend>();
  if (!anonymous) {
    comment->insertPart(CAppend::kAuthor, std::make_unique<VString>(frame_.userName()));
    comment->insertPart(CAppend::kPenName, std::make_unique<VString>(frame_.penName()));
  }
  comment->insertPart(CAppend::kContent, std::unique_ptr<VObject>(items.release()));
  std::int32_t number = topic.addAppend(std::move(comment));
  if (number < 0) return 0;
  frame_.checkUpdates();
  frame_.startIndexing(&topic, number);
  return 1;
}

int CTopView::ddeRequest(VDde& conversation) { return dde_->request(conversation); }
VDdeServer* CTopView::ddeServer() const { return dde_ ? dde_->server() : nullptr; }
