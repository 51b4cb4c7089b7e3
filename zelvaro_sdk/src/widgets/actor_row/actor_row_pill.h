#pragma once

#include "zel_color.h"
#include "zel_text_theme.h"

#include <QWidget>

namespace zel {

// A small filled pill of a row: an icon and a short text in one colour (the
// event's period, and the sign, done and reject counts).
class ActorRowPill : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kIconSize = 12;

    ActorRowPill(QString iconPath, QString text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColors(ZelColor fill, ZelColor ink, const ZelTextStyle &style);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_text;
    ZelColor m_fill;
    ZelColor m_ink;
    ZelTextStyle m_style;
};

} // namespace zel
