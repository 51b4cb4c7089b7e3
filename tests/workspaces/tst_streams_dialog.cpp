// The home's streams dialog offscreen: its size, the rows, the star switch
// (server first, then the shared actor and the callback; nothing on failure)
// and the row tap.
#include "models/zel_actor.h"
#include "screens/workspaces/streams_dialog.h"
#include "zel_avatar_actor.h"
#include "zel_avatar_text.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {
std::shared_ptr<ZelActor> stream(const char *id, const char *title, const char *description,
                                 bool starred)
{
    return ZelActor::fromJson(
        Json{{"id", id}, {"title", title}, {"description", description}, {"starred", starred}},
        Json("ws-acme"));
}
} // namespace

class TstStreamsDialog : public QObject
{
    Q_OBJECT

    struct Call
    {
        QString accId, actorId;
        bool starred;
    };
    QList<Call> m_calls;
    bool m_fail = false;

private Q_SLOTS:
    void initTestCase()
    {
        StreamsDialog::setStarrer([this](QString acc, QString id, bool on) -> QCoro::Task<> {
            m_calls.append({acc, id, on});
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (m_fail)
                throw std::runtime_error("refused");
        });
    }
    void cleanupTestCase() { StreamsDialog::setStarrer({}); }
    void init()
    {
        m_calls.clear();
        m_fail = false;
    }

    void size_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("dialog");
        QTest::newRow("small window") << QSize(500, 600) << QSize(450, 540);
        QTest::newRow("large window") << QSize(1920, 1080) << QSize(640, 800);
        QTest::newRow("wide and short") << QSize(1920, 400) << QSize(640, 360);
    }
    void size()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, dialog);
        QCOMPARE(StreamsDialog::sizeFor(window), dialog);
        QWidget parent;
        parent.resize(window);
        parent.show();
        auto *shown = StreamsDialog::open(&parent, {}, {});
        QCOMPARE(shown->size(), dialog);
        shown->close();
    }

    void rowsAndStars()
    {
        auto design = stream("s-design", "Design",
                             "Mock-ups, reviews and the weekly critique of "
                             "everything the studio ships to clients",
                             true);
        auto ops = stream("s-ops", "Operations", "", false);
        QList<QString> changed;
        QWidget parent;
        parent.resize(700, 900);
        parent.show();
        StreamsDialog *dialog = StreamsDialog::open(
            &parent, {design, ops}, [&](const std::shared_ptr<ZelActor> &a) { changed << a->id; });
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->rows().size(), 2);
        StreamRow *first = dialog->rows().at(0);
        StreamRow *second = dialog->rows().at(1);
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Design"));
        QVERIFY(first->descriptionLabel());
        QVERIFY(first->descriptionLabel()->text().count(u'\n') <= 1);
        QCOMPARE(first->descriptionLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!second->descriptionLabel());
        QVERIFY(first->starSwitch()->isChecked());
        QVERIFY(!second->starSwitch()->isChecked());
        // Each row shows its stream's own avatar at 50.
        for (StreamRow *row : {first, second}) {
            QVERIFY(row->avatar());
            QCOMPARE(row->avatar()->choice(), ZelAvatarActor::choiceFor(*row->stream()));
            QCOMPARE(row->avatar()->size(), QSize(50, 50));
        }
        QVERIFY(!first->findChild<ZelAvatarText *>(QString(), Qt::FindDirectChildrenOnly));
        QVERIFY(dialog->grab().save(QDir::temp().filePath("streams_dialog.png")));

        // Starring: the server call, then the actor and the callback.
        QSignalSpy finished(dialog, &StreamsDialog::starFinished);
        int actorChanges = 0;
        ops->addListener([&] { ++actorChanges; });
        QTest::mouseClick(second->starSwitch(), Qt::LeftButton);
        QVERIFY(!second->starSwitch()->isChecked()); // not before the server agreed
        QVERIFY(!ops->starred);
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).accId, QStringLiteral("ws-acme"));
        QCOMPARE(m_calls.at(0).actorId, QStringLiteral("s-ops"));
        QCOMPARE(m_calls.at(0).starred, true);
        QVERIFY(ops->starred);
        QCOMPARE(actorChanges, 1);
        QVERIFY(second->starSwitch()->isChecked());
        QCOMPARE(changed, QList<QString>{"s-ops"});

        // A refused call changes nothing and calls nobody.
        m_fail = true;
        QTest::mouseClick(first->starSwitch(), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.last().first().toBool(), false);
        QVERIFY(design->starred);
        QVERIFY(first->starSwitch()->isChecked());
        QCOMPARE(changed, QList<QString>{"s-ops"});

        // A second tap while the first runs is dropped.
        m_fail = false;
        QTest::mouseClick(first->starSwitch(), Qt::LeftButton);
        QTest::mouseClick(first->starSwitch(), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_calls.size(), 3);
        QVERIFY(!design->starred);

        // A tap on the row itself: the callback, nothing changed.
        QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
        QCOMPARE(changed, (QList<QString>{"s-ops", "s-design", "s-design"}));
        QCOMPARE(m_calls.size(), 3);
        dialog->close();
    }

    // The dialog closed while the server call runs: the actor still changes,
    // nothing touches the gone dialog.
    void closedWhileStarring()
    {
        auto ops = stream("s-ops", "Operations", "", false);
        int called = 0;
        QWidget parent;
        auto *dialog = new StreamsDialog(
            {ops}, [&](const auto &) { ++called; }, &parent);
        dialog->show();
        QTest::mouseClick(dialog->rows().at(0)->starSwitch(), Qt::LeftButton);
        delete dialog;
        QTRY_VERIFY(ops->starred);
        QCOMPARE(called, 0);
    }

    void elideLines()
    {
        QFont font;
        font.setPixelSize(12);
        const QString text = QString(200, u'x').replace(10, 1, u' ');
        const QString two = StreamRow::elideLines(text, font, 120, 2);
        QCOMPARE(two.count(u'\n'), 1);
        QVERIFY(two.endsWith(QChar(0x2026)));
        QCOMPARE(StreamRow::elideLines(QStringLiteral("short"), font, 300, 2),
                 QStringLiteral("short"));
    }
};

QTEST_MAIN(TstStreamsDialog)
#include "tst_streams_dialog.moc"
