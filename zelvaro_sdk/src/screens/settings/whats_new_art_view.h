#pragma once

#include "screens/settings/release_note.h"
#include "zel_widget.h"

namespace zel {

// A release-note illustration drawn from plain shapes on a 280 x 176 canvas,
// scaled to fit. Decoration only: hidden from accessibility.
class WhatsNewArtView : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr QSizeF kCanvas{280, 176};
    WhatsNewArtView(WhatsNewArt art, QString icon, QWidget *parent = nullptr);
    WhatsNewArt art() const { return m_art; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WhatsNewArt m_art;
    QString m_icon;
};

} // namespace zel
