#pragma once

#include "widgets/zel_widget.h"

#include <QPointer>

class QLabel;

namespace zel {

class CallAudioLevel;
class LiveKitMicLevelSource;

// The meter's status (or "Input level") and the level bars; both follow the
// level source.
class MicLevelRow : public ZelWidget
{
    Q_OBJECT
public:
    explicit MicLevelRow(LiveKitMicLevelSource *source, QWidget *parent = nullptr);

    QString statusText() const;
    CallAudioLevel *bars() const { return m_bars; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QPointer<LiveKitMicLevelSource> m_source;
    QLabel *m_status;
    CallAudioLevel *m_bars;
};

} // namespace zel
