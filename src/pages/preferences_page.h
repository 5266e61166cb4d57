#pragma once
// The screen that edits the user's choices of how the order and billing screens behave (widgets/preferences.h).
#include "widgets/page.h"
#include "widgets/preferences.h"

#include <QSettings>

class CustomDropDownField;
class QAbstractButton;

class DefaultPreferences : public Page {
    Q_OBJECT
public:
    explicit DefaultPreferences(QWidget *parent = nullptr);
    ~DefaultPreferences() override;

    // The controls, for the screen's tests and for accessibility tools.
    QAbstractButton *flagSwitch(const QString &key) const;
    CustomDropDownField *sizeField(const QString &key) const;

private:
    // Reads the store; flags it lacks get their defaults written.
    void init();
    void setFlag(const QString &key, bool on);
    void chooseSize(const QString &key, const QString &size);

    QSettings prefs;
};
