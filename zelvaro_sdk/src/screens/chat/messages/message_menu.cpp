/*
 * Builds the context menu of one message from its record and its settings. The constructor passes
 * the base a lifted copy of the text and no entries, then fills in entries, colours and the quote
 * and react callbacks once the menu itself can serve as the widget context. The callbacks capture
 * copies of the actions and texts, so they do not depend on the caller's objects, and they report
 * to analytics before they act.
 */
#include "message_menu.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/text/bb_code.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/media_viewer/platform_share.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zel {

namespace {
// Tracks the use of a control under "chat". As it is called before the action, a tap on Reply is
// counted even when no reply handler is set.
void report(const QString &control)
{
    ZelAnalytics::instance().track(ZelEvents::uiControl(QStringLiteral("chat"), control));
}

// What the overlay lifts: the message's plain text on the bubble's colour.
QWidget *liftedCopy(const ZelReaction &reaction, bool mine)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("MessageMenuCopy"));
    // Lets this plain widget paint the background that the MessageMenu constructor sets through a
    // style sheet, which finds it by the object name above.
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *label = zelMakeLabel(bbCodeToPlainText(reaction.description));
    label->setWordWrap(true);
    layout->addWidget(label);
    box->setProperty("mine", mine);
    return box;
}
} // namespace

MessageMenu::MessageMenu(const ZelReaction &reaction, const MessageSettings &settings,
                         QWidget *parent)
    : ContextMenu({}, liftedCopy(reaction, settings.isMine),
                  QStringLiteral("message-") + reaction.id, parent)
{
    // Done here and not in the initialiser list, because entriesFor() needs a widget to find the
    // translations and, later, to show the toast.
    setEntries(entriesFor(reaction, settings, this));
    const ZelColors &c = zel();
    const QColor fill = settings.isMine ? c.primaryMuted.q() : c.surfaceMuted.q();
    // HexArgb keeps the alpha of a translucent fill, which the default form of name() would drop.
    // The colour is read once, when the menu is built.
    child()->setStyleSheet(
        QStringLiteral("#MessageMenuCopy { background: %1; border-radius: 16px; }")
            .arg(fill.name(QColor::HexArgb)));
    if (settings.onQuote) {
        const MessageSettings::QuoteAction onQuote = settings.onQuote;
        setQuoteCallback([onQuote](const QString &selected) {
            report(QStringLiteral("quote"));
            onQuote(selected);
        });
    }
    if (settings.onReact) {
        const MessageSettings::ReactAction onReact = settings.onReact;
        setReactCallback([onReact](const QString &emoji, const QString &selected) {
            report(QStringLiteral("react"));
            onReact(emoji, selected);
        });
    }
}

QString MessageMenu::shareText(const ZelReaction &reaction)
{
    return reaction.user.nick + QLatin1String(": ") + bbCodeToPlainText(reaction.description);
}

// Reply, Copy and Share are listed for every message, Edit and Delete only when their action is
// set, so the list has three to five entries. messageSettingsFor() sets those two for own messages
// alone, which is why the author is not checked here.
QList<Menu> MessageMenu::entriesFor(const ZelReaction &reaction, const MessageSettings &settings,
                                    QWidget *context)
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(context);
    // A weak pointer, since the Copy entry uses it when tapped and the widget may be gone by then.
    QPointer<QWidget> where(context);
    QList<Menu> entries;
    const MessageSettings::Action onReply = settings.onReply;
    // The entry is present even without a handler, hence the test inside the callback; Edit and
    // Delete need none, as they are added only with one.
    entries.append(Menu{l10n.messageMenuReply(),
                        [onReply] {
                            report(QStringLiteral("reply"));
                            if (onReply)
                                onReply();
                        },
                        {},
                        zelIconPath("custom_icons__reply.svg")});
    // Converted now and captured as text, so Copy yields the message as it was when the entries
    // were made. The share text below is fixed in the same way.
    const QString plain = bbCodeToPlainText(reaction.description);
    const QString copied = l10n.commonCopied();
    entries.append(Menu{l10n.commonCopy(),
                        [plain, copied, where] {
                            report(QStringLiteral("copy"));
                            QGuiApplication::clipboard()->setText(plain);
                            AppToast::toast(where, copied);
                        },
                        {},
                        zelIconPath("files__copy.svg")});
    if (settings.onEdit) {
        const MessageSettings::Action onEdit = settings.onEdit;
        entries.append(Menu{l10n.commonEdit(),
                            [onEdit] {
                                report(QStringLiteral("edit"));
                                onEdit();
                            },
                            {},
                            zelIconPath("general__edit.svg")});
    }
    const QString share = shareText(reaction);
    entries.append(Menu{l10n.commonShare(),
                        [share] {
                            report(QStringLiteral("share"));
                            // Sharing is asynchronous, so it is started detached and the menu does
                            // not wait for its end.
                            detached(sharePlainText(share), QStringLiteral("message_share"));
                        },
                        {},
                        zelIconPath("communication__share_1.svg")});
    if (settings.onDelete) {
        const MessageSettings::Action onDelete = settings.onDelete;
        entries.append(Menu{l10n.commonDelete(),
                            [onDelete] {
                                report(QStringLiteral("delete"));
                                onDelete();
                            },
                            {},
                            zelIconPath("general__trash.svg"),
                            true});
    }
    return entries;
}

} // namespace zel
