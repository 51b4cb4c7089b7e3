#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

// A full-width sticky section label; its band takes the colour of the nearest
// opaque surface, else the page base colour, so it covers rows scrolling below.
class KitSectionLabel : public ZelWidget
{
    Q_OBJECT
public:
    explicit KitSectionLabel(const QString &text, QWidget *parent = nullptr);
    // The band colour: the surface colour when fully opaque, else the page base.
    static ZelColor bandColor(std::optional<ZelColor> surface, ZelColor pageBase);
    ZelColor currentBandColor() const;

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

} // namespace zel
