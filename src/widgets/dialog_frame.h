#pragma once
// The frame every dialog and bottom sheet is built in: a title row, the content area below it and a row of
// actions at the end. The look (margins, title font, the actions' style) is chosen once per kind of dialog;
// the frame closes itself only while it is the navigator's top-most route, so a late answer never closes
// whatever came over it.
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <any>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DialogFrame : public QWidget {
    Q_OBJECT
public:
    enum class Shape {
        card,  // the navigator's white card shows through
        sheet, // white with rounded top corners, a soft shadow and a drag handle above the title
    };
    enum class Role {
        accept,  // taken away while the frame is loading
        dismiss, // stays usable while the frame is loading
    };

    struct Look {
        QMargins margins{24, 20, 24, 12};
        int spacing = 12;
        int titlePixelSize = 22;
        QFont::Weight titleWeight = QFont::Normal;
        Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QString titleName = QStringLiteral("dialogTitle");
        int titleIndent = 0;   // space before the title
        int titleSpacing = -1; // between the pieces of the title row; -1 takes the frame's spacing
        int titleGap = 0;      // extra space below the title row
        int minimumWidth = 0;
        QString actionStyle; // style sheet of each action button
        Qt::Alignment actionAlignment = Qt::AlignRight;
        Shape shape = Shape::card;
    };

    // A frame with no title text has no title label; its title row still holds a close icon, if any.
    DialogFrame(const QString &name, const QString &title, const Look &look, QWidget *parent = nullptr);
    ~DialogFrame() override;

    // The title label; null when the frame has no title text.
    QLabel *titleLabel() const { return m_title; }
    // An icon in front of the title.
    void setTitleIcon(const QIcon &icon, int size);
    // A close icon at the end of the title row (a CloseButton when none is given): it closes the frame with
    // `result` and is what Escape presses.
    QAbstractButton *addCloseButton(QAbstractButton *button = nullptr, std::any result = {});

    // Where the dialog's own widgets go.
    QVBoxLayout *content() const { return m_content; }
    // A flat button with its caption as accessible name, put in the action row in the order added.
    QPushButton *addAction(const QString &caption, const QString &name, Role role = Role::accept);

    // Closes the frame with `result` when it is the navigator's top-most route; true when it closed.
    bool close(std::any result = {});
    // While loading, the accept actions are taken away so a second tap sends nothing twice.
    void showLoading(bool loading);
    bool loading() const { return m_loading; }

private:
    Look m_look;
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_titleRow = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_content = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QList<QPushButton *> m_acceptActions;
    bool m_loading = false;
};

// A flat button with its caption as accessible name; the style sheet of its dialog gives its look.
QPushButton *flatButton(const QString &caption, const QString &name, QWidget *parent);
