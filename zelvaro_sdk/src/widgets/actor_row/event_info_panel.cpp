#include "event_info_panel.h"

#include "app_localizations.h"
#include "event_status_pills.h"
#include "models/zel_actor.h"
#include "utils/clock.h"
#include "zel_date_skeletons.h"
#include "zel_flow_layout.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zel {

QString EventInfoPanel::dateLine(const ZelActor &actor)
{
    return dateLine(actor, Clock::system());
}

QString EventInfoPanel::dateLine(const ZelActor &actor, const Clock &clock)
{
    if (actor.startDateSeconds == 0 && actor.endDateSeconds == 0)
        return actor.dateString(clock);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(actor.startDateSeconds).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(actor.endDateSeconds).toLocalTime();
    const bool thisYear = start.date().year() == clock.now().toLocalTime().date().year();
    const QString day = ZelDateSkeletons::format(
        thisYear ? QStringLiteral("MMMEd") : QStringLiteral("yMMMEd"), start);
    const QString hm = QStringLiteral("Hm");
    const QString head = day + QStringLiteral(" · ") + ZelDateSkeletons::format(hm, start);
    if (end <= start)
        return head;
    if (end.date() == start.date())
        return head + QStringLiteral(" – ") + ZelDateSkeletons::format(hm, end);
    return head + QStringLiteral(" – ") + ZelDateSkeletons::format(QStringLiteral("MMMd"), end) +
           QStringLiteral(", ") + ZelDateSkeletons::format(hm, end);
}

namespace {
// A box whose tap anywhere runs an action.
class TapBox : public ZelWidget
{
public:
    explicit TapBox(std::function<void()> action) { setTapAction(std::move(action)); }
};
} // namespace

EventInfoPanel::EventInfoPanel(std::shared_ptr<ZelActor> actor, qint64 userId,
                               std::function<void()> titleAction, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("eventInfoPanel"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);

    auto *titleRow = new TapBox(titleAction);
    titleRow->setObjectName(QStringLiteral("eventTitle"));
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(8);
    const QString title = actor->title();
    m_title = zelMakeLabel(title.isEmpty() ? t.eventUntitled() : title);
    m_title->setWordWrap(true);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    titleLayout->addWidget(m_title, 1);
    if (actor->isMuted()) {
        m_muted = new ZelIcon(zelIconPath("general__notification_off.svg"), 18, std::nullopt,
                              t.eventMuted());
        titleLayout->addWidget(m_muted, 0, Qt::AlignTop);
    }
    titleRow->setCursor(Qt::PointingHandCursor);
    column->addWidget(titleRow);

    const QString date = dateLine(*actor);
    if (!date.isEmpty() || actor->isReadOnly()) {
        column->addSpacing(8);
        m_meta = new QWidget;
        m_meta->setObjectName(QStringLiteral("eventMeta"));
        auto *flow = new ZelFlowLayout(m_meta, 12, 4);
        auto item = [](QWidget *icon, QLabel *label) {
            auto *box = new QWidget;
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            row->addWidget(icon);
            row->addWidget(label);
            return box;
        };
        if (!date.isEmpty()) {
            m_date = zelMakeLabel(date);
            m_date->setObjectName(QStringLiteral("eventDateLine"));
            flow->addWidget(item(new ZelIcon(zelIconPath("general__calendar_1.svg"), 16), m_date));
        }
        if (actor->isReadOnly()) {
            m_readOnly = zelMakeLabel(t.eventReadOnly());
            m_readOnly->setObjectName(QStringLiteral("eventReadOnly"));
            flow->addWidget(item(new ZelIcon(zelIconPath("general__lock.svg"), 16,
                                             ZelThemeContext::zel(this).palette(4).accent),
                                 m_readOnly));
        }
        column->addWidget(m_meta);
    }
    column->addSpacing(4);
    m_pills = new EventStatusPills(actor, userId, titleAction);
    column->addWidget(m_pills);
}

void EventInfoPanel::applyTheme()
{
    zelStyleLabel(m_title, zelText().headlineSmall.withWeight(700), zel().textPrimary);
    if (m_date)
        zelStyleLabel(m_date, zelText().bodyMedium, zel().textSecondary);
    if (m_readOnly)
        zelStyleLabel(m_readOnly, zelText().bodyMedium, zel().palette(4).accent);
}

} // namespace zel
