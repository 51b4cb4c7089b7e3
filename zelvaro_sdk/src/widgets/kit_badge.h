#pragma once

#include "kit_tone.h"
#include "zel_widget.h"

class QLabel;

namespace zel {

// A small toned badge with a text: radius 6, 1 px border, labelMedium.
class KitBadge : public ZelWidget
{
    Q_OBJECT
public:
    KitBadge(QString text, KitTone tone, QWidget *parent = nullptr);

    struct Colors
    {
        ZelColor background, border, text;
    };
    static Colors colorsFor(const ZelColors &c, KitTone tone);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    KitTone m_tone;
    QLabel *m_label;
};

} // namespace zel
