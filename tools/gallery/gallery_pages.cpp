/*
 * Turns a page name into a picture. pageNames() lists the names, buildPage() maps one of them to a
 * new widget tree, and renderPage() puts that tree under a theme, a background and a quick-action
 * host, sizes an off-screen window to it and grabs the image. The names are plain strings held in
 * both the list and the chain of comparisons, so a new page has to be added to both. Some pages
 * are built here from the kit's widgets with sample texts, the others come from the gallery's page
 * headers.
 */
#include "gallery_pages.h"

#include "floating_draggable_widget.h"
#include "gallery_actor_row.h"
#include "gallery_attachments.h"
#include "gallery_event.h"
#include "gallery_event_editor.h"
#include "gallery_home.h"
#include "gallery_linked_actors.h"
#include "gallery_captions.h"
#include "gallery_call_devices.h"
#include "gallery_meeting.h"
#include "gallery_menus.h"
#include "gallery_notifications.h"
#include "gallery_page_scaffold.h"
#include "gallery_people.h"
#include "gallery_rich_text.h"
#include "gallery_search.h"
#include "gallery_settings.h"
#include "gallery_sheets.h"
#include "gallery_smart_list.h"
#include "gallery_swatches.h"
#include "gallery_workspaces.h"
#include "kit_actor_id_chip.h"
#include "kit_badge.h"
#include "kit_choice_segments.h"
#include "kit_copy_chip.h"
#include "kit_empty_state.h"
#include "kit_error_row.h"
#include "kit_esign_chip.h"
#include "kit_filled_search_field.h"
#include "kit_flat_sections.h"
#include "kit_form_field.h"
#include "kit_icon_badge.h"
#include "kit_label_value.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "kit_notice_row.h"
#include "kit_pill.h"
#include "kit_round_button.h"
#include "kit_search_field.h"
#include "kit_section.h"
#include "kit_section_label.h"
#include "kit_segmented_tabs.h"
#include "kit_skeleton.h"
#include "kit_skeleton_row.h"
#include "kit_skeleton_rows.h"
#include "kit_toast.h"
#include "letter_avatar.h"
#include "quick_action_menu.h"
#include "recording_indicator.h"
#include "zel_avatar_text.h"
#include "zel_chip.h"
#include "zel_constrained_content.h"
#include "zel_counter.h"
#include "zel_floating_button.h"
#include "zel_glass.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_page_background.h"
#include "zel_text_field.h"
#include "zel_theme_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
// Each page is rendered at this width and only the height follows the content. The toasts and the
// floating window measure themselves against it as well.
constexpr int kPageWidth = 760;

QString icon(const char *name)
{
    return zelIconPath(name);
}

// A titled band of the page holding a row or column of views.
QWidget *band(const QString &title, std::initializer_list<QWidget *> views, bool vertical = false)
{
    // The side margins of 16 belong to the band, because column(), which usually holds it, has
    // none at the sides.
    auto *w = new QWidget;
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    column->addWidget(new KitSectionLabel(title));
    // The two branches create different layout classes, so both are cast to the common base to
    // give the expression a single type.
    QBoxLayout *items = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout)
                                 : static_cast<QBoxLayout *>(new QHBoxLayout);
    items->setSpacing(12);
    // In a vertical band the views have no alignment and fill the width, as rows and fields
    // should. In a horizontal one they keep their own height, centred on the line, and the stretch
    // added below takes the spare width so that they stay packed to the left.
    for (QWidget *v : views)
        items->addWidget(v, 0, vertical ? Qt::Alignment() : Qt::AlignVCenter);
    if (!vertical)
        items->addStretch();
    column->addLayout(items);
    return w;
}

// Stacks views over the full width and leaves the side insets to each of them, so that rows and
// groups can reach the edges. The stretch at the end collects spare height; without it the views
// would be pulled apart. The layout makes the views children of the returned widget, so the caller
// owns just that one.
QWidget *column(std::initializer_list<QWidget *> views)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 8, 0, 24);
    layout->setSpacing(8);
    for (QWidget *v : views)
        layout->addWidget(v);
    layout->addStretch();
    return w;
}

// Shows the kit's single controls in their variants: first a section, a flat section and a form
// field, which need setting up beforehand, then titled bands that hold small widgets side by side.
// The callbacks are empty or left out, since the page is only looked at.
QWidget *kitPage()
{
    auto *trailing = new KitBadge(QStringLiteral("Draft"), KitTone::neutral);
    // The section gets inner margins and, as its last argument, outer ones of 16 at the sides,
    // because the column around it has none. The flat section further down passes empty outer
    // margins and gets its inset from the layout of its wrapper instead.
    auto *section = new KitSection(
        QStringLiteral("Details"), trailing,
        column({new KitLabelValue(QStringLiteral("Owner"),
                                  KitLabelValue::valueText(QStringLiteral("Ada Lovelace"))),
                new KitLabelValue(QStringLiteral("Status"),
                                  new KitPill(icon("interface__check_circle_1.svg"),
                                              QStringLiteral("Approved"), KitTone::success, false,
                                              true)),
                new KitActorIdChip(QStringLiteral("A-20931"))}),
        QMargins(16, 16, 16, 16), QMargins(16, 0, 16, 0));
    auto *flat =
        new KitFlatSections(new KitSection(QStringLiteral("Flat section"), nullptr,
                                           new KitFormField({QStringLiteral("Title"),
                                                             QStringLiteral("Name the event"),
                                                             1,
                                                             1,
                                                             nullptr,
                                                             nullptr,
                                                             {},
                                                             {},
                                                             false,
                                                             QMargins()}),
                                           QMargins(16, 16, 16, 16), QMargins()));
    // The wrapper takes no margins of its own here, so they are set on its layout. This relies on
    // its constructor having installed one: layout() returns null for a widget without a layout.
    flat->layout()->setContentsMargins(16, 0, 16, 0);

    // The options are filled by position, so a new field in the middle of the struct would shift
    // the values after it. The rule returns the error text, and an empty string means that the
    // input is accepted.
    auto *form = new KitFormField(
        {QStringLiteral("Description"),
         QStringLiteral("Add details"),
         3,
         2,
         nullptr,
         nullptr,
         [](const QString &t) { return t.isEmpty() ? QStringLiteral("Required") : QString(); },
         {},
         false,
         QMargins(16, 0, 16, 0)});
    // The rule runs here without any typing. The field got no text, so the rule answers "Required"
    // and the picture shows the field with its error.
    form->validate();

    // The samples are chosen per widget to show its range: the last pill has an icon but no text,
    // the counters hold 7 and 120 to compare one digit with three, and the signature chips go
    // through action, busy, signed, rejected and done. The rows, segments and fields use vertical
    // bands because they are meant to fill the width.
    return column({
        section,
        flat,
        form,
        band(QStringLiteral("Pills"),
             {new KitPill(icon("general__star.svg"), QStringLiteral("Neutral"), KitTone::neutral),
              new KitPill(icon("general__star.svg"), QStringLiteral("Primary"), KitTone::primary),
              new KitPill(icon("files__digital_signature.svg"), QStringLiteral("12"),
                          KitTone::primary, true, true),
              new KitPill(icon("interface__close_circle_1.svg"), QStringLiteral("Error"),
                          KitTone::error),
              new KitPill(icon("custom_icons__timer.svg"), QStringLiteral("Warning"),
                          KitTone::warning, true),
              new KitPill(icon("interface__check.svg"), QString(), KitTone::success)}),
        band(QStringLiteral("Badges, chips and counters"),
             {new KitBadge(QStringLiteral("Neutral"), KitTone::neutral),
              new KitBadge(QStringLiteral("Success"), KitTone::success),
              new KitBadge(QStringLiteral("Error"), KitTone::error),
              new ZelChip(QStringLiteral("Chip"), ZelThemeContext::zel(nullptr).primary.fill),
              new ZelCounter(7), new ZelCounter(120), new ZelCounter(3, true),
              new KitCopyChip(QStringLiteral("42"), [] {})}),
        band(QStringLiteral("E-signature chips"),
             {new KitEsignChip(KitEsignState::action, icon("files__digital_signature.svg"),
                               QStringLiteral("Sign")),
              new KitEsignChip(KitEsignState::busy, icon("files__digital_signature.svg"),
                               QStringLiteral("Signing")),
              new KitEsignChip(KitEsignState::signed_, icon("files__digital_signature.svg"),
                               QStringLiteral("3")),
              new KitEsignChip(KitEsignState::rejected, icon("interface__close_circle_1.svg"),
                               QStringLiteral("1")),
              new KitEsignChip(KitEsignState::done, icon("interface__check_circle_1.svg"),
                               QStringLiteral("5"))}),
        band(QStringLiteral("Rows"),
             {new KitNoticeRow(QStringLiteral("Heads up"),
                               QStringLiteral("This event is shared with 12 people.")),
              new KitErrorRow(QStringLiteral("Could not load the participants."), [] {})},
             true),
        band(
            QStringLiteral("Segments and tabs"),
            {new KitChoiceSegments(1,
                                   {{0, icon("general__mode_light.svg"), QStringLiteral("Light")},
                                    {1, icon("general__mode_dark.svg"), QStringLiteral("Dark")},
                                    {2, icon("general__settings.svg"), QStringLiteral("System")}},
                                   {}),
             new KitSegmentedTabs(
                 {QStringLiteral("Details"), QStringLiteral("Chat"), QStringLiteral("People")}, 1)},
            true),
        band(
            QStringLiteral("Controls"),
            {new KitRoundButton(icon("general__edit.svg"), QStringLiteral("Edit"), [] {}),
             new ZelFloatingButton([] {}, icon("math__sign_plus.svg"), QStringLiteral("New event")),
             new ZelGlass(zelMakeLabel(QStringLiteral("Glass")), 16, QMargins(16, 10, 16, 10),
                          false, true),
             new ZelGlass(zelMakeLabel(QStringLiteral("Tinted")), 16, QMargins(16, 10, 16, 10),
                          true, false)}),
        band(QStringLiteral("Fields"),
             {new KitFilledSearchField(nullptr, QStringLiteral("Search people"), {}),
              new ZelTextField(QStringLiteral("Name"), new QLineEdit(QStringLiteral("Ada")))},
             true),
    });
}

// Shows the widgets that make up a list screen: a large title, search fields, grouped rows and the
// empty state. The toggle and the filled search field are prepared first, since they need calls
// beyond their constructors.
QWidget *listKitPage()
{
    auto *toggle = new QCheckBox;
    toggle->setChecked(true);
    // The property is found by its string name. A misspelling would compile and merely create
    // another dynamic property, so the name has to match the one that is looked up.
    toggle->setProperty("zelSwitch", true);
    // This field gets a line edit that already holds text, while the second one below gets null
    // and shows only its placeholder, so the filled and the empty look stand one above the other.
    auto *search = new KitSearchField(new QLineEdit(QStringLiteral("ada")),
                                      QStringLiteral("Search"), false, QStringLiteral("search"));
    // As with the flat section on the kit page, this needs the field to have installed its layout
    // in the constructor.
    search->layout()->setContentsMargins(12, 0, 0, 0);
    auto *searchBox = new QWidget;
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 0, 16, 8);
    searchLayout->addWidget(search);
    searchLayout->addWidget(new KitSearchField(nullptr, QStringLiteral("Search workspaces")));
    // The row options are filled by position, with four flags in a row after the value text. The
    // selected row sets the third flag and the delete row the second, so a slip by one place still
    // compiles and shows a different state. The notification row carries the toggle made above,
    // and the language row a value text instead.
    return column({
        new KitLargeTitle(
            QStringLiteral("Settings"),
            new KitRoundButton(icon("general__settings.svg"), QStringLiteral("More"), [] {})),
        searchBox,
        new KitSectionLabel(QStringLiteral("Account")),
        new KitListGroup(
            QStringLiteral("General"), QStringLiteral("Changes apply to this device only."),
            {new KitListRow({icon("communication__profile.svg"), nullptr, QStringLiteral("Account"),
                             QStringLiteral("ada@example.org"), nullptr, nullptr, QString(), true,
                             false, false, true, [] {}, std::nullopt}),
             new KitListRow({icon("general__notification.svg"), nullptr,
                             QStringLiteral("Notifications"), QString(), nullptr, toggle, QString(),
                             false, false, false, false, [] {}, std::nullopt}),
             new KitListRow({icon("custom_icons__globe.svg"), nullptr, QStringLiteral("Language"),
                             QString(), nullptr, nullptr, QStringLiteral("English"), true, false,
                             false, false, [] {}, std::nullopt}),
             new KitListRow({QString(), nullptr, QStringLiteral("Selected row"), QString(), nullptr,
                             nullptr, QString(), false, false, true, false, [] {}, std::nullopt})}),
        new KitListGroup(
            QStringLiteral("Danger zone"), QString(),
            {new KitListRow({icon("general__trash.svg"), nullptr, QStringLiteral("Delete account"),
                             QString(), nullptr, nullptr, QString(), false, true, false, false,
                             [] {}, std::nullopt})}),
        new KitEmptyState(icon("general__search.svg"), QStringLiteral("Nothing found"),
                          QStringLiteral("Try another word."), nullptr, true, true),
        new EmptyWidgetBox(),
    });
}

// Compares the two kinds of avatar on difficult names, one row each, followed by a row of small
// avatars with the recording indicator at its end.
QWidget *avatarsPage()
{
    auto *w = new QWidget;
    auto *grid = new QVBoxLayout(w);
    grid->setContentsMargins(16, 16, 16, 16);
    // The lambda copies the layout pointer, which stays valid because the page widget owns the
    // layout. It takes a vector, since the rows are filled in loops and a braced list could not
    // grow.
    auto addRow = [grid](std::vector<QWidget *> views) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        for (QWidget *v : views)
            row->addWidget(v);
        row->addStretch();
        grid->addLayout(row);
    };
    std::vector<QWidget *> texts;
    // The names cover the cases that matter when initials are taken: spaces around and between
    // words, small letters, an accented first letter, a single word, a single letter and an empty
    // name. One begins with a four-byte UTF-8 character, which takes two QChars, so code that used
    // only the first QChar would cut it in half.
    for (const char *name : {"  ada   lovelace ", "Grace Hopper", "émile zola", "abc", "Bob",
                             "\xF0\x9F\x98\x80 party", "", "Linus", "Q", "Zoe Quinn"})
        texts.push_back(new ZelAvatarText(QString::fromUtf8(name), 48));
    addRow(texts);
    std::vector<QWidget *> letters;
    // These names try the same for the first letter alone: a digit, leading spaces, an empty name,
    // and a flag. The flag consists of two four-byte characters, hence four QChars, which have to
    // stay together to be drawn as one sign.
    for (const char *name : {"Acme", "beta", "7 seas", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA flags",
                             "  zeta", "Orbit", "Umbra", "kilo", "", "Nova"})
        letters.push_back(new LetterAvatar(QString::fromUtf8(name), 48));
    addRow(letters);
    std::vector<QWidget *> small;
    for (const char *name : {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra"})
        small.push_back(new ZelAvatarText(QString::fromUtf8(name), 28));
    small.push_back(new RecordingIndicator);
    addRow(small);
    grid->addStretch();
    return w;
}

// Stacks toasts in a layout as still widgets. The second message is far longer than the others and
// shows how a toast copes with text that does not fit on one line.
QWidget *toastsPage()
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(16);
    for (const QString &message :
         {QStringLiteral("Copied"),
          QStringLiteral("Could not star the event. Check your connection and try again; the "
                         "change was not saved, so the list still shows the old state."),
          QStringLiteral("Link copied to the clipboard")}) {
        KitToast *toast = KitToast::fromContext(w, message);
        // The toast is first laid out for the page width and then frozen at the size that results.
        // In the other order the old size would be fixed, and without the fixed size the column
        // could resize the toast.
        toast->layoutForWidth(kPageWidth);
        toast->setFixedSize(toast->size());
        layout->addWidget(toast, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return w;
}

QWidget *skeletonsPage()
{
    return column({
        band(QStringLiteral("Skeleton boxes"),
             {new KitSkeleton(120, 14, 9999), new KitSkeleton(40, 40, 9999),
              new KitSkeleton(200, 60, 12)}),
        new KitSkeletonRow(40, QMargins(16, 8, 16, 8)),
        new KitSkeletonRows(3, 40, true),
        new KitSkeletonRows(2, 0, false),
        band(QStringLiteral("Recording"), {new RecordingIndicator}),
    });
}

// Shows two floating windows over one host, the first left where it starts and the second moved by
// a drag that is played in code.
QWidget *floatingWindowPage()
{
    auto *host = new QWidget;
    // The host has no layout, as the windows place themselves inside it. Its size is therefore
    // fixed before they are created, so that they have edges to rest against.
    host->setFixedSize(kPageWidth, 420);
    auto *hint = zelMakeLabel(QStringLiteral("The mini window rests in the bottom-right corner; "
                                             "another one peeks from the left edge."),
                              host);
    // Placed by hand for the same reason: 16 from the left and 760 - 32 = 728 wide, which leaves
    // 16 on the right too.
    hint->setGeometry(16, 16, kPageWidth - 32, 40);
    hint->setWordWrap(true);
    // A stand-in for the call's mini view: a dark stage with a participant.
    auto mini = [](const QString &name) {
        auto *stage = new QWidget;
        // The object name limits the style rule to the stage itself. A background without a
        // selector would also apply to the avatar inside.
        stage->setObjectName(QStringLiteral("miniStage"));
        stage->setStyleSheet(QStringLiteral("#miniStage { background: #1A2333; }"));
        auto *layout = new QVBoxLayout(stage);
        layout->addWidget(new ZelAvatarText(name, 56), 0, Qt::AlignCenter);
        return stage;
    };
    // The pointer is not kept, because the host is the parent and deletes the window with itself.
    new FloatingDraggableWidget(mini(QStringLiteral("Ada Lovelace")),
                                FloatingDraggableWidget::Config{}, host);
    auto *peeking = new FloatingDraggableWidget(mini(QStringLiteral("Grace Hopper")),
                                                FloatingDraggableWidget::Config{}, host);
    // The three calls form one drag and have to come in this order: start, a move of 600 to the
    // left and 200 up, then a release with a strong leftward value that sends the window to the
    // left edge.
    peeking->panStart();
    peeking->panUpdate(QPointF(-600, -200));
    peeking->panEnd(QPointF(-3000, 0));
    // Jump far ahead so the spring has come to rest for the picture.
    peeking->setClock([] { return qint64(3600 * 1000); });
    // Called by hand so that the new time takes effect now; the picture does not wait for a timer.
    peeking->tick();
    return host;
}
} // namespace

// The names that a caller can pass to renderPage(), in the order in which the list gives them.
// Nothing checks the list against buildPage(): a name that is missing there yields a null image,
// and a page that is missing here can still be built by name but is not listed.
QStringList pageNames()
{
    return {QStringLiteral("tokens"),
            QStringLiteral("type_scale"),
            QStringLiteral("shadows"),
            QStringLiteral("kit"),
            QStringLiteral("list_kit"),
            QStringLiteral("letter_avatars"),
            QStringLiteral("toasts"),
            QStringLiteral("skeletons"),
            QStringLiteral("floating_window"),
            QStringLiteral("smart_list"),
            QStringLiteral("page_scaffold"),
            QStringLiteral("menus"),
            QStringLiteral("workspace_sidebar"),
            QStringLiteral("actor_row"),
            QStringLiteral("home"),
            QStringLiteral("bottom_sheet"),
            QStringLiteral("modal_popup"),
            QStringLiteral("file_previews"),
            QStringLiteral("screen_share"),
            QStringLiteral("rich_text"),
            QStringLiteral("settings"),
            QStringLiteral("settings_account"),
            QStringLiteral("whats_new_1"),
            QStringLiteral("whats_new_2"),
            QStringLiteral("whats_new_3"),
            QStringLiteral("whats_new_4"),
            QStringLiteral("whats_new_5"),
            QStringLiteral("search"),
            QStringLiteral("people_tab"),
            QStringLiteral("user_info"),
            QStringLiteral("event_info"),
            QStringLiteral("group_chat_create"),
            QStringLiteral("notifications"),
            QStringLiteral("attachments"),
            QStringLiteral("media_viewer"),
            QStringLiteral("linked_actors"),
            QStringLiteral("actor_pickers"),
            QStringLiteral("meeting_connecting"),
            QStringLiteral("meeting_room"),
            QStringLiteral("call_device_picker_dialog"),
            QStringLiteral("call_device_picker_sheet"),
            QStringLiteral("outgoing_call"),
            QStringLiteral("live_captions"),
            QStringLiteral("caption_settings"),
            QStringLiteral("event_panels"),
            QStringLiteral("access_denied"),
            QStringLiteral("event_editor_create"),
            QStringLiteral("event_editor_edit"),
            QStringLiteral("date_picker")};
}

// Matches the name exactly, including case, and returns a new page without a parent, so the caller
// has to give it one or delete it. Each call builds the page afresh, although some pages keep
// static data behind them, such as a clock. An unknown name gives null.
QWidget *buildPage(const QString &name)
{
    if (name == QLatin1String("tokens"))
        return new TokenSwatches;
    if (name == QLatin1String("type_scale"))
        return new TypeScaleSheet;
    if (name == QLatin1String("shadows"))
        return new ShadowSheet;
    if (name == QLatin1String("kit"))
        return kitPage();
    if (name == QLatin1String("list_kit"))
        return listKitPage();
    if (name == QLatin1String("letter_avatars"))
        return avatarsPage();
    if (name == QLatin1String("toasts"))
        return toastsPage();
    if (name == QLatin1String("skeletons"))
        return skeletonsPage();
    if (name == QLatin1String("floating_window"))
        return floatingWindowPage();
    if (name == QLatin1String("smart_list"))
        return smartListPage();
    if (name == QLatin1String("page_scaffold"))
        return pageScaffoldPage();
    if (name == QLatin1String("menus"))
        return menusPage();
    if (name == QLatin1String("workspace_sidebar"))
        return workspaceSidebarPage();
    if (name == QLatin1String("actor_row"))
        return actorRowPage();
    if (name == QLatin1String("home"))
        return homePage();
    if (name == QLatin1String("bottom_sheet"))
        return bottomSheetPage();
    if (name == QLatin1String("modal_popup"))
        return modalPopupPage();
    if (name == QLatin1String("file_previews"))
        return filePreviewsPage();
    if (name == QLatin1String("screen_share"))
        return screenSharePage();
    if (name == QLatin1String("rich_text"))
        return richTextPage();
    if (name == QLatin1String("settings"))
        return settingsPage();
    if (name == QLatin1String("settings_account"))
        return accountPage();
    // The five pages share one branch that matches by prefix, so it must not hide a later name
    // beginning the same way. The prefix has 10 characters, so "whats_new_3" leaves "3" and gives
    // index 2: names count from 1, the index from 0. The rest of the name has to be a number from
    // 1 upwards.
    if (name.startsWith(QLatin1String("whats_new_")))
        return whatsNewPage(name.mid(10).toInt() - 1);
    if (name == QLatin1String("search"))
        return searchPage();
    if (name == QLatin1String("people_tab"))
        return peopleTabPage();
    if (name == QLatin1String("user_info"))
        return userInfoPage();
    if (name == QLatin1String("event_info"))
        return eventInfoPage();
    if (name == QLatin1String("group_chat_create"))
        return groupChatPage();
    if (name == QLatin1String("notifications"))
        return notificationsPage();
    if (name == QLatin1String("attachments"))
        return attachmentsPage();
    if (name == QLatin1String("media_viewer"))
        return mediaViewerPage();
    if (name == QLatin1String("meeting_connecting"))
        return meetingConnectingPage();
    if (name == QLatin1String("meeting_room"))
        return meetingRoomPage();
    if (name == QLatin1String("live_captions"))
        return liveCaptionsPage();
    if (name == QLatin1String("caption_settings"))
        return captionSettingsPage();
    if (name == QLatin1String("call_device_picker_dialog"))
        return callDevicePickerDialogPage();
    if (name == QLatin1String("call_device_picker_sheet"))
        return callDevicePickerSheetPage();
    if (name == QLatin1String("outgoing_call"))
        return outgoingCallPage();
    if (name == QLatin1String("linked_actors"))
        return linkedActorsPage();
    if (name == QLatin1String("actor_pickers"))
        return actorPickersPage();
    if (name == QLatin1String("event_panels"))
        return eventPanelsPage();
    if (name == QLatin1String("access_denied"))
        return accessDeniedPage();
    if (name == QLatin1String("event_editor_create"))
        return eventEditorCreatePage();
    if (name == QLatin1String("event_editor_edit"))
        return eventEditorEditPage();
    if (name == QLatin1String("date_picker"))
        return datePickerPage();
    return nullptr;
}

// Builds the named page, shows it in a window that never reaches the screen, and returns the
// picture. It needs a running QApplication and has to be called on the GUI thread. Because it
// processes events, other pending work of the application may run before it returns.
QImage renderPage(const QString &name, ZelBrightness brightness)
{
    // The window lives on the stack and becomes the parent of all that is added to it, so the page
    // and its wrappers are destroyed on return.
    QWidget root;
    new ZelThemeScope(&root,
                      brightness == ZelBrightness::dark ? ZelTheme::dark() : ZelTheme::light());
    auto *layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    // No minimum size for the window: the offscreen platform cannot take size hints.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // The page is built before it has a parent. A widget that looks up through its parents during
    // construction therefore does not find the theme scope above; it can do so only once it is
    // added below.
    QWidget *page = buildPage(name);
    if (!page)
        return QImage();
    // As in the client, every page sits under a quick-action host.
    layout->addWidget(new qam::QuickActionMenu(new ZelPageBackground(page)));
    // With this attribute show() still delivers show events and makes the widgets visible to Qt,
    // but puts no window on the screen. It must be set before show(). Pages that finish their work
    // when shown, such as the menus page, depend on the event.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    // The size is measured only after the style has been applied to the window and its children,
    // as fonts and paddings change the size hints. Activating the layout then makes it take up the
    // new hints.
    root.ensurePolished();
    layout->activate();
    // A page with wrapped text needs more height the narrower it is, so its height is asked for at
    // the page width. Otherwise the plain size hint will do.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(kPageWidth)
                                                   : root.sizeHint().height();
    // The height has a floor of 200: a page that needs 120 becomes 760 by 200, one that needs 900
    // becomes 760 by 900.
    root.resize(kPageWidth, std::max(200, height));
    root.show();
    // Lets queued work, such as posted layout requests, run after the window has been shown and
    // before it is grabbed. It handles what is pending and does not wait for timers that are due
    // later.
    QApplication::processEvents();
    // The grab draws the window with its children, and the image does not depend on the widgets,
    // so it stays valid after they are gone. At a device pixel ratio of 2 it is 1520 pixels wide,
    // not 760.
    return root.grab().toImage();
}

} // namespace zel::gallery
