#pragma once
// The report table: one fetched report as a bordered grid with its totals, and from the app bar's menu the
// spreadsheet export, the party and payment-mode filters and, on the sale and estimate reports, the look-ups
// of a stored document by its number.
#include "blocs/report/report_grids.h"
#include "models/route_args.h"
#include "widgets/page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

class AppBarButton;
class QMenu;
class ReportGridView;
class ReportTableCubit;
class TextController;

class ReportTable : public Page {
    Q_OBJECT
public:
    explicit ReportTable(tableArg argument, QWidget *parent = nullptr);
    ~ReportTable() override;

    ReportTableCubit *cubit() const { return m_cubit; }
    const QString &type() const;
    const report::ReportColumns &columns() const;
    const report::Filters &filters() const;
    ReportGridView *gridView() const { return m_grid; }
    // The grid as shown now.
    const report::ReportGrid &grid() const;
    QMenu *menu() const { return m_menu; }
    AppBarButton *menuButton() const { return m_menuButton; }
    TextController *invoiceController() const { return m_invoiceNumber; }
    TextController *goToController() const { return m_goToNumber; }
    TextController *typeAheadController() const { return _typeAheadController; }

    // The menu's entries by their selected value: "Kot history", "edit", "filter", "share".
    void select(const QString &value);

    // The look-ups, run by their dialogs' buttons.
    [[nodiscard]] QCoro::Task<> kotHistory(QPointer<QWidget> dialog);
    [[nodiscard]] QCoro::Task<> goToEstimate();

    // Sets the filters (setting one clears the other) and shows the grid they give.
    void setPartyFilter(const QString &party);
    void setPaymentModeFilter(const QString &mode);
    void removeFilters();

    // Writes the report's spreadsheet; the path, or "" when it failed (its reason shown).
    QString share();

private:
    void render();
    void buildMenu();
    void _showFilterDialog();
    void _showFilterByPartyDialog();
    void _showFilterByPaymentModeDialog();
    void _showKotHistoryDialog();
    void _goToEstimateDialog();
    [[nodiscard]] QCoro::Task<> showDialog(std::unique_ptr<QWidget> content, bool dismissible);
    [[nodiscard]] QCoro::Task<> openPage(QString route, std::any argument);
    [[nodiscard]] QCoro::Task<> openPartyForm();

    ReportTableCubit *m_cubit;
    QPointer<QWidget>
        m_lookupDialog; // the dialog of the KOT-history look-up running, closed when it finds the sale
    ReportGridView *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    AppBarButton *m_menuButton = nullptr;
    TextController *m_invoiceNumber;
    TextController *m_goToNumber;
    TextController *_typeAheadController = nullptr; // created on first use
};
