#pragma once

#include "widgets/smart_form/smart_form_draft.h"
#include "zel_widget.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace zel {

class Clock;
class EditorSwitch;

// The smart-form section of the event editor. It holds no state: every edit
// hands a new draft (none removes the form) to the change callback, and the
// editor builds the block anew with it. Without a pick callback (no scripts
// form in the workspace) adding and changing the script are disabled;
// removing and the settings still work.
class SmartFormEditorBlock : public ZelWidget
{
    Q_OBJECT
public:
    using OnChange = std::function<void(std::optional<SmartFormDraft>)>;

    SmartFormEditorBlock(std::optional<SmartFormDraft> draft,
                         QList<SmartFormParticipant> participants, OnChange onChange,
                         std::function<void()> onPick, Clock *clock = nullptr,
                         QWidget *parent = nullptr);

    // The shared expiry text, "dd.MM.yyyy HH:mm".
    static QString formatExpiry(const QDateTime &time);

    const std::optional<SmartFormDraft> &draft() const { return m_draft; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *changeButton() const { return m_change; }
    QToolButton *removeButton() const { return m_remove; }
    QLabel *scriptTitle() const { return m_title; }
    EditorSwitch *autorunSwitch() const { return m_autorun; }
    EditorSwitch *fullWidthSwitch() const { return m_fullWidth; }
    EditorSwitch *expirySwitch() const { return m_expiry; }
    QLabel *expiryText() const { return m_expiryText; }
    QPushButton *changeDateButton() const { return m_changeDate; }
    QLabel *availability() const { return m_availability; }
    QList<QPushButton *> chips() const { return m_chips; }

protected:
    void applyTheme() override;

private:
    QWidget *buildDraft();
    QWidget *switchRow(const QString &title, const QString &subtitle, EditorSwitch *toggle,
                       QLabel **subtitleLabel = nullptr);
    void emitChange(std::optional<SmartFormDraft> next) const;

    std::optional<SmartFormDraft> m_draft;
    QList<SmartFormParticipant> m_participants;
    OnChange m_onChange;
    std::function<void()> m_onPick;
    Clock *m_clock;
    QPushButton *m_add = nullptr;
    QToolButton *m_change = nullptr;
    QToolButton *m_remove = nullptr;
    QLabel *m_title = nullptr;
    EditorSwitch *m_autorun = nullptr;
    EditorSwitch *m_fullWidth = nullptr;
    EditorSwitch *m_expiry = nullptr;
    QLabel *m_expiryText = nullptr;
    QPushButton *m_changeDate = nullptr;
    QLabel *m_availability = nullptr;
    QList<QPushButton *> m_chips;
    QList<QLabel *> m_labels;
};

} // namespace zel
