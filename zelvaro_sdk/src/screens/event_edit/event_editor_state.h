#pragma once

#include "core/ui/file_picker_result.h"
#include "editor_dates.h"
#include "models/access_user.h"
#include "models/zel_actor_ref.h"
#include "models/zel_link.h"
#include "widgets/smart_form/smart_form_draft.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zel {

class AppLocalizations;

// What the event editor holds besides its four text fields until the user
// saves.
struct EventEditorState
{
    bool scheduleMeeting = false;
    bool saving = false;
    QList<AccessUserWithPrivs> shareList;
    QList<FilePickerResult> pickedFiles;
    QList<ZelActorRef> wantedLinks;
    std::optional<QList<ZelLinkedActor>> loadedLinks;
    bool linksLoading = false;
    std::optional<QString> linksError;
    bool linksUnsupported = false;
    std::optional<SmartFormDraft> initialSmartForm;
    std::optional<SmartFormDraft> currentSmartForm;
    QDateTime openingTime;
    bool editing = false;
    // The instants behind the date fields' texts (the stored ones when
    // editing, then each value the picker reports).
    std::optional<EditorDateValue> startValue;
    std::optional<EditorDateValue> endValue;

    // New rights of one user from the rights dialog: all off leaves the
    // current user as they are and removes anybody else; otherwise the
    // user's first entry takes them in place.
    void applyPrivs(const ZelUser &user, const AccessUserPrivs &privs, qint64 currentUserId);
    // Users picked in the invite dialog with one set of rights; with every
    // right off the dialog reads "Remove", so nobody is added.
    void invite(const QList<ZelUser> &users, const AccessUserPrivs &privs);
    // Appends a picked actor unless it is wanted already; true when added.
    bool addWantedLink(const ZelActorRef &ref);
    // The draft after picking a script: the current one for the same script,
    // else a new draft with the defaults.
    static SmartFormDraft draftForScript(const std::optional<SmartFormDraft> &current,
                                         const ZelActorRef &script);

    static QString roleLabel(const AccessUserPrivs &privs, const AppLocalizations &t);
};

} // namespace zel
