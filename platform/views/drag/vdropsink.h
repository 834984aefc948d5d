// Drops from other programs onto a window: the toolkit's drag events
// turned into four calls with the dragged data, the key state and the
// pointer in screen coordinates; the answer of each becomes the drop
// action the source is told.
#pragma once

#include <cstdint>
#include <memory>

class QMimeData;
class VWindow;

// The key-state bits of a drag.
enum : std::uint32_t { kDropLeftButton = 1, kDropRightButton = 2, kDropShift = 4, kDropControl = 8, kDropMiddle = 16 };
// What a drop does: nothing, a copy, a move, a link.
enum : std::uint32_t { kDropNone = 0, kDropCopy = 1, kDropMove = 2, kDropLink = 4 };

class VDropSink {
 public:
  virtual ~VDropSink();
  // Each answers what a drop would do (any other bits are ignored). The
  // data stay valid from dragEnter until dragLeave or drop returns.
  virtual std::uint32_t dragEnter(const QMimeData& data, std::uint32_t keyState, int screenX, int screenY) = 0;
  virtual std::uint32_t dragOver(const QMimeData& data, std::uint32_t keyState, int screenX, int screenY) = 0;
  virtual void dragLeave() = 0;
  virtual std::uint32_t drop(const QMimeData& data, std::uint32_t keyState, int screenX, int screenY) = 0;
};

// The window takes drops and hands them to the sink, which it keeps; false
// for a window without a widget or one that has a sink already.
bool vRegisterDropSink(VWindow* window, std::unique_ptr<VDropSink> sink);
// The window takes no more drops; its sink is deleted. False when it had
// none.
bool vRevokeDropSink(VWindow* window);
VDropSink* vDropSinkOf(const VWindow* window);
