#pragma once

#include "zel_widget.h"

class QLabel;

namespace zel {

class ZelIcon;

// The card of a short confirmation or failure message: an information icon and
// the wrapping message, laid out left to right in every language.
class KitToast : public ZelWidget
{
    Q_OBJECT
public:
    KitToast(QString message, ZelColor background, ZelColor border, ZelColor iconColor,
             ZelTextStyle textStyle, ZelShadowList shadows, QWidget *parent = nullptr);

    // A toast styled from the theme that `context` sees.
    static KitToast *fromContext(const QWidget *context, const QString &message,
                                 QWidget *parent = nullptr);

    static constexpr int kMaxWidth = 480;
    static constexpr int kSideMargin = 16;

    QString message() const { return m_message; }
    ZelColor background() const { return m_background; }
    ZelColor border() const { return m_border; }
    // The card inside the margins kept for the shadow.
    QRect cardRect() const;
    QLabel *messageLabel() const { return m_label; }
    ZelIcon *icon() const { return m_icon; }

    // Lays the toast out for an area of the given width (the card wraps its text
    // within 480 px and keeps 16 px from both sides).
    void layoutForWidth(int availableWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    ZelColor m_background;
    ZelColor m_border;
    ZelColor m_iconColor;
    ZelTextStyle m_textStyle;
    ZelShadowList m_shadows;
    int m_shadowRoom;
    QLabel *m_label;
    ZelIcon *m_icon;
};

} // namespace zel
