#pragma once

#include <QCheckBox>

namespace zel {

// The kit's check box: an 18 px box with a 4 px radius, outlined in
// `controlBorder` (1.5 px) when off, filled with the accent (`primary.fill`)
// and ticked in its foreground (`primary.onFill`) when on; a dash when partly
// on. The box sits at the start of the widget, the text (if any) after it.
// The whole widget is its click target.
class KitCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    static constexpr int kBox = 18;
    static constexpr int kTarget = 24; // the box's square with its margin
    static constexpr int kTextGap = 8;

    explicit KitCheckBox(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the box is drawn, in widget coordinates.
    QRect boxRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace zel
