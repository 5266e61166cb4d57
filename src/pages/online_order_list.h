#pragma once
// "Order Lists": the shop's online orders as cards, filtered by the status of their first line or by a range of
// creation dates, with Accept and Reject on pending orders.
#include "models/online_order.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

class CustomDatePicker;
class ListArea;
class OnlineOrderCubit;
class QComboBox;
class QLabel;
class QScrollArea;

class OnlineOrderList : public Page {
    Q_OBJECT
public:
    static const QStringList statusChoices;
    static inline const QString startHint = QStringLiteral("Start date");
    static inline const QString endHint = QStringLiteral("End date");

    explicit OnlineOrderList(QWidget *parent = nullptr);
    ~OnlineOrderList() override;

    bool isLoading() const { return m_loading; }
    OnlineOrderCubit *cubit() const { return m_cubit; }
    // Progress, the failure with "Retry", or the filters and the orders.
    ListArea *listArea() const { return m_views; }
    QString chosenStatus() const { return m_status; }
    QString startText() const { return m_startText; }
    QString endText() const { return m_endText; }
    bool dateRowVisible() const { return m_dateRowVisible; }
    const QList<OnlineOrder> &allOrders() const { return m_allOrders; }
    const QList<OnlineOrder> &shownOrders() const { return m_shownOrders; }

    QComboBox *statusBox() const { return m_statusBox; }
    CustomDatePicker *startBox() const { return m_startBox; }
    CustomDatePicker *endBox() const { return m_endBox; }
    // The card of the shown order at a position; null when there is none.
    QWidget *card(int index) const;

    // The sum of quantity x price over the order's lines; a line without either counts nothing.
    static qint64 totalOf(const OnlineOrder &order);

protected:
    void onShown() override;
    void dispose() override;

private:
    void getOrderHistory();
    void onCubitChanged();
    void chooseStatus(const QString &status);
    void filterData();
    void pickStart(QDate date);
    void pickEnd(QDate date);
    void dateFilterData();
    void orderAccept(QString id, int index);
    void orderReject(QString id, int index);
    void settle(QString id, int index, bool accept);
    void render();
    QWidget *cardInfo(const OnlineOrder &order, int index, QWidget *parent);

    OnlineOrderCubit *m_cubit;
    QString m_status = QStringLiteral("ALL");
    QString m_startText = startHint;
    QString m_endText = endHint;
    bool m_loading = false;
    bool m_dateRowVisible = true;
    QList<OnlineOrder> m_allOrders;
    QList<OnlineOrder> m_shownOrders;

    ListArea *m_views = nullptr;
    QWidget *m_listView = nullptr;
    QComboBox *m_statusBox = nullptr;
    QWidget *m_dateRow = nullptr;
    CustomDatePicker *m_startBox = nullptr;
    CustomDatePicker *m_endBox = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_grid = nullptr;
};
