#pragma once

#include "zel_widget.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

class QPushButton;

namespace zel {

class WheelColumn;
class ZelModalSheet;
class Clock;

// The bottom sheet that picks a date and a time on three wheels (date, hour,
// minute; 24-hour, minute step 1) between 1 January 2025 00:00 and 1 January
// 2035 00:00 local time. It reports only a value the user turned to, and only
// after the sheet has closed. An initial value outside the range is shown
// clamped by the wheels; untouched, nothing is reported, so the caller keeps
// its value.
class DateTimePicker : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 300;

    DateTimePicker(std::function<void(QDateTime)> onChange, std::optional<QDateTime> initial,
                   Clock *clock = nullptr, QWidget *parent = nullptr);

    static QDateTime minimum();
    static QDateTime maximum();

    // The value the wheels show.
    QDateTime shown() const;
    // The value turned to, none until a wheel was turned.
    const std::optional<QDateTime> &picked() const { return m_picked; }

    WheelColumn *dateWheel() const { return m_dateWheel; }
    WheelColumn *hourWheel() const { return m_hourWheel; }
    WheelColumn *minuteWheel() const { return m_minuteWheel; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *doneButton() const { return m_done; }

    // Opens the picker in a modal sheet rising from the bottom.
    static ZelModalSheet *open(QWidget *context, std::optional<QDateTime> initial,
                               std::function<void(QDateTime)> onChange, Clock *clock = nullptr);

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showValue(const QDateTime &value);
    void onTurned();
    void close(bool confirm);

    std::function<void(QDateTime)> m_onChange;
    std::optional<QDateTime> m_picked;
    std::optional<int> m_offset; // the opening value's offset from UTC
    QList<QDate> m_dates;
    WheelColumn *m_dateWheel;
    WheelColumn *m_hourWheel;
    WheelColumn *m_minuteWheel;
    QPushButton *m_cancel;
    QPushButton *m_done;
    QWidget *m_header;
};

} // namespace zel
