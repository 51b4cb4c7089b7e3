#pragma once

#include <QWidget>

class QTimer;

namespace pxu {

// The spinner of the busy overlay: twelve segments around a circle, the
// brightest one moving clockwise.
class ZelPxuCircularLoader : public QWidget
{
    Q_OBJECT
public:
    explicit ZelPxuCircularLoader(double radius = 15, QWidget *parent = nullptr);
    double radius() const { return m_radius; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_radius;
    int m_step = 0;
    QTimer *m_timer;
};

} // namespace pxu
