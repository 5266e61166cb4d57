#pragma once
// The area of a list screen: progress while a load runs, the failure's message with "Retry" when it failed,
// the empty text when it found nothing, else the list itself. The screen feeds it from its holder's state,
// so no load ends in a spinner without end.
#include <QStackedWidget>
#include <QString>

class QLabel;
class QPushButton;

class ListArea : public QStackedWidget {
    Q_OBJECT
public:
    // `list` becomes the area's list view (reparented). Children are named `name` + "Progress", "Failure",
    // "FailureMessage", "FailureDetail" and "Retry".
    ListArea(const QString &name, QWidget *list, QWidget *parent = nullptr);
    // What an empty list shows (reparented); without one an empty list shows the list view.
    void setEmptyView(QWidget *empty);

    void showProgress();
    // The message, and below it the detail when there is one (the Part's headline with the failure's reason).
    void showFailure(const QString &message, const QString &detail = {});
    void showEmpty();
    void showList();

    bool showsProgress() const { return currentWidget() == m_progress; }
    bool showsFailure() const { return currentWidget() == m_failure; }
    bool showsEmpty() const { return m_empty && currentWidget() == m_empty; }
    bool showsList() const { return currentWidget() == m_list; }
    // The failure's text as shown: the message, and the detail on its own line when there is one.
    QString failureText() const;
    QPushButton *retryButton() const { return m_retry; }
    QWidget *progressView() const { return m_progress; }
    QWidget *listView() const { return m_list; }

Q_SIGNALS:
    // "Retry" was pressed; the screen loads again.
    void retryRequested();

private:
    QWidget *m_progress;
    QWidget *m_failure;
    QLabel *m_message;
    QLabel *m_detail;
    QPushButton *m_retry;
    QWidget *m_empty = nullptr;
    QWidget *m_list;
};
