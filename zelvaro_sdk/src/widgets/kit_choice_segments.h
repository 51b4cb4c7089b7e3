#pragma once

#include "zel_widget.h"

#include <QVariant>

#include <vector>

namespace zel {

// A 44 px track of equal segments; the segment whose value equals the current
// value is marked. A tap calls back with the segment's value (also the current
// one); the view keeps no selection of its own.
class KitChoiceSegments : public ZelWidget
{
    Q_OBJECT
public:
    struct Option
    {
        QVariant value;
        QString iconPath;
        QString label;
    };

    KitChoiceSegments(QVariant current, std::vector<Option> options,
                      std::function<void(const QVariant &)> onChanged, QWidget *parent = nullptr);

    // The caller's new current value; the selection moves with a short fade.
    void setCurrent(const QVariant &value);
    double selectionOpacity(int index) const;
    // Index of the selected segment, or -1 when the current value is none of them.
    int selectedIndex() const;
    QWidget *segment(int index) const;

private:
    QVariant m_current;
    std::vector<Option> m_options;
    std::vector<QWidget *> m_segments;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace zel
