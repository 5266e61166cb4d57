#pragma once
// The report chooser: one of six report kinds, the first and last day, and "View". Any range other than
// today alone asks for the PIN first (when one is set). While the report is fetched a full-screen loading
// page with its animation lies over the chooser; the fetched report opens on the report table.
#include "models/input/report_input.h"
#include "services/set_or_change_pin.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QList>

class CustomButton;
class CustomDatePicker;
class QCheckBox;
class ReportCubit;
struct Failure;
struct ReportsView;

class ReportsPage : public Page {
    Q_OBJECT
public:
    explicit ReportsPage(QWidget *parent = nullptr);
    ~ReportsPage() override;

    ReportCubit *cubit() const { return m_reportCubit; }
    const ReportInput &reportInput() const { return _reportInput; }
    // The six tiles, in order, and the tile of a kind.
    QList<QCheckBox *> tiles() const { return m_tiles; }
    QCheckBox *tile(ReportType type) const;
    CustomDatePicker *startDateField() const { return m_start; }
    CustomDatePicker *endDateField() const { return m_end; }
    CustomButton *viewButton() const { return m_view; }
    // The full-screen loading page while a report is fetched, else null.
    QWidget *loadingPage() const;

    // "View": validate, check the type, the PIN unless the range is today alone, then fetch.
    [[nodiscard]] QCoro::Task<> submit();

    // Whether the range is today alone: the first ten characters of the server's date equal those of the
    // start's and the end's local date-time texts. An absent date never matches.
    static bool isTodayAlone(const QString &serverDate, const ReportInput &input);

protected:
    void onShown() override;
    void dispose() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void chooseTile(ReportType type);
    void render();
    void showReport(const ReportsView &view);
    [[nodiscard]] QCoro::Task<> fetch(ReportInput input);
    [[nodiscard]] QCoro::Task<> openTable(std::any argument);
    void showLoading(bool shown);
    // A failed request or read: its message, unless the interceptor has shown the backend's already.
    void showFailure(const Failure &failure);

    ReportInput _reportInput;
    ReportCubit *m_reportCubit;
    QList<QCheckBox *> m_tiles;
    CustomDatePicker *m_start = nullptr;
    CustomDatePicker *m_end = nullptr;
    CustomButton *m_view = nullptr;
    QWidget *m_loading = nullptr;
};
