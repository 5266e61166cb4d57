/*
 * Sets a new PIN or, when isChange is true, changes it (asking for the old one first) and offers
 * deleting it through a dialog. submit checks the typed PINs locally, then hands them to
 * SetPinCubit through detach; every change of the cubit's state runs render, and once the PIN is
 * saved it shows a snack bar and pops the screen. The delete button opens DeletePinDialog over the
 * navigator and passes it the page's m_deletePin controller. The dialog asks DeletePinCubit to
 * verify and then delete the PIN, and it closes with true on success, which also closes the page.
 */
#include "pages/set_pin.h"

#include "app/navigator.h"
#include "blocs/overloaded.h"
#include "blocs/pin/delete_pin_cubit.h"
#include "blocs/pin/set_pin_cubit.h"
#include "services/detach.h"
#include "services/global.h"
#include "services/set_or_change_pin.h"
#include "widgets/custom_button.h"
#include "widgets/form_field.h"
#include "widgets/look.h"
#include "widgets/pin_code_field.h"
#include "widgets/snack_bar.h"
#include "widgets/text_input.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The toolkit's own snack-bar colour, for messages that are neither errors nor successes.
const QColor defaultSnackBarColor{0x32, 0x32, 0x32};
const QColor deleteRed{0xE5, 0x39, 0x35};

// Shows a neutral message on the current navigator's snack-bar host; it silently drops the message
// when there is no navigator key, no current widget or no host.
void snackBar(const QString &message)
{
    NavigatorKey *key = globalServices().navigatorKey;
    if (!key || !key->current)
        return;
    if (SnackBarHost *host = SnackBarHost::of(key->current))
        host->enqueue(message, defaultSnackBarColor);
}

// The shared button in red.
class RedButton : public CustomButton {
public:
    RedButton(const QString &text, std::function<void()> onTap, QWidget *parent)
        : CustomButton(text, std::move(onTap), Options{}, deleteRed, parent)
    {
    }
};

} // namespace

// --- SetPinPage -----------------------------------------------------------------------------

SetPinPage::SetPinPage(bool isChange, QWidget *parent)
    : Page(QString(), parent), m_isChange(isChange), m_cubit(new SetPinCubit(this)),
      m_oldPin(new TextController(this)), m_newPin(new TextController(this)),
      m_confirmPin(new TextController(this)), m_deletePin(new TextController(this))
{
    setObjectName(QStringLiteral("setPinPage"));
    // The bar stays empty but for the way back: a desktop has no back key of its own.
    setAccessibleName(isChange ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"));

    // The scroll area lets the column scroll once it is taller than the body; the stretches at
    // both ends keep a shorter column centred vertically.
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("setPinContent"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(6);
    column->addStretch(1);

    // Writes the new field into the given member pointer, so m_oldField is only set when isChange
    // is true; every later use of it sits behind the same check.
    auto addField = [&](PinFormField *&field, const QString &label, TextController *controller,
                        const char *name) {
        field = new PinFormField(label, content);
        field->setObjectName(QString::fromLatin1(name));
        field->field()->bind(controller);
        column->addWidget(field, 0, Qt::AlignHCenter);
    };
    if (isChange)
        addField(m_oldField, QStringLiteral("Enter old pin"), m_oldPin, "oldPinField");
    addField(m_newField, QStringLiteral("Enter your new pin"), m_newPin, "newPinField");
    addField(m_confirmField, QStringLiteral("Re-enter your pin"), m_confirmPin, "confirmPinField");

    auto *submitButton = new CustomButton(isChange ? QStringLiteral("CHANGE PIN") : QStringLiteral("SET PIN"),
                                          [this] { submit(); });
    submitButton->setObjectName(QStringLiteral("setPinButton"));
    submitButton->setParent(content);
    column->addWidget(submitButton, 0, Qt::AlignHCenter);

    if (isChange) {
        QLabel *orText = look::textLabel(QStringLiteral("or"), 18, QFont::Normal, content);
        orText->setAlignment(Qt::AlignCenter);
        column->addWidget(orText, 0, Qt::AlignHCenter);
        auto *deleteButton = new RedButton(
            QStringLiteral("DELETE PIN"), [this] { openDeleteDialog(); }, content);
        deleteButton->setObjectName(QStringLiteral("deletePinButton"));
        column->addWidget(deleteButton, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    // The tab chain runs old (on a change), new, confirm, then the button.
    setTabOrder(isChange ? m_oldField->field() : m_newField->field(), m_newField->field());
    setTabOrder(m_newField->field(), m_confirmField->field());
    setTabOrder(m_confirmField->field(), submitButton);
    // Kept in on-screen order so that first() is the topmost field, which takes focus below.
    QList<QLineEdit *> typed{m_newField->field(), m_confirmField->field()};
    if (isChange)
        typed.prepend(m_oldField->field());
    // Enter in any of these fields presses the submit button.
    form::submitOnEnter(typed, submitButton);
    // Typing goes to the first PIN as soon as the screen shows.
    typed.first()->setFocus();
    connect(m_cubit, &CubitBase::changed, this, &SetPinPage::render);
}

SetPinPage::~SetPinPage() = default;

// Closing the cubit stops its updates once the page goes away.
void SetPinPage::dispose() { m_cubit->close(); }

void SetPinPage::submit()
{
    // Values that parsePin rejects come back empty and count as "not a number" below; the confirm
    // text is never parsed, but it must equal the new text.
    const QString oldText = m_oldPin->text().trimmed();
    const QString newText = m_newPin->text().trimmed();
    const QString confirmText = m_confirmPin->text().trimmed();
    const std::optional<qint64> oldPin = PinService::parsePin(oldText);
    const std::optional<qint64> newPin = PinService::parsePin(newText);

    // Only the new and confirm PINs need six or more characters; the old PIN only has to be
    // present and parse. Example: "12345" fails here, while "123456" passes.
    const bool longEnough = newText.size() >= 6 && confirmText.size() >= 6;
    const bool oldGiven = !m_isChange || !oldText.isEmpty();
    const bool numbers = newPin && (!m_isChange || oldPin);
    // The format check comes before the match check, so "12a456" typed twice shows "Invalid pin"
    // rather than "Pin does not match".
    if (!(longEnough && oldGiven && numbers)) {
        globalServices().errorSnackBar(QStringLiteral("Invalid pin"));
        return;
    }
    if (newText != confirmText) {
        globalServices().errorSnackBar(QStringLiteral("Pin does not match"));
        return;
    }
    // newPin is known to hold a value here; the old PIN is sent only when changing.
    detach(m_cubit->save(m_isChange ? oldPin : std::nullopt, *newPin), "Saving the PIN");
}

void SetPinPage::render()
{
    // Only SetPinSaved acts. Its changed flag picks the message before the screen closes.
    std::visit(overloaded{
                   [](const SetPinInitial &) {},
                   [](const SetPinSaving &) {},
                   // The screen stays with the typed PINs; the interceptor has shown the backend's message.
                   [](const SetPinFailed &) {},
                   [this](const SetPinSaved &saved) {
                       snackBar(saved.changed ? QStringLiteral("Pin lock has changed.")
                                              : QStringLiteral("Pin lock has activated."));
                       closeScreen();
                   },
               },
               m_cubit->state());
}

void SetPinPage::openDeleteDialog()
{
    // Stops a second dialog from opening while one is already up.
    if (m_deleteDialogOpen)
        return;
    detach(deleteDialog(), "The PIN deletion");
}

QCoro::Task<> SetPinPage::deleteDialog()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The page may be destroyed while the dialog is awaited, so members are touched only if self
    // is still alive after the await.
    QPointer<SetPinPage> self(this);
    m_deleteDialogOpen = true;
    const std::any answer = co_await navigator->showDialog(std::make_unique<DeletePinDialog>(m_deletePin),
                                                           false);
    if (!self)
        co_return;
    m_deleteDialogOpen = false;
    // The pointer form of any_cast yields null for an empty answer (the incorrect-PIN path closes
    // with std::any()) or a non-bool answer; only a true answer closes the page.
    const bool *deleted = std::any_cast<bool>(&answer);
    if (deleted && *deleted)
        closeScreen();
}

void SetPinPage::closeScreen() { Navigator::popIfTop(this); }

// --- DeletePinDialog ------------------------------------------------------------------------

DeletePinDialog::DeletePinDialog(TextController *controller, QWidget *parent)
    : DialogFrame(QStringLiteral("deletePinDialog"), QStringLiteral("Enter your pin"),
                  {.margins = QMargins(24, 20, 24, 8),
                   .spacing = 0,
                   .titleWeight = QFont::DemiBold,
                   .titleName = QStringLiteral("deletePinTitle"),
                   .titleGap = 20},
                  parent),
      m_cubit(new DeletePinCubit(this)), m_controller(controller)
{
    QVBoxLayout *column = content();
    // Bound to the page's m_deletePin controller, so both hold the same text.
    auto *field = new PinCodeField(this);
    field->setObjectName(QStringLiteral("deletePinField"));
    field->bind(controller);
    column->addWidget(field, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto *deleteButton = new CustomButton(QStringLiteral("Delete"), [this] { remove(); });
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setParent(this);
    column->addWidget(deleteButton, 0, Qt::AlignHCenter);

    // Enter in the field runs remove, the same as the Delete button.
    connect(field, &QLineEdit::returnPressed, this, &DeletePinDialog::remove);
    setFocusProxy(field);
    field->setFocus();
    connect(m_cubit, &CubitBase::changed, this, &DeletePinDialog::render);
}

void DeletePinDialog::remove()
{
    // While a verification is running, further presses are ignored; a missing controller also ends
    // the call.
    if (m_cubit->busy() || !m_controller)
        return;
    // Empty or non-numeric input does nothing and shows no message.
    const std::optional<qint64> pin = PinService::parsePin(m_controller->text().trimmed());
    if (!pin)
        return;
    detach(m_cubit->verifyThenDelete(*pin), "Deleting the PIN");
}

void DeletePinDialog::render()
{
    std::visit(overloaded{
                   [](const DeletePinInitial &) {},
                   [](const DeletePinBusy &) {},
                   // The dialog stays open; the interceptor has shown the backend's message.
                   [](const DeletePinCheckFailed &) {},
                   [this](const DeletePinIncorrect &) {
                       // A wrong PIN clears the field and closes the dialog with an empty answer,
                       // so the page stays open.
                       globalServices().errorSnackBar(QStringLiteral("Incorrect pin"));
                       if (m_controller)
                           m_controller->clear();
                       close(std::any());
                   },
                   [](const DeletePinNotDeleted &) {
                       // The dialog stays open, so the user can try again.
                       globalServices().errorSnackBar(QStringLiteral("pin is not deleted"));
                   },
                   [this](const DeletePinDeleted &) {
                       // Closing with true tells deleteDialog to close the page as well.
                       snackBar(QStringLiteral("Pin lock has deleted."));
                       if (m_controller)
                           m_controller->clear();
                       close(true);
                   },
               },
               m_cubit->state());
}
