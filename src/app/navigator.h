#pragma once
// One route stack inside the main window: pages, dialogs and bottom sheets alike.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <any>
#include <memory>

class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Pushes a page built by the route table; completes with the value the route pops with.
    QCoro::Task<std::any> push(QString route, std::any argument = {});
    // In-window modal overlays with a barrier; dismissible ones close on Escape or a click outside.
    QCoro::Task<std::any> showDialog(std::unique_ptr<QWidget> content, bool dismissible);
    QCoro::Task<std::any> showBottomSheet(std::unique_ptr<QWidget> content, bool dismissible);
    // Closes whatever is on top.
    void pop(std::any result = {});
    void pushReplacement(QString route, std::any argument = {});
    void pushAndRemoveAll(QString route, std::any argument = {});

    int depth() const;
    QWidget *top() const;        // top-most route's widget (page, dialog or sheet content)
    QWidget *topPage() const;    // top-most page
    QString topRouteName() const; // route name of the top-most page ("" for dialogs/sheets)
    bool isTopRoute(const QWidget *routeWidget) const;

Q_SIGNALS:
    void stackChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
