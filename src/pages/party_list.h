#pragma once
// The party list: customers and suppliers with their credit balances on two tabs, a search, a party's
// ledger on a tap, and edit and delete (behind the PIN guard) on a long press.
#include "models/party.h"
#include "widgets/add_button.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

class CircularSpinner;
class EditDeleteMenu;
class PartyCubit;
class PartyTypeAhead;
class QLabel;
class ListArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class TextController;

// One row of a tab: the picture, the name and the balance; a tap, and a long press (or a right click).
class PartyRow : public QAbstractButton {
    Q_OBJECT
public:
    PartyRow(const Party &party, QWidget *parent = nullptr);

    const Party &party() const { return m_party; }
    QString nameText() const;
    QString balanceText() const;
    QColor balanceColor() const;

Q_SIGNALS:
    void longPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fireLongPress();

    Party m_party;
    QLabel *m_name;
    QLabel *m_balance;
    QTimer m_holdTimer;
    bool m_heldLong = false;
};

// The parties of one tab (0 customers, 1 suppliers), in the order received, and what their rows open.
class PartiesListView : public QScrollArea {
    Q_OBJECT
public:
    PartiesListView(int tabIndex, PartyCubit *cubit, QWidget *parent = nullptr);

    int tabIndex() const { return m_tabIndex; }
    void setParties(const QList<Party> &parties);
    const QList<Party> &parties() const { return m_parties; }
    QList<PartyRow *> rows() const;
    PartyRow *rowOf(const QString &partyId) const;

    // The type of this tab's parties: "customer" or "supplier".
    QString partyType() const;

private:
    [[nodiscard]] QCoro::Task<> openLedger(Party party);
    [[nodiscard]] QCoro::Task<> showMenu(Party party);
    [[nodiscard]] QCoro::Task<> edit(QPointer<EditDeleteMenu> menu, Party party);
    [[nodiscard]] QCoro::Task<> remove(QPointer<EditDeleteMenu> menu, Party party);

    int m_tabIndex;
    QPointer<PartyCubit> m_cubit;
    QList<Party> m_parties;
    QWidget *m_content;
    QVBoxLayout *m_column;
};

class PartyListPage : public Page {
    Q_OBJECT
public:
    explicit PartyListPage(QWidget *parent = nullptr);
    ~PartyListPage() override;

    PartyCubit *cubit() const { return m_partyCubit; }
    QTabBar *tabBar() const { return m_tabBar; }
    PartiesListView *listView(int tabIndex) const;
    PartyTypeAhead *searchField() const { return m_search; }
    TextController *typeAheadController() const { return m_typeAheadController; }
    QAbstractButton *addButton() const { return m_add; }
    // True while the list area shows the progress indicator in place of the tabs.
    bool showsProgress() const;
    // Progress, the failure with "Retry", or the two tabs.
    ListArea *listArea() const { return m_area; }

    // "supplier" while the second tab is selected, else "customer".
    QString selectedType() const;

protected:
    void onShown() override;
    void dispose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void reload();
    [[nodiscard]] QCoro::Task<> addParty();
    [[nodiscard]] QCoro::Task<> openChosen(Party party);
    void placeAddButton();

    PartyCubit *m_partyCubit;
    TextController *m_typeAheadController;
    PartyTypeAhead *m_search = nullptr;
    ListArea *m_area = nullptr;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_tabView = nullptr;
    PartiesListView *m_customers = nullptr;
    PartiesListView *m_suppliers = nullptr;
    FloatingAddButton *m_add = nullptr;
};
