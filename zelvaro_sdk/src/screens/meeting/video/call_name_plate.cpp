/*
 * Builds one plate from a Config that never changes afterwards, so new values need a new plate.
 * The constructor adds the marks and an empty title to a row in display order, wraps the row in
 * the visible plate, and ends with retranslate(), which fills in the texts. For a tappable plate
 * this widget is larger than what is seen: sizeHint() asks for the tap target and resizeEvent()
 * places the visible part within it.
 */
#include "screens/meeting/video/call_name_plate.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/video/call_tile_parts.h"
#include "theme/zel_theme_context.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>

namespace zel {

CallNamePlate::CallNamePlate(Config config, QWidget *parent)
    : ZelWidget(parent)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("CallNamePlate"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (m_config.microphoneOff) {
        auto *mic = new CallTileIcon(zelIconPath("media__microphone_off.svg"), 14,
                                     CallTileColors::microphoneOff());
        mic->setObjectName(QStringLiteral("call_microphone_off"));
        m_microphone = mic;
        line->addWidget(mic);
    }
    // Left empty here, because retranslate() sets the text both now and after a language change.
    m_title = new CallTileText(QString(), ZelThemeContext::zelText(nullptr).labelMedium,
                               CallStage::white());
    m_title->setObjectName(QStringLiteral("callNamePlateTitle"));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addWidget(m_title, 1);
    if (!m_config.deviceIcon.isEmpty()) {
        auto *device = new CallTileIcon(m_config.deviceIcon, 12, CallTileColors::deviceIcon());
        device->setObjectName(QStringLiteral("call_device_icon"));
        // The hint appears only where no device icon takes the place, so a tappable plate with a
        // device icon has no hint.
        line->addWidget(device);
    } else if (m_config.onTap) {
        auto *hint = new CallTileIcon(zelIconPath("material__info_outline.svg"), 12,
                                      CallTileColors::deviceIcon().withOpacity(0.6));
        hint->setObjectName(QStringLiteral("call_info_hint"));
        line->addWidget(hint);
    }
    // The bars and the network mark share one place, and speech wins: a speaker with the
    // microphone on and a poor connection gets only the bars. semanticsLabel() still names both.
    if (m_config.speaking && !m_config.microphoneOff) {
        auto *level = new CallAudioLevel(m_config.audioLevel, 12, 2, true);
        level->setObjectName(QStringLiteral("call_audio_level"));
        level->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(level);
        m_level = level;
    } else if (poorConnection(m_config.quality)) {
        // poorConnection() lets only Poor and Lost through, so the second colour stands for Lost.
        const ZelColor color = m_config.quality == ConnectionQuality::Poor
                                   ? CallTileColors::poorConnection()
                                   : CallTileColors::lostConnection();
        auto *mark = new CallTileIcon(zelIconPath("material__network_cell.svg"), 13, color);
        mark->setObjectName(QStringLiteral("call_quality_badge"));
        line->addWidget(mark);
        m_quality = mark;
    }
    m_plate = new CallPlate(row, QMargins(10, 4, 10, 4), this);
    // When tappable, the inner plate lets the pointer pass to this widget, which holds the tap
    // action and the whole target.
    m_plate->setAttribute(Qt::WA_TransparentForMouseEvents, bool(m_config.onTap));
    if (m_config.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setTapAction(m_config.onTap);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Has to come after the title and marks are made, since it writes to them.
    retranslate();
}

QString CallNamePlate::shownTitle() const
{
    if (m_config.you)
        return ZelL10nContext::l10n(this).callNameYou(m_config.title);
    return m_config.title;
}

QString CallNamePlate::semanticsLabel() const
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QStringList parts{shownTitle()};
    // The order is title, microphone, speech, connection. Microphone off and speaking exclude each
    // other, as they do in the row, and a lost connection is read out with the same words as a
    // poor one.
    if (m_config.microphoneOff)
        parts << t.callMicrophoneOff();
    if (m_config.speaking && !m_config.microphoneOff)
        parts << t.callSpeaking();
    if (poorConnection(m_config.quality))
        parts << t.callInfoPoorConnection();
    return parts.join(QStringLiteral(", "));
}

void CallNamePlate::retranslate()
{
    m_title->setText(shownTitle());
    if (m_microphone)
        m_microphone->setAccessibleName(ZelL10nContext::l10n(this).callMicrophoneOff());
    setAccessibleName(semanticsLabel());
    setAccessibleDescription(m_config.onTap ? ZelL10nContext::l10n(this).callInfoOpenHint()
                                            : QString());
    // A translated title can have another width, so the layout must ask for the size again.
    updateGeometry();
}

QSize CallNamePlate::sizeHint() const
{
    const QSize plate = m_plate->sizeHint();
    if (!m_config.onTap)
        return plate;
    // A plate of 90 x 24 asks for 90 x 44; only the side that falls short grows.
    return plate.expandedTo(QSize(kTapTarget, kTapTarget));
}

void CallNamePlate::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // Bottom-start inside the tap target; the plate never outgrows the box.
    const QSize hint = m_plate->sizeHint();
    // In a box narrower than the hint the plate takes the box's width instead of running over its
    // edge.
    const int w = std::min(hint.width(), width());
    const int h = std::min(hint.height(), height());
    // In a box 44 high, a plate 24 high starts at 20 and so rests on the lower edge.
    QRect r(0, height() - h, w, h);
    // The start side is the right one in right-to-left layouts.
    if (layoutDirection() == Qt::RightToLeft)
        r.moveLeft(width() - w);
    m_plate->setGeometry(r);
}

} // namespace zel
