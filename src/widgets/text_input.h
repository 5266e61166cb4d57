#pragma once
// What the two text fields share: the kind of text expected, input formatters, the text controller
// a screen owns, and the line edit with the fields' outline.
#include <QIcon>
#include <QLineEdit>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// The kind of text a field expects; a hint for input methods, it filters nothing (restrictToNumber does).
enum class InputType { text, number, decimal, phone, email, url };

// What a number field lets in besides digits.
struct NumberKeys {
    bool point = true;  // one decimal point
    bool minus = false; // a leading "-", where the field has its own message for a negative value
    bool comma = false; // ",", where the field has its own message for it
};

// Whether the text is number text as it is being typed: empty, or digits with what the keys allow.
bool isNumberTyping(const QString &text, NumberKeys keys);

// Rewrites a user's edit: gets the text before and after it and answers the text to keep.
using InputFormatter = std::function<QString(const QString &oldText, const QString &newText)>;

namespace formatters {
// Keeps at most `max` characters: a longer edit is cut to the first `max`.
InputFormatter lengthLimit(int max);
// Drops every character that is not an ASCII digit.
InputFormatter digitsOnly();
// Keeps number text only: blanks around it are dropped, and an edit that would leave anything else is
// refused whole, so a letter typed into "12" leaves "12".
InputFormatter numberOnly(NumberKeys keys);
} // namespace formatters

// Lets only number text into a line edit of any kind (the numeric keypad of a phone, on a keyboard).
void restrictToNumber(QLineEdit *edit, NumberKeys keys = {});

// The text of a field, owned by the screen, so it outlives the widgets that show it.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QObject *parent = nullptr) : QObject(parent) {}
    explicit TextController(QString text, QObject *parent = nullptr)
        : QObject(parent), m_text(std::move(text))
    {
    }

    QString text() const { return m_text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

// The line edit inside the text fields: draws the rounded outline, the fill and the icon in front,
// reports taps, and applies input formatters to the user's edits only.
class FieldLineEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Outline {
        standard, // the form field's outline: black at 38 %, 1 point
        grey,     // grey, 1.5 points
    };

    explicit FieldLineEdit(Outline outline, QWidget *parent = nullptr);

    void setPrefixIcon(const QIcon &icon);
    QIcon prefixIcon() const { return m_prefixIcon; }
    void setErrorShown(bool error);
    void setInputType(InputType type);
    void setInputFormatters(std::vector<InputFormatter> formatters);
    void addInputFormatter(InputFormatter formatter);
    // Sets the text without running the formatters (they shape typing, not given values).
    void setTextUnformatted(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Formatting;
    void updateMargins();

    Outline m_outline;
    QIcon m_prefixIcon;
    bool m_error = false;
    Formatting *m_formatting = nullptr;
};
