#pragma once

#include "zel_widget.h"

namespace zel {

// A workspace's rounded square: a colour picked from its name and its initial
// in white.
class WorkspaceMonogram : public ZelWidget
{
    Q_OBJECT
public:
    WorkspaceMonogram(QString name, double size, QWidget *parent = nullptr);

    // The first user-perceived character of the first word, upper-cased; "?"
    // when the name has no word.
    static QString initials(const QString &name);
    // The palette index of a name: stable across runs and processes.
    static int paletteIndex(const QString &name);
    static ZelColor colorFor(const ZelColors &colors, const QString &name);

    QString name() const { return m_name; }
    double monogramSize() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    double m_size;
};

} // namespace zel
