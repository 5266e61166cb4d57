#pragma once
// The frame every screen derives from: a flat app bar (back button, title, actions) over a body area.
//
// A screen puts its content into body() and its app-bar buttons through addAppBarAction(). It starts its state
// holders in onShown() (called once, the first time the page appears) and closes them in dispose() (called
// once, when the page leaves the route stack).
#include <QString>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(const QString &title, QWidget *parent = nullptr);
    ~Page() override;

    QString title() const;
    void setTitle(const QString &title); // also the page's accessible name

    QWidget *appBar() const { return m_appBar; }
    QWidget *body() const { return m_body; }
    QAbstractButton *backButton() const { return m_back; }
    void addAppBarAction(QWidget *action);
    // Centres the title in the bar, with a blank as wide as the back arrow at the other end.
    void centreTitle();

protected:
    virtual void onShown() {}
    virtual void dispose() {}

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Escape does what the screen's way back does: its own marked close control, else the back arrow.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateBackButton();

    QWidget *m_appBar = nullptr;
    QAbstractButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QWidget *m_body = nullptr;
    bool m_shown = false;
    bool m_disposed = false;
    bool m_watching = false;
};
