/*
 * Shows a user's phone number and e-mail address under a header that starts a chat, a meeting or a
 * call. Without a user, only a skeleton is built and the header, the box and both labels stay
 * null. The contact labels can be selected and clicked: an event filter tells a click from a drag
 * or a double click, and a timer holds the opening back until the double-click time has passed.
 * The text then goes through contactAddress, which may refuse it, and on to the opener.
 */
#include "screens/info/user_info_screen.h"

#include "app_localizations.h"
#include "core/actor_open/actor_commands.h"
#include "core/open_url.h"
#include "core/routing/zel_router.h"
#include "kit_label_value.h"
#include "kit_skeleton.h"
#include "kit_skeleton_rows.h"
#include "providers/zel.h"
#include "screens/info/info_actions.h"
#include "screens/info/widgets/app_bar.h"
#include "screens/info/widgets/info.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "zel_avatar.h"
#include "zel_localization_scope.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
// A meeting and a call use the same route and are told apart only by isCall.
void goP2P(const ZelUser &user, const QString &route, bool isCall)
{
    detached(zelNotifier().commands().goP2P(user, route, isCall), QStringLiteral("user_info_p2p"));
}
} // namespace

UserInfoScreen::UserInfoScreen(std::optional<ZelUser> user, NavUserInfoQ query, QWidget *parent)
    : ZelWidget(parent)
    , m_user(std::move(user))
    , m_query(std::move(query))
{
    setObjectName(QStringLiteral("UserInfoScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_user) {
        auto *placeholder = new QWidget;
        placeholder->setObjectName(QStringLiteral("userInfoLoading"));
        auto *p = new QVBoxLayout(placeholder);
        p->setContentsMargins(16, 72, 16, 16);
        p->addWidget(new KitSkeleton(80, 80, 40), 0, Qt::AlignHCenter);
        p->addWidget(new KitSkeleton(200, 20, 6), 0, Qt::AlignHCenter);
        p->addWidget(new KitSkeletonRows(2, 0, false));
        p->addStretch();
        column->addWidget(placeholder);
        // The user is set only by the constructor, so this instance keeps its placeholder; a user
        // that arrives later needs a new screen.
        return;
    }
    const ZelUser u = *m_user;
    m_header = new PageInfoAppBar(
        u.nick, PageInfoAppBar::tintFor(u.nick), new ZelAvatar(u.saId, 80), [this] { chat(); },
        [this] { meeting(); }, [this] { call(); });
    column->addWidget(m_header);
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QList<InfoRow *> rows;
    const QString phone = u.getPhone();
    // An empty number or address gets no row and leaves its label null, which applyTheme skips.
    if (!phone.isEmpty()) {
        m_phone = contactValue(QStringLiteral("tel"), phone);
        m_phone->setObjectName(QStringLiteral("infoPhone"));
        rows << new InfoRow(t.infoPhone(), m_phone);
    }
    const QString email = u.getEmail();
    if (!email.isEmpty()) {
        m_email = contactValue(QStringLiteral("mailto"), email);
        m_email->setObjectName(QStringLiteral("infoEmail"));
        rows << new InfoRow(t.infoEmail(), m_email);
    }
    m_box = new InfoBox(rows);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 8, 0, 8);
    bodyColumn->addWidget(m_box);
    bodyColumn->addStretch();
    scroll->setWidget(body);
    // Must come after setWidget, which turns the widget's background filling on.
    body->setAutoFillBackground(false); // the page shows through
    column->addWidget(scroll, 1);
    m_header->collapseWith(scroll);
}

QLabel *UserInfoScreen::contactValue(const QString &scheme, const QString &value)
{
    // A link-like label: the text in the accent colour, a click opens it;
    // dragging over it or double-clicking selects it for copying instead.
    auto *label = new QLabel(value);
    // By default a QLabel guesses the format, and a value that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    // The event filter uses this property both to recognise a contact label and to build its
    // address.
    label->setProperty("contactScheme", scheme);
    label->installEventFilter(this);
    return label;
}

void UserInfoScreen::applyTheme()
{
    QPalette page = palette();
    page.setColor(QPalette::Window, zel().surface);
    setPalette(page);
    for (QLabel *label : {m_phone, m_email}) {
        if (!label)
            continue;
        // A style sheet, so the row's own value colour does not win.
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                 .arg(zel().primary.accent.q().name(QColor::HexArgb)));
    }
}

// Remembers where a left press began and measures the release against it: from (10, 5) to (12, 6)
// is 2 + 1 = 3, a click if the start drag distance is 10. Every event still goes on to the base
// class.
bool UserInfoScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QString scheme = watched->property("contactScheme").toString();
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label || scheme.isEmpty())
        return ZelWidget::eventFilter(watched, event);
    // Null for other event types, so the branches below test the type before they read the button.
    const auto *mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            ? static_cast<const QMouseEvent *>(event)
            : nullptr;
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_pressAt = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click selects a word: the click before it opens nothing.
        m_pressAt.reset();
        // Qt sends press, release, double click, release. The first release has already started
        // the timer, which is stopped here; the second finds no press point and so is no click.
        cancelPendingOpen();
    } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        // Only a click opens the address, once it is clear that no second
        // click follows; a release that ends a selection (a drag, a double
        // click) leaves the selection for copying.
        const bool click =
            m_pressAt && (mouse->position().toPoint() - *m_pressAt).manhattanLength() <
                             QApplication::startDragDistance();
        m_pressAt.reset();
        if (click && !label->hasSelectedText()) {
            // Both labels share one pending open, so a click on the other label replaces the first
            // one's.
            cancelPendingOpen();
            // The label may be deleted or gain a selection during the wait, so both are checked
            // again when the timer fires.
            const QPointer<QLabel> clicked(label);
            m_pendingOpen = Clock::system().startTimer(
                QApplication::doubleClickInterval(), [this, clicked, scheme] {
                    // The timer has fired, so its id is forgotten before anything else and is not
                    // cancelled later.
                    m_pendingOpen = 0;
                    if (clicked && !clicked->hasSelectedText())
                        openContact(scheme, clicked->text());
                });
        }
    }
    // The label handles the mouse itself, for its selection.
    return ZelWidget::eventFilter(watched, event);
}

UserInfoScreen::~UserInfoScreen()
{
    // The timer's callback holds a bare this, so it must not outlive the screen.
    cancelPendingOpen();
}

void UserInfoScreen::cancelPendingOpen()
{
    if (m_pendingOpen)
        Clock::system().cancelTimer(m_pendingOpen);
    // Zero means that nothing is pending, so a repeated call does nothing.
    m_pendingOpen = 0;
}

void UserInfoScreen::openContact(const QString &scheme, const QString &value)
{
    const std::optional<QString> address = contactAddress(scheme, value);
    if (!address)
        return;
    // The address is a by-value parameter, not a capture: a coroutine copies its parameters into
    // its frame, while captures would die with the temporary lambda at the end of this statement.
    detached(
        [](QString address) -> QCoro::Task<> {
            auto open = openUrlSafely(address, QStringLiteral("user_info"));
            co_await std::move(open);
        }(*address),
        QStringLiteral("user_info_contact"));
}

void UserInfoScreen::chat()
{
    if (!m_user)
        return;
    // An unset routeFrom reads as empty text and leads to the commands; only a visit from the chat
    // goes back.
    if (m_query.routeFrom.value_or(QString()) == QLatin1String("chat")) {
        ZelRouter::instance().pop();
        return;
    }
    goP2P(*m_user, QStringLiteral("/chat"), false);
}

void UserInfoScreen::meeting()
{
    if (m_user)
        goP2P(*m_user, QStringLiteral("/meeting"), false);
}

void UserInfoScreen::call()
{
    if (m_user)
        goP2P(*m_user, QStringLiteral("/meeting"), true);
}

} // namespace zel
