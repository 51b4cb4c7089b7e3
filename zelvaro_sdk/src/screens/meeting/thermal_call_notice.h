#pragma once

#include "widgets/zel_widget.h"

class QLabel;

namespace zel {

class ThermalLevelHolder;

// The heat notice at the top of the meeting screen: while the call's heat
// level is minimal, a glass box says that video is paused to cool the device
// down; at the normal level it shows nothing (the desktop stays normal).
class ThermalCallNotice : public ZelWidget
{
    Q_OBJECT
public:
    // Follows the process-wide heat level of calls.
    explicit ThermalCallNotice(QWidget *parent = nullptr);
    explicit ThermalCallNotice(ThermalLevelHolder &level, QWidget *parent = nullptr);

    QLabel *text() const { return m_text; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    void follow();

    ThermalLevelHolder &m_level;
    QLabel *m_text;
};

} // namespace zel
