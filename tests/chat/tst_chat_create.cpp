// The new-chat picker offscreen, with a directory of our own: the group entry
// leads to the multi-person picker, then to the title step, whose Create
// follows the title (blanks count) and hands over the title as typed and the
// people in the order chosen.

#include "screens/chat/chat_create.h"
#include "screens/chat/chat_create_group_done.h"
#include "user_card.h"
#include "widgets/users/users_menu_group.h"
#include "widgets/users/users_multi_widget.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace zel;

namespace {
ZelUser user(qint64 id, const QString &nick)
{
    ZelUser u;
    u.id = id;
    u.saId = 500 + id;
    u.nick = nick;
    return u;
}

QCoro::Task<> directory(QString, bool groups, LoadDataService::Deliver<ZelUser> deliver)
{
    if (!groups)
        deliver({user(2, QStringLiteral("Bruno Keller")), user(3, QStringLiteral("Chiara Rossi")),
                 user(5, QStringLiteral("Elena Petrova"))});
    co_return;
}
} // namespace

class TstChatCreate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theStepsGoOneWay()
    {
        ChatCreate create(QStringLiteral("ws-acme"), directory);
        create.resize(500, 700);
        create.show();
        QVERIFY(QTest::qWaitForWindowExposed(&create));
        QVERIFY(create.single());
        QVERIFY(!create.isMulti());
        auto *entry = create.single()->findChild<UsersMenuGroup *>();
        QVERIFY(entry);
        QTest::mouseClick(entry->link(), Qt::LeftButton);
        QVERIFY(create.isMulti());
        UsersMultiWidget *multi = create.multi();
        QVERIFY(multi);
        // Chosen in this order: Elena, then Bruno.
        multi->pick(user(5, QStringLiteral("Elena Petrova")));
        multi->pick(user(2, QStringLiteral("Bruno Keller")));
        QTest::mouseClick(multi->doneButton(), Qt::LeftButton);
        QVERIFY(create.isDone());
        ChatCreateGroupDone *done = create.groupDone();
        QVERIFY(done);
        QCOMPARE(done->users().size(), 2);
        QCOMPARE(done->users()[0].id, 5);
        QCOMPARE(done->users()[1].id, 2);
        QTRY_VERIFY(!create.multi()); // the earlier steps are gone
    }

    void createFollowsTheTitle()
    {
        ChatCreateGroupDone done(
            {user(5, QStringLiteral("Elena Petrova")), user(2, QStringLiteral("Bruno Keller"))});
        done.resize(500, 600);
        done.show();
        QVERIFY(QTest::qWaitForWindowExposed(&done));
        QCOMPARE(done.createButton()->text(), QStringLiteral("Create"));
        QVERIFY(!done.createButton()->isEnabled());
        QCOMPARE(ChatCreateGroupDone::validateTitle(QString(), QStringLiteral("req")),
                 QStringLiteral("req"));
        QVERIFY(ChatCreateGroupDone::validateTitle(QStringLiteral(" "), QStringLiteral("req"))
                    .isEmpty());
        QSignalSpy created(&done, &ChatCreateGroupDone::createRequested);
        QTest::keyClick(done.titleEditor(), Qt::Key_Space);
        QVERIFY(done.createButton()->isEnabled());
        QTest::keyClicks(done.titleEditor(), QStringLiteral("Launch "));
        QTest::mouseClick(done.createButton(), Qt::LeftButton);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0][0].toString(), QStringLiteral(" Launch ")); // as typed
        const auto users = created[0][1].value<QList<ZelUser>>();
        QCOMPARE(users.size(), 2);
        QCOMPARE(users[0].id, 5);
        QCOMPARE(users[1].id, 2);
        done.titleEditor()->clear();
        QVERIFY(!done.createButton()->isEnabled());
        // The people are listed in the chosen order; a tap on one does nothing.
        auto *first = done.findChild<UserCard *>(QStringLiteral("chatGroupUser-5"));
        QVERIFY(first);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(done.users().size(), 2);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstChatCreate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chat_create.moc"
