#pragma once
// A party search field with its suggestions box: 500 ms after the last keystroke it asks for the parties
// that match the text and lists them under the field, each as a party suggestion row; a text that is empty or
// reads as a whole number asks nothing. Choosing a row writes the party's name into the field.
//
//     auto *field = new PartyTypeAhead(controller, options, [](QString text) {
//         return PartyCubit::searchParties(text, QStringLiteral("customer"));
//     }, parent);
//     connect(field, &PartyTypeAhead::chosen, this, [](const Party &party) { ... });
#include "models/party.h"
#include "widgets/custom_text_field2.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class TextController;

// True when the text reads as a whole number: an optional sign, then decimal digits or "0x" and hexadecimal
// digits. No blanks are allowed; callers trim first.
bool isWholeNumberText(const QString &text);

class PartyTypeAhead : public QWidget {
    Q_OBJECT
public:
    // The parties that match the text; a failed search gives none (its holder has met the failure).
    using Search = std::function<QCoro::Task<QList<Party>>(QString text)>;

    static constexpr int pauseMs = 500;
    static inline const QString noItemsText = QStringLiteral("No Items Found!");

    PartyTypeAhead(TextController *controller, CustomTextField2::Options options, Search search,
                   QWidget *parent = nullptr);
    ~PartyTypeAhead() override;

    CustomTextField2 *field() const { return m_field; }
    QTimer *searchTimer() { return &m_timer; }

    // The box under the field; it floats over the window.
    QListWidget *suggestionsBox() const { return m_box; }
    bool suggestionsShown() const;
    // The parties listed, in order; empty while the box shows "No Items Found!" or is hidden.
    QList<Party> shownSuggestions() const { return m_shown; }
    void choose(int index);
    void hideSuggestions();
    // Off: a whole number or a search that finds nothing hides the box instead of "No Items Found!".
    void setNoItemsShown(bool shown) { m_noItemsShown = shown; }

Q_SIGNALS:
    void chosen(const Party &party);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ask();
    void showSuggestions(const QList<Party> &parties);
    void place();

    CustomTextField2 *m_field;
    Search m_search;
    QTimer m_timer;
    QPointer<QListWidget> m_box; // a child of the window, so it can lie over what follows the field
    QList<Party> m_shown;
    quint64 m_serial = 0;
    bool m_noItemsShown = true;
};
