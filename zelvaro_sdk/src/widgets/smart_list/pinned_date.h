#pragma once

#include "zel_widget.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QString>

namespace zel {

// The day key of a list item: "Today", "Yesterday" (the calendar day before
// today, so days that change the clock group correctly) or "2024-03-07".
QString pinnedDateGroup(const QDate &date, const QDate &today);
QString pinnedDateGroup(const QDateTime &dateTime, const QDate &today);

// The day label above a day group: a centred pill with the key's text.
class PinnedDate : public ZelWidget
{
    Q_OBJECT
public:
    explicit PinnedDate(QString key, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    QString text() const;
    void setKey(const QString &key);
    // The height of the label with its margins, for a theme's text style.
    static int extentFor(const ZelTextTheme &text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    // The pill as last painted, for its text, font and colours: a label pinned over a
    // scrolling list repaints with every step.
    struct Face
    {
        QString text;
        QFont font;
        QRgb fill = 0;
        QRgb outline = 0;
        QRgb ink = 0;
        double phase = 0; // where the pill starts inside its first pixel
        double width = 0; // the pill's
        qreal ratio = 1;  // the device pixel ratio painted for
        QImage pixels;
        bool operator==(const Face &other) const
        {
            return text == other.text && font == other.font && fill == other.fill &&
                   outline == other.outline && ink == other.ink && phase == other.phase &&
                   ratio == other.ratio;
        }
    };

    QString m_key;
    Face m_face;
};

} // namespace zel
