/*
 * Builds the smart-form section from one optional draft: an add button when there is none,
 * otherwise the script row, the switches, the expiry and the participant chips. The widgets are
 * made once, in the constructor, and nothing here writes the draft afterwards. Each editing
 * control captures the draft as it was at build time, derives a changed copy and reports it. Edits
 * on one block therefore do not add up: the owner has to build a new block from the reported draft
 * before the next edit. Styling is kept apart in applyTheme, which works on the widgets collected
 * while building.
 */
#include "smart_form_editor_block.h"

#include "app_localizations.h"
#include "date_time_picker.h"
#include "editor_switch.h"
#include "kit_section.h"
#include "utils/clock.h"
#include "zel_flow_layout.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {
using ExpiresFn = std::function<std::optional<QDateTime>()>;

// The list comes in by value, so the draft's own list stays as it was. Removing before appending
// keeps an id from appearing twice: 5 switched on in {3, 5, 7} gives {3, 7, 5}, switched off it
// gives {3, 7}.
QList<qint64> toggled(QList<qint64> ids, qint64 id, bool on)
{
    ids.removeAll(id);
    if (on)
        ids.append(id);
    return ids;
}
} // namespace

// The time is converted to local time first, so an expiry held in UTC reads in the user's own
// zone. The fixed pattern keeps the order of day, month and year the same in every locale.
QString SmartFormEditorBlock::formatExpiry(const QDateTime &time)
{
    static const QString pattern = QStringLiteral("dd.MM.yyyy HH:mm");
    return QLocale().toString(time.toLocalTime(), pattern);
}

// Only one of the two shapes is built. The widget pointers of the other stay null, so callers of
// the accessors must expect null, for example from addButton() when there is a draft.
SmartFormEditorBlock::SmartFormEditorBlock(std::optional<SmartFormDraft> draft,
                                           QList<SmartFormParticipant> participants,
                                           OnChange onChange, std::function<void()> onPick,
                                           Clock *clock, QWidget *parent)
    : ZelWidget(parent)
    , m_draft(std::move(draft))
    , m_participants(std::move(participants))
    , m_onChange(std::move(onChange))
    , m_onPick(std::move(onPick))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("SmartFormEditorBlock"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    QWidget *child = nullptr;
    if (!m_draft) {
        child = new QWidget;
        auto *row = new QHBoxLayout(child);
        row->setContentsMargins(0, 0, 0, 0);
        m_add = new QPushButton(t.smartFormAdd());
        m_add->setObjectName(QStringLiteral("smart-form-add"));
        m_add->setEnabled(bool(m_onPick));
        m_add->setMinimumHeight(40);
        // Calling an empty std::function throws, so the callback is tested here as well as in the
        // enabled state.
        connect(m_add, &QPushButton::clicked, this, [this] {
            if (m_onPick)
                m_onPick();
        });
        row->addWidget(m_add);
        row->addStretch(1);
    } else {
        child = buildDraft();
    }
    auto *section = new KitSection(t.smartFormTitle(), nullptr, child, QMargins(16, 16, 16, 16),
                                   QMargins(0, 4, 0, 4));
    section->setIcon(zelIconPath("files__file_document.svg"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section);
}

// Puts the texts on the left, taking the spare width, and the switch on the right. The labels also
// go into m_labels, from which applyTheme styles them. An empty subtitle makes no label and leaves
// *subtitleLabel untouched, so m_expiryText stays null while there is no expiry.
QWidget *SmartFormEditorBlock::switchRow(const QString &title, const QString &subtitle,
                                         EditorSwitch *toggle, QLabel **subtitleLabel)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = zelMakeLabel(title);
    m_labels << titleLabel;
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *sub = zelMakeLabel(subtitle);
        sub->setWordWrap(true);
        // applyTheme reads this mark to choose the smaller font and the secondary colour.
        sub->setProperty("zelSecondary", true);
        m_labels << sub;
        texts->addWidget(sub);
        if (subtitleLabel)
            *subtitleLabel = sub;
    }
    h->addLayout(texts, 1);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Needs a draft: m_draft is dereferenced without a check, and the constructor calls this only when
// it holds one. It must run once per block, because it appends to m_labels and m_chips, which are
// never cleared.
QWidget *SmartFormEditorBlock::buildDraft()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const SmartFormDraft draft = *m_draft;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The script, with change and remove.
    auto *scriptRow = new QHBoxLayout;
    scriptRow->setSpacing(8);
    scriptRow->addWidget(new ZelIcon(zelIconPath("custom_icons__code.svg"), 20));
    m_title = zelMakeLabel(draft.title.isEmpty() ? t.smartFormScript() : draft.title);
    m_title->setObjectName(QStringLiteral("smart-form-script-title"));
    // With the Ignored policy the width of the text does not count in the layout, so a long script
    // title cannot force the editor wider. The stretch gives the label whatever room the icon and
    // buttons leave.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scriptRow->addWidget(m_title, 1);
    m_change = new QToolButton;
    m_change->setObjectName(QStringLiteral("smart-form-change"));
    m_change->setToolTip(t.smartFormChangeScript());
    m_change->setEnabled(bool(m_onPick));
    m_remove = new QToolButton;
    m_remove->setObjectName(QStringLiteral("smart-form-remove"));
    m_remove->setToolTip(t.smartFormRemove());
    for (QToolButton *b : {m_change, m_remove}) {
        b->setAutoRaise(true);
        b->setIconSize(QSize(20, 20));
        b->setMinimumSize(36, 36);
        scriptRow->addWidget(b);
    }
    connect(m_change, &QToolButton::clicked, this, [this] {
        if (m_onPick)
            m_onPick();
    });
    // No draft at all means the form is removed from the event.
    connect(m_remove, &QToolButton::clicked, this, [this] { emitChange(std::nullopt); });
    column->addLayout(scriptRow);

    // 2.-4. The switches.
    m_autorun = new EditorSwitch(draft.autorun, QStringLiteral("smart-form-autorun"));
    column->addWidget(switchRow(t.smartFormAutorun(), t.smartFormAutorunHint(), m_autorun));
    connect(m_autorun, &EditorSwitch::toggled, this,
            [this, draft](bool on) { emitChange(draft.copyWith(on)); });
    m_fullWidth = new EditorSwitch(draft.fullWidth, QStringLiteral("smart-form-full-width"));
    column->addWidget(switchRow(t.smartFormFullWidth(), QString(), m_fullWidth));
    // The copyWith arguments go by position, as used in this method: autorun, expiry, full width,
    // groups, then users in sixth place. A shifted argument could change another setting.
    connect(m_fullWidth, &EditorSwitch::toggled, this,
            [this, draft](bool on) { emitChange(draft.copyWith(std::nullopt, std::nullopt, on)); });
    // The switch shows whether an expiry exists; the time itself is only the subtitle.
    m_expiry = new EditorSwitch(draft.expires.has_value(), QStringLiteral("smart-form-expiry"));
    column->addWidget(switchRow(t.smartFormExpiration(),
                                draft.expires ? formatExpiry(*draft.expires) : QString(), m_expiry,
                                &m_expiryText));
    // Switching on sets the expiry one hour ahead of the given clock, or of the system clock
    // without one: at 14:20 it becomes 15:20. Switching off sends an empty expiry.
    connect(m_expiry, &EditorSwitch::toggled, this, [this, draft](bool on) {
        const QDateTime now = (m_clock ? m_clock->now() : Clock::system().now()).toLocalTime();
        const std::optional<QDateTime> expires =
            on ? std::optional<QDateTime>(now.addSecs(3600)) : std::nullopt;
        // The expiry is optional itself, so it is wrapped in a function. A function that returns
        // nothing clears it, while the plain nullopt passed by the other edits brings no new
        // expiry.
        emitChange(draft.copyWith(std::nullopt, ExpiresFn([expires] { return expires; })));
    });

    // 5. Another expiry time.
    if (draft.expires) {
        auto *dateRow = new QHBoxLayout;
        m_changeDate = new QPushButton(t.smartFormChangeDate());
        m_changeDate->setObjectName(QStringLiteral("smart-form-change-date"));
        m_changeDate->setFlat(true);
        m_changeDate->setMinimumHeight(40);
        dateRow->addWidget(m_changeDate);
        dateRow->addStretch(1);
        column->addLayout(dateRow);
        const QPointer<SmartFormEditorBlock> self(this);
        // The picker's callback works on copies of the change callback and the draft and never
        // touches this block, so it does not depend on the block still existing when a time is
        // chosen.
        const OnChange onChange = m_onChange;
        connect(m_changeDate, &QPushButton::clicked, this, [this, draft, onChange] {
            DateTimePicker::open(
                this, draft.expires,
                [onChange, draft](QDateTime chosen) {
                    if (onChange)
                        onChange(
                            draft.copyWith(std::nullopt, ExpiresFn([chosen] { return chosen; })));
                },
                m_clock);
        });
    }

    // 6. Who sees it.
    column->addSpacing(8);
    // Two empty lists mean everyone, not nobody: deselecting the last chip leads back to the text
    // for all. Ids without a matching participant count too, although no chip shows them.
    const bool everyone = draft.users.isEmpty() && draft.groups.isEmpty();
    m_availability =
        zelMakeLabel(everyone ? t.smartFormAvailableAll() : t.smartFormAvailableSelected());
    m_availability->setObjectName(QStringLiteral("smart-form-availability"));
    column->addWidget(m_availability);
    column->addSpacing(8);

    // 7. One chip per participant.
    auto *chips = new QWidget;
    auto *flow = new ZelFlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const SmartFormParticipant &who : m_participants) {
        // Users and groups are looked up in separate lists, so a user and a group with the same id
        // are not confused.
        const bool selected =
            who.isGroup ? draft.groups.contains(who.id) : draft.users.contains(who.id);
        // A name from the server: "&" is shown, not taken as a mnemonic.
        auto *chip = new QPushButton(QString(who.name).replace(u'&', QStringLiteral("&&")));
        chip->setObjectName(QStringLiteral("smart-form-chip-%1").arg(who.id));
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setProperty("zelSelected", selected);
        // Only the icon's name is kept here; applyTheme draws it, since its colour depends on the
        // theme and on the checked state.
        chip->setProperty("zelIcon", who.isGroup ? QStringLiteral("custom_icons__team.svg")
                                                 : QStringLiteral("communication__profile.svg"));
        chip->setMinimumHeight(32);
        // clicked() is not emitted by setChecked(), so building the chips reports no change. The
        // argument is the state after the click.
        connect(chip, &QPushButton::clicked, this, [this, draft, who](bool on) {
            if (who.isGroup)
                emitChange(draft.copyWith(std::nullopt, std::nullopt, std::nullopt,
                                          toggled(draft.groups, who.id, on)));
            else
                emitChange(draft.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                          std::nullopt, toggled(draft.users, who.id, on)));
        });
        m_chips << chip;
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return box;
}

// Removal, the switches and the chips report through here. The callback may lead to this block
// being replaced, so no member may be used after the call. Without a callback the edit is dropped.
void SmartFormEditorBlock::emitChange(std::optional<SmartFormDraft> next) const
{
    // The editor rebuilds this block from the new draft: call a copy.
    const OnChange onChange = m_onChange;
    if (onChange)
        onChange(std::move(next));
}

// Handles both shapes of the block, hence the null checks. The icons are drawn in a theme colour
// and must be made again when it changes. The title and the availability text are not in m_labels
// and get their own styles.
void SmartFormEditorBlock::applyTheme()
{
    const ZelColors &c = zel();
    const ZelTextTheme &text = zelText();
    const QColor icon = c.icon.q();
    if (m_add)
        m_add->setIcon(editorIcon("math__sign_plus.svg", 18, c.textPrimary.q()));
    if (m_change)
        m_change->setIcon(editorIcon("interface__swap.svg", 20, icon));
    if (m_remove)
        m_remove->setIcon(editorIcon("interface__close.svg", 20, icon));
    if (m_changeDate)
        m_changeDate->setIcon(editorIcon("general__calendar_1.svg", 18, c.primary.accent.q()));
    if (m_title)
        zelStyleLabel(m_title, text.bodyLarge.withWeight(500), c.textStrong);
    for (QLabel *label : m_labels)
        zelStyleLabel(label,
                      label->property("zelSecondary").toBool() ? text.bodySmall : text.bodyLarge,
                      label->property("zelSecondary").toBool() ? c.textSecondary : c.textPrimary);
    if (m_availability)
        zelStyleLabel(m_availability, text.labelLarge, c.textPrimary);
    for (QPushButton *chip : m_chips) {
        const bool on = chip->isChecked();
        // The temporary byte array lives until the whole statement ends, so the pointer from
        // constData() stays valid during the call.
        chip->setIcon(editorIcon(chip->property("zelIcon").toString().toLatin1().constData(), 16,
                                 on ? c.primary.textStrong.q() : c.icon.q()));
        // HexArgb keeps the alpha channel, so translucent theme colours stay translucent in the
        // style sheet.
        chip->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 8px; padding: 4px 10px; }")
                .arg(on ? c.primary.subtle.q().name(QColor::HexArgb)
                        : QStringLiteral("transparent"),
                     (on ? c.primary.textStrong : c.textPrimary).q().name(QColor::HexArgb),
                     (on ? c.primary.border : c.border).q().name(QColor::HexArgb)));
    }
}

} // namespace zel
