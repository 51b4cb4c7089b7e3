#pragma once

#include "zel_widget.h"

#include <QMargins>

class QVBoxLayout;

namespace zel {

// A card section with a caption header, or, under KitFlatSections, a field
// label and the child with 20 px below. The layout follows the marker whenever
// the section is (re)parented.
class KitSection : public ZelWidget
{
    Q_OBJECT
public:
    KitSection(QString title, QWidget *trailing, QWidget *child, QMargins innerPadding,
               QMargins outerMargin, QWidget *parent = nullptr);

    // The inner padding actually used: its top shrinks by 12 (not below 0) when
    // the section has both a title and a trailing view.
    static QMargins effectivePadding(QMargins inner, bool hasTitle, bool hasTrailing);
    bool isFlat() const { return m_flat; }
    QRect cardRect() const;
    // Another caption (a language change); the header is built again.
    void setTitle(const QString &title);
    // An icon (asset path, 16 px) before the title; none when empty.
    void setIcon(const QString &iconPath);
    QString iconPath() const { return m_iconPath; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild(bool flat);

    QString m_title;
    QString m_iconPath;
    QWidget *m_trailing;
    QWidget *m_child;
    QMargins m_inner;
    QMargins m_outer;
    bool m_flat = false;
    bool m_built = false;
    QWidget *m_header = nullptr;
};

} // namespace zel
