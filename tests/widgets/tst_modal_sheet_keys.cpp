// The kit's modal sheet and the keyboard, offscreen with keys sent to the
// window as the platform delivers them (to whatever holds the focus): Escape
// closes the sheet wherever the focus went meanwhile, a window-wide Escape of
// the page behind does not fire under it, Tab stays inside, and the focus
// goes back to the page when it closes.
#include "view_fixture.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;
using namespace zeltest;

namespace {

// A page with a field and a window-wide Escape shortcut (as a screen that
// closes on Escape has), and a sheet of two buttons opened over it.
struct SheetWindow
{
    SheetWindow()
    {
        page = window.add(new QWidget);
        auto *column = new QVBoxLayout(page);
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("pageField"));
        column->addWidget(field);
        pageEscape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    }
    bool show()
    {
        window.show();
        window.root->activateWindow();
        if (!QTest::qWaitForWindowActive(window.root.get()))
            return false;
        field->setFocus();
        return QTest::qWaitFor([this] { return field->hasFocus(); });
    }
    ZelModalSheet *open(QWidget *context)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        first = new QPushButton(QStringLiteral("First"));
        second = new QPushButton(QStringLiteral("Second"));
        column->addWidget(first);
        column->addWidget(second);
        return ZelModalSheet::open(context, content, ZelModalSheet::Options{});
    }
    QWindow *handle() const { return window.root->windowHandle(); }
    bool focusInside(const ZelModalSheet *sheet) const
    {
        const QWidget *f = QApplication::focusWidget();
        return f && (f == sheet || sheet->isAncestorOf(f));
    }

    ThemedWindow window{ZelBrightness::light, QSize(600, 700)};
    QWidget *page;
    QLineEdit *field;
    QShortcut *pageEscape;
    QPointer<QPushButton> first;
    QPointer<QPushButton> second;
};

} // namespace

class TstModalSheetKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ZelPlatformSettings::instance().setDisableAnimations(true); }

    // Wherever the focus went while the sheet was open, Escape closes the
    // sheet and nothing else: not the page's own Escape, not the page's field.
    void escapeClosesWhereverTheFocusWent_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::newRow("left where it opened") << "none";
        QTest::newRow("on a view inside") << "inside";
        QTest::newRow("the focused view inside was deleted") << "deleted";
        QTest::newRow("the focused view inside was hidden") << "hidden";
        QTest::newRow("taken by the page below") << "page";
        QTest::newRow("taken by the window itself") << "window";
    }
    void escapeClosesWhereverTheFocusWent()
    {
        QFETCH(QString, moved);
        SheetWindow w;
        QVERIFY(w.show());
        QSignalSpy pageEscaped(w.pageEscape, &QShortcut::activated);
        QPointer<ZelModalSheet> sheet = w.open(w.field);
        QVERIFY(sheet);
        QSignalSpy closed(sheet.data(), &ZelModalSheet::closed);
        QTRY_VERIFY(w.focusInside(sheet));
        if (moved != QLatin1String("none")) {
            w.second->setFocus();
            QTRY_VERIFY(w.second->hasFocus());
        }
        if (moved == QLatin1String("deleted"))
            delete w.second;
        else if (moved == QLatin1String("hidden"))
            w.second->hide();
        else if (moved == QLatin1String("page"))
            w.field->setFocus(); // as the window does for its view when activated again
        else if (moved == QLatin1String("window"))
            w.window.root->setFocus();
        QTRY_VERIFY(w.focusInside(sheet));
        QTest::keyClick(w.handle(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(!sheet);
        QCOMPARE(pageEscaped.count(), 0);
        QCOMPARE(w.field->text(), QString());
        // Back on the page: its field has the keyboard again, and its own
        // Escape works once no sheet is over it.
        QTRY_VERIFY(w.field->hasFocus());
        QTest::keyClick(w.handle(), Qt::Key_Escape);
        QCOMPARE(pageEscaped.count(), 1);
    }

    // Keys typed while a sheet is open never reach the page behind, even
    // after the page took the focus; Tab goes round the sheet's buttons.
    void tabAndTypingStayInTheSheet()
    {
        SheetWindow w;
        QVERIFY(w.show());
        QPointer<ZelModalSheet> sheet = w.open(w.field);
        QTRY_VERIFY(w.focusInside(sheet));
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(w.handle(), Qt::Key_Tab);
            QTRY_VERIFY(w.focusInside(sheet));
            auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
            visited << (button ? button->text() : QStringLiteral("the sheet"));
        }
        QCOMPARE(visited, (QStringList{"First", "Second", "First", "Second"}));
        QTest::keyClick(w.handle(), Qt::Key_Backtab);
        QTRY_COMPARE(QApplication::focusWidget(), w.first.data());
        w.field->setFocus();
        QTRY_VERIFY(w.focusInside(sheet));
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
            QTest::keyClick(w.handle(), key);
        QCOMPARE(w.field->text(), QString());
        sheet->dismiss();
        QTRY_VERIFY(w.field->hasFocus());
    }

    // A sheet opened from a sheet: Escape closes the top one, the one below
    // takes the keyboard back, and the next Escape closes it too.
    void escapeClosesStackedSheetsOneByOne()
    {
        SheetWindow w;
        QVERIFY(w.show());
        QPointer<ZelModalSheet> lower = w.open(w.field);
        QTRY_VERIFY(w.focusInside(lower));
        QPointer<QPushButton> opener = w.first;
        opener->setFocus();
        QPointer<ZelModalSheet> upper = w.open(opener);
        QTRY_VERIFY(w.focusInside(upper));
        // The lower sheet leaves the keyboard to the one above it.
        QTest::qWait(20);
        QVERIFY(w.focusInside(upper));
        QTest::keyClick(w.handle(), Qt::Key_Escape);
        QTRY_VERIFY(!upper);
        QVERIFY(lower && !lower->isClosed());
        QTRY_COMPARE(QApplication::focusWidget(), opener.data());
        QTest::keyClick(w.handle(), Qt::Key_Escape);
        QTRY_VERIFY(!lower);
        QTRY_VERIFY(w.field->hasFocus());
    }
};

QTEST_MAIN(TstModalSheetKeys)
#include "tst_modal_sheet_keys.moc"
