// The composer offscreen with real keys and clicks: Enter and Shift+Enter,
// the send button, the ask-AI switch, the context bar and its close
// analytics, emoji and files, the field's height. The mentions are in
// tst_composer_mentions.

#include "composer_test_fixture.h"
#include "fake_analytics_client.h"
#include "view_fixture.h"

#include "bottom_action_sheet.h"
#include "composer_button.h"
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "emoji_reaction_bar.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "mention_suggestion_card.h"
#include "send_field.h"
#include "send_field_parent.h"
#include "tag_field.h"
#include "widgets/attachments/attachment_preview.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace zel;
using namespace zeltest::composer;

// Types and clicks into a SendField set up by the Composer fixture, then checks the text, the
// caret and the signals it emits. The field reports what the user wants through signals and the
// host answers with setContext, setAskAi or setInitialText, so several tests play the host
// themselves. Analytics go to a fake client that writes into m_log, which is shared by all tests
// and emptied before each run. Effects that come through the event loop, such as captures, sheets
// and window activation, are awaited with the QTRY macros, while plain edits are checked at once.
class TstComposer : public QObject
{
    Q_OBJECT
    QStringList m_log;

private Q_SLOTS:
    // Runs once, before the first test. The client gets a pointer to m_log, which lives as long as
    // the test object, and waitFor blocks until the analytics start-up coroutine has finished, so
    // the tests begin with a ready client.
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    // Runs before each test and each data row. Without it, the contextBar rows would find the
    // close_preview captures of earlier rows and their exact comparison would fail.
    void init() { m_log.clear(); }

    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("sends");
        QTest::newRow("Enter sends") << "hello" << 5 << 5 << 0 << false << "" << 0 << 1;
        QTest::newRow("Enter on key repeat sends")
            << "hello" << 5 << 5 << 0 << true << "" << 0 << 1;
        QTest::newRow("keypad Enter sends")
            << "hello" << 5 << 5 << int(Qt::KeypadModifier) << false << "" << 0 << 1;
        // Blanks count as nothing to send, yet the key is still consumed: neither a line break nor
        // a cleared field results.
        QTest::newRow("Enter on blanks sends nothing and keeps them")
            << "   " << 3 << 3 << 0 << false << "   " << 3 << 0;
        // Positions 3 to 8 cover "lo wo". Replacing them with a line break leaves "hel" and "rld",
        // and the caret lands behind the break, at 4.
        QTest::newRow("Shift+Enter replaces the selection")
            << "hello world" << 3 << 8 << int(Qt::ShiftModifier) << false << "hel\nrld" << 4 << 0;
        QTest::newRow("Shift+Enter on key repeat")
            << "ab" << 1 << 1 << int(Qt::ShiftModifier) << true << "a\nb" << 2 << 0;
    }
    void keys()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, after);
        QFETCH(int, caret);
        QFETCH(int, sends);
        Composer c;
        QVERIFY(c.show());
        QSignalSpy sent(c.field, &SendField::sendRequested);
        c.type(text);
        QTextCursor cursor = c.text()->textCursor();
        cursor.setPosition(selStart);
        // Moves the caret and leaves the anchor at selStart. Equal positions give a bare caret
        // without a selection.
        cursor.setPosition(selEnd, QTextCursor::KeepAnchor);
        c.text()->setTextCursor(cursor);
        // Qt reports the keypad's key as Key_Enter and the main one as Key_Return, so both codes
        // must lead to a send.
        const int key = modifiers & Qt::KeypadModifier ? Qt::Key_Enter : Qt::Key_Return;
        // Built by hand because QTest::keyClick offers no way to set the auto-repeat flag.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                        QStringLiteral("\r"), autoRepeat);
        // sendEvent returns after the event has been handled, so the results can be read without
        // waiting.
        QApplication::sendEvent(c.text(), &press);
        QCOMPARE(c.text()->toPlainText(), after);
        QCOMPARE(c.text()->textCursor().position(), caret);
        QCOMPARE(sent.size(), sends);
        // Rows without a send have no sent[0] to read. What goes out is the trimmed text.
        if (sends)
            QCOMPARE(sent[0][0].value<SendFieldMessage>().text, text.trimmed());
    }

    void sendButtonFollowsTheText()
    {
        Composer c;
        QVERIFY(c.show());
        QSignalSpy sent(c.field, &SendField::sendRequested);
        QVERIFY(!c.field->sendButton()->sendEnabled());
        c.type(QStringLiteral("  "));
        QVERIFY(!c.field->sendButton()->sendEnabled());
        // A tap on the "disabled" button still runs the send, which ignores blanks.
        QTest::mouseClick(c.field->sendButton(), Qt::LeftButton);
        // No send after the click shows that blanks are refused by the sending itself and not just
        // by the button's look.
        QCOMPARE(sent.size(), 0);
        c.type(QStringLiteral("x"));
        QVERIFY(c.field->sendButton()->sendEnabled());
        QCOMPARE(c.field->sendButton()->accessibleName(), QStringLiteral("Send"));
    }

    void askAi_data()
    {
        QTest::addColumn<int>("askAi"); // -1 absent
        QTest::addColumn<bool>("console");
        QTest::addColumn<bool>("toggleShown");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no AI in the workspace") << -1 << false << false << "Message";
        QTest::newRow("off") << 0 << false << true << "Message";
        QTest::newRow("on") << 1 << false << true << "Ask AI about this…";
        QTest::newRow("AI console") << 1 << true << false << "Ask AI about this…";
        // The console alone brings the AI hint, even with the flag absent, and hides the switch,
        // as there is nothing to choose.
        QTest::newRow("AI console without the flag") << -1 << true << false << "Ask AI about this…";
    }
    void askAi()
    {
        QFETCH(int, askAi);
        QFETCH(bool, console);
        QFETCH(bool, toggleShown);
        QFETCH(QString, hint);
        Composer c;
        // Three states squeezed into an int column: -1 becomes no value, 0 false and 1 true. An
        // absent value hides the switch, which is different from false.
        c.field->setAskAi(askAi < 0 ? std::nullopt : std::optional<bool>(askAi == 1));
        c.field->setAiConsole(console);
        QVERIFY(c.show());
        QCOMPARE(c.field->askAiToggle()->isVisible(), toggleShown);
        QCOMPARE(c.text()->placeholderText(), hint);
        // The remaining checks click the switch, which makes sense only where it is shown.
        if (!toggleShown)
            return;
        QCOMPARE(c.field->askAiToggle()->isChecked(), askAi == 1);
        QCOMPARE(c.field->askAiToggle()->toolTip(), QStringLiteral("Ask AI"));
        QSignalSpy changed(c.field, &SendField::askAiChanged);
        QTest::mouseClick(c.field->askAiToggle(), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        // The signal carries the wanted value, the opposite of the current one: the "off" row
        // reports true.
        QCOMPARE(changed[0][0].toBool(), askAi != 1);
        // The host owns the value: the switch shows it until the host changes it.
        QCOMPARE(c.field->askAiToggle()->isChecked(), askAi == 1);
        // Now the host agrees, and only this moves the switch.
        c.field->setAskAi(askAi != 1);
        QCOMPARE(c.field->askAiToggle()->isChecked(), askAi != 1);
        c.type(QStringLiteral("q"));
        QSignalSpy sent(c.field, &SendField::sendRequested);
        QTest::keyClick(c.text(), Qt::Key_Return);
        // The message carries the flag as the host last set it, so one click plus the host's
        // answer turns "off" into a message for the AI.
        QCOMPARE(sent[0][0].value<SendFieldMessage>().askAi, askAi != 1);
    }

    void contextBar_data()
    {
        QTest::addColumn<int>("kind"); // 0 files, 1 reply, 2 edit, 3 quote only
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("state");
        QTest::newRow("one file") << 0 << 1 << "1 file"
                                  << ""
                                  << "file";
        QTest::newRow("three files") << 0 << 3 << "3 files"
                                     << ""
                                     << "file";
        QTest::newRow("a reply") << 1 << 0 << "Reply to Bruno Costa"
                                 << "The plan for monday"
                                 << "reply";
        QTest::newRow("an edit") << 2 << 0 << "Edit message"
                                 << "The plan for monday"
                                 << "edit";
        QTest::newRow("a quote without a message") << 3 << 0 << ""
                                                   << "the quoted part"
                                                   << "reply";
    }
    void contextBar()
    {
        QFETCH(int, kind);
        QFETCH(int, files);
        QFETCH(QString, title);
        QFETCH(QString, preview);
        QFETCH(QString, state);
        auto message = std::make_shared<ZelReaction>();
        // Markup, a double space and a line break on purpose: the preview has to come out as the
        // single line "The plan for monday".
        message->description = QStringLiteral("[b]The plan[/b]  for\nmonday");
        message->user.nick = QStringLiteral("Bruno Costa");
        SendFieldParentModel model;
        switch (kind) {
        case 0:
            model = filesModel(files);
            break;
        case 1:
            model = {message, std::nullopt, std::nullopt, SendFieldParentType::reply};
            break;
        case 2:
            model = {message, std::nullopt, std::nullopt, SendFieldParentType::edit};
            break;
        // A quote with no message behind it has no author to name, so the title is empty and the
        // quote itself becomes the preview.
        default:
            model = {nullptr, QStringLiteral("the quoted part"), std::nullopt,
                     SendFieldParentType::reply};
        }
        Composer c;
        c.field->setContext(model);
        QSignalSpy closed(c.field, &SendField::contextClosed);
        QVERIFY(c.show());
        SendFieldParent *bar = c.field->contextBar();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->titleText(), title);
        auto *titleLabel = bar->findChild<QLabel *>(QStringLiteral("contextTitle"));
        // An empty title must hide its label rather than leave a blank line above the preview.
        QCOMPARE(titleLabel->isVisible(), !title.isEmpty());
        if (!title.isEmpty())
            QCOMPARE(titleLabel->text(), title);
        QCOMPARE(bar->previewText(), preview);
        // Replies, edits and quotes expect 0 here, so the loop below runs only for the file rows.
        QCOMPARE(bar->tiles().size(), files);
        for (AttachmentPreview *tile : bar->tiles()) {
            QCOMPARE(tile->tileSize(), 64);
            QVERIFY(tile->isVisible());
        }
        QCOMPARE(bar->closeButton()->toolTip(), QStringLiteral("Cancel"));
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        // The capture reaches the log later than the click, hence the retry. Comparing with a
        // one-element list also rules out a duplicate capture, and state tells files, replies and
        // edits apart; a bare quote counts as a reply.
        QTRY_COMPARE(m_log.filter(QStringLiteral("close_preview")),
                     QStringList{QStringLiteral("capture ui_control screen=chat,"
                                                "control=close_preview,state=") +
                                 state});
    }

    // A picked file's name shows in its tile's tooltip as it is written, also
    // when it looks like markup.
    void fileNamesShowAsWrittenInTooltips()
    {
        QTemporaryDir dir;
        // A name cannot hold "/", so no closing tags.
        const QStringList names{QStringLiteral("<h1>Big<img src=x>.txt"),
                                QStringLiteral("Smith &amp; <b>Co.txt"),
                                QStringLiteral("notes.txt")};
        QList<FilePickerResult> files;
        // Just paths are put together here; no files are written to the directory, so the tiles
        // have to cope with names alone.
        for (const QString &name : names)
            files << FilePickerResult::of(dir.filePath(name), 3);
        Composer c;
        c.field->setContext(
            SendFieldParentModel{nullptr, std::nullopt, files, SendFieldParentType::file});
        QVERIFY(c.show());
        SendFieldParent *bar = c.field->contextBar();
        QVERIFY(bar);
        QCOMPARE(bar->tiles().size(), names.size());
        // Qt shows a tooltip as rich text when it looks like markup, so a raw name would lose its
        // tags. shownToolTip gives the text as read on screen, where "&amp;" must still be five
        // characters and not a bare "&".
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(zeltest::shownToolTip(bar->tiles().at(i)->toolTip()), names.at(i));
    }

    void rightToLeft()
    {
        Composer c;
        // Set on the root before showing, so that the composer and its bar inherit the direction
        // for their first layout.
        c.window.root->setLayoutDirection(Qt::RightToLeft);
        auto message = std::make_shared<ZelReaction>();
        message->description = QStringLiteral("שלום");
        message->user.nick = QStringLiteral("Bruno");
        c.field->setContext(
            SendFieldParentModel{message, std::nullopt, std::nullopt, SendFieldParentType::reply});
        QVERIFY(c.show());
        // The send button on the left, the attach button on the right.
        QVERIFY(c.field->sendButton()->x() < c.text()->x());
        QVERIFY(c.field->attachButton()->x() > c.text()->x());
        // The stripe on the start (right) side of the text block, the close button on the left.
        SendFieldParent *bar = c.field->contextBar();
        const QRect stripe = bar->stripeRect();
        QVERIFY(stripe.center().x() > bar->width() / 2);
        QVERIFY(bar->closeButton()->x() < stripe.x());
        // The texts stay clear of the stripe.
        auto *preview = bar->findChild<QLabel *>(QStringLiteral("contextPreview"));
        // Maps the label's right edge into the bar's coordinates, since stripeRect() and the
        // label's own position need not share an origin.
        QVERIFY(preview->mapTo(bar, QPoint(preview->width(), 0)).x() < stripe.x());
        QVERIFY(
            c.window.root->grab().save(QDir::temp().filePath(QStringLiteral("composer_rtl.png"))));
    }

    void leavingAnEditEmptiesTheComposer()
    {
        Composer c;
        QVERIFY(c.show());
        auto edited = std::make_shared<ZelReaction>();
        edited->description = QStringLiteral("fix [user=9]Bruno[/user]");
        // The host: an edit context with its text; closing leaves the edit.
        QObject::connect(c.field, &SendField::contextClosed, c.field, [&] {
            c.field->setContext(std::nullopt);
            // The field keeps its text when a context goes, unless the host resets it. Without
            // this line the edited message would stay behind as a new draft.
            c.field->setInitialText(QString());
        });
        c.field->setContext(
            SendFieldParentModel{edited, std::nullopt, std::nullopt, SendFieldParentType::edit});
        c.field->setInitialText(edited->description);
        // The stored [user=9] tag is shown as "@Bruno". With "fix " that makes 4 + 6 = 10
        // characters, and the caret stands behind the last one.
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("fix @Bruno"));
        QCOMPARE(c.text()->textCursor().position(), 10);
        QTest::mouseClick(c.field->contextBar()->closeButton(), Qt::LeftButton);
        QVERIFY(c.text()->toPlainText().isEmpty());
        // The mentions are kept beside the visible text, so they are checked separately; one left
        // over would refer to a name that is no longer there.
        QVERIFY(c.text()->controller()->mentions().isEmpty());
        // The text is emptied during the click, but the bar may take longer to go, so this check
        // waits.
        QTRY_VERIFY(!c.field->contextBar());
    }

    void emojiFromTheSheet()
    {
        Composer c;
        QVERIFY(c.show());
        c.type(QStringLiteral("ab"));
        QTextCursor cursor = c.text()->textCursor();
        // Between the two letters, so that inserting at the caret can be told from appending at
        // the end.
        cursor.setPosition(1);
        c.text()->setTextCursor(cursor);
        QTest::mouseClick(c.field->emojiButton(), Qt::LeftButton);
        QTRY_VERIFY(m_log.contains("capture ui_control screen=chat,control=emoji"));
        ZelModalSheet *sheet = c.field->emojiSheet();
        QVERIFY(sheet);
        auto *bar = qobject_cast<EmojiReactionBar *>(sheet->content());
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        EmojiReactionButton *first = bar->buttons().first();
        // The button has to be on screen before it can be clicked, and the sheet takes a moment to
        // open.
        QTRY_VERIFY(first->isVisible());
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("a") + first->emoji() + "b");
        // An emoji can take several UTF-16 units. QString::size() and cursor positions both count
        // units, so adding them gives the place right behind the emoji.
        QCOMPARE(c.text()->textCursor().position(), 1 + first->emoji().size());
        // Offscreen, focus may not be back yet. The check accepts focus in the field, no focus at
        // all or a sheet that is already closed, and fails if another widget holds the focus under
        // an open sheet.
        QVERIFY(c.text()->hasFocus() || QApplication::focusWidget() == nullptr ||
                sheet->isClosed());
        // Choosing an emoji closes the sheet without a further tap.
        QTRY_VERIFY(!c.field->emojiSheet());
    }

    void attachOpensThePicker()
    {
        Composer c;
        QVERIFY(c.show());
        QTest::mouseClick(c.field->attachButton(), Qt::LeftButton);
        QTRY_VERIFY(m_log.contains("capture ui_control screen=chat,control=attach"));
        QTRY_COMPARE(ZelModalSheet::openSheets(c.window.root.get()).size(), 1);
        // Closes the sheet and waits until it is gone, so the composer isn't torn down under an
        // open sheet.
        ZelModalSheet::openSheets(c.window.root.get()).first()->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(c.window.root.get()).isEmpty());
    }

    // The file dialog is a window of its own, active while it is open. Once it
    // closes the composer's window is active again and the field takes the
    // keys at once; Enter hands over the typed caption with the picked file.
    void typingAfterTheFileDialog_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("picked") << false;
        QTest::newRow("cancelled") << true;
    }
    void typingAfterTheFileDialog()
    {
        QFETCH(bool, cancel);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("twelve bytes");
        }
        // A message bus with two ends: the app talks to the client side, and the test answers on
        // the platform side in place of the system's file dialog.
        engine::ChannelBus bus;
        AppBinding::setMessenger(bus.clientSide());
        // The bus is local to this test. The guard also runs when a check fails and returns early,
        // and, being declared after the bus, it detaches the app before the bus is destroyed.
        const auto unbind = qScopeGuard([] { AppBinding::setMessenger(nullptr); });
        QWidget dialog;
        dialog.resize(300, 200);
        engine::MethodChannel(bus.platformSide(), QStringLiteral("zelvaro/file_selector"))
            .setMethodCallHandler(
                [&](const engine::MethodCall &, std::unique_ptr<engine::MethodResult> result) {
                    dialog.show();
                    dialog.activateWindow();
                    // The composer's window must really lose activation first. If the dialog
                    // closed before becoming active, the later checks on focus would prove
                    // nothing.
                    QVERIFY(QTest::qWaitForWindowActive(&dialog));
                    dialog.close();
                    if (cancel) {
                        // A reply without a value is how this handler reports a cancelled dialog;
                        // a pick answers with a list of paths.
                        result->success();
                        return;
                    }
                    result->success(engine::Value(engine::ValueList{engine::Value(path)}));
                });
        Composer c;
        QSignalSpy picked(c.field, &SendField::filesPicked);
        // Plays the host: the field announces the picked files, and they become its context
        // through this call. Using c.field as the context object ends the connection together with
        // the field.
        connect(c.field, &SendField::filesPicked, c.field, [&c](const QList<FilePickerResult> &f) {
            c.field->setContext(
                SendFieldParentModel{nullptr, std::nullopt, f, SendFieldParentType::file});
        });
        QVERIFY(c.show());
        QTest::mouseClick(c.field->attachButton(), Qt::LeftButton);
        QTRY_COMPARE(ZelModalSheet::openSheets(c.window.root.get()).size(), 1);
        auto *sheet = qobject_cast<BottomActionSheet *>(
            ZelModalSheet::openSheets(c.window.root.get()).first()->content());
        QVERIFY(sheet);
        MenuItemView *file = nullptr;
        // Finds the entry by its visible title, so its place in the menu may change. A renamed
        // entry leaves the pointer null and fails the check below.
        for (MenuItemView *v : sheet->currentPanel()->entries())
            if (v->item().title == QLatin1String("File"))
                file = v;
        QVERIFY(file);
        QTRY_VERIFY(file->isVisible());
        QTest::mouseClick(file, Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        // Activation comes back through the window system after the dialog has closed, so both it
        // and the field's focus are awaited before any key is sent.
        QTRY_COMPARE(QApplication::activeWindow(), c.window.root.get());
        QTRY_VERIFY(c.text()->hasFocus());
        // Cancelling must not emit filesPicked at all, not even with an empty list.
        QCOMPARE(picked.size(), cancel ? 0 : 1);
        QCOMPARE(bool(c.field->context()), !cancel);
        // Keys go where they are sent: to the window's focus widget.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("caption"));
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("caption"));
        QSignalSpy sent(c.field, &SendField::sendRequested);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sent.size(), 1);
        const auto message = sent.first().first().value<SendFieldMessage>();
        QCOMPARE(message.text, QStringLiteral("caption"));
        // The caption and the files travel in one message. After a cancel the same keys send plain
        // text with no context.
        QCOMPARE(bool(message.context), !cancel);
        if (!cancel) {
            QCOMPARE(message.context->files->size(), 1);
            QCOMPARE(message.context->files->first().file.value_or(QString()), path);
        }
    }

    void fieldGrowsThenScrolls()
    {
        Composer c;
        QVERIFY(c.show());
        const int oneLine = c.text()->height();
        // On failure the message prints the document and font measures, which show whether the
        // text wrapped or the margins grew.
        QVERIFY2(oneLine < 60, qPrintable(QStringLiteral("%1 doc %2 tw %3 ls %4 m %5")
                                              .arg(oneLine)
                                              .arg(c.text()->document()->size().height())
                                              .arg(c.text()->document()->textWidth())
                                              .arg(c.text()->fontMetrics().lineSpacing())
                                              .arg(c.text()->contentsMargins().top())));
        c.type(QStringLiteral("one"));
        QTest::keyClick(c.text(), Qt::Key_Return, Qt::ShiftModifier);
        c.type(QStringLiteral("two"));
        QTRY_VERIFY(c.text()->height() > oneLine);
        // Twelve more lines make fourteen in all, enough to pass the cap, so the height must stop
        // at kMaxHeight.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(c.text(), Qt::Key_Return, Qt::ShiftModifier);
            c.type(QStringLiteral("line"));
        }
        QTRY_COMPARE(c.text()->height(), TagField::kMaxHeight);
        // A scroll range above zero means the text is taller than the viewport, so the lines
        // beyond the cap can still be reached.
        QVERIFY(c.text()->verticalScrollBar()->maximum() > 0);
    }

    void fieldShowsOneLineWhateverItsSize()
    {
        // Not laid out yet, and a text size whose one line is taller than the cap.
        TagField field;
        QFont huge = field.font();
        huge.setPixelSize(200);
        field.setFont(huge);
        field.setPlainText(QStringLiteral("Hi"));
        // The field has no parent and is never shown, so the hint has to come from the font and
        // not from a finished layout.
        QVERIFY(field.sizeHint().height() >= field.fontMetrics().lineSpacing());
        // One full line wins over the cap. Clamping to kMaxHeight would cut the 200 px letters.
        QVERIFY(field.sizeHint().height() > TagField::kMaxHeight);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        Composer c(dark ? ZelBrightness::dark : ZelBrightness::light);
        c.field->setAskAi(true);
        auto message = std::make_shared<ZelReaction>();
        message->description = QStringLiteral("Shall we move the review to Friday?");
        message->user.nick = QStringLiteral("Bruno");
        c.field->setContext(
            SendFieldParentModel{message, std::nullopt, std::nullopt, SendFieldParentType::reply});
        QVERIFY(c.show());
        c.type(QStringLiteral("Yes, "));
        c.type(QStringLiteral("@"));
        QVERIFY(c.choose(QStringLiteral("Ann")));
        // Ends in a fresh "@", which opens the suggestion card again, so the picture shows a
        // finished mention and an open card together.
        c.type(QStringLiteral("agrees. @"));
        QVERIFY(c.text()->suggestionCard());
        // A maximum of 0 means that the card shows all its suggestions without scrolling. Waiting
        // for it also lets the card's layout settle before the grab.
        QTRY_COMPARE(c.text()->suggestionCard()->scrollArea()->verticalScrollBar()->maximum(), 0);
        const QImage shot = c.window.root->grab().toImage();
        QVERIFY(!shot.isNull());
        // The theme is part of the file name, so the two rows don't overwrite each other's
        // picture.
        QVERIFY(shot.save(
            QDir::temp().filePath(QStringLiteral("composer_%1.png").arg(dark ? "dark" : "light"))));
    }
};

QTEST_MAIN(TstComposer)
#include "tst_composer.moc"
