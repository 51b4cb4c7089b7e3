// The design kit views, rendered offscreen in a themed window.

#include "view_fixture.h"

#include "kit_badge.h"
#include "kit_choice_segments.h"
#include "kit_copy_chip.h"
#include "kit_empty_state.h"
#include "kit_esign_chip.h"
#include "kit_field_label.h"
#include "kit_flat_sections.h"
#include "kit_form_field.h"
#include "kit_notice_row.h"
#include "kit_pill.h"
#include "kit_section.h"
#include "kit_section_header.h"
#include "kit_segmented_tabs.h"
#include "kit_skeleton.h"
#include "kit_toast.h"
#include "kit_toast_presenter.h"
#include "recording_indicator.h"
#include "zel_avatar_text.h"
#include "zel_backdrop.h"
#include "zel_constrained_content.h"
#include "zel_counter.h"
#include "zel_floating_button.h"
#include "zel_glass.h"
#include "zel_glass_policy.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_modal_sheet.h"
#include "zel_paint.h"
#include "zel_pulse.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace zel;
using namespace zeltest;

namespace {
// Equal to the rounding of a blend.
bool sameColour(const QColor &a, const QColor &b)
{
    // Each channel may be off by up to 3 of 255, so an expected 240 accepts 237 to 243. Alpha is
    // not compared.
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
           qAbs(a.blue() - b.blue()) <= 3;
}
} // namespace

// Each private slot is one test, and a slot ending in _data fills the rows for the slot of the
// same name. Most tests check static colour or size functions first where there are some, then put
// the widget in a ThemedWindow and show it before measuring, since layout and visibility hold only
// for a shown window. The platform settings and the glass policy are shared by the whole process,
// so a test that changes them relies on cleanup to put them back.
class TstKitViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this after each test function and each data row, also after a failed one.
    // QVERIFY and QCOMPARE return from the test at once on failure, so a reset at the end of a
    // test would be skipped and its settings would leak into the next.
    void cleanup()
    {
        ZelPlatformSettings::instance().setDisableAnimations(false);
        ZelPlatformSettings::instance().setHighContrast(false);
        ZelGlassPolicy::instance().setMode(ZelGlassMode::automatic);
    }

    void sectionPadding()
    {
        const QMargins inner(16, 8, 16, 16);
        // With both flags set, the results fit a top reduced by 12 and held at zero: 8 gives 0 and
        // 20 gives 8. With either flag off, the top stays at the 8 passed in.
        QCOMPARE(KitSection::effectivePadding(inner, true, true).top(), 0);
        QCOMPARE(KitSection::effectivePadding(QMargins(0, 20, 0, 0), true, true).top(), 8);
        QCOMPARE(KitSection::effectivePadding(inner, true, false).top(), 8);
        QCOMPARE(KitSection::effectivePadding(inner, false, true).top(), 8);

        WarningGuard guard;
        ThemedWindow w;
        auto *section =
            w.add(new KitSection(QStringLiteral("Title"), new QLabel(QStringLiteral("x")),
                                 new QLabel(QStringLiteral("body")), inner, QMargins(4, 4, 4, 4)));
        w.show();
        QVERIFY(!section->isFlat());
        QVERIFY(section->findChild<KitSectionHeader *>());
        // Inner and outer margins add up side by side: 16 + 4 = 20 on the left, right and bottom.
        // This section has a title and a trailing widget, and its inner top of 8 has shrunk to 0,
        // so the top is 0 + 4 = 4.
        QCOMPARE(section->layout()->contentsMargins(), QMargins(20, 4, 20, 20));
        QCOMPARE(section->findChild<KitSectionHeader *>()->minimumHeight(), 44);
        QVERIFY(guard.messages().isEmpty());
    }

    void flatSectionUnderMarker()
    {
        ThemedWindow w;
        auto *section =
            new KitSection(QStringLiteral("Title"), nullptr, new QLabel(QStringLiteral("b")),
                           QMargins(16, 16, 16, 16), QMargins(16, 0, 16, 0));
        // The section is built on its own and only then wrapped, so it has to find out that it is
        // flat from its place under the marker, not from a constructor argument.
        w.add(new KitFlatSections(section));
        w.show();
        QVERIFY(section->isFlat());
        QVERIFY(section->findChild<KitFieldLabel *>());
        // A flat section swaps the header for a plain field label; having both would show the
        // title twice.
        QVERIFY(!section->findChild<KitSectionHeader *>());
        // The margins passed in are not used here: they would add up to 32 on the left and right
        // and 16 at the bottom.
        QCOMPARE(section->layout()->contentsMargins(), QMargins(0, 0, 0, 20));
    }

    void pillToneAndText()
    {
        const ZelColors &c = ZelColors::light();
        const auto solid = KitPill::colorsFor(c, KitTone::success, true);
        QCOMPARE(solid.background, c.success.fill);
        QCOMPARE(solid.content, c.success.onFill);
        // The border is optional: a solid pill has none, while the tinted one below must carry a
        // value, which is why that comparison wraps the colour in std::optional.
        QVERIFY(!solid.border);
        const auto tinted = KitPill::colorsFor(c, KitTone::error, false);
        QCOMPARE(tinted.background, c.error.subtle);
        QCOMPARE(tinted.content, c.error.text);
        QCOMPARE(tinted.border, std::optional(c.error.containerStrong));
        const auto neutral = KitPill::colorsFor(c, KitTone::neutral, false);
        // Neutral takes its colours from the surface and text roles, not from a tone's subtle and
        // text pair as the error pill above does.
        QCOMPARE(neutral.background, c.surfaceMuted);
        QCOMPARE(neutral.content, c.textSecondary);
        QCOMPARE(KitPill::colorsFor(c, KitTone::warning, true).background, c.warning.fill);

        ThemedWindow w;
        auto *iconOnly = new KitPill(zelIconPath("general__star.svg"), QString(), KitTone::primary);
        auto *withText = new KitPill(zelIconPath("general__star.svg"), QStringLiteral("Star"),
                                     KitTone::primary, false, true);
        w.add(iconOnly);
        w.add(withText);
        w.show();
        // An empty text makes no label at all. An empty label left in the layout would add a
        // second item and a gap, and the pill would become wider than its icon and padding, 14 +
        // 20 = 34.
        QVERIFY(!iconOnly->label());
        QCOMPARE(iconOnly->layout()->count(), 1);
        QCOMPARE(iconOnly->width(), 14 + 20); // the icon and the padding, no gap
        QVERIFY(withText->label());
        QCOMPARE(withText->layout()->spacing(), 2);
        // The extra arguments of this pill bring the icon down to 12, against the 14 counted in
        // the width of the icon-only pill.
        QCOMPARE(withText->icon()->iconSize(), 12.0);
    }

    void badgeColors()
    {
        const ZelColors &c = ZelColors::dark();
        const auto neutral = KitBadge::colorsFor(c, KitTone::neutral);
        // A neutral badge sits on the raised surface, unlike the neutral pill, which uses the
        // muted one. The tones with a meaning take subtle, border and text from their own group.
        QCOMPARE(neutral.background, c.surfaceRaised);
        QCOMPARE(neutral.border, c.border);
        QCOMPARE(neutral.text, c.textSecondary);
        const auto success = KitBadge::colorsFor(c, KitTone::success);
        QCOMPARE(success.background, c.success.subtle);
        QCOMPARE(success.border, c.success.border);
        QCOMPARE(success.text, c.success.text);
    }

    void choiceSegmentsCallBack()
    {
        ThemedWindow w;
        QList<QVariant> picked;
        std::vector<KitChoiceSegments::Option> options{
            {1, zelIconPath("general__mode_light.svg"), QStringLiteral("Light")},
            {2, zelIconPath("general__mode_dark.svg"), QStringLiteral("Dark")}};
        // The value 9 matches no option, so nothing is selected and the index is -1. This one also
        // has an empty callback, which must not matter for building and showing it.
        auto *none = w.add(new KitChoiceSegments(9, options, {}));
        auto *segments =
            w.add(new KitChoiceSegments(2, options, [&picked](const QVariant &v) { picked << v; }));
        w.show();
        QCOMPARE(none->selectedIndex(), -1);
        QCOMPARE(segments->selectedIndex(), 1);
        QTest::mouseClick(segments->segment(0), Qt::LeftButton);
        QTest::mouseClick(segments->segment(1), Qt::LeftButton); // the current one calls back too
        // The list holds the option values in click order, not their indices, so it would show a
        // missing call, a doubled one or an index passed by mistake.
        QCOMPARE(picked, (QList<QVariant>{1, 2}));
        QCOMPARE(segments->height(), 44);
    }

    void choiceSegmentsMoveTheSelection()
    {
        ThemedWindow w;
        std::vector<KitChoiceSegments::Option> options{
            {QStringLiteral("a"), zelIconPath("general__mode_light.svg"), QStringLiteral("A")},
            {QStringLiteral("b"), zelIconPath("general__mode_dark.svg"), QStringLiteral("B")}};
        auto *segments = w.add(new KitChoiceSegments(QStringLiteral("a"), options, {}));
        w.show();
        QCOMPARE(segments->selectionOpacity(0), 1.0);
        QCOMPARE(segments->selectionOpacity(1), 0.0);
        segments->setCurrent(QStringLiteral("b"));
        QCOMPARE(segments->selectedIndex(), 1);
        // Read straight after the change, with no event loop in between, so the fade cannot have
        // finished. The index above has already moved: the selection changes at once and only its
        // look follows.
        QVERIFY(segments->selectionOpacity(1) < 1.0); // fading in
        // With animations off the next change must jump to its end values of 1 and 0, even though
        // the fade started above is still under way.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        segments->setCurrent(QStringLiteral("a"));
        QCOMPARE(segments->selectionOpacity(0), 1.0);
        QCOMPARE(segments->selectionOpacity(1), 0.0);
        // The selected state is also put on the segment as a dynamic property, where code outside
        // the class can read it.
        QCOMPARE(segments->segment(0)->property("zelSelected").toBool(), true);
    }

    void segmentedTabs()
    {
        // The switch to scrolling lies above a text scale of 1.3 and no higher than 1.4; the two
        // calls pin it from both sides.
        QVERIFY(!KitSegmentedTabs::scrollsAtTextScale(1.3));
        QVERIFY(KitSegmentedTabs::scrollsAtTextScale(1.4));
        ThemedWindow w;
        auto *tabs = w.add(
            new KitSegmentedTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        w.show();
        // The spy records only what is emitted after it is made, so it has to come before the
        // click. One click must give exactly one signal.
        QSignalSpy changed(tabs, &KitSegmentedTabs::currentChanged);
        // The click aims at the middle of the third tab's own rectangle, as all tabs are painted
        // by one widget and there is no child to click.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(changed.size(), 1);
    }

    void copyChipAnnouncement()
    {
        ThemedWindow w;
        auto *plain = w.add(new KitCopyChip(QStringLiteral("42"), {}));
        auto *labelled =
            w.add(new KitCopyChip(QStringLiteral("42"), {}, QStringLiteral("Copy ID 42")));
        w.show();
        // Without a label of its own the chip announces "Copy " and its text, here 42; a label
        // passed in is used as it stands.
        QCOMPARE(plain->announcedLabel(), QStringLiteral("Copy 42"));
        QCOMPARE(labelled->accessibleName(), QStringLiteral("Copy ID 42"));
        QTest::mouseClick(plain, Qt::LeftButton); // no callback: nothing happens
        // Even a chip with two characters keeps a height of at least 44, so it stays easy to hit.
        QVERIFY(plain->height() >= 44);
    }

    void esignBusyShowsRing()
    {
        const auto busy = KitEsignChip::colorsFor(ZelColors::light(), KitEsignState::busy);
        const auto action = KitEsignChip::colorsFor(ZelColors::light(), KitEsignState::action);
        // Busy keeps the look of the action state, so the chip does not change colour when work
        // starts; the ring is what tells them apart.
        QCOMPARE(busy.background, action.background);
        QCOMPARE(busy.foreground, ZelColors::light().primary.onFill);
        QCOMPARE(KitEsignChip::colorsFor(ZelColors::light(), KitEsignState::waiting).border,
                 std::optional(ZelColors::light().border));
        ThemedWindow w;
        auto *chip =
            w.add(new KitEsignChip(KitEsignState::busy, zelIconPath("files__digital_signature.svg"),
                                   QStringLiteral("Signing")));
        w.show();
        QVERIFY(chip->showsRing());
        // The icon widget still exists while the ring shows and is only hidden. isVisible() is
        // also false for a child of a hidden window, so this check means something only after
        // show().
        QVERIFY(!chip->findChild<ZelIcon *>()->isVisible());
    }

    void formFieldErrorFill()
    {
        ThemedWindow w;
        // The validator returns the error text, and an empty string means valid: an empty title
        // gives "Required", any other text gives nothing.
        auto *field = w.add(new KitFormField(
            {QStringLiteral("Title"),
             QStringLiteral("Hint"),
             1,
             1,
             nullptr,
             nullptr,
             [](const QString &t) { return t.isEmpty() ? QStringLiteral("Required") : QString(); },
             {},
             false,
             QMargins()}));
        w.show();
        QCOMPARE(field->fillColor(), ZelColors::light().fieldFill);
        // The field starts with the normal fill although it is empty and so already invalid. The
        // error look appears when validate() runs, not before the user has had a chance to type.
        QVERIFY(!field->validate());
        QCOMPARE(field->fillColor(), ZelColors::light().error.subtle);
        QTest::keyClicks(field->editor(), QStringLiteral("Party"));
        // The fill is read after a second validate(), so the test requires the error look to go
        // once the new text passes, and leaves open whether typing alone clears it.
        QVERIFY(field->validate());
        QCOMPARE(field->fillColor(), ZelColors::light().fieldFill);
    }

    void counter_data()
    {
        // The rows sit on both sides of the limit: 99 is the last number shown as it is, and from
        // 100 on the text stays "99+".
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QStringLiteral("0");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("1234") << 1234 << QStringLiteral("99+");
    }
    void counter()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ZelCounter::textFor(count), text);
    }

    void counterColorsAndSize()
    {
        ThemedWindow w;
        auto *muted = w.add(new ZelCounter(3, true));
        auto *loud = w.add(new ZelCounter(150));
        w.show();
        QCOMPARE(muted->fillColor(), ZelColors::light().neutral.fill);
        QCOMPARE(loud->fillColor(), ZelColors::light().primary.fill);
        // One digit gives a circle of 20 by 20. The count of 150 is shown as "99+", which needs
        // more room, so only the width grows beyond 20.
        QCOMPARE(muted->sizeHint(), QSize(20, 20));
        QVERIFY(loud->sizeHint().width() > 20);
    }

    void constrainedContent()
    {
        // The side padding is half of what is left over: (1000 - 720) / 2 = 140. A width below the
        // limit gives 0 and not a negative number, and an unbounded width gives 0 and not
        // infinity.
        QCOMPARE(ZelConstrainedContent::sidePadding(1000, 720), 140.0);
        QCOMPARE(ZelConstrainedContent::sidePadding(700, 720), 0.0);
        QCOMPARE(ZelConstrainedContent::sidePadding(INFINITY, 720), 0.0);
        ThemedWindow w(ZelBrightness::light, QSize(1000, 300));
        // Without the window's own margins the widget gets the full 1000 px, the case worked
        // above: 1000 - 2 × 140 leaves 720 for the child.
        w.layout->setContentsMargins(0, 0, 0, 0);
        auto *child = new QLabel(QStringLiteral("content"));
        w.add(new ZelConstrainedContent(720, child));
        w.show();
        QCOMPARE(child->width(), 720);
    }

    void iconDirection_data()
    {
        // Only arrows that point left or right count as directional. An arrow pointing down means
        // the same in either reading direction, and so does the search icon.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directional");
        QTest::newRow("left 1") << QStringLiteral("arrow__arrow_left_1.svg") << true;
        QTest::newRow("right 2") << QStringLiteral("arrow__arrow_right_2.svg") << true;
        QTest::newRow("down 1") << QStringLiteral("arrow__arrow_down_1.svg") << false;
        QTest::newRow("search") << QStringLiteral("general__search.svg") << false;
    }
    void iconDirection()
    {
        QFETCH(QString, name);
        QFETCH(bool, directional);
        QCOMPARE(ZelIcon::isDirectional(ZelIconAssets::packagePath(name)), directional);
    }

    void arrowsMirrorInRightToLeft()
    {
        ThemedWindow w;
        auto *arrow = w.add(new ZelIcon(zelIconPath("arrow__arrow_left_2.svg"), 24));
        auto *search = w.add(new ZelIcon(zelIconPath("general__search.svg"), 24));
        w.show();
        // Both pictures are taken before the direction changes, as grab() renders the widget anew
        // in its present state.
        const QImage arrowLtr = arrow->grab().toImage();
        const QImage searchLtr = search->grab().toImage();
        // The direction is set on the root alone; Qt passes it on to children that have not set
        // one of their own, which is how it reaches the icons.
        w.root->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(arrow->grab().toImage(), arrowLtr.mirrored(true, false));
        // Without this the check above would prove little: a picture with left-right symmetry
        // equals its own mirror image, whether or not the icon was turned.
        QVERIFY(arrow->grab().toImage() != arrowLtr);
        QCOMPARE(search->grab().toImage(), searchLtr);
    }

    void everyMappedIconRenders()
    {
        // Walks the whole table, so an icon added to it is covered without a change here.
        for (const QString &name : ZelIconAssets::iconNames()) {
            const QImage image =
                ZelIconAssets::render(ZelIconAssets::packagePath(name), 24, Qt::red, 1.0);
            QVERIFY2(!image.isNull(), qPrintable(name));
            // An image that is not null can still be blank, so at least one pixel must have some
            // alpha. The flag is part of both loop conditions, which ends the search at the first
            // painted pixel.
            bool painted = false;
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x)
                    painted = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(painted, qPrintable(name));
        }
        QVERIFY(ZelIconAssets::render(QStringLiteral("unknown.svg"), 24, Qt::red, 1.0).isNull());
        // Source-in tinting: every painted pixel takes the colour.
        const QImage tinted =
            ZelIconAssets::render(zelIconPath("interface__check.svg"), 24, QColor(0, 0, 255), 1.0);
        // Only fully opaque pixels are compared. At the soft edges the colour is scaled by alpha
        // in eight bits and does not come back exactly.
        for (int y = 0; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x)
                if (qAlpha(tinted.pixel(x, y)) == 255)
                    QCOMPARE(QColor(tinted.pixel(x, y)), QColor(0, 0, 255));
    }

    // Every icon name written in the client's sources is in the table: an
    // unknown name draws nothing at all (an empty button) rather than failing.
    void everyIconTheCodeNamesIsKnown()
    {
        const QStringList known = ZelIconAssets::iconNames();
        // Matches a string literal that is nothing but a file name, such as "general__star.svg" in
        // its quotes, and captures the name without them. A literal with a slash or a space in it
        // is not matched, so full paths are left out.
        const QRegularExpression literal(QStringLiteral("\"([A-Za-z0-9_.-]+\\.svg)\""));
        // ZEL_SOURCE_ROOT has to be defined by the build as a string literal, since QStringLiteral
        // works on literals only. The sources are read from disk when the test runs.
        const QDir root(QStringLiteral(ZEL_SOURCE_ROOT));
        int named = 0;
        // Unknown names are collected with their file, so one failure lists them all instead of
        // stopping at the first.
        QStringList unknown;
        // The folders are relative to the source root and searched with their subfolders. The
        // tests folder is not among them, so made-up names used in tests, such as unknown.svg, are
        // not reported.
        for (const char *folder :
             {"zelvaro_sdk/src", "zel_pxu", "quick_action_menu", "Zelvaro", "tools/gallery"}) {
            QDirIterator it(root.filePath(QLatin1String(folder)), {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (path.endsWith(QLatin1String("/zel_icon_assets.cpp")))
                    continue; // the table itself, with the files' own names
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString source = QString::fromUtf8(file.readAll());
                for (const QRegularExpressionMatch &m : literal.globalMatch(source)) {
                    ++named;
                    if (!known.contains(m.captured(1)))
                        unknown << root.relativeFilePath(path) + QLatin1String(": ") +
                                       m.captured(1);
                }
            }
        }
        // Guards against passing on nothing: QDirIterator finds no files in a folder that does not
        // exist, so a wrong root or a renamed folder would leave the unknown list empty as well.
        QVERIFY(named > 100);
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(QLatin1String("\n"))));
    }

    // The call and meeting views name these icons; each must reach a vendored
    // file that draws, so a typo in the table or a missing resource shows here.
    void callIconsResolve_data()
    {
        // Each row is called after its icon without the ending, so the test log names the icon
        // that failed. An icon newly used in these views needs a row of its own here.
        QTest::addColumn<QString>("name");
        QTest::newRow("communication__comment_dots")
            << QStringLiteral("communication__comment_dots.svg");
        QTest::newRow("custom_icons__camera_off") << QStringLiteral("custom_icons__camera_off.svg");
        QTest::newRow("custom_icons__hand_raise") << QStringLiteral("custom_icons__hand_raise.svg");
        QTest::newRow("custom_icons__phone_hang_up")
            << QStringLiteral("custom_icons__phone_hang_up.svg");
        QTest::newRow("custom_icons__robot") << QStringLiteral("custom_icons__robot.svg");
        QTest::newRow("custom_icons__share_screen_stop")
            << QStringLiteral("custom_icons__share_screen_stop.svg");
        QTest::newRow("general__react") << QStringLiteral("general__react.svg");
        QTest::newRow("interface__menu_kebab_vertical_filled")
            << QStringLiteral("interface__menu_kebab_vertical_filled.svg");
        QTest::newRow("media__volume_up") << QStringLiteral("media__volume_up.svg");
        QTest::newRow("material__network_check") << QStringLiteral("material__network_check.svg");
        QTest::newRow("material__graphic_eq") << QStringLiteral("material__graphic_eq.svg");
        QTest::newRow("material__videocam_outlined")
            << QStringLiteral("material__videocam_outlined.svg");
        QTest::newRow("material__public") << QStringLiteral("material__public.svg");
        QTest::newRow("material__schedule") << QStringLiteral("material__schedule.svg");
        QTest::newRow("material__phone_iphone") << QStringLiteral("material__phone_iphone.svg");
        QTest::newRow("material__tablet_mac") << QStringLiteral("material__tablet_mac.svg");
        QTest::newRow("material__phone_android") << QStringLiteral("material__phone_android.svg");
        QTest::newRow("material__tablet_android") << QStringLiteral("material__tablet_android.svg");
        QTest::newRow("material__laptop_mac") << QStringLiteral("material__laptop_mac.svg");
        QTest::newRow("material__desktop_windows")
            << QStringLiteral("material__desktop_windows.svg");
        QTest::newRow("material__computer") << QStringLiteral("material__computer.svg");
        QTest::newRow("material__language") << QStringLiteral("material__language.svg");
        QTest::newRow("material__call") << QStringLiteral("material__call.svg");
        QTest::newRow("material__auto_awesome") << QStringLiteral("material__auto_awesome.svg");
        QTest::newRow("material__directions_walk")
            << QStringLiteral("material__directions_walk.svg");
        QTest::newRow("material__thermostat") << QStringLiteral("material__thermostat.svg");
        QTest::newRow("material__info_outline") << QStringLiteral("material__info_outline.svg");
        QTest::newRow("material__search") << QStringLiteral("material__search.svg");
        QTest::newRow("material__arrow_downward") << QStringLiteral("material__arrow_downward.svg");
        QTest::newRow("material__cloud_off") << QStringLiteral("material__cloud_off.svg");
        QTest::newRow("material__chat_bubble_outline")
            << QStringLiteral("material__chat_bubble_outline.svg");
        QTest::newRow("material__speaker_notes_off")
            << QStringLiteral("material__speaker_notes_off.svg");
        QTest::newRow("material__content_copy") << QStringLiteral("material__content_copy.svg");
        QTest::newRow("material__share") << QStringLiteral("material__share.svg");
        QTest::newRow("material__comment") << QStringLiteral("material__comment.svg");
        QTest::newRow("material__send") << QStringLiteral("material__send.svg");
        QTest::newRow("material__attach_file") << QStringLiteral("material__attach_file.svg");
        QTest::newRow("material__arrow_upward") << QStringLiteral("material__arrow_upward.svg");
    }
    void callIconsResolve()
    {
        QFETCH(QString, name);
        // The checks follow the path from name to picture: the name is in the table, the table
        // gives a resource, the resource exists, it renders, and something is painted. The first
        // check that fails shows which step is broken.
        QVERIFY(ZelIconAssets::iconNames().contains(name));
        const QString resource = ZelIconAssets::resourceFor(ZelIconAssets::packagePath(name));
        QVERIFY(!resource.isEmpty());
        QVERIFY2(QFile::exists(resource), qPrintable(resource));
        const QImage image =
            ZelIconAssets::render(ZelIconAssets::packagePath(name), 24, Qt::red, 1.0);
        QVERIFY(!image.isNull());
        int painted = 0;
        // The comparison adds 1 for each pixel with some alpha and 0 for the others; an icon that
        // loads but draws nothing ends at 0.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(painted > 0, qPrintable(name));
    }

    void toastFromContext()
    {
        ThemedWindow w(ZelBrightness::dark);
        w.show();
        // The toast is owned here and declared after the window, so it is deleted first. A widget
        // deleted before its parent leaves the parent's list of children, so nothing is deleted
        // twice.
        std::unique_ptr<KitToast> toast(
            KitToast::fromContext(w.root.get(), QStringLiteral("Copied")));
        const ZelColors &c = ZelColors::dark();
        QCOMPARE(toast->background(), c.surfaceRaised);
        QCOMPARE(toast->border(), c.primary.containerStrong);
        QCOMPARE(toast->icon()->resolvedColor(), c.primary.text);
        // The toast has a fixed left-to-right direction of its own; the next test relies on this
        // when it turns the root around.
        QCOMPARE(toast->layoutDirection(), Qt::LeftToRight);
    }

    void toastWrapsAndSitsAtTheBottom()
    {
        WarningGuard guard;
        ThemedWindow w(ZelBrightness::light, QSize(900, 600));
        w.show();
        // Eighty words make 400 characters, far more than one line of the card can hold, so the
        // message has to wrap.
        const QString longText = QStringLiteral("word ").repeated(80);
        // QPointer turns null when the toast is deleted, whereas a plain pointer would dangle.
        // That matters here because more toasts are shown in the same window further down.
        QPointer<KitToast> toast = KitToastPresenter::show(w.root.get(), longText);
        QVERIFY(toast);
        QVERIFY(toast->cardRect().width() <= KitToast::kMaxWidth);
        // The card's rectangle is in the toast's coordinates; moving it by the toast's position
        // gives the window's, in which the distances below are measured.
        const QRect card = toast->cardRect().translated(toast->pos());
        // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the
        // + 1. The edge then lies at 580, which is 20 px above the window's lower end.
        QCOMPARE(card.bottom() + 1, 600 - 20);
        QVERIFY(std::abs(card.center().x() - 450) <= 1);
        // Taller than two lines of the label's font means that the text takes at least three
        // lines.
        QVERIFY(toast->messageLabel()->height() >
                toast->messageLabel()->fontMetrics().height() * 2);
        // The icon stays at the top-left, also in right-to-left text.
        w.root->setLayoutDirection(Qt::RightToLeft);
        QPointer<KitToast> rtl = KitToastPresenter::show(w.root.get(), longText);
        // Lets the queued layout events run, so that the positions read next are the final ones.
        QApplication::processEvents();
        // mapTo gives the icon's corner in the toast's own coordinates, also when the icon sits
        // inside another widget of the toast.
        QVERIFY(rtl->icon()->mapTo(rtl, QPoint()).x() < rtl->messageLabel()->x());
        // A narrow window keeps 16 px on both sides.
        w.root->resize(300, 400);
        QPointer<KitToast> narrow = KitToastPresenter::show(w.root.get(), longText);
        // The card takes the whole width less 16 px on either side: 300 - 32 = 268.
        QCOMPARE(narrow->cardRect().width(), 300 - 32);
        QVERIFY(guard.messages().isEmpty());
    }

    void skeletonPulseFollowsPlatform()
    {
        ThemedWindow w;
        auto *skeleton = w.add(new KitSkeleton(100, 20, 9999));
        w.show();
        QVERIFY(skeleton->pulse()->isRunning());
        // Sets the pulse to a known point instead of waiting for it, so the opacity can be checked
        // without depending on time.
        skeleton->pulse()->setProgress(0.25);
        QVERIFY(skeleton->opacity() < 1.0);
        QCOMPARE(skeleton->accessibleName(), QStringLiteral("Loading"));
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // No event loop runs between the setting and these checks, so the skeleton has to react
        // within the call. It must also go back to full opacity and not freeze at the faded value
        // set above.
        QVERIFY(!skeleton->pulse()->isRunning());
        QCOMPARE(skeleton->opacity(), 1.0);
        QCOMPARE(skeleton->accessibleName(), QStringLiteral("Loading"));
        ZelPlatformSettings::instance().setDisableAnimations(false);
        // The pulse starts again on its own when animations come back; the skeleton is neither
        // shown again nor rebuilt.
        QVERIFY(skeleton->pulse()->isRunning());
    }

    void recordingIndicator()
    {
        ThemedWindow w;
        auto *indicator = w.add(new RecordingIndicator);
        w.show();
        QCOMPARE(indicator->label()->text(), QStringLiteral("recording"));
        QVERIFY(indicator->blink()->isRunning());
    }

    void glassFillFollowsPolicy()
    {
        ThemedWindow light;
        auto *glass = light.add(new ZelGlass(new QLabel(QStringLiteral("g"))));
        // The two glasses differ in their last constructor arguments, which give this one a dark
        // tint, although both stand in the same light window.
        auto *tinted = light.add(new ZelGlass(new QLabel(QStringLiteral("t")), 16, {}, true, true));
        light.show();
        QVERIFY(glass->blurs());
        // In the automatic mode without high contrast, the plain fill has an opacity of 0.72 and
        // the tinted one 0.62. High contrast raises them to 0.94 and 0.85, so that less shows
        // through.
        QCOMPARE(glass->fillColor(), ZelColor(0xFFFFFFFF).withOpacity(0.72));
        QCOMPARE(glass->borderColor(), ZelColor(0xFFFFFFFF).withOpacity(0.9));
        QCOMPARE(tinted->fillColor(), ZelColor(0xFF1A2333).withOpacity(0.62));
        ZelPlatformSettings::instance().setHighContrast(true);
        QCOMPARE(glass->fillColor(), ZelColor(0xFFFFFFFF).withOpacity(0.94));
        QCOMPARE(tinted->fillColor(), ZelColor(0xFF1A2333).withOpacity(0.85));
        // High contrast is still on here: an explicit mode wins over it and brings back the 0.72
        // of the blurred glass.
        ZelGlassPolicy::instance().setMode(ZelGlassMode::on);
        QCOMPARE(glass->fillColor(), ZelColor(0xFFFFFFFF).withOpacity(0.72));

        // The dark window is made while high contrast is on and the mode is forced to on. Its fill
        // of 0.72 therefore rests on the mode set above; in the automatic mode high contrast would
        // count.
        ThemedWindow dark(ZelBrightness::dark);
        auto *darkGlass = dark.add(new ZelGlass(new QLabel(QStringLiteral("d"))));
        dark.show();
        QCOMPARE(darkGlass->fillColor(), ZelColors::dark().surfaceRaised.withOpacity(0.72));
        QCOMPARE(darkGlass->borderColor(), ZelColor(0xFFFFFFFF).withOpacity(0.08));
    }

    // The backdrop is what lies below the widget, blurred: the parent and the siblings stacked
    // under it, at the widget's place, never what is stacked above it.
    void blurredBackdropShowsWhatLiesBelow()
    {
        QWidget parent;
        parent.resize(400, 200);
        // Makes a child that fills itself with one colour. A new child is stacked above its older
        // siblings, so the order of these calls is also the stacking order: red and blue come
        // before the glass and lie below it.
        auto solid = [&parent](const QRect &geometry, Qt::GlobalColor color) {
            auto *w = new QWidget(&parent);
            w->setGeometry(geometry);
            w->setAutoFillBackground(true);
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, color);
            w->setPalette(palette);
            return w;
        };
        solid(QRect(0, 0, 200, 200), Qt::red);
        solid(QRect(200, 0, 200, 200), Qt::blue);
        auto *glass = new QWidget(&parent);
        glass->setGeometry(40, 20, 320, 160);
        solid(QRect(0, 0, 400, 10), Qt::green)->raise(); // above the glass, outside it
        // Overlaps the glass from x 300 to 360 and y 100 to 180 of the parent, so a backdrop that
        // took in the widgets above would turn green in its lower right corner.
        solid(QRect(300, 100, 100, 100), Qt::green);     // above the glass and over it
        parent.show();

        const QImage image = zelBlurredBackdrop(glass, glass->rect(), 24);
        QVERIFY(!image.isNull());
        // Reduced, yet covering the rectangle.
        QVERIFY(image.width() < 320);
        // The image has fewer pixels than the glass but a device pixel ratio to match, so its
        // logical size is still about 320 by 160. The tolerances leave room for rounding to whole
        // pixels.
        QVERIFY(qAbs(image.deviceIndependentSize().width() - 320) < 1);
        QVERIFY(qAbs(image.deviceIndependentSize().height() - 160) < 8);
        // Takes a point in the glass's coordinates and scales it to the reduced image. With a
        // ratio of 0.25, for example, the point (160, 80) is read at pixel (40, 20).
        auto at = [&image](int x, int y) {
            return image.pixelColor(int(x * image.devicePixelRatio()),
                                    int(y * image.devicePixelRatio()));
        };
        // The glass starts at (40, 20) of the parent, so this point is the parent's (50, 100),
        // deep in the red. The next one, (310, 40), is the parent's (350, 60), in the blue and
        // above the green square that starts at y 100.
        QVERIFY(at(10, 80).red() > 200 && at(10, 80).blue() < 40);
        QVERIFY(at(310, 40).blue() > 200 && at(310, 40).red() < 40);
        const QColor middle = at(160, 80); // the parent's x 200, where red meets blue
        QVERIFY(middle.red() > 60 && middle.blue() > 60);
        // Neither pure red nor pure blue has any green in it, and blurring cannot add some, so a
        // single value above 0 would come from a widget stacked above the glass.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                QCOMPARE(image.pixelColor(x, y).green(), 0);

        // Over a part where nothing below paints (a container with a clear
        // background, as on the dark stage), there is no backdrop at all.
        auto *empty = new QWidget(&parent);
        QPalette clear = empty->palette();
        clear.setColor(QPalette::Window, Qt::transparent);
        empty->setPalette(clear);
        auto *nested = new QWidget(empty);
        empty->setGeometry(0, 0, 100, 100);
        nested->setGeometry(10, 10, 40, 40);
        // A child added to a parent that is already visible stays hidden until it is shown;
        // showing this one shows the nested child with it.
        empty->show();
        // The red square does lie behind this container, yet the result is null: the nested
        // widget's own parent and siblings are what counts, not what lies further down.
        QVERIFY(zelBlurredBackdrop(nested, nested->rect(), 24).isNull());
    }

    // A glass blurs what its parent and the siblings below it paint; where they
    // paint nothing it has nothing to blur and takes its fill without blur.
    void glassWithNothingToBlurTakesTheFillWithoutBlur_data()
    {
        QTest::addColumn<bool>("filledParent");
        // Worked out per channel: 0.94 × 255 is 240 over black. Over the dark green (0, 128, 0),
        // white adds 0.72 × 255 = 184 to each channel and the green keeps 0.28 × 128 = 36, which
        // makes about 220. sameColour takes up the rounding.
        QTest::addColumn<QColor>("expected");
        // 94 % white over the window's black.
        QTest::newRow("nothing below") << false << QColor(240, 240, 240);
        // 72 % white over the parent's dark green, blurred.
        QTest::newRow("a filled parent") << true << QColor(184, 220, 184);
    }
    void glassWithNothingToBlurTakesTheFillWithoutBlur()
    {
        QFETCH(bool, filledParent);
        QFETCH(QColor, expected);
        // Forces blur on, so that the choice of fill depends only on whether something lies below
        // the glass.
        ZelGlassPolicy::instance().setMode(ZelGlassMode::on);
        // Paints its black itself and is the holder's parent, not the glass's. The black therefore
        // shows through an unfilled holder but is not part of what the glass can blur, which is
        // what makes the first row work. A local class cannot have Q_OBJECT, and this one needs no
        // signals.
        class Black : public QWidget
        {
        protected:
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
        };
        Black window;
        window.resize(300, 200);
        new ZelThemeScope(&window, ZelTheme::light());
        auto *holder = new QWidget(&window);
        holder->setGeometry(0, 40, 300, 120);
        if (filledParent) {
            QPalette green = holder->palette();
            green.setColor(QPalette::Window, Qt::darkGreen);
            holder->setPalette(green);
            holder->setAutoFillBackground(true);
        }
        auto *glass = new ZelGlass(nullptr, 0, QMargins(), false, false, holder);
        glass->setGeometry(holder->rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // True in both rows: blurs() tells what the policy wants, not whether a backdrop was
        // found. The difference shows only in the painted pixel below.
        QVERIFY(glass->blurs());
        // The window's (150, 100) is the middle of the holder, which spans y 40 to 160, so the
        // sample is as far as it can be from the edges of the glass.
        const QColor middle = window.grab().toImage().pixelColor(150, 100);
        QVERIFY2(sameColour(middle, expected), qPrintable(middle.name()));
    }

    // A glass's parent lies below it as it shows on screen: its palette's window
    // colour only where it fills its background.
    void backdropTakesTheParentAsShown_data()
    {
        QTest::addColumn<QString>("fill");
        // One column carries both outcomes: a valid colour is what the middle must show, and an
        // invalid one stands for a null image.
        QTest::addColumn<QColor>("expected"); // invalid: no backdrop at all
        QTest::newRow("clear") << QStringLiteral("clear") << QColor();
        QTest::newRow("auto-filled") << QStringLiteral("auto") << QColor(Qt::darkGreen);
        QTest::newRow("styled") << QStringLiteral("styled") << QColor(0x30, 0x60, 0xC0);
    }
    void backdropTakesTheParentAsShown()
    {
        QFETCH(QString, fill);
        QFETCH(QColor, expected);
        QWidget window;
        window.resize(300, 200);
        // Children inherit this palette, so the clear container has magenta as its window colour
        // without ever painting it. A backdrop that trusted the palette alone would come out
        // magenta in that row.
        QPalette magenta = window.palette();
        magenta.setColor(QPalette::Window, Qt::magenta);
        window.setPalette(magenta);
        auto *container = new QWidget(&window);
        container->setGeometry(20, 20, 260, 160);
        if (fill == QLatin1String("auto")) {
            QPalette green = container->palette();
            green.setColor(QPalette::Window, Qt::darkGreen);
            container->setPalette(green);
            container->setAutoFillBackground(true);
        } else if (fill == QLatin1String("styled")) {
            // Asks Qt to draw the background from the style sheet. The palette stays magenta and
            // auto-fill stays off, so the blue can be found only by taking the style into account.
            container->setAttribute(Qt::WA_StyledBackground);
            container->setStyleSheet(QStringLiteral("background: #3060c0;"));
        }
        auto *glass = new QWidget(container);
        glass->setGeometry(30, 30, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage image = zelBlurredBackdrop(glass, glass->rect(), 24);
        // Covers both directions: no image where one is expected fails, and so does an image where
        // nothing is painted. Only a real image goes on to the colour check.
        QCOMPARE(image.isNull(), !expected.isValid());
        if (!expected.isValid())
            return;
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(sameColour(middle, expected), qPrintable(middle.name()));
    }

    // A glass paints while a widget beside it has never been shown (so its
    // first resize is still pending) and rebuilds its part of the view when
    // it gets that resize: the glass's backdrop must not deliver it in the
    // middle of the paint, where the widget it drops is still to be painted.
    void glassPaintLeavesPendingResizesAlone()
    {
        ZelGlassPolicy::instance().setMode(ZelGlassMode::on);
        // Stands for a view that throws away one of its parts when resized. It counts its resizes,
        // and since QPointer turns null after the deletion, a second resize deletes nothing.
        class Rebuilder : public QWidget
        {
        public:
            using QWidget::QWidget;
            QPointer<QWidget> dropped;
            int resizes = 0;

        protected:
            void resizeEvent(QResizeEvent *) override
            {
                ++resizes;
                delete dropped;
            }
        };
        QWidget window;
        window.resize(300, 200);
        new ZelThemeScope(&window, ZelTheme::light());
        auto *holder = new QWidget(&window);
        holder->setGeometry(0, 0, 300, 200);
        QPalette green = holder->palette();
        green.setColor(QPalette::Window, Qt::darkGreen);
        holder->setPalette(green);
        holder->setAutoFillBackground(true);
        auto *glass = new ZelGlass(nullptr, 0, QMargins(), false, false, holder);
        glass->setGeometry(20, 20, 200, 100);
        // Created after the glass in the same holder, so it is stacked above it and painted after
        // it. Deleting it while the glass paints would pull it from under the paint that is still
        // going on.
        QPointer<QLabel> above = new QLabel(QStringLiteral("above"), holder);
        above->setGeometry(40, 40, 100, 40);
        auto *rebuilder = new Rebuilder(holder);
        rebuilder->dropped = above;
        // Hiding it explicitly keeps it hidden when the window is shown. The new size given next
        // then stays pending, as Qt delivers the resize event of a hidden widget only when it is
        // shown.
        rebuilder->hide();
        rebuilder->resize(50, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // repaint() paints before it returns, so the glass has built its backdrop by the time of
        // the checks below.
        window.repaint();
        QVERIFY(glass->blurs());
        QCOMPARE(rebuilder->resizes, 0);
        QVERIFY(above);
        // The backdrop is still what lies below: the holder's green, blurred.
        const QImage backdrop = zelBlurredBackdrop(glass, glass->rect(), 24);
        QVERIFY(!backdrop.isNull());
        // The same holds when the backdrop is asked for directly, outside a paint: taking it must
        // not change the widgets it looks at.
        QCOMPARE(rebuilder->resizes, 0);
        // Shown, the widget gets its resize at last, outside any paint.
        rebuilder->show();
        // Exactly one resize arrives, within show() itself, and it deletes the label. This also
        // proves that the event was really pending until now and that the zeros above were not
        // empty checks.
        QCOMPARE(rebuilder->resizes, 1);
        QVERIFY(!above);
        // Paints once more without the deleted label, to show that nothing still refers to it.
        window.repaint();
    }

    // The initials avatar keeps its painted face; after a theme change it paints
    // as one built in that theme (dark initials on the light circle turn light).
    void initialsAvatarFollowsItsTheme()
    {
        QString name;
        // The colour follows from the name, so the test searches for one that is light in the
        // light theme instead of relying on a fixed name. The loop has no break and keeps the last
        // match; the check after it fails if there is none.
        for (const QString &candidate :
             {QStringLiteral("Ada Lovelace"), QStringLiteral("Bo"), QStringLiteral("Grace Hopper"),
              QStringLiteral("Linus"), QStringLiteral("Mo"), QStringLiteral("Yan"),
              QStringLiteral("Zed"), QStringLiteral("Kim Lee"), QStringLiteral("Uma")})
            if (ZelAvatarText::hueFor(ZelColors::light(), candidate).isLight())
                name = candidate;
        QVERIFY(!name.isEmpty());
        // Builds a window with a theme scope and an avatar and hands the window to the caller's
        // pointer. The scope and the avatar belong to that window, so the returned pointers are
        // good only as long as it lives.
        auto shown = [&name](ZelThemeData theme, std::unique_ptr<QWidget> &root) {
            root = std::make_unique<QWidget>();
            root->resize(100, 100);
            auto *scope = new ZelThemeScope(root.get(), std::move(theme));
            auto *avatar = new ZelAvatarText(name, 40, root.get());
            root->show();
            return std::make_pair(scope, avatar);
        };
        std::unique_ptr<QWidget> lightRoot;
        std::unique_ptr<QWidget> darkRoot;
        auto [scope, avatar] = shown(ZelTheme::light(), lightRoot);
        auto *darkAvatar = shown(ZelTheme::dark(), darkRoot).second;
        const QImage light = avatar->grab().toImage();
        // The second picture may come from the kept face and must equal the first one in every
        // pixel.
        QCOMPARE(avatar->grab().toImage(), light);
        // The point (20, 5) is in the middle across and close to the top of the 40 px circle,
        // above the initials, so it shows the bare circle colour.
        QCOMPARE(light.pixelColor(20, 5).rgb(),
                 ZelAvatarText::hueFor(ZelColors::light(), name).q().rgb());
        scope->setTheme(ZelTheme::dark());
        const QImage dark = avatar->grab().toImage();
        QVERIFY(dark != light);
        // Compared with an avatar that has never seen another theme, so anything left of the light
        // face, be it the circle or the initials, shows up as a difference.
        QCOMPARE(dark, darkAvatar->grab().toImage());
    }

    // A box painted again comes from kept pixels: it must look exactly as the
    // box painted directly, whatever its size, border and place.
    void keptBoxLooksDrawn_data()
    {
        // The boxes all differ in size, so no row starts with pixels kept from an earlier one.
        // That matters because the test treats its first paint as the one drawn directly.
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<double>("radius");
        QTest::addColumn<bool>("withBorder");
        QTest::newRow("pill") << QRectF(10, 12, 120, 32) << 999.0 << true;
        QTest::newRow("fractional size") << QRectF(7, 9, 80.5, 30.25) << 8.0 << true;
        QTest::newRow("no border") << QRectF(0, 0, 64, 64) << 16.0 << false;
        QTest::newRow("between pixels (drawn directly)")
            << QRectF(10.5, 3.25, 50, 20) << 6.0 << true;
        QTest::newRow("too large to keep") << QRectF(0, 0, 300, 260) << 12.0 << true;
    }

    void keptBoxLooksDrawn()
    {
        QFETCH(QRectF, box);
        QFETCH(double, radius);
        QFETCH(bool, withBorder);
        const ZelColor fill(qRgba(40, 120, 200, 180));
        const std::optional<ZelColor> border =
            withBorder ? std::optional<ZelColor>(ZelColor(qRgba(255, 255, 255, 200)))
                       : std::nullopt;
        // Paints the same box on a fresh dark ground, either with plain QPainter calls as the
        // reference or through zelPaintBox. Fill and border are translucent, so an error in the
        // blending shows as well. The image of 320 by 280 has room for the largest box.
        auto paint = [&](bool direct) {
            QImage image(320, 280, QImage::Format_ARGB32_Premultiplied);
            image.fill(qRgb(30, 30, 30));
            QPainter p(&image);
            if (direct) {
                p.setRenderHint(QPainter::Antialiasing);
                // The radius is held to half the shorter side: for the pill, 999 becomes 32 / 2 =
                // 16, while the 8 of the second row stays below its limit of 15.125.
                const double r = std::min(radius, std::min(box.width(), box.height()) / 2.0);
                p.setPen(Qt::NoPen);
                p.setBrush(fill.q());
                p.drawRoundedRect(box, r, r);
                if (border) {
                    p.setPen(QPen(border->q(), 1.0));
                    p.setBrush(Qt::NoBrush);
                    // The pen is 1 px wide and centred on its path, so the path is moved in by
                    // half a pixel to keep the border inside the box. The radius shrinks by the
                    // same half, from 16 to 15.5 for the pill, so that both curves stay parallel.
                    const double inner = std::max(0.0, r - 0.5);
                    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
                }
            } else {
                zelPaintBox(p, box, radius, fill, border);
            }
            return image;
        };
        // Kept pixels are blended twice (border over fill, then over the ground):
        // eight-bit rounding may differ by two steps of 255, never more.
        auto maxDifference = [](const QImage &a, const QImage &b) {
            // Finds the largest difference in any of the three colours over all pixels, so one bad
            // pixel cannot be lost in an average.
            int most = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    most =
                        std::max({most, std::abs(qRed(p) - qRed(q)),
                                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                }
            return most;
        };
        const QImage expected = paint(true);
        // The order matters: the first paint must match exactly, and only the later ones get the
        // tolerance, as they may come from kept pixels.
        QCOMPARE(paint(false), expected);       // first time: drawn as it is
        for (int again = 0; again < 2; ++again) // then kept where it can be
            QVERIFY2(maxDifference(paint(false), expected) <= 2,
                     qPrintable(QString::number(maxDifference(paint(false), expected))));
    }

    // In a resizable scroll area (as on the search screen), the message that
    // wraps shows all its lines, whatever the width.
    void emptyStateShowsItsWholeMessage_data()
    {
        // The labels may be at most 320 wide: the first width lies below that, the second a little
        // above it and the third far above.
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 300;
        QTest::newRow("phone") << 390;
        QTest::newRow("wide") << 900;
    }
    void emptyStateShowsItsWholeMessage()
    {
        QFETCH(int, width);
        ThemedWindow w(ZelBrightness::light, QSize(width, 600));
        auto *scroll = w.add(new QScrollArea);
        // The content takes the width of the viewport, so the message has to wrap to whatever
        // width the window leaves it.
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *state = new KitEmptyState(zelIconPath("general__search.svg"),
                                        QStringLiteral("Search everything"),
                                        QStringLiteral("Find chats, events and people."));
        column->addWidget(state);
        // The stretch takes up the spare height. Without it the state could be given more height
        // than it asks for, which would hide a message that asks for too little.
        column->addStretch(1);
        scroll->setWidget(content);
        w.show();
        QApplication::processEvents();
        QList<QLabel *> labels = state->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        for (QLabel *label : labels) {
            QVERIFY(label->width() > 0);
            QVERIFY(label->width() <= 320);
            // The height the text needs at the width the label really got; anything lower would
            // cut off the last lines.
            const int needed = label->heightForWidth(label->width());
            QVERIFY2(label->height() >= needed, qPrintable(QStringLiteral("%1: %2 < %3")
                                                               .arg(label->text())
                                                               .arg(label->height())
                                                               .arg(needed)));
            // A label can be high enough and still reach beyond the state, where it would be
            // clipped, so its rectangle is checked in the state's own coordinates.
            const QRect inState(label->mapTo(state, QPoint()), label->size());
            QVERIFY(state->rect().contains(inState));
            // Centred in the state.
            QVERIFY(qAbs(inState.center().x() - state->width() / 2) <= 2);
        }
    }

    // A sheet covers the whole window, outside the page's theme scope (the
    // client's root view is a child of the window): its buttons still take the
    // kit's look of the page's theme, and follow a change of it.
    void sheetOverAnUnthemedWindowTakesThePageTheme()
    {
        QWidget window;
        window.resize(480, 600);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new QWidget;
        column->addWidget(page);
        // The scope is on the page only. The window has none, so a sheet placed in the window
        // finds no theme by looking up through its parents.
        auto *scope = new ZelThemeScope(page, ZelTheme::dark());
        auto *anchor = new QLabel(QStringLiteral("page"), page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *button = new QPushButton(QStringLiteral("Next"));
        button->setProperty("zelFilled", true);
        button->setMinimumSize(200, 48);
        ZelModalSheet *sheet = ZelModalSheet::open(anchor, button, ZelModalSheet::Options{});
        QVERIFY(sheet);
        // The anchor only tells where to start: the sheet becomes a child of the window and so
        // lies outside the scope of the page.
        QCOMPARE(sheet->parentWidget(), &window);
        QVERIFY(ZelThemeScope::of(button));
        QCOMPARE(ZelThemeContext::theme(button), ZelTheme::dark());
        // Keeps the event loop running until the button appears, as the sheet need not show it at
        // once.
        QTRY_VERIFY(button->isVisible());
        const auto fillOf = [button] {
            // Reads the middle of the button but 10 px higher, to miss the text. The minimum
            // height of 48 set above leaves room for that.
            const QImage image = button->grab().toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2 - 10);
        };
        QCOMPARE(fillOf(), ZelColors::dark().primary.fill.q());
        // The change is made on the page's scope while the sheet is open, so it must reach a
        // widget that is not below that scope. Both the theme found and the painted fill are
        // checked, as either could lag behind.
        scope->setTheme(ZelTheme::light());
        QCOMPARE(ZelThemeContext::theme(button), ZelTheme::light());
        QCOMPARE(fillOf(), ZelColors::light().primary.fill.q());
        sheet->dismiss();
    }

    void floatingButtonTap()
    {
        ThemedWindow w;
        int taps = 0;
        auto *button = w.add(new ZelFloatingButton(
            [&taps] { ++taps; }, zelIconPath("math__sign_plus.svg"), QStringLiteral("New")));
        w.show();
        QCOMPARE(button->currentFill(), ZelColors::light().primary.fill);
        // Press and release are sent apart, since a single click would leave no moment to read the
        // pressed fill in between. Both aim at the button's own rectangle within the widget.
        QTest::mousePress(button, Qt::LeftButton, {}, button->buttonRect().center());
        QCOMPARE(button->currentFill(), ZelColors::light().primary.fillPressed);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->buttonRect().center());
        // The whole press and release must run the callback once, not once for each half.
        QCOMPARE(taps, 1);
    }
};

// Widgets need a QApplication, so it comes before the test object and outlives it. qExec returns 0
// only when nothing failed, which makes it fit as the exit code, and it reads the arguments, so a
// single test can be run by its name.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstKitViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kit_views.moc"
