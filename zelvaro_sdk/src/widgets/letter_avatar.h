#pragma once

#include "zel_widget.h"

namespace zel {

// The first user-perceived character of the trimmed text, upper-cased; "?" when empty.
QString avatarLetter(const QString &text);

// A rounded square with one letter, for workspaces and linked actors.
class LetterAvatar : public ZelWidget
{
    Q_OBJECT
public:
    LetterAvatar(QString text, double size, QWidget *parent = nullptr);

    static ZelColor colorFor(const ZelColors &colors, const QString &letter);
    static ZelColor fillFor(const ZelColors &colors, const QString &letter, bool dark);
    static ZelColor letterColorFor(const ZelColors &colors, const QString &letter);
    QString letter() const { return avatarLetter(m_text); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    double m_size;
};

} // namespace zel
