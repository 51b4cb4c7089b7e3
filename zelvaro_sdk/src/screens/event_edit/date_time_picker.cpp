/*
 * Builds a sheet of three wheels and turns their positions into a local date-time. The constructor
 * fills the wheels, places the clamped starting value on them and only then connects them, so
 * opening the sheet does not count as a choice. Each turn runs shown(), a clamp and showValue(),
 * and leaves its result in m_picked. close() asks the sheet to go away first and then hands
 * m_picked to the callback, or nothing on cancel.
 */
#include "date_time_picker.h"

#include "app_localizations.h"
#include "editor_dates.h"
#include "utils/clock.h"
#include "wheel_column.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {
// Two-digit labels from 00 to count - 1, so the index of a label on its wheel is also the hour or
// minute it names.
QStringList numbers(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}
} // namespace

// Both bounds go through EditorDates::local(), so they stay valid for std::clamp even in a zone
// that skips midnight on that day.
QDateTime DateTimePicker::minimum()
{
    return EditorDates::local(QDate(2025, 1, 1), QTime(0, 0));
}

QDateTime DateTimePicker::maximum()
{
    return EditorDates::local(QDate(2035, 1, 1), QTime(0, 0));
}

DateTimePicker::DateTimePicker(std::function<void(QDateTime)> onChange,
                               std::optional<QDateTime> initial, Clock *clock, QWidget *parent)
    : ZelWidget(parent)
    , m_onChange(std::move(onChange))
    , m_hourWheel(new WheelColumn(numbers(24), QStringLiteral("picker-hour")))
    , m_minuteWheel(new WheelColumn(numbers(60), QStringLiteral("picker-minute")))
    , m_cancel(new QPushButton)
    , m_done(new QPushButton)
    , m_header(new QWidget)
{
    setObjectName(QStringLiteral("DateTimePicker"));
    const QLocale locale;
    QStringList labels;
    // One entry for each day, both ends included. The index is the number of days since 1 January
    // 2025, so 1 February 2025 sits at 31; showValue() counts on this.
    for (QDate d(2025, 1, 1); d <= QDate(2035, 1, 1); d = d.addDays(1)) {
        m_dates << d;
        labels << locale.toString(d, QStringLiteral("ddd d MMM yyyy"));
    }
    m_dateWheel = new WheelColumn(labels, QStringLiteral("picker-date"));

    m_cancel->setObjectName(QStringLiteral("picker-cancel"));
    m_done->setObjectName(QStringLiteral("picker-done"));
    for (QPushButton *b : {m_cancel, m_done}) {
        b->setFlat(true);
        b->setProperty("zelFlat", true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(44);
    }
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(8, 0, 8, 0);
    header->addWidget(m_cancel);
    header->addStretch(1);
    header->addWidget(m_done);

    auto *wheels = new QHBoxLayout;
    wheels->setContentsMargins(16, 8, 16, 8);
    wheels->setSpacing(8);
    wheels->addWidget(m_dateWheel, 3);
    wheels->addWidget(m_hourWheel, 1);
    wheels->addWidget(m_minuteWheel, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addLayout(wheels, 1);
    setFixedHeight(kHeight);

    // A missing or invalid initial value falls back to the current time, from the given clock if
    // there is one.
    const QDateTime start = initial && initial->isValid()
                                ? *initial
                                : (clock ? clock->now() : Clock::system().now()).toLocalTime();
    // Taken before the clamp and passed on by shown(), so a start inside a repeated hour keeps its
    // own reading while the other wheels turn.
    m_offset = start.toLocalTime().offsetFromUtc();
    showValue(std::clamp(start, minimum(), maximum()));
    // Connected last, so placing the starting value above cannot reach onTurned() and set
    // m_picked.
    for (WheelColumn *w : {m_dateWheel, m_hourWheel, m_minuteWheel})
        connect(w, &WheelColumn::turned, this, [this] { onTurned(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(false); });
    connect(m_done, &QPushButton::clicked, this, [this] { close(true); });
    retranslate();
}

QDateTime DateTimePicker::shown() const
{
    // An index outside the list gives a null QDate here, and local() then returns an invalid
    // date-time.
    const QDate date = m_dates.value(m_dateWheel->currentIndex());
    return EditorDates::local(
        date, QTime(m_hourWheel->currentIndex(), m_minuteWheel->currentIndex()), m_offset);
}

void DateTimePicker::showValue(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    // Must count from the same first day as m_dates: 3 January 2025 gives index 2.
    m_dateWheel->setCurrentIndex(int(QDate(2025, 1, 1).daysTo(local.date())));
    m_hourWheel->setCurrentIndex(local.time().hour());
    m_minuteWheel->setCurrentIndex(local.time().minute());
}

void DateTimePicker::onTurned()
{
    // The wheels may name a time past the range (a later hour on its last
    // day) or inside a skipped hour: the value is brought into both, and the
    // wheels follow it.
    const QDateTime value = std::clamp(shown(), minimum(), maximum());
    // The stored value is the clamped one, so it agrees with the wheels: hour 05 on 1 January 2035
    // becomes 00:00 in both.
    m_picked = value;
    showValue(value);
}

void DateTimePicker::close(bool confirm)
{
    // Value and callback are copied to locals before the sheet is dismissed, so the report below
    // touches no member of a picker that may go away with its sheet. Done without a turn leaves
    // the value empty, just as cancel does.
    const std::optional<QDateTime> value = confirm ? m_picked : std::nullopt;
    const auto onChange = m_onChange;
    if (ZelModalSheet *sheet = ZelModalSheet::of(this))
        sheet->dismiss();
    if (value && onChange)
        onChange(*value);
}

void DateTimePicker::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_cancel->setText(t.commonCancel());
    m_done->setText(t.commonDone());
}

void DateTimePicker::applyTheme()
{
    const ZelTextTheme &text = zelText();
    m_cancel->setFont(text.labelLarge.font());
    QFont done = text.labelLarge.withWeight(600).font();
    m_done->setFont(done);
    QPalette pal = m_done->palette();
    pal.setColor(QPalette::ButtonText, zel().primary.accent.q());
    m_done->setPalette(pal);
    m_done->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                              .arg(zel().primary.accent.q().name(QColor::HexArgb)));
    m_cancel->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                                .arg(zel().textPrimary.q().name(QColor::HexArgb)));
}

void DateTimePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(zel().divider.q(), 1));
    // QRect::bottom() is top + height - 1, so the divider lies on the header's last pixel row.
    const int y = m_header->geometry().bottom();
    p.drawLine(QPoint(0, y), QPoint(width(), y));
}

ZelModalSheet *DateTimePicker::open(QWidget *context, std::optional<QDateTime> initial,
                                    std::function<void(QDateTime)> onChange, Clock *clock)
{
    ZelModalSheet::Options options;
    options.maxWidth = 640;
    return ZelModalSheet::open(context, new DateTimePicker(std::move(onChange), initial, clock),
                               options);
}

} // namespace zel
