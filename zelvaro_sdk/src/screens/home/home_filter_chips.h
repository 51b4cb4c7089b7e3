#pragma once

#include "screens/home/event_chip.h"
#include "zel_widget.h"

#include <QList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace zel {

class ZelIcon;

// One chip of the row: an optional icon or colour dot and the label, rounded.
class HomeFilterPill : public ZelWidget
{
    Q_OBJECT
public:
    HomeFilterPill(EventChip chip, bool selected, std::function<void(HomeFilterPill *)> onTap,
                   QWidget *parent = nullptr);
    const EventChip &chip() const { return m_chip; }
    bool selected() const { return m_selected; }
    bool iconOnly() const { return m_chip.name.isEmpty(); }
    QLabel *label() const { return m_label; }
    ZelColor background() const;
    ZelColor foreground() const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    EventChip m_chip;
    bool m_selected;
    ZelIcon *m_icon = nullptr;
    QWidget *m_dot = nullptr;
    QLabel *m_label = nullptr;
};

// The horizontally scrolling row of filter chips. A chip is shown selected
// when its key is the selected one (never the manage-streams chip); a tap hands
// the pill and its chip to the owner.
class HomeFilterChips : public ZelWidget
{
    Q_OBJECT
public:
    using TapHandler = std::function<void(QWidget *pill, const EventChip &chip)>;

    HomeFilterChips(QList<EventChip> chips, QString selectedKey, TapHandler onTap,
                    QWidget *parent = nullptr);

    QList<HomeFilterPill *> pills() const { return m_pills; }
    // The first pill of the chip with this key.
    HomeFilterPill *pillFor(const QString &key) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Scrolls so that the pill's leading edge meets the row's, as far as it can.
    void scrollToPill(QWidget *pill, int durationMs = 300);
    QSize sizeHint() const override;

private:
    QScrollArea *m_scroll;
    QList<HomeFilterPill *> m_pills;
};

} // namespace zel
