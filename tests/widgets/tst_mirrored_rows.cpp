// Numbers and texts of the rows in right-to-left layouts: every count a row
// shows writes the digits of the language in force, as the times beside it
// do, and texts start at the row's leading edge (beside the avatar) reading
// in their own direction.
#include "app_localizations.h"
#include "kit_list_row.h"
#include "letter_avatar.h"
#include "models/zel_actor.h"
#include "screens/info/widgets/actor_info.h"
#include "screens/notifications/notification_row.h"
#include "screens/notifications/notification_texts.h"
#include "screens/workspaces/workspace_sidebar_parts.h"
#include "widgets/actor_row/event_status_pills.h"
#include "widgets/images/user_card.h"
#include "widgets/images/zel_reaction_button.h"
#include "widgets/users/actor_users.h"
#include "zel_bidi.h"
#include "zel_counter.h"
#include "zel_l10n.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

using namespace zel;

namespace {

// An event Ann (1) and Ben (2) may sign; Ann has signed. Viewers from 3 on
// make it more people.
std::shared_ptr<ZelActor> signedEvent(int viewers = 0)
{
    auto actor = std::make_shared<ZelActor>();
    actor->id = QStringLiteral("e1");
    actor->accId = QStringLiteral("ws");
    actor->user.id = 1;
    for (qint64 id : {1, 2}) {
        AccessUser member;
        member.userId = id;
        member.saId = 500 + id;
        member.name = id == 1 ? QStringLiteral("Ann (ops)") : QStringLiteral("بن");
        member.userType = QStringLiteral("user");
        member.privs.view = true;
        member.privs.sign = true;
        actor->access.append(member);
    }
    for (int i = 0; i < viewers; ++i) {
        AccessUser viewer;
        viewer.userId = 3 + i;
        viewer.saId = 503 + i;
        viewer.name = QStringLiteral("Viewer %1").arg(i + 1);
        viewer.userType = QStringLiteral("user");
        viewer.privs.view = true;
        actor->access.append(viewer);
    }
    ReactionsStats signedByAnn;
    signedByAnn.sign = true;
    actor->reactionsStats.insert(QStringLiteral("1"), signedByAnn);
    return actor;
}

// Every digit of the text, and whether all of them are the locale's.
bool writesLocaleDigits(const QString &text)
{
    const char16_t zero = QLocale().zeroDigit().at(0).unicode();
    bool any = false;
    for (QChar ch : text) {
        if (!ch.isDigit())
            continue;
        any = true;
        if (ch.unicode() < zero || ch.unicode() > zero + 9)
            return false;
    }
    return any;
}

// The first and last columns with ink darker than mid grey (or the given
// grey) in the band.
std::pair<int, int> inkColumns(const QImage &image, int left, int right, int below = 160)
{
    int first = -1, last = -1;
    for (int x = left; x < right; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < below) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

class TstMirroredRows : public QObject
{
    Q_OBJECT

    QLocale m_before;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;

    void useLocale(const QString &tag)
    {
        const auto locale = ZelL10n::fromTag(tag);
        QVERIFY(locale);
        ZelL10n::applyLocale(*locale);
    }

private Q_SLOTS:
    void init()
    {
        m_before = QLocale();
        m_direction = QApplication::layoutDirection();
    }
    void cleanup()
    {
        ZelL10n::applyLocale(*ZelL10n::fromTag(QStringLiteral("en")));
        QLocale::setDefault(m_before);
        QApplication::setLayoutDirection(m_direction);
    }

    // Each counter of a row against the digits of the language: Latin in
    // English, Arabic-Indic in Arabic, Persian in Persian.
    void countsWriteTheLanguagesDigits_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "ar", "fa"}) {
            for (const char *widget :
                 {"row counter", "workspace badge", "workspace badge 99+", "sign count",
                  "status pill", "notification minutes", "people summary"})
                QTest::addRow("%s, %s", widget, language)
                    << QString::fromLatin1(widget) << QString::fromLatin1(language);
        }
    }
    void countsWriteTheLanguagesDigits()
    {
        QFETCH(QString, widget);
        QFETCH(QString, language);
        useLocale(language);
        const AppLocalizations &l10n = ZelL10n::current();
        const std::shared_ptr<ZelActor> event = signedEvent();
        QString shown;
        if (widget == QLatin1String("row counter")) {
            shown = ZelCounter::textFor(7);
        } else if (widget == QLatin1String("workspace badge")) {
            shown = UnreadCount(4).text();
        } else if (widget == QLatin1String("workspace badge 99+")) {
            shown = UnreadCount(120).text();
            QVERIFY(shown.endsWith(QLatin1Char('+')));
        } else if (widget == QLatin1String("sign count")) {
            shown = ZelReactionButton::lookFor(*event, ReactionType::sign).count;
            QCOMPARE(shown, QLocale().toString(1) + QLatin1Char('/') + QLocale().toString(2));
        } else if (widget == QLatin1String("status pill")) {
            const QList<EventPill> pills = EventStatusPills::pills(*event, 2, l10n);
            QVERIFY(!pills.isEmpty());
            shown = pills.first().text;
        } else if (widget == QLatin1String("notification minutes")) {
            const QDateTime now(QDate(2026, 12, 16), QTime(15, 42));
            shown = notificationTime(now.addSecs(-5 * 60), now, l10n);
            QVERIFY2(shown.contains(QLocale().toString(5)), qPrintable(shown));
            // The clock of an older one writes the same digits.
            QVERIFY2(writesLocaleDigits(notificationTime(now.addDays(-1), now, l10n)),
                     qPrintable(notificationTime(now.addDays(-1), now, l10n)));
        } else if (widget == QLatin1String("people summary")) {
            // Five people: a count in every language (Arabic names two
            // people by a word of its own).
            ActorUsers people(signedEvent(3));
            QVERIFY(people.summaryLabel());
            shown = people.summaryLabel()->text();
        }
        QVERIFY2(writesLocaleDigits(shown), qPrintable(shown));
    }

    // A text starts at the row's leading edge whatever its own direction, and
    // reads in its own direction: a Latin name keeps its bracket at its end
    // in an Arabic row.
    void textsStartAtTheLeadingEdge_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("rtlRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtlText");
        for (const char *widget : {"people name", "picker name", "notification excerpt",
                                   "list row title", "event owner"}) {
            const QString w = QString::fromLatin1(widget);
            QTest::addRow("%s: Latin in a mirrored row", widget)
                << w << true << QStringLiteral("Ann (ops)") << false;
            QTest::addRow("%s: Arabic in a mirrored row", widget)
                << w << true << QStringLiteral("بن") << true;
            QTest::addRow("%s: Latin in a row", widget)
                << w << false << QStringLiteral("Ann (ops)") << false;
            QTest::addRow("%s: Arabic in a row", widget)
                << w << false << QStringLiteral("بن") << true;
        }
    }
    void textsStartAtTheLeadingEdge()
    {
        QFETCH(QString, widget);
        QFETCH(bool, rtlRow);
        QFETCH(QString, text);
        QFETCH(bool, rtlText);
        const Qt::LayoutDirection row = rtlRow ? Qt::RightToLeft : Qt::LeftToRight;
        QApplication::setLayoutDirection(row);
        if (widget == QLatin1String("people name")) {
            auto event = signedEvent();
            event->access[0].name = text;
            ActorUsers people(event);
            people.resize(400, 600);
            QWidget *member = people.rowFor(1);
            QVERIFY(member);
            auto *name = member->findChild<QLabel *>(QStringLiteral("accessName"));
            QVERIFY(name);
            QCOMPARE(name->text(), text);
            QCOMPARE(name->layoutDirection(), rtlText ? Qt::RightToLeft : Qt::LeftToRight);
            QCOMPARE(name->alignment() & Qt::AlignHorizontal_Mask,
                     Qt::AlignAbsolute | (rtlRow ? Qt::AlignRight : Qt::AlignLeft));
            // The row turning round (a language switch) takes the name along.
            member->setLayoutDirection(rtlRow ? Qt::LeftToRight : Qt::RightToLeft);
            QCOMPARE(name->alignment() & Qt::AlignHorizontal_Mask,
                     Qt::AlignAbsolute | (rtlRow ? Qt::AlignLeft : Qt::AlignRight));
            QCOMPARE(name->layoutDirection(), rtlText ? Qt::RightToLeft : Qt::LeftToRight);
            return;
        }
        if (widget == QLatin1String("event owner")) {
            // Event info's owner line: the avatar, then the name filling the rest.
            auto event = signedEvent();
            event->user.nick = text;
            ActorInfo info(event);
            info.resize(420, 600);
            info.show();
            QVERIFY(QTest::qWaitForWindowExposed(&info));
            auto *owner = info.findChild<QLabel *>(QStringLiteral("actorOwner"));
            QVERIFY(owner);
            QCOMPARE(owner->text(), text);
            QCOMPARE(owner->alignment() & Qt::AlignHorizontal_Mask,
                     Qt::AlignAbsolute | (rtlRow ? Qt::AlignRight : Qt::AlignLeft));
            QCOMPARE(owner->layoutDirection(), rtlText ? Qt::RightToLeft : Qt::LeftToRight);
            QVERIFY(owner->width() > owner->fontMetrics().horizontalAdvance(text) + 40);
            const QImage shot = owner->grab().toImage();
            const auto [first, last] = inkColumns(shot, 0, shot.width());
            QVERIFY(first >= 0);
            if (rtlRow)
                QVERIFY2(last >= shot.width() - 4, qPrintable(QString::number(last)));
            else
                QVERIFY2(first <= 3, qPrintable(QString::number(first)));
            return;
        }
        if (widget == QLatin1String("list row title")) {
            // A list row with an avatar (members, search results, workspaces):
            // its title and subtitle start beside the avatar, its value keeps
            // to the row's end; a direction switch afterwards takes them along.
            auto *avatar = new LetterAvatar(text, 40);
            KitListRow listRow(KitListRow::Options{
                .leading = avatar, .title = text, .subtitle = text, .value = QStringLiteral("7")});
            listRow.resize(420, 72);
            listRow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&listRow));
            for (const bool rtl : {rtlRow, !rtlRow}) {
                listRow.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
                QTRY_COMPARE(avatar->geometry().center().x() > listRow.width() / 2, rtl);
                const QImage shot = listRow.grab().toImage();
                for (QLabel *label : {listRow.titleLabel(), listRow.subtitleLabel()}) {
                    const QRect box = label->geometry();
                    const auto [first, last] = inkColumns(shot.copy(box), 0, box.width());
                    QVERIFY(first >= 0);
                    const int gap = rtl ? avatar->geometry().left() - (box.left() + last)
                                        : box.left() + first - avatar->geometry().right();
                    QVERIFY2(gap > 0 && gap <= 16, qPrintable(QString::number(gap)));
                    QCOMPARE(label->layoutDirection(), rtlText ? Qt::RightToLeft : Qt::LeftToRight);
                }
                const QRect value = listRow.valueLabel()->geometry();
                // The value is drawn in a light grey.
                const auto [first, last] = inkColumns(shot.copy(value), 0, value.width(), 215);
                QVERIFY(first >= 0);
                if (rtl)
                    QVERIFY2(value.left() + first <= 16 + 3, qPrintable(QString::number(first)));
                else
                    QVERIFY2(value.left() + last >= listRow.width() - 16 - 4,
                             qPrintable(QString::number(last)));
            }
            return;
        }
        if (widget == QLatin1String("picker name")) {
            ZelUser user;
            user.id = 5;
            user.saId = 505;
            user.nick = text;
            UserCard card(user, false, {});
            card.resize(360, 56);
            card.show();
            QLabel *nick = card.nickLabel();
            QTRY_COMPARE(nick->text(), text);
            QCOMPARE(nick->layoutDirection(), rtlText ? Qt::RightToLeft : Qt::LeftToRight);
            QCOMPARE(nick->alignment() & Qt::AlignHorizontal_Mask,
                     Qt::AlignAbsolute | (rtlRow ? Qt::AlignRight : Qt::AlignLeft));
            // The name's ink starts beside the avatar.
            const QImage shot = card.grab().toImage();
            const QRect box = nick->geometry();
            const auto [first, last] = inkColumns(shot.copy(box), 0, box.width());
            QVERIFY(first >= 0);
            if (rtlRow)
                QVERIFY2(last >= box.width() - 4, qPrintable(QString::number(last)));
            else
                QVERIFY2(first <= 3, qPrintable(QString::number(first)));
            return;
        }
        // A read notification of a short text: the excerpt is the widest line
        // only when the headline is short, so the headline is one letter.
        ZelNotificationEntry entry;
        entry.id = QStringLiteral("n1");
        entry.accId = QStringLiteral("ws");
        entry.actorId = QStringLiteral("a1");
        entry.type = QStringLiteral("comment");
        entry.ownerName = QStringLiteral("A");
        entry.description = text;
        entry.createdAt = 1797443783;
        entry.readAt = 1797443790;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(entry.createdAt + 20);
        NotificationRow notification(entry, now, {});
        QCOMPARE(notification.layoutDirection(), row);
        constexpr int kWidth = 420;
        notification.resize(kWidth, notification.heightForWidth(kWidth));
        QImage image(notification.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        notification.render(&image);
        // The text column lies between the padding and the avatar's gap.
        const int columnLeft = rtlRow ? 16 : 16 + 40 + 12;
        const int columnRight = rtlRow ? kWidth - 16 - 40 - 12 : kWidth - 16;
        const auto [first, last] = inkColumns(image, columnLeft, columnRight);
        QVERIFY(first >= 0);
        if (rtlRow)
            QVERIFY2(last >= columnRight - 4, qPrintable(QString::number(last)));
        else
            QVERIFY2(first <= columnLeft + 3, qPrintable(QString::number(first)));
        QCOMPARE(zelOwnDirection(notification.excerpt(), row),
                 rtlText ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_MAIN(TstMirroredRows)
#include "tst_mirrored_rows.moc"
