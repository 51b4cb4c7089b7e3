// The page scaffold with real clicks: the back button only with a page to go
// back to, a leading icon of the page's own, trailing actions, a tap outside
// a field drops the focus, the maximum width, and the loading layer that
// takes every tap, the floating button's too; the page hosts the quick-action
// menus of its content.
#include "view_fixture.h"

#include "core/routing/zel_router.h"
#include "zel_constrained_content.h"
#include "zel_floating_button.h"
#include "zel_icon_assets.h"
#include "zel_page.h"
#include "zel_page_background.h"

#include "quick_action_menu.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace zel;

namespace {

// A body with a field at the top and empty room below it.
QWidget *formBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    auto *layout = new QVBoxLayout(body);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    layout->addWidget(field);
    layout->addWidget(zelMakeLabel(QStringLiteral("Some text")));
    layout->addStretch();
    return body;
}

// Records the widths a widget is given.
class ResizeWatch : public QObject
{
public:
    ResizeWatch(QWidget *widget, QList<int> *widths)
        : QObject(widget)
        , m_widths(widths)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_widths->append(static_cast<QResizeEvent *>(event)->size().width());
        return false;
    }

private:
    QList<int> *m_widths;
};

// Whether two colours differ by at most a few steps in each channel.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

ZelPage *currentPage()
{
    QWidget *top = ZelRouter::instance().currentPage();
    return top ? (qobject_cast<ZelPage *>(top) ? qobject_cast<ZelPage *>(top)
                                               : top->findChild<ZelPage *>())
               : nullptr;
}

} // namespace

class TstZelPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeltest::ThemedWindow> m_window;
    QStackedWidget *m_host = nullptr;

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<zeltest::ThemedWindow>(ZelBrightness::light, QSize(1000, 700));
        m_host = m_window->add(new QStackedWidget);
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        auto page = [](const QString &title) {
            return [title](const RoutePage &) -> QWidget * {
                ZelPage::Options o;
                o.title = title;
                return new ZelPage(formBody(), o);
            };
        };
        router.setRoutes({RouteDef{QStringLiteral("/first"), {}, page(QStringLiteral("First"))},
                          RouteDef{QStringLiteral("/second"), {}, page(QStringLiteral("Second"))}});
        router.setHost(m_host);
        m_window->show();
    }
    void cleanup()
    {
        ZelRouter::instance().setHost(nullptr);
        ZelRouter::instance().resetForTest();
        m_window.reset();
    }

    void backButtonOnlyWithAPageToGoBackTo()
    {
        ZelRouter &router = ZelRouter::instance();
        router.go(QStringLiteral("/first"));
        QApplication::processEvents();
        ZelPage *first = currentPage();
        QVERIFY(first);
        QVERIFY(first->appBar());
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("First"));
        QVERIFY(!first->leadingButton());

        router.push(QStringLiteral("/second"));
        QApplication::processEvents();
        ZelPage *second = currentPage();
        QVERIFY(second && second != first);
        QToolButton *back = second->leadingButton();
        QVERIFY(back);
        QVERIFY(back->isVisible());
        QCOMPARE(back->toolTip(), QStringLiteral("Back"));
        QTest::mouseClick(back, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(router.stack().size(), 1);
        QCOMPARE(router.screenPath(), QStringLiteral("/first"));
        QVERIFY(!currentPage()->leadingButton());
    }

    void leadingIconAndTrailingActions()
    {
        ZelRouter::instance().go(QStringLiteral("/first"));
        int leading = 0;
        int trailing = 0;
        ZelPage::Options o;
        o.title = QStringLiteral("Home");
        o.leadingIcon = zelIconPath("interface__menu_burger_horizontal.svg");
        o.leadingAction = [&] { ++leading; };
        o.trailing = {
            {zelIconPath("general__search.svg"), QStringLiteral("Search"), [&] { ++trailing; }}};
        auto *page = new ZelPage(formBody(), o);
        m_host->addWidget(page);
        m_host->setCurrentWidget(page);
        QApplication::processEvents();
        // Shown although there is nothing to go back to, and without a tooltip.
        QVERIFY(page->leadingButton());
        QVERIFY(page->leadingButton()->toolTip().isEmpty());
        QTest::mouseClick(page->leadingButton(), Qt::LeftButton);
        QCOMPARE(leading, 1);
        QCOMPARE(ZelRouter::instance().stack().size(), 1);
        QCOMPARE(page->trailingButtons().size(), 1);
        QToolButton *search = page->trailingButtons().first();
        QCOMPARE(search->toolTip(), QStringLiteral("Search"));
        QTest::mouseClick(search, Qt::LeftButton);
        QCOMPARE(trailing, 1);
        // Leading at the start, the action at the end, the title centred on the bar.
        QVERIFY(page->leadingButton()->x() < 10);
        QVERIFY(search->geometry().right() > page->appBar()->width() - 60);
        const QRect title = page->titleLabel()->geometry();
        QVERIFY(qAbs(title.center().x() - page->appBar()->width() / 2) <= 1);
    }

    void tapOutsideAFieldDropsTheFocus()
    {
        ZelRouter::instance().go(QStringLiteral("/first"));
        QApplication::processEvents();
        ZelPage *page = currentPage();
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("field"));
        QVERIFY(QTest::qWaitForWindowActive(m_window->root.get()));
        // A click into the field focuses it and keeps it focused.
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        // A tap on empty page space lets go of it.
        QWidget *area = page->tapArea();
        const QPoint empty(area->width() / 2, area->height() - 20);
        QCOMPARE(area->childAt(empty) == nullptr || !area->childAt(empty)->focusPolicy(), true);
        QTest::mouseClick(area->childAt(empty) ? area->childAt(empty) : area, Qt::LeftButton, {},
                          area->childAt(empty) ? area->childAt(empty)->mapFrom(area, empty)
                                               : empty);
        QVERIFY(!field->hasFocus());
        QVERIFY(!QApplication::focusWidget() || !page->isAncestorOf(QApplication::focusWidget()));
        // A tap on text also counts as outside; with nothing focused nothing changes.
        QTest::mouseClick(page->findChild<QLabel *>(), Qt::LeftButton);
        QVERIFY(!field->hasFocus());
    }

    // A pushed page is laid out at the host's size from the start, not first
    // at the default size of a widget without a parent.
    void pushedPageIsLaidOutAtTheHostsSize()
    {
        QList<int> widths;
        QPointer<ResizeWatch> watch;
        ZelRouter::instance().pushPage(QStringLiteral("/watched"), [&widths, &watch] {
            QWidget *body = formBody();
            watch = new ResizeWatch(body, &widths);
            return body;
        });
        QApplication::processEvents();
        delete watch; // before the list it writes to goes
        QVERIFY(!widths.isEmpty());
        for (int w : std::as_const(widths))
            QCOMPARE(w, m_host->contentsRect().width());
    }

    void bodyKeepsToTheMaximumWidth()
    {
        ZelPage::Options o;
        o.withAppBar = false;
        o.maxWidth = 640;
        QWidget *body = formBody();
        // The body is never laid out wider than the maximum, not even once.
        QList<int> widths;
        auto *watch = new ResizeWatch(body, &widths);
        auto *page = new ZelPage(body, o);
        m_host->addWidget(page);
        m_host->setCurrentWidget(page);
        QApplication::processEvents();
        QVERIFY(!widths.isEmpty());
        for (int w : std::as_const(widths))
            QVERIFY2(w <= 640, qPrintable(QString::number(w)));
        delete watch;
        QVERIFY(!page->appBar());
        QCOMPARE(page->width(), 1000 - 2 * m_window->layout->contentsMargins().left());
        const double side = ZelConstrainedContent::sidePadding(page->width(), 640);
        QCOMPARE(body->mapTo(page, QPoint(0, 0)).x(), qRound(side));
        QCOMPARE(body->width(), 640);
        QCOMPARE(ZelConstrainedContent::sidePadding(1000, 640), 180.0);
    }

    // The background glows from the top-left and bottom-right corners of its
    // own size and theme; a part repainted alone matches the whole.
    // The background covers its whole area: what lies below it is not painted
    // again when it repaints.
    void backgroundHidesWhatIsBelow()
    {
        struct Below : QWidget
        {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        } below;
        below.resize(300, 200);
        new ZelThemeScope(&below, ZelTheme::light());
        auto *background = new ZelPageBackground(nullptr, &below);
        background->setGeometry(below.rect());
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        QApplication::processEvents();
        below.paints = 0;
        struct Paints : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::Paint;
                return false;
            }
        } paints;
        background->installEventFilter(&paints);
        background->update();
        QTRY_COMPARE(paints.count, 1);
        QCOMPARE(below.paints, 0);
    }

    void backgroundGlowsFromTwoCorners()
    {
        auto *background = new ZelPageBackground;
        background->setFixedSize(400, 300);
        m_window->add(background);
        QApplication::processEvents();
        auto shot = [background] {
            QImage image(background->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            background->render(&image);
            return image;
        };
        const QImage whole = shot();
        QVERIFY(near(whole.pixelColor(0, 0), kZelBackgroundsLight.glowTopLeft.q()));
        QVERIFY(near(whole.pixelColor(399, 299), kZelBackgroundsLight.glowBottomRight.q()));

        QImage part(background->size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        const QRect region(150, 100, 130, 150);
        background->render(&part, region.topLeft(), QRegion(region));
        for (const QPoint &at : {QPoint(0, 0), QPoint(64, 70), QPoint(129, 149)})
            QCOMPARE(part.pixelColor(region.topLeft() + at),
                     whole.pixelColor(region.topLeft() + at));

        background->setFixedSize(500, 300);
        QApplication::processEvents();
        QVERIFY(near(shot().pixelColor(499, 299), kZelBackgroundsLight.glowBottomRight.q()));

        ZelThemeScope::of(background)->setTheme(ZelTheme::dark());
        QApplication::processEvents();
        const QImage dark = shot();
        QVERIFY(near(dark.pixelColor(0, 0), kZelBackgroundsDark.glowTopLeft.q()));
        QVERIFY(near(dark.pixelColor(499, 299), kZelBackgroundsDark.glowBottomRight.q()));
    }

    // The page is the base colour with a glow from two of its corners, of
    // radius 1.2 times its shorter side, fading out at the theme's stop: the
    // pixels shown match that painted over the whole page, where the glows
    // reach and where only the base colour is left, and on pages so small that
    // the two glows meet.
    void backgroundMatchesGlowsOverThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light, wide") << QSize(1280, 590) << false;
        QTest::newRow("dark, wide") << QSize(1280, 720) << true;
        QTest::newRow("light, tall") << QSize(420, 900) << false;
        QTest::newRow("dark, glows meet") << QSize(300, 200) << true;
    }
    void backgroundMatchesGlowsOverThePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QWidget host;
        new ZelThemeScope(&host, dark ? ZelTheme::dark() : ZelTheme::light());
        auto *background = new ZelPageBackground(nullptr, &host);
        host.resize(size);
        background->setGeometry(host.rect());
        QImage shown(size, QImage::Format_RGB32);
        shown.fill(Qt::black);
        background->render(&shown);

        const ZelBackgrounds &bg = dark ? kZelBackgroundsDark : kZelBackgroundsLight;
        QImage expected(size, QImage::Format_RGB32);
        {
            QPainter p(&expected);
            const QRectF page(QPointF(0, 0), QSizeF(size));
            p.fillRect(page, bg.base.q());
            const double radius = 1.2 * std::min(size.width(), size.height());
            for (auto [centre, colour] : {std::pair{QPointF(0, 0), bg.glowTopLeft},
                                          std::pair{page.bottomRight(), bg.glowBottomRight}}) {
                QRadialGradient glow(centre, radius);
                glow.setColorAt(0, colour.q());
                glow.setColorAt(bg.glowStop, colour.withOpacity(0).q());
                glow.setColorAt(1, colour.withOpacity(0).q());
                p.fillRect(page, glow);
            }
        }
        int glowing = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                glowing += b != bg.base.q().rgb();
                // Gradients are evaluated in steps along each row: one step
                // of difference where a row's run starts elsewhere.
                if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                    std::abs(qBlue(a) - qBlue(b)) > 1)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(QColor(a).name(), QColor(b).name())));
            }
        }
        QVERIFY(glowing > size.width() * size.height() / 10);
        QCOMPARE(shown.pixel(0, 0), expected.pixel(0, 0));
    }

    // Rows and cards anywhere inside the body find the page's host; a view
    // outside every page finds none.
    void hostsTheQuickActionMenusOfItsContent()
    {
        QWidget *body = formBody();
        auto *page = new ZelPage(body, ZelPage::Options());
        m_host->addWidget(page);
        QVERIFY(page->quickActionMenu());
        QVERIFY(page->quickActionMenu()->isAncestorOf(body));
        QCOMPARE(qam::QuickActionMenu::of(body->findChild<QLineEdit *>()),
                 page->quickActionMenu()->state());
        QWidget outside;
        QVERIFY_THROWS_EXCEPTION(qam::QuickActionMenuError, qam::QuickActionMenu::of(&outside));
    }

    void loadingLayerTakesEveryTapFloatingButtonToo()
    {
        int taps = 0;
        ZelPage::Options o;
        o.title = QStringLiteral("Chats");
        o.floatingButton = new ZelFloatingButton(
            [&] { ++taps; }, zelIconPath("math__sign_plus.svg"), QStringLiteral("New chat"));
        auto *page = new ZelPage(formBody(), o);
        m_host->addWidget(page);
        m_host->setCurrentWidget(page);
        QApplication::processEvents();
        ZelFloatingButton *fab = o.floatingButton;
        // 15 px from the end and the bottom.
        const QRect inPage(fab->mapTo(page, QPoint(0, 0)), fab->size());
        QCOMPARE(page->width() - 1 - inPage.right(), 15);
        QCOMPARE(page->height() - 1 - inPage.bottom(), 15);
        const QPoint centre = fab->buttonRect().center();
        QTest::mouseClick(fab, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 1);

        page->setLoading(true);
        QVERIFY(page->loadingLayer()->isVisible());
        QCOMPARE(page->loadingLayer()->geometry(), page->rect());
        const QPoint inPageCentre = fab->mapTo(page, centre);
        QWidget *hit = page->childAt(inPageCentre);
        QCOMPARE(hit, page->loadingLayer());
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(page, inPageCentre));
        QCOMPARE(taps, 1);
        page->setLoading(false);
        QVERIFY(!page->loadingLayer()->isVisible());
        QTest::mouseClick(fab, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 2);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstZelPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zel_page.moc"
