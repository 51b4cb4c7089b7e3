/*
 * Opens content in a bottom sheet over a dimming barrier and suspends the caller until the sheet
 * object is destroyed. A barrier click and a closing drag share one callback, which merely
 * schedules the sheet's deletion. The sheet's destroyed signal then removes the barrier and
 * resumes the caller, so the clean-up is the same however the sheet goes.
 */
#include "screens/meeting/call_sheet.h"

#include "screens/meeting/call_resizable_sheet.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/shared_result.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <functional>
#include <memory>

namespace zel {

namespace {

// The dimmed screen behind a call sheet; it follows the screen's size and a
// click on it closes the sheet.
class SheetBarrier : public QWidget
{
public:
    SheetBarrier(QWidget *screen, const QString &name, std::function<void()> onTap)
        : QWidget(screen)
        , m_onTap(std::move(onTap))
    {
        setObjectName(name);
        setGeometry(screen->rect());
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 64)); // black at 25 %
    }
    // Accepting the press keeps it from the screen below and makes this widget receive the
    // matching release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // Sliding off the barrier before letting go cancels the click.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

QCoro::Task<> showDarkCallSheet(QWidget *context, QWidget *content, QString barrierName,
                                Clock &clock)
{
    // The callback is needed before the sheet exists, so it captures a shared slot that is filled
    // right after construction. The QPointer inside turns null with the sheet, which makes a late
    // close do nothing.
    auto held = std::make_shared<QPointer<CallResizableSheet>>();
    const auto close = [held] {
        if (*held)
            (*held)->deleteLater();
    };
    QPointer<CallResizableSheet> sheet = new CallResizableSheet(content, close, clock, context);
    *held = sheet;
    new ZelThemeScope(sheet, ZelTheme::dark());
    if (context) {
        auto *barrier = new SheetBarrier(context, barrierName, close);
        QObject::connect(sheet, &QObject::destroyed, barrier, &QObject::deleteLater);
        barrier->show();
    }
    sheet->show();
    // The barrier was created after the sheet and would otherwise lie above it.
    sheet->raise();
    SharedResult<bool> ended;
    QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
    co_await ended;
}

} // namespace zel
