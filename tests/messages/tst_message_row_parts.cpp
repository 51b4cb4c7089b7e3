// The painted parts of a message row as a screen reader reaches them (the
// parent block, the rating, links, the delivery status, the retry chip) and
// the sending clock turning in the row's footer.

#include "../widgets/view_fixture.h"
#include "messages_fixture.h"

#include "api/config.h"
#include "zel_theme_context.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPaintEvent>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
MessageRow *asRow(QWidget *w)
{
    // Gives null for a null widget or one of another class, so callers check the result where
    // buildMessage may return something else.
    return qobject_cast<MessageRow *>(w);
}

// The row's accessible children that are painted parts (no object behind them).
QList<QAccessibleInterface *> paintedChildren(MessageRow *row)
{
    QList<QAccessibleInterface *> out;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
    // A row without an accessible interface gives an empty list. Children with an object behind
    // them are real widgets and are passed over.
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface *child = iface->child(i); child && !child->object())
            out << child;
    return out;
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
        return QStringLiteral("button");
    case QAccessible::Link:
        return QStringLiteral("link");
    case QAccessible::StaticText:
        return QStringLiteral("text");
    default:
        // Other roles appear as their number, so an unexpected one still shows up readably in a
        // failed comparison.
        return QString::number(int(role));
    }
}

// "role:name" of each painted child, in reading order.
QStringList describe(MessageRow *row)
{
    QStringList out;
    // Joins role and name into one string, so a single list comparison covers the number of parts,
    // their order, their roles and their names.
    for (QAccessibleInterface *child : paintedChildren(row))
        out << roleName(child->role()) + u':' + child->text(QAccessible::Name);
    return out;
}

// The result tells whether the part offers a press at all, and the press is carried out before
// returning. Parts without an action interface, or without the press action in it, give false and
// are left alone.
bool press(QAccessibleInterface *child)
{
    QAccessibleActionInterface *actions = child->actionInterface();
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// Counts the row's paint events and the rectangles they repaint.
class PaintProbe : public QObject
{
public:
    QList<QRect> rects;

protected:
    // Returning false passes the event on, so the watched row still paints itself as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(event)->rect();
        return false;
    }
};
} // namespace

class TestMessageRowParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The ".invalid" domain is reserved and never resolves, so an address built on this site
    // cannot reach a real host.
    void initTestCase() { Config::setCurrentSite(QStringLiteral("https://files.invalid")); }

    void accessibleParts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("reply with links, sent")
            << QStringLiteral("reply")
            << QStringList{QStringLiteral("button:User 3: the plan"),
                           QStringLiteral("link:example.org/spec"), QStringLiteral("link:Chiara"),
                           QStringLiteral("text:Sent")};
        // The quoted words are static text here and not a button, since there is no parent message
        // to jump to.
        QTest::newRow("quote without a parent")
            << QStringLiteral("quote")
            << QStringList{QStringLiteral("text:lost words"), QStringLiteral("text:Sent")};
        QTest::newRow("rating") << QStringLiteral("rating")
                                << QStringList{QStringLiteral("text:Rating 3 of 5")};
        QTest::newRow("failed") << QStringLiteral("failed")
                                << QStringList{QStringLiteral("button:Retry")};
        // While sending, the status is static text; only the failed state turns it into something
        // to press.
        QTest::newRow("sending") << QStringLiteral("sending")
                                 << QStringList{QStringLiteral("text:Sending")};
        QTest::newRow("view pill") << QStringLiteral("view") << QStringList{};
    }
    void accessibleParts()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, parts);
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        QStringList events;
        // The callbacks write into one list, so the final comparison checks the order of the calls
        // as well as their targets.
        chat.onRetry = [&](const ZelReaction &m) { events << QStringLiteral("retry ") + m.id; };
        chat.onScrollToMessage = [&](const QString &id) { events << QStringLiteral("jump ") + id; };
        chat.onOpenLink = [&](const LinkElement &e) {
            events << QStringLiteral("open ") + e.target;
        };
        ZelReaction r =
            message(QStringLiteral("m"), 1, 1000, ReactionType::comment,
                    QStringLiteral("See https://example.org/spec and [user=3]Chiara[/user]"));
        if (kind == QLatin1String("reply")) {
            // The parent has the id "p", which is what the jump must report, and not the id "m" of
            // the reply.
            r.parentActor = std::make_shared<const ZelReaction>(message(
                QStringLiteral("p"), 3, 900, ReactionType::comment, QStringLiteral("the plan")));
        } else if (kind == QLatin1String("quote")) {
            r.description = QStringLiteral("Which?");
            // Only data holds the quoted words and parentActor stays unset, which is the
            // difference from the reply case.
            r.data["quote"] = "lost words";
        } else if (kind == QLatin1String("rating")) {
            r = message(QStringLiteral("m"), 2, 1000, ReactionType::rating, QString());
            // Replaces the data made by message(), which holds the type alone, so the type is
            // given again beside the rating of 3.
            r.data = Json{{"type", "rating"}, {"rating", 3}};
        } else if (kind == QLatin1String("failed") || kind == QLatin1String("sending")) {
            // A text without links leaves the status as the only part, so the expected list has a
            // single entry.
            r.description = QStringLiteral("No links here");
            r.status =
                kind == QLatin1String("failed") ? ReactionStatus::failed : ReactionStatus::sending;
        } else if (kind == QLatin1String("view")) {
            r = message(QStringLiteral("m"), 2, 1000, ReactionType::view, QString());
        }
        // The own message is from time 1000, later than a read time of 0, so nobody has read it
        // and the expected status is "Sent".
        chat.actor->maxReadTimeOtherUsers = 0;
        auto *row = asRow(buildMessage(chat, r, nullptr, nullptr));
        QVERIFY(row);
        ThemedWindow w(ZelBrightness::light, QSize(600, 300));
        w.add(row);
        // The stretch takes up the spare height of the window, so the row is not pulled to fill
        // it.
        w.layout->addStretch();
        w.show();

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ListItem);
        QCOMPARE(describe(row), parts);
        // Each part lies inside the row on screen, knows its parent and is
        // found again at its own place.
        const QRect onScreen(row->mapToGlobal(QPoint()), row->size());
        for (QAccessibleInterface *child : paintedChildren(row)) {
            QVERIFY(child->isValid());
            QCOMPARE(child->parent(), iface);
            QVERIFY(iface->indexOfChild(child) >= 0);
            // The same pointer must come back for the same index. Interfaces made anew on each
            // call would fail here, as they would for a screen reader that holds on to one.
            QCOMPARE(iface->child(iface->indexOfChild(child)), child);
            QVERIFY2(onScreen.contains(child->rect()), qPrintable(child->text(QAccessible::Name)));
            // Hit testing uses screen coordinates, as rect() does; the centre of a part must lead
            // to that part and not to the row.
            QCOMPARE(iface->childAt(child->rect().center().x(), child->rect().center().y()), child);
        }
        // Pressing does what a tap does; static texts offer no action.
        for (QAccessibleInterface *child : paintedChildren(row)) {
            const bool pressable =
                child->role() == QAccessible::Button || child->role() == QAccessible::Link;
            // Compares the outcome of the press with the role: buttons and links must take it,
            // texts must refuse it.
            QCOMPARE(press(child), pressable);
        }
        // Stays empty for the quote, rating, sending and view cases, where no press may reach a
        // callback. For the reply the order is that of the parts, and "open 3" is the mention's
        // target, the user id from the text.
        QStringList expected;
        if (kind == QLatin1String("reply"))
            expected = {QStringLiteral("jump p"), QStringLiteral("open https://example.org/spec"),
                        QStringLiteral("open 3")};
        else if (kind == QLatin1String("failed"))
            expected = {QStringLiteral("retry m")};
        QCOMPARE(events, expected);
    }

    void partsGoWithTheRow()
    {
        MessageChatContext chat;
        chat.myUserId = 1;
        ZelReaction r = message(QStringLiteral("m"), 2, 1000, ReactionType::comment,
                                QStringLiteral("Open https://example.org/a"));
        auto *row = asRow(buildMessage(chat, r, nullptr, nullptr));
        ThemedWindow w(ZelBrightness::light, QSize(600, 300));
        w.add(row);
        w.show();
        const QList<QAccessibleInterface *> children = paintedChildren(row);
        QCOMPARE(children.size(), 1);
        // Asking for the id enters the interface in Qt's accessibility cache, where it can be
        // looked up without touching the pointer. That matters after the delete, when the pointer
        // itself must not be used.
        const QAccessible::Id id = QAccessible::uniqueId(children.first());
        QVERIFY(QAccessible::accessibleInterface(id));
        delete row;
        // The cache must have dropped the part along with its row; an assistive tool that kept the
        // id then gets null and not a stale interface.
        QVERIFY(!QAccessible::accessibleInterface(id));
    }

    void sendingClockTurns()
    {
        MessageChatContext chat;
        chat.actor = chatActor(false);
        chat.myUserId = 1;
        ZelReaction r = message(QStringLiteral("m"), 1, 1000);
        r.status = ReactionStatus::sending;
        auto *row = asRow(buildMessage(chat, r, nullptr, nullptr));
        ThemedWindow w(ZelBrightness::light, QSize(600, 300));
        w.add(row);
        w.layout->addStretch();
        w.show();
        QCOMPARE(row->statusGlyph(), MessageRow::sendingClockGlyph());
        QVERIFY(row->isSendingClockTurning());
        const QRect clock = row->statusIndicatorRect();
        // The clock and the bubble are both given in the row's coordinates, so they can be
        // compared directly.
        QVERIFY(row->bubbleRect().contains(clock));
        // The clock's hand is painted where the progress puts it.
        const QImage shot = row->grab().toImage();
        // The reference colour is taken at the height of the clock but from the middle of the
        // bubble, away from the clock itself.
        const QColor bubble = shot.pixelColor(row->bubbleRect().center().x(), clock.center().y());
        int inked = 0;
        for (int y = clock.top(); y <= clock.bottom(); ++y)
            for (int x = clock.left(); x <= clock.right(); ++x)
                inked += shot.pixelColor(x, y) != bubble;
        QVERIFY(inked > 10);
        // While it turns, only its box is repainted.
        PaintProbe probe;
        // Installed after the grab, which paints the whole row and would otherwise add a rectangle
        // larger than the clock.
        row->installEventFilter(&probe);
        const double start = row->sendingProgress();
        // Waits for three paints while events run, so the animation gets time to move on before
        // its progress is compared with the start.
        QTRY_VERIFY(probe.rects.size() >= 3);
        QVERIFY(row->sendingProgress() != start);
        // Every recorded rectangle has to lie inside the clock's box; a repaint of the whole row
        // for each step would fail. The message gives place and size, for example "4,2 10x10".
        for (const QRect &r : std::as_const(probe.rects))
            QVERIFY2(clock.contains(r), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(r.x())
                                                       .arg(r.y())
                                                       .arg(r.width())
                                                       .arg(r.height())));
        row->removeEventFilter(&probe);

        // A sent message has the still tick and no clock.
        r.status = ReactionStatus::sent;
        // This row is never put into a window, so the smart pointer owns it and deletes it at the
        // end of the test.
        std::unique_ptr<QWidget> sent(buildMessage(chat, r, nullptr, nullptr));
        QVERIFY(!asRow(sent.get())->isSendingClockTurning());
    }
};

QTEST_MAIN(TestMessageRowParts)
#include "tst_message_row_parts.moc"
