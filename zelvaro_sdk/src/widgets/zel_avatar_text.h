#pragma once

#include "zel_widget.h"

#include <QFont>
#include <QImage>

namespace zel {

// An initials avatar: a circle in a colour picked from the name, with the
// initials in white, or in dark text on the one light avatar colour.
class ZelAvatarText : public ZelWidget
{
    Q_OBJECT
public:
    ZelAvatarText(QString name, double size, QWidget *parent = nullptr);

    // Trimmed, split on white space: "?" for none, the first code point of one
    // part, or of the first two parts, upper-cased.
    static QString initials(const QString &name);
    // h = (h * 31 + unit) & 0x7FFFFFFF over the UTF-16 units of the name as given.
    static quint32 hashOf(const QString &name);
    static ZelColor hueFor(const ZelColors &colors, const QString &name);
    static ZelColor hueFor(const QWidget *context, const QString &name);
    // The initials' colour on a circle of the given colour.
    static ZelColor textColorOn(const ZelColors &colors, ZelColor circle);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_initials;
    double m_size;
    // The circle and its initials as last painted, for the colours and font they were
    // painted with: an avatar in a bar over a scrolling list repaints with every step.
    QImage m_face;
    QRgb m_faceCircle = 0;
    QRgb m_faceText = 0;
    QFont m_faceFont;
};

} // namespace zel
