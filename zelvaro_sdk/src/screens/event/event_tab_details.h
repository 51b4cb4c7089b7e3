#pragma once

#include "api/api_failure.h"
#include "models/zel_reaction.h"
#include "widgets/access/invites_widget.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace zel {

class AppLocalizations;
class DescriptionSpeaker;
class DetailsAttachments;
class DetailsContent;
class EmptyWidgetBox;
class EventParticipantsCard;
class EventReactionBar;
class SmartFormPanel;
class SpeechBar;
class ZelActor;
class ZelModalSheet;

// The first page of the event screen: pending access requests for those who
// may grant them, the description (selectable, quotable, read aloud), the
// participants, the smart form, linked actors, add-to-stream and the
// attachments, with the floating reaction bar over the bottom and the
// read-aloud bar under the column while a reading runs.
class EventTabDetails : public ZelWidget
{
    Q_OBJECT
public:
    EventTabDetails(std::shared_ptr<ZelActor> actor, bool openInvites,
                    std::function<void(const QString &)> onQuote, std::function<void()> onPeople,
                    QWidget *parent = nullptr);
    ~EventTabDetails() override;

    // Sends one reaction of the signed-in user; ignored while one is in flight.
    QCoro::Task<> react(ReactionType type);
    // The toast of a failed reaction.
    static QString reactionErrorText(ReactionType type, const ApiFailure &failure,
                                     const AppLocalizations &texts);
    // The description's selection menu: "Quote" first, then the standard items.
    QMenu *selectionMenu(const QPoint &viewportPos);
    // Starts reading the description aloud (the read-aloud button's action).
    void speak();

    const SharedInvites &invites() const { return m_invites; }
    std::optional<ReactionType> reactionInFlight() const { return m_inFlight; }
    QString selectedText() const { return m_selected; }
    QWidget *banner() const { return m_banner; }
    EmptyWidgetBox *placeholder() const { return m_placeholder; }
    DetailsContent *description() const { return m_description; }
    QWidget *descriptionSection() const { return m_descriptionSection; }
    QWidget *speakerButton() const { return m_speakerButton; }
    EventParticipantsCard *participants() const { return m_participants; }
    SmartFormPanel *smartForm() const { return m_form; }
    EventReactionBar *reactionBar() const { return m_bar; }
    DescriptionSpeaker *speaker() const { return m_speaker; }
    SpeechBar *speechBar() const { return m_speechBar; }
    DetailsAttachments *attachments() const { return m_attachments; }
    ZelModalSheet *invitesPopup() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    int bottomPadding() const;

Q_SIGNALS:
    // The access requests were loaded (or their load failed).
    void invitesLoaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void applyTheme() override;

private:
    QCoro::Task<> load();
    void openInvitesPopup();
    void refresh();
    void rebuildBanner();
    void rebuildBar();
    void rebuildStream();
    void updateSpeakerButton();
    qint64 myUserId() const;

    std::shared_ptr<ZelActor> m_actor;
    bool m_openInvites;
    std::function<void(const QString &)> m_onQuote;
    std::function<void()> m_onPeople;
    quint64 m_listener = 0;
    SharedInvites m_invites = std::make_shared<QList<ZelInvite>>();
    std::optional<ReactionType> m_inFlight;
    QString m_selected;
    QString m_shownDescription;
    QString m_formAppId;

    QScrollArea *m_scroll;
    QWidget *m_host;
    QVBoxLayout *m_column;
    QVBoxLayout *m_bannerSlot;
    QWidget *m_banner = nullptr;
    EmptyWidgetBox *m_placeholder;
    QWidget *m_descriptionSection;
    DetailsContent *m_description;
    QWidget *m_speakerButton;
    QVBoxLayout *m_participantsSlot;
    EventParticipantsCard *m_participants = nullptr;
    QVBoxLayout *m_formSlot;
    SmartFormPanel *m_form = nullptr;
    QVBoxLayout *m_streamSlot;
    QWidget *m_stream = nullptr;
    DetailsAttachments *m_attachments;
    EventReactionBar *m_bar = nullptr;
    DescriptionSpeaker *m_speaker = nullptr;
    SpeechBar *m_speechBar = nullptr;
    QVBoxLayout *m_root;
    QPointer<ZelModalSheet> m_popup;
};

} // namespace zel
