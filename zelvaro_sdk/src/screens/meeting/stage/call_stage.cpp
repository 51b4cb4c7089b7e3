/*
 * Supplies the fixed colours of the call stage and the texts of the call's status line. The
 * colours are constants that do not consult the current theme, so the stage looks the same under
 * any of them. The status line clamps and formats the elapsed seconds first and then passes the
 * result to the localised text.
 */
#include "screens/meeting/stage/call_stage.h"

#include "app_localizations.h"

#include <algorithm>

namespace zel {

namespace {
// Adds full opacity to a plain RGB value: 0x1973E8 becomes 0xFF1973E8.
constexpr ZelColor c(quint32 rgb)
{
    return ZelColor(0xFF000000u | rgb);
}
constexpr ZelColor kWhite(0xFFFFFFFFu);
} // namespace

const ZelStatusColors &CallStage::accent()
{
    // Built once on the first call, so the returned reference stays valid. The order of the
    // entries matters, as CallControlButton picks its colours from them by number.
    static const ZelStatusColors palette{c(0xF5F8FF), c(0xEAF1FD), c(0xD5E3FB), c(0xD5E3FB),
                                         c(0xABC8F6), c(0x4E8DEA), c(0x1973E8), c(0x145FC5),
                                         c(0x124EA1), kWhite,      c(0x1973E8), c(0x145FC5),
                                         c(0x124EA1), c(0x145FC5), c(0x124EA1)};
    return palette;
}

const ZelStatusColors &CallStage::danger()
{
    static const ZelStatusColors palette{c(0xFFF7F7), c(0xFDECEC), c(0xF9D8DA), c(0xF9D8DA),
                                         c(0xF2B3B7), c(0xDF6670), c(0xB8323D), c(0x982A33),
                                         c(0x7E2830), kWhite,      c(0xB8323D), c(0x982A33),
                                         c(0x7E2830), c(0x982A33), c(0x7E2830)};
    return palette;
}

ZelColor CallStage::control()
{
    // Translucent rather than a fixed grey, so the control takes on a tint of what is painted
    // beneath it.
    return kWhite.withOpacity(0.12);
}

ZelColor CallStage::controlHover()
{
    return kWhite.withOpacity(0.20);
}

ZelColor CallStage::hairline()
{
    return kWhite.withOpacity(0.08);
}

ZelColor CallStage::background()
{
    return c(0x0B1220);
}

ZelColor CallStage::gradientTop()
{
    return c(0x1B2A44);
}

ZelColor CallStage::muted()
{
    return c(0x9FB3D1);
}

ZelColor CallStage::white()
{
    return kWhite;
}

ZelColor CallStage::captionPanel()
{
    return ZelColor(0xB8000000u); // black at 72 %
}

QString callStatusTime(qint64 seconds)
{
    // A negative duration is shown as 0:00.
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    // Minutes left after the whole hours: 3725 seconds give 62 - 60 = 2 minutes and 3725 - 3720 =
    // 5 seconds, shown as 1:02:05.
    const qint64 minutes = seconds / 60 - 60 * hours;
    const qint64 secs = seconds - 60 * (seconds / 60);
    const QString ss = QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
    // Without hours the minutes are not padded, so 65 seconds read 1:05.
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(ss);
}

QString callStatusLine(qint64 seconds, int participants, const AppLocalizations &t)
{
    return t.callStatusLine(callStatusTime(seconds), participants);
}

} // namespace zel
