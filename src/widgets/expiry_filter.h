#pragma once
// The product list's expiry filter: the "Filter" dialog, the "Select Expiry days" dialog and the choice of days
// inside it.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>

class CustomTextField;
class Navigator;
class QRadioButton;

// Five ready choices of days and a custom number; "Submit" hands the days on.
class ExpiryFilterContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int choices[] = {7, 15, 30, 90, 180};

    explicit ExpiryFilterContent(std::function<void(int)> onDaysChosen, QWidget *parent = nullptr);

    int days() const { return m_days; }
    QRadioButton *choice(int days) const;
    CustomTextField *customField() const { return m_custom; }
    QWidget *submitButton() const { return m_submit; }

private:
    void choose(int days);

    std::function<void(int)> m_onDaysChosen;
    int m_days = 7;
    CustomTextField *m_custom = nullptr;
    QWidget *m_submit = nullptr;
};

namespace expiryFilter {

// Opens "Filter"; its "Expiry" row opens "Select Expiry days". `onDaysChosen` gets the submitted days; it is
// then up to the caller to close both dialogs (closeDialogs does).
[[nodiscard]] QCoro::Task<> showFilterDialog(QPointer<Navigator> navigator,
                                             std::function<void(int)> onDaysChosen);
// Closes the two filter dialogs, whichever of them are open on top.
void closeDialogs(Navigator *navigator);

} // namespace expiryFilter
