/*
 * Lays out a status label, which takes the spare width, beside a level display. Level changes go
 * straight from the source to the bars, while status changes rerun retranslate(), which reads the
 * current text from the source.
 */
#include "screens/meeting/devices/mic_level_row.h"

#include "app_localizations.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zel {

MicLevelRow::MicLevelRow(LiveKitMicLevelSource *source, QWidget *parent)
    : ZelWidget(parent)
    , m_source(source)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_status = zelMakeLabel(QString());
    m_status->setObjectName(QStringLiteral("call-device-mic-status"));
    row->addWidget(m_status, 1);
    // Takes the current level at once, because levelChanged reports only later changes; without a
    // source it starts at 0.
    m_bars = new CallAudioLevel(source ? source->level() : 0.0, 14, 3, false);
    m_bars->setObjectName(QStringLiteral("call-device-mic-level"));
    row->addWidget(m_bars, 0, Qt::AlignVCenter);
    if (source) {
        connect(source, &LiveKitMicLevelSource::levelChanged, m_bars, &CallAudioLevel::setLevel);
        connect(source, &LiveKitMicLevelSource::statusChanged, this, &MicLevelRow::retranslate);
    }
    retranslate();
}

QString MicLevelRow::statusText() const
{
    return m_status->text();
}

void MicLevelRow::applyTheme()
{
    zelStyleLabel(m_status, zelText().bodySmall, zel().textSecondary);
}

void MicLevelRow::retranslate()
{
    // A missing source and a working meter both give no status, so the label falls back to the
    // input level wording.
    const std::optional<QString> status = m_source ? m_source->status() : std::nullopt;
    m_status->setText(status ? *status : ZelL10nContext::l10n(this).devicesInputLevel());
}

} // namespace zel
