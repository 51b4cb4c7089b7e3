/*
 * Builds the panel for choosing call devices and opens it as a dialog or a bottom sheet. The
 * fields are a snapshot of the controller: its changed() signal leads to rebuild(), a chosen
 * device goes through choose() to the controller, and a timer runs relist() to look for devices
 * again. The controller and the level meter are held weakly, because either can go away while a
 * coroutine waits. The panel starts the meter but does not stop it: showCallDevicePicker() does so
 * after the sheet ends, and a direct caller of openCallDevicePicker() has to do it itself.
 */
#include "screens/meeting/devices/call_device_picker.h"

#include "app_localizations.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/devices/mic_level_row.h"
#include "theme/zel_breakpoints.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/shared_result.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_localization_scope.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace zel {

// Both controller and level may be null; without a controller the panel has a title but no fields
// and never polls. The clock is kept by reference and must outlive the panel.
CallDevicePickerPanel::CallDevicePickerPanel(CallDevicesController *controller,
                                             LiveKitMicLevelSource *level, Toast toast,
                                             Clock &clock, QWidget *parent)
    : ZelWidget(parent)
    , m_controller(controller)
    , m_level(level)
    , m_toast(std::move(toast))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("call-device-picker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    m_title = zelMakeLabel(QString());
    m_title->setObjectName(QStringLiteral("call-device-title"));
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_title);
    m_groups = new QVBoxLayout;
    m_groups->setSpacing(16);
    column->addLayout(m_groups);
    // Takes up spare height so the groups stay at the top.
    column->addStretch(1);
    scroll->setWidget(m_body);
    // The column shows the surface under it.
    m_body->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Connected before opened() is called, so the change its listing announces reaches rebuild().
    if (controller)
        connect(controller, &CallDevicesController::changed, this, &CallDevicePickerPanel::rebuild);
    // Shows what the controller already knows at once; the listing started below fills in the rest
    // later.
    rebuild();
    retranslate();
    if (controller)
        detached(controller->opened(), QStringLiteral("device picker"));
    if (level)
        detached(level->start(), QStringLiteral("device picker"));
    scheduleRelist();
}

CallDevicePickerPanel::~CallDevicePickerPanel()
{
    // The timer's callback holds a bare this, so a pending one must not fire after the panel is
    // destroyed.
    if (m_relistTimer)
        m_clock.cancelTimer(std::exchange(m_relistTimer, 0));
}

// Arms a single wait. The next one is armed only when relist() has finished, so a slow listing
// stretches the interval instead of overlapping with another.
void CallDevicePickerPanel::scheduleRelist()
{
    if (!m_controller)
        return;
    m_relistTimer = m_clock.startTimer(kRelistMs, [this] {
        // Cleared first, so the destructor does not cancel a timer that has already fired.
        m_relistTimer = 0;
        detached(relist(), QStringLiteral("device picker"));
    });
}

QCoro::Task<> CallDevicePickerPanel::relist()
{
    QPointer<CallDevicePickerPanel> self(this);
    QPointer<CallDevicesController> controller = m_controller;
    // Returning without a new wait ends the polling for good once the controller is gone or
    // disposed.
    if (!controller || controller->isDisposed())
        co_return;
    // As a hot-plug: a device in use that went is replaced as when the
    // platform reports it. The next listing waits for this one.
    QCoro::Task<> listing = controller->refresh(true);
    co_await std::move(listing);
    // The panel may have been closed during the listing, so its members are touched only if it
    // still exists.
    if (self)
        scheduleRelist();
}

// Gives null when there is no field of that kind, as in a panel without a controller.
CallDeviceField *CallDevicePickerPanel::field(CallDeviceKind kind) const
{
    for (CallDeviceField *f : m_fields)
        if (f->kind() == kind)
            return f;
    return nullptr;
}

void CallDevicePickerPanel::rebuild()
{
    // A text key of everything the fields display. A microphone group might give
    // "mic|usb1|-|default=Built-in|usb1=Headset", with "b" in place of "-" while a switch runs, so
    // a new label, order, selection or busy state counts as a change.
    QString shown;
    if (m_controller) {
        for (CallDeviceKind kind : CallDevicesController::kinds()) {
            const std::optional<CallDevice> selected = m_controller->selected(kind);
            shown += callDeviceKindName(kind) + u'|' + (selected ? selected->id : QString()) +
                     u'|' + (m_controller->busy(kind) ? u'b' : u'-');
            for (const CallDevice &d : m_controller->devices(kind))
                shown += u'|' + d.id + u'=' + d.label;
            shown += u'\n';
        }
    }
    // Nothing the fields show changed (a listing found the same devices):
    // an open list stays open.
    if (shown == m_shown && !m_fields.isEmpty())
        return;
    m_shown = shown;
    // The widgets are deleted later and not at once, because this can run beneath a tap handled by
    // one of them. The layout items are no QObjects and are deleted directly.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old fields exist until the event loop deletes them, so the list is emptied now to keep
    // field() from returning one.
    m_fields.clear();
    m_micLevel = nullptr;
    if (!m_controller)
        return;
    QPointer<CallDevicePickerPanel> self(this);
    for (CallDeviceKind kind : CallDevicesController::kinds()) {
        const QList<CallDevice> devices = m_controller->devices(kind);
        const bool busy = m_controller->busy(kind);
        auto *group = new QWidget;
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(10);
        // The field opens only when there is a choice: with one device it is disabled, with two it
        // is enabled, and during a switch it is disabled whatever the count.
        auto *field = new CallDeviceField(
            kind, devices, m_controller->selected(kind), !busy && devices.size() > 1, busy,
            [self](const CallDevice &device) {
                if (self)
                    detached(self->choose(device), QStringLiteral("device picker"));
            });
        groupColumn->addWidget(field);
        m_fields << field;
        if (kind == CallDeviceKind::mic) {
            m_micLevel = new MicLevelRow(m_level);
            groupColumn->addWidget(m_micLevel);
        }
        m_groups->addWidget(group);
    }
}

// Takes the device by value, so the coroutine still has it after the wait, when the menu entry it
// came from may be gone.
QCoro::Task<> CallDevicePickerPanel::choose(CallDevice device)
{
    QPointer<CallDevicePickerPanel> self(this);
    QPointer<CallDevicesController> controller = m_controller;
    if (!controller)
        co_return;
    QCoro::Task<bool> selecting = controller->select(device);
    const bool ok = co_await std::move(selecting);
    if (!self)
        co_return;
    // Only a failure is announced; a successful switch shows in the rebuilt field.
    if (!ok) {
        if (m_toast)
            m_toast(callDeviceFailedMessage(device.kind));
        co_return;
    }
    // Done after the switch has succeeded, so the meter starts again with the new microphone in
    // place. Cameras and outputs leave it alone.
    if (device.kind == CallDeviceKind::mic && m_level)
        co_await m_level->restart();
}

void CallDevicePickerPanel::setDialogSurface(bool dialog)
{
    m_dialog = dialog;
    update();
}

QSize CallDevicePickerPanel::sizeHint() const
{
    // Asks the body and not the scroll area, whose own size hint is capped by Qt and would not
    // follow a tall column.
    return QSize(kDialogMaxWidth, m_body->sizeHint().height());
}

void CallDevicePickerPanel::paintEvent(QPaintEvent *)
{
    // In a sheet the surface comes from the sheet, so the panel paints nothing itself.
    if (!m_dialog)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, zel().surfaceRaised.q());
    p.setPen(zel().border.q());
    p.drawPath(path);
}

void CallDevicePickerPanel::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleLarge, zel().textPrimary);
}

void CallDevicePickerPanel::retranslate()
{
    m_title->setText(ZelL10nContext::l10n(this).devicesTitle());
    m_title->setAccessibleName(m_title->text());
}

ZelModalSheet *openCallDevicePicker(QWidget *context, CallDevicesController *controller,
                                    LiveKitMicLevelSource *level, CallDevicePickerForm form,
                                    Clock &clock)
{
    auto *panel = new CallDevicePickerPanel(controller, level, AppToast::toaster(context), clock);
    ZelModalSheet::Options options;
    options.maxWidth = 0;
    // The window's size class counts only for byWindow; the other two forms are used as asked,
    // even in a compact window.
    const bool sheet = form == CallDevicePickerForm::byWindow
                           ? ZelBreakpoints::of(context) == ZelWindowSize::compact
                           : form == CallDevicePickerForm::sheet;
    if (sheet) {
        // A sheet as tall as the panel needs, with its drag handle.
        options.surface = true;
        options.draggable = true;
        options.topGap = 24;
    } else {
        panel->setDialogSurface(true);
        // Polished before it is measured, because the dialog's height is fixed from the size hint
        // read just below.
        panel->ensurePolished();
        options.surface = false;
        options.centeredSize =
            QSize(CallDevicePickerPanel::kDialogMaxWidth, panel->sizeHint().height());
        options.draggable = false;
    }
    return ZelModalSheet::open(context, panel, options);
}

QCoro::Task<> showCallDevicePicker(QWidget *context, CallDevicesController *controller,
                                   LiveKitMicLevelSource *level, Clock &clock)
{
    // The meter may be destroyed while the picker is open, so it is tracked weakly across the
    // wait.
    QPointer<LiveKitMicLevelSource> meter(level);
    ZelModalSheet *sheet =
        openCallDevicePicker(context, controller, level, CallDevicePickerForm::byWindow, clock);
    // A missing or already closed sheet would never report its end, so the wait is skipped and the
    // meter is stopped right away.
    if (sheet && !sheet->isClosed()) {
        // Closed, or gone with its window.
        SharedResult<bool> ended;
        QObject::connect(sheet, &ZelModalSheet::closed, sheet,
                         [ended]() mutable { ended.setValue(true); });
        // Covers a sheet deleted without being closed, for instance with its parent window;
        // otherwise the wait would not end and the meter would keep running.
        QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
        co_await ended;
    }
    if (meter)
        co_await meter->stop();
}

} // namespace zel
