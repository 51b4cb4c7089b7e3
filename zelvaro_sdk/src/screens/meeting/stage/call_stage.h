#pragma once

#include "theme/zel_colors.h"

#include <QString>

namespace zel {

class AppLocalizations;

// The tokens of the dark call stage every meeting view is drawn on, whatever
// the application's theme. Views read them here, never as literals.
struct CallStage
{
    static const ZelStatusColors &accent();
    static const ZelStatusColors &danger();
    // Round controls on the stage: the fill, its hover and the hairline rim.
    static ZelColor control();
    static ZelColor controlHover();
    static ZelColor hairline();
    // The page behind the stage and the top of its gradient.
    static ZelColor background();
    static ZelColor gradientTop();
    // Status texts and the header's default indicator dot.
    static ZelColor muted();
    static ZelColor white();
    // The solid panel behind live captions.
    static ZelColor captionPanel();
};

// The colour tone of a round call control.
enum class CallButtonTone { neutral, off, danger, active };

// "4:07" under an hour, "1:02:09" from an hour on (negative counts as zero).
QString callStatusTime(qint64 seconds);
// The stage header's status: the call's duration and its head count.
QString callStatusLine(qint64 seconds, int participants, const AppLocalizations &t);

} // namespace zel
