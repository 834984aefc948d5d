// What the panels and doors share: the topic's picture and colour as the
// user sees them, and the name drawn into its box at the largest size that
// fits.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/views/kernel/vcanvas.h"

class ConfData;
class Conference;
class TBitMap;
class VPort;

// The user's picture for the topic, else the topic's own, else "topic".
std::unique_ptr<TBitMap> topicPicture(Conference& topic, const ConfData* record);
// The user's colour for the topic, else the information's, else grey.
VColorRef topicColour(Conference& topic, const ConfData* record);
// The name centred with word breaks in the box, from 7 points down to 3
// until it fits.
void drawTopicName(TBitMap& into, const VString& name, int x, int y, int width, int height);
// A count line centred in the box in blue, 7 points.
void drawCount(TBitMap& into, const std::string& text, int x, int y, int width, int height);
// The pixel size of "Arial" at the points on the screen.
int arialPixels(int points);
