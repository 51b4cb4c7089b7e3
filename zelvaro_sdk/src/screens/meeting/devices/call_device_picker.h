#pragma once

#include "screens/meeting/devices/call_device.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace zel {

class CallDeviceField;
class CallDevicesController;
class LiveKitMicLevelSource;
class MicLevelRow;
class ZelModalSheet;

// The "Audio & video" panel: one field per device kind, the microphone's
// level under its field. Rebuilt whenever what the controller shows changes;
// starts the controller's opening and the meter, and leaves the meter's stop
// to whoever closes it. While open it lists the devices again every two
// seconds: not every platform reports a device plugged in or taken away, and
// the open panel follows them all the same.
class CallDevicePickerPanel : public ZelWidget
{
    Q_OBJECT
public:
    using Toast = std::function<void(const QString &message)>;

    CallDevicePickerPanel(CallDevicesController *controller, LiveKitMicLevelSource *level,
                          Toast toast, Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~CallDevicePickerPanel() override;

    CallDeviceField *field(CallDeviceKind kind) const;
    MicLevelRow *micLevel() const { return m_micLevel; }
    // Runs the panel's choice of a device (the fields' action).
    QCoro::Task<> choose(CallDevice device);

    static constexpr int kDialogMaxWidth = 420;
    static constexpr int kRelistMs = 2000;

    // As a dialog the panel paints its own rounded surface (a sheet's panel
    // paints one for it).
    void setDialogSurface(bool dialog);
    // The height the whole column needs.
    QSize sizeHint() const override;

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void scheduleRelist();
    QCoro::Task<> relist();

    QPointer<CallDevicesController> m_controller;
    QPointer<LiveKitMicLevelSource> m_level;
    Toast m_toast;
    QLabel *m_title;
    QWidget *m_body;
    QVBoxLayout *m_groups;
    bool m_dialog = false;
    Clock &m_clock;
    Clock::TimerId m_relistTimer = 0;
    // What the fields show, to rebuild them (and close an open list) only
    // when it changed.
    QString m_shown;
    QList<CallDeviceField *> m_fields;
    MicLevelRow *m_micLevel = nullptr;
};

// How the picker opens: by the window's size class, or as one form always
// (the component gallery shows both).
enum class CallDevicePickerForm { byWindow, dialog, sheet };

// Opens the picker over the context's window: a dialog at most 420 px wide,
// or a bottom sheet with a drag handle in a compact window. Returns the open
// sheet at once.
ZelModalSheet *openCallDevicePicker(QWidget *context, CallDevicesController *controller,
                                    LiveKitMicLevelSource *level,
                                    CallDevicePickerForm form = CallDevicePickerForm::byWindow,
                                    Clock &clock = Clock::system());
// Opens the picker and completes when it closed and its meter stopped.
QCoro::Task<> showCallDevicePicker(QWidget *context, CallDevicesController *controller,
                                   LiveKitMicLevelSource *level, Clock &clock = Clock::system());

} // namespace zel
