#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

namespace qam {

// The copy of the anchor that flies between its place in the page and its
// place in the menu, scaled about its top-left corner. Shown only in flight;
// it takes no input.
class FlyingAnchorAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit FlyingAnchorAnimation(QWidget *parent = nullptr);

    void setPicture(QPixmap picture) { m_picture = std::move(picture); }
    // Top-left corner (overlay coordinates) and scale of the copy now.
    void setFrame(QPointF topLeft, double scale);
    QPointF topLeft() const { return m_topLeft; }
    double scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPointF m_topLeft;
    double m_scale = 1;
};

} // namespace qam
