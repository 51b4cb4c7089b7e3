/*
 * Checks the toast both ways it can be shown: as a label inside the window, or through an
 * installed presenter. In both cases secrets are masked before the text arrives.
 */
#include "utils/app_toast.h"

#include <QLabel>
#include <QTest>

using namespace zel;

class TestAppToast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsPlainTextAtTheBottom()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppToast::toaster (&window)(QStringLiteral("<b>Saved</b> Bearer abc.def"));
        auto *label = window.findChild<QLabel *>(QStringLiteral("AppToast"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("<b>Saved</b> Bearer ***"));
        // QRect's bottom() is top + height - 1, hence the + 1: the label ends 20 pixels above the
        // window's lower edge.
        QCOMPARE(label->geometry().bottom() + 1, 300 - 20);
        QVERIFY(qAbs(label->geometry().center().x() - 200) <= 1);
        window.grab().save(QStringLiteral("app_toast.png"));
    }

    void goesToTheInstalledPresenter()
    {
        QWidget window;
        QStringList shown;
        AppToast::setPresenter([&](QWidget *context, const QString &message) {
            QCOMPARE(context, &window);
            shown << message;
        });
        AppToast::toast(&window, QStringLiteral("token=abcdefghijkl done"));
        // The presenter is shared by the whole process and this one refers to local variables, so
        // it must be gone before they are.
        AppToast::setPresenter({});
        QCOMPARE(shown, QStringList{QStringLiteral("token=*** done")});
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("AppToast")));
    }

    void nothingWithoutAView()
    {
        AppToast::toast(nullptr, QStringLiteral("x")); // must not crash
        // On the heap, so that the view can die before its toaster is called.
        QWidget *gone = new QWidget;
        auto toast = AppToast::toaster(gone);
        delete gone;
        toast(QStringLiteral("late")); // the view is no longer there
    }
};

QTEST_MAIN(TestAppToast)
#include "tst_app_toast.moc"
