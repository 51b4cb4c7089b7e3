#pragma once

#include "screens/settings/release_note.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>
#include <memory>

class QWidget;

namespace zel {

enum class WhatsNewTrigger { autoCheck, settings };
enum class WhatsNewCloseAction { done, skip };

// The highest note version the user has closed ("whats_new_seen_version").
class SharedPrefsWhatsNewStore
{
public:
    virtual ~SharedPrefsWhatsNewStore() = default;
    virtual std::optional<QString> lastSeenVersion() const;
    virtual void setLastSeenVersion(const QString &version);
};

// One showing of a note: the pages seen and the first close.
class WhatsNewSession
{
public:
    WhatsNewSession(ReleaseNote note, std::function<void(const QString &version)> persist);
    const ReleaseNote &note() const { return m_note; }
    // Every showing of a page reports it; the set keeps distinct pages.
    void pageShown(int index);
    // Only the first close counts.
    void close(WhatsNewCloseAction action);
    bool isClosed() const { return m_closed; }
    int pagesSeen() const { return int(m_pages.size()); }

private:
    ReleaseNote m_note;
    std::function<void(const QString &)> m_persist;
    QSet<int> m_pages;
    bool m_closed = false;
};

// Offers the newest release note once (asked by the home screen on each
// start) and shows it on demand from the settings.
class WhatsNewController
{
public:
    using Sheet =
        std::function<QCoro::Task<>(QWidget *context, ReleaseNote note, WhatsNewSession *session)>;
    struct Deps
    {
        QList<ReleaseNote> notes = releaseNotes();
        std::shared_ptr<SharedPrefsWhatsNewStore> store;
        std::function<QCoro::Task<QString>()> packageVersion;
        std::function<bool()> callActive;
        std::function<bool()> updateGate;
        Sheet sheet;
    };
    explicit WhatsNewController(Deps deps);

    // None while a sheet is being presented; completes once a shown sheet closed.
    QCoro::Task<std::optional<WhatsNewDecision>> maybeShowAuto(QWidget *context);
    QCoro::Task<> showFromSettings(QWidget *context);
    bool isPresenting() const { return m_presenting; }

private:
    QCoro::Task<std::optional<QString>> readVersion();
    QCoro::Task<> present(QWidget *context, ReleaseNote note, WhatsNewTrigger trigger);
    void persist(const QString &version);

    Deps m_deps;
    bool m_presenting = false;
};

// The process-wide controller.
WhatsNewController &appWhatsNew();

// A bottom sheet in a compact window, a dialog otherwise; completes when closed.
QCoro::Task<> showWhatsNewSheet(QWidget *context, ReleaseNote note, WhatsNewSession *session);

} // namespace zel
