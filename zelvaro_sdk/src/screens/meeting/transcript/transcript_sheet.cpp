#include "screens/meeting/transcript/transcript_sheet.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/shared_result.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace zel {

namespace {

// Black at 25 % over the screen below the sheet; a click on it closes the
// sheet. It follows the screen's size and goes with the sheet.
class SheetBarrier : public QWidget
{
public:
    SheetBarrier(QWidget *screen, QPointer<CallResizableSheet> sheet)
        : QWidget(screen)
        , m_sheet(std::move(sheet))
    {
        setObjectName(QStringLiteral("transcriptSheetBarrier"));
        setGeometry(screen->rect());
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 64));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (m_sheet)
            m_sheet->deleteLater();
    }

private:
    QPointer<CallResizableSheet> m_sheet;
};

} // namespace

QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId, std::function<void()> onAiAsked,
                                  Room *room, Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::transcriptOpened(surface));
    auto *content = new MeetingTranscript(std::move(workspaceId), std::move(actorId), room,
                                          myUserId, {}, std::move(onAiAsked), nullptr, clock);
    auto held = std::make_shared<QPointer<CallResizableSheet>>();
    QPointer<CallResizableSheet> sheet = new CallResizableSheet(
        content,
        [held] {
            if (*held)
                (*held)->deleteLater();
        },
        clock, context);
    *held = sheet;
    // The sheet is dark wherever it opens (the pre-join preview is themed).
    new ZelThemeScope(sheet, ZelTheme::dark());
    if (context) {
        auto *barrier = new SheetBarrier(context, sheet);
        QObject::connect(sheet, &QObject::destroyed, barrier, &QObject::deleteLater);
        barrier->show();
    }
    sheet->show();
    sheet->raise();
    // Closed by a drag, replaced, or gone with the screen.
    SharedResult<bool> ended;
    QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
    co_await ended;
}

} // namespace zel
