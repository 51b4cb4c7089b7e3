#pragma once

// The measures a message row is laid out and painted with, and its private
// geometry (shared by the row's layout and its painting).

#include "message_row.h"

#include <QRect>
#include <QString>

class QColor;
class QPainter;
class QRectF;

namespace zel::message_row {

constexpr int kSeparatorHeight = 32;
constexpr int kGroupSpace = 16;
constexpr int kInGroupSpace = 4;
constexpr int kAvatar = 32;
constexpr int kAvatarGap = 8;
constexpr int kPadH = 12;
constexpr int kPadTop = 8;
constexpr int kPadBottom = 6;
constexpr int kGap = 4;
constexpr int kFooterHeight = 16;
constexpr int kMinBubble = 88;
constexpr int kMaxBubble = 560;
constexpr double kBubbleShare = 0.74;
constexpr int kNickHeight = 20;
constexpr int kParentHeight = 28;
constexpr int kChipHeight = 22;
constexpr int kStar = 20;
constexpr int kStarGap = 4;
constexpr int kPillHeight = 24;
constexpr int kIndicator = 16;
constexpr int kRetryIcon = 14;
constexpr int kBubbleRadius = 16;
constexpr int kTileGap = 4;
constexpr int kLongPressMs = 500;
constexpr int kTapSlop = 8;

// The sending clock as message views draw it: 12 px, a 1 px stroke.
constexpr int kClock = 12;
constexpr double kClockStroke = 1;

void paintIcon(QPainter &p, const QString &path, const QRectF &box, const QColor &color);

} // namespace zel::message_row

namespace zel {

// Where everything of a row stands at one width, in left-to-right coordinates.
struct MessageRow::Geometry
{
    int width = -1;
    int height = 0;
    QRect separator, bubble, avatar, nick, parent, grid, chip, text, form, ai, stars, footer, retry,
        pill;
    QString nick_;
    QString parentLine;
};

} // namespace zel
