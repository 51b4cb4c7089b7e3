/*
 * Draws the labelled drop-down for one device kind and the pop-up list under it. CallDeviceField
 * keeps the data given to its constructor and builds a CallDeviceDropField, which reads that data
 * back through its owner when it paints and calls openMenu() on a tap. openMenu() builds a
 * CallDeviceMenu with one entry per device, and a tapped entry closes the menu before it runs the
 * caller's action with its device. Nothing here changes the selection itself: a different device
 * shows only once the caller builds a new field.
 */
#include "screens/meeting/devices/call_device_field.h"

#include "app_localizations.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kIconSize = 20;
constexpr int kPad = 12;

QString kindLabel(const AppLocalizations &t, CallDeviceKind kind)
{
    switch (kind) {
    case CallDeviceKind::mic:
        return t.devicesMicrophone();
    case CallDeviceKind::camera:
        return t.devicesCamera();
    case CallDeviceKind::output:
        return t.devicesAudioOutput();
    }
    return {};
}

// A small turning arc; it is only shown while a switch runs.
class CallDeviceSpinner : public ZelWidget
{
public:
    explicit CallDeviceSpinner(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("call-device-spinner"));
        setFixedSize(16, 16);
        // Ticks for as long as the widget lives. At 30 degrees per 80 ms tick, a full turn takes
        // 12 ticks, or 960 ms.
        startTimer(80);
    }

protected:
    void timerEvent(QTimerEvent *) override
    {
        m_angle = (m_angle + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(zel().textSecondary.q(), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // makes the arc turn clockwise. The 270 degree sweep leaves a quarter open, and the 2 px
        // inset keeps the round pen inside the 16 px widget.
        p.drawArc(QRectF(2, 2, 12, 12), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

// One entry of the pop-up.
class CallDeviceMenuEntry : public ZelWidget
{
public:
    // Created without a parent; the menu's layout adopts the entry when it is added. The selected
    // state is fixed here, so a new selection needs a new entry.
    CallDeviceMenuEntry(const CallDevice &device, bool selected, std::function<void()> action)
        : m_selected(selected)
    {
        setObjectName(QStringLiteral("call-device-option"));
        setMinimumHeight(CallDeviceField::kFieldHeight);
        setTapAction(std::move(action));
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the entry when the pointer enters or leaves, which paintEvent() relies
        // on because it tests underMouse().
        setAttribute(Qt::WA_Hover);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kPad, 4, kPad, 4);
        row->setSpacing(8);
        m_label = zelMakeLabel(device.label);
        m_label->setWordWrap(true);
        m_label->setObjectName(QStringLiteral("call-device-option-label"));
        row->addWidget(m_label, 1);
        // Unselected entries have no check label at all, so m_check stays null and the later uses
        // have to test it.
        if (selected) {
            m_check = new QLabel;
            m_check->setObjectName(QStringLiteral("call-device-option-check"));
            m_check->setFixedSize(kIconSize, kIconSize);
            row->addWidget(m_check);
        }
        setAccessibleName(device.label);
        retranslate();
    }
    bool isSelectedEntry() const { return m_selected; }

protected:
    void applyTheme() override
    {
        // The style goes on first because the height limit below is computed from the label's
        // font.
        zelStyleLabel(m_label, zelText().bodyMedium, zel().textPrimary);
        // Two lines at most, the rest cut.
        const QFontMetrics fm(m_label->font());
        m_label->setMaximumHeight(fm.lineSpacing() * 2);
        // The theme colour and the screen's pixel ratio are baked into the pixmap, so it is
        // rendered here with the theme and not once in the constructor.
        if (m_check)
            m_check->setPixmap(QPixmap::fromImage(
                ZelIconAssets::render(zelIconPath("interface__check.svg"), kIconSize,
                                      zel().textPrimary.q(), devicePixelRatioF())));
    }
    void retranslate() override
    {
        if (m_check)
            m_check->setAccessibleName(ZelL10nContext::l10n(this).commonSelected());
        setAccessibleDescription(m_selected ? ZelL10nContext::l10n(this).commonSelected()
                                            : QString());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_selected)
            p.fillRect(rect(), zel().surfaceSelected.q());
        // Painted after the selection fill, so a selected entry under the pointer gets both.
        if (underMouse())
            p.fillRect(rect(), zel().hoverOverlay.q());
    }

private:
    QLabel *m_label;
    QLabel *m_check = nullptr;
    bool m_selected;
};
} // namespace

// The drop-down part: icon, the device's label, the trailing mark.
class CallDeviceDropField : public ZelWidget
{
public:
    // Runs inside the owner's constructor, so it may only read what the owner's initializer list
    // has already set: the kind, enabled and busy values. Those values do not change afterwards,
    // which is why the focus policy, spinner and tap action are decided once here.
    explicit CallDeviceDropField(CallDeviceField *owner)
        : ZelWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("call-device-field-") + callDeviceKindName(owner->kind()));
        setMinimumHeight(CallDeviceField::kFieldHeight);
        setEnabled(owner->isFieldEnabled());
        setFocusPolicy(owner->isFieldEnabled() ? Qt::StrongFocus : Qt::NoFocus);
        if (owner->isBusy()) {
            m_spinner = new CallDeviceSpinner(this);
        }
        // The bare owner pointer is enough because the owner is this widget's parent and so
        // outlives it.
        if (owner->isFieldEnabled())
            setTapAction([owner] { owner->openMenu(); });
    }

protected:
    // The spinner sits in no layout and is placed by hand at the trailing edge. In a 300 by 44
    // field it goes to x = 300 - 12 - 16 = 272 and y = 14.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_spinner)
            m_spinner->move(width() - kPad - m_spinner->width(),
                            (height() - m_spinner->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px border on pixel centres and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, zel().fieldFill.q());
        p.setPen(QPen(hasFocus() ? zel().borderStrong.q() : zel().border.q(), 1));
        p.drawPath(path);

        // A field that is disabled because a switch is running keeps the strong colour; only one
        // that is disabled and idle is dimmed.
        const bool strong = m_owner->isFieldEnabled() || m_owner->isBusy();
        const QColor text = strong ? zel().textPrimary.q() : zel().textSecondary.q();
        const double dpr = devicePixelRatioF();
        const int iconY = (height() - kIconSize) / 2;
        p.drawImage(QRect(kPad, iconY, kIconSize, kIconSize),
                    ZelIconAssets::render(m_owner->iconName(), kIconSize, text, dpr));
        // The text gets what the icon and the mark leave over. In a 300 px field with a mark,
        // right goes from 288 to 264 and left is 12 + 20 + 10 = 42, so the text has 222 px;
        // without a mark it has 246.
        int right = width() - kPad;
        const QString mark = m_owner->trailing();
        if (mark == QLatin1String("arrow")) {
            p.drawImage(QRect(right - 16, (height() - 16) / 2, 16, 16),
                        ZelIconAssets::render(zelIconPath("arrow__arrow_down_2.svg"), 16,
                                              zel().textSecondary.q(), dpr));
            right -= 16 + 8;
        } else if (mark == QLatin1String("spinner")) {
            // Only the room is kept free here, since the spinner is a child widget that paints
            // itself.
            right -= 16 + 8;
        }
        const int left = kPad + kIconSize + 10;
        const QFont font = zelText().bodyMedium.font();
        p.setFont(font);
        p.setPen(text);
        // The lower limit of zero keeps the width from going negative in a field narrower than its
        // icon and mark.
        const QRect textRect(left, 0, qMax(0, right - left), height());
        p.drawText(
            textRect, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(font).elidedText(m_owner->shownText(), Qt::ElideRight, textRect.width()));
    }

private:
    CallDeviceField *m_owner;
    CallDeviceSpinner *m_spinner = nullptr;
};

// An enabled flag and a busy flag are passed separately, and openMenu() and trailing() both let
// busy win when both are set.
CallDeviceField::CallDeviceField(CallDeviceKind kind, QList<CallDevice> devices,
                                 std::optional<CallDevice> selected, bool enabled, bool busy,
                                 Chosen onChosen, QWidget *parent)
    : ZelWidget(parent)
    , m_kind(kind)
    , m_devices(std::move(devices))
    , m_selected(std::move(selected))
    , m_enabled(enabled)
    , m_busy(busy)
    , m_onChosen(std::move(onChosen))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label = zelMakeLabel(QString());
    m_label->setObjectName(QStringLiteral("call-device-label"));
    column->addWidget(m_label);
    m_field = new CallDeviceDropField(this);
    column->addWidget(m_field);
    // Has to come after both children exist, because it sets the label's text and the drop field's
    // accessible name.
    retranslate();
}

QWidget *CallDeviceField::dropField() const
{
    return m_field;
}

// No selection is a valid state and reads as the system default in the current language.
QString CallDeviceField::shownText() const
{
    if (m_selected)
        return m_selected->label;
    return ZelL10nContext::l10n(this).devicesSystemDefault();
}

QString CallDeviceField::trailing() const
{
    if (m_busy)
        return QStringLiteral("spinner");
    return m_enabled ? QStringLiteral("arrow") : QString();
}

QString CallDeviceField::iconName() const
{
    switch (m_kind) {
    case CallDeviceKind::mic:
        return zelIconPath("media__microphone.svg");
    case CallDeviceKind::camera:
        return zelIconPath("media__camera_video.svg");
    case CallDeviceKind::output:
        return zelIconPath("media__volume_up.svg");
    }
    return {};
}

// Returns true only when a new pop-up was shown. A pop-up still open from an earlier call is
// closed first, so two never stay open together.
bool CallDeviceField::openMenu()
{
    if (!m_enabled || m_busy)
        return false;
    if (m_menu)
        m_menu->close();
    // The callback lives in the menu's entries, so it tracks the field weakly and does nothing if
    // the field is gone by then.
    QPointer<CallDeviceField> self(this);
    m_menu = new CallDeviceMenu(
        m_devices, m_selected,
        [self](const CallDevice &device) {
            if (!self)
                return;
            // Closing only schedules the menu's deletion, so the entry whose tap is being handled
            // still exists while the rest of this callback runs.
            if (self->m_menu)
                self->m_menu->close();
            // The action may rebuild the picker and with it this field.
            const Chosen action = self->m_onChosen;
            // Running the local copy keeps the callback alive even if the field that stored it is
            // deleted meanwhile. An empty callback is skipped.
            if (action)
                action(device);
        },
        this);
    // The menu frees itself after closing, and m_menu, being a QPointer, then turns null.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    // As wide as the field but at least 240 px: a 200 px field gives 240, a 300 px field 300. The
    // width is fixed before adjustSize() so that the height is worked out for labels wrapped at
    // that width.
    m_menu->setFixedWidth(qMax(kMenuMinWidth, m_field->width()));
    m_menu->adjustSize();
    // A pop-up is a top-level window, so its position is in screen coordinates; it opens 4 px
    // below the field.
    m_menu->move(m_field->mapToGlobal(QPoint(0, m_field->height() + 4)));
    m_menu->show();
    return true;
}

void CallDeviceField::applyTheme()
{
    zelStyleLabel(m_label, zelText().labelLarge, zel().textSecondary);
}

void CallDeviceField::retranslate()
{
    const QString label = kindLabel(ZelL10nContext::l10n(this), m_kind);
    m_label->setText(label);
    // Label and field are announced as one element.
    m_field->setAccessibleName(label + QStringLiteral(", ") + shownText());
    m_label->setAccessibleName(QString());
    update();
}

// Each entry's action holds its own copy of the callback and the device, so the menu does not
// depend on the caller's list after construction.
CallDeviceMenu::CallDeviceMenu(const QList<CallDevice> &devices,
                               const std::optional<CallDevice> &selected,
                               std::function<void(const CallDevice &)> onChosen, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("call-device-menu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (const CallDevice &device : devices) {
        // Compared by id alone, so a device whose label has changed still gets its check. With no
        // selection, no entry is checked.
        const bool isSelected = selected && selected->id == device.id;
        auto *entry =
            new CallDeviceMenuEntry(device, isSelected, [onChosen, device] { onChosen(device); });
        // The layout makes the entry a child of the menu, which then deletes it; m_entries only
        // refers to it.
        column->addWidget(entry);
        m_entries << entry;
    }
}

void CallDeviceMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ZelColors &c = ZelThemeContext::zel(this);
    p.fillRect(rect(), c.surfaceRaised.q());
    p.setPen(c.border.q());
    // A 1 px outline drawn by drawRect() ends one pixel beyond the given width and height, so the
    // rectangle is shrunk by one to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace zel
