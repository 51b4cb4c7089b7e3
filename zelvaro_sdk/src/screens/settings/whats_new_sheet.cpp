/*
 * Presents a release note and suspends until its sheet has closed. The view reports shown pages
 * and the user's close to the session; the close also dismisses the sheet, whose signal then
 * resumes the waiting caller. The session must stay alive until then, because the view's callbacks
 * use it.
 */
#include "core/ui/one_shot.h"
#include "screens/settings/whats_new_controller.h"
#include "screens/settings/whats_new_view.h"
#include "theme/zel_breakpoints.h"
#include "zel_modal_sheet.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace zel {

QCoro::Task<> showWhatsNewSheet(QWidget *context, ReleaseNote note, WhatsNewSession *session)
{
    if (!context)
        co_return;
    QWidget *window = context->window();
    const bool compact = ZelBreakpoints::of(context) == ZelWindowSize::compact;
    QPointer<ZelModalSheet> sheet;
    // The view reports page 0 from its constructor, before any sheet exists, so the close callback
    // takes the pointer by reference and sees it once it is set below.
    auto *view = new WhatsNewView(
        note, [session](int index) { session->pageShown(index); },
        [session, &sheet](WhatsNewCloseAction action) {
            session->close(action);
            if (sheet)
                sheet->dismiss();
        });
    ZelModalSheet::Options options;
    options.draggable = false;
    if (compact) {
        options.maxWidth = 0;
        options.fillHeight = true;
        options.topGap = 24;
    } else {
        const QScreen *screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const int screenHeight = screen ? screen->availableGeometry().height() : window->height();
        // A 600-pixel screen gives 510; a 1000-pixel one would give 850 and is held at 680.
        const int height = std::min(int(0.85 * screenHeight), 680);
        options.centeredSize = QSize(420, height);
    }
    sheet = ZelModalSheet::open(context, view, options);
    sheet->setObjectName(compact ? QStringLiteral("whatsNewSheet")
                                 : QStringLiteral("whatsNewDialog"));
    // Closed through a one-shot: it also fires when the sheet goes with its window.
    OneShot closed;
    QObject::connect(sheet.data(), &ZelModalSheet::closed, [closed]() mutable { closed.fire(); });
    QObject::connect(sheet.data(), &QObject::destroyed, [closed]() mutable { closed.fire(); });
    // A sheet that closed before the connections were made sends no further signal, so its state
    // is checked once.
    if (sheet->isClosed())
        closed.fire();
    auto wait = closed.wait();
    co_await std::move(wait);
}

} // namespace zel
