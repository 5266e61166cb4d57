#pragma once
// The report grid: a table view over a model that reads the grid's texts on demand, so a report of 100,000
// rows opens and scrolls like one of ten. Every cell has a border, the header labels are bold; Ctrl + wheel
// and Ctrl +/- zoom, dragging pans; Ctrl+Home and Ctrl+End go to the first and last row, Page Up and Page
// Down move a page.
#include "blocs/report/report_grids.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPoint>
#include <QTableView>

class ReportGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportGridModel(QObject *parent = nullptr);

    void setGrid(report::ReportGrid grid);
    const report::ReportGrid &grid() const { return m_grid; }
    void setFonts(const QFont &cell, const QFont &header);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    report::ReportGrid m_grid;
    QFont m_cell;
    QFont m_header;
};

class ReportGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.5;
    static constexpr double maxZoom = 4.0;

    explicit ReportGridView(QWidget *parent = nullptr);

    ReportGridModel *gridModel() const { return m_model; }
    // Shows a new grid; the zoom stays.
    void setGrid(report::ReportGrid grid);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyZoom();
    // Makes the row current and scrolls it into view, clamped to the grid.
    void goToRow(int row);

    ReportGridModel *m_model;
    double m_zoom = 1.0;
    QList<int> m_baseWidths; // column widths at zoom 1
    bool m_panning = false;
    QPoint m_panFrom;
};
