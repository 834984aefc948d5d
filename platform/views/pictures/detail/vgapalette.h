// The 16 colours of a VGA screen: the palette of 4-bit device pictures and
// the colours a 16-colour screen mixes every other colour from.
#pragma once

#include <QList>
#include <QRgb>

const QList<QRgb>& vgaTable();
