/*
 * ReportGridModel holds a report grid and hands the view its texts, the cell font and centred
 * alignment only when a cell is asked for, and the grid's headers in bold as the horizontal
 * header. ReportGridView measures every column once, at zoom 1, when a grid arrives. applyZoom
 * then derives all fonts, row and header heights and column widths from those base widths times
 * the current zoom. Zoom changes go through setZoom, which clamps them and skips near-equal
 * values. A left-button drag pans both scroll bars instead of selecting, and Page Up/Down and
 * Ctrl+Home/End move the current row themselves.
 */
#include "widgets/report_grid_view.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Point sizes at zoom 1; applyZoom multiplies both by the zoom, so at zoom 2 cells use 12 points
// and the header 20.
constexpr double cellPoints = 6;
constexpr double headerPoints = 10;
constexpr int cellPadding = 8;
// With 100,000 rows, rows 0 to 399 and 99,600 to 99,999 are measured. With 600 rows, rows 0 to 399
// and then 400 to 599 are measured, and no row is measured twice.
constexpr int sampleRows = 400; // rows measured for the column widths, from the top and the bottom
// Each wheel step or Ctrl +/- multiplies or divides the zoom by this factor: two steps in from 1
// give 1.3225.
constexpr double zoomStep = 1.15;

} // namespace

ReportGridModel::ReportGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void ReportGridModel::setGrid(report::ReportGrid grid)
{
    // A full reset, because a new grid may change both the row count and the column count.
    beginResetModel();
    m_grid = std::move(grid);
    endResetModel();
}

void ReportGridModel::setFonts(const QFont &cell, const QFont &header)
{
    m_cell = cell;
    m_header = header;
    // The guards matter: on an empty grid, index(rowCount() - 1, …) would be invalid, so nothing
    // is emitted.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ReportGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.rowCount();
}

int ReportGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant ReportGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Screen readers get the same text that is painted.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_grid.text(index.row(), index.column());
    if (role == Qt::FontRole)
        return m_cell;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header is served here, since the vertical one is hidden; sections out of
    // range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_grid.headers[section];
    if (role == Qt::FontRole)
        return m_header;
    return {};
}

ReportGridView::ReportGridView(QWidget *parent) : QTableView(parent), m_model(new ReportGridModel(this))
{
    setObjectName(QStringLiteral("reportGrid"));
    setAccessibleName(QStringLiteral("Report"));
    setModel(m_model);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // fixed sizes: nothing is measured per row, whatever the number of rows
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setStyleSheet(QStringLiteral(
        "QTableView { background: white; gridline-color: black; border: 1px solid black; }"
        "QHeaderView::section { background: white; color: black; border: none;"
        " border-right: 1px solid black; border-bottom: 1px solid black; padding: 2px 4px; }"));
    // Runs with no base widths yet, so the fonts and row and header heights are already set before
    // the first grid.
    applyZoom();
}

void ReportGridView::setGrid(report::ReportGrid grid)
{
    // widths measured at zoom 1 on the header and a sample of rows; fonts scale the same way
    QFont cell = font();
    cell.setPointSizeF(cellPoints);
    QFont header = font();
    header.setPointSizeF(headerPoints);
    header.setBold(true);
    const QFontMetrics cellMetrics(cell);
    const QFontMetrics headerMetrics(header);
    m_baseWidths.clear();
    const int rows = grid.rowCount();
    for (int column = 0; column < grid.columnCount(); ++column) {
        // Starting from the header text means a column is never narrower than its bold label.
        int width = headerMetrics.horizontalAdvance(grid.headers[column]);
        auto measure = [&](int row) {
            width = std::max(width, cellMetrics.horizontalAdvance(grid.text(row, column)));
        };
        for (int row = 0; row < std::min(rows, sampleRows); ++row)
            measure(row);
        // Starting at the larger of the two bounds keeps this range from overlapping the first one
        // when the grid has fewer than 800 rows.
        for (int row = std::max(sampleRows, rows - sampleRows); row < rows; ++row)
            measure(row);
        // Padding is added on both sides: a widest text of 50 px gives a base width of 66.
        m_baseWidths << width + 2 * cellPadding;
    }
    // The grid reaches the model only after it has been measured, because it is moved here.
    m_model->setGrid(std::move(grid));
    applyZoom();
}

void ReportGridView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, minZoom, maxZoom);
    // A value that is clamped or effectively unchanged skips the relayout, so further zooming in
    // at 4.0 does nothing.
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    applyZoom();
}

void ReportGridView::applyZoom()
{
    QFont cell = font();
    cell.setPointSizeF(cellPoints * m_zoom);
    QFont header = font();
    header.setPointSizeF(headerPoints * m_zoom);
    header.setBold(true);
    m_model->setFonts(cell, header);
    horizontalHeader()->setFont(header);
    // The row height is the cell font's height plus a scaled 6 px gap; at zoom 2 the gap is 12.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(cell).height() + int(6 * m_zoom));
    horizontalHeader()->setFixedHeight(QFontMetrics(header).height() + int(10 * m_zoom));
    for (int column = 0; column < m_baseWidths.size(); ++column)
        setColumnWidth(column, int(m_baseWidths[column] * m_zoom));
}

void ReportGridView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the sign of the vertical delta counts, so a single event is one zoom step whatever
        // its size. An event with no vertical delta is still accepted, so Ctrl never scrolls the
        // view.
        const int steps = event->angleDelta().y();
        if (steps != 0)
            setZoom(steps > 0 ? m_zoom * zoomStep : m_zoom / zoomStep);
        event->accept();
        return;
    }
    QTableView::wheelEvent(event);
}

void ReportGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Key_Equal also counts, so Ctrl+= zooms in on keyboards where plus needs Shift.
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            setZoom(m_zoom * zoomStep);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            setZoom(m_zoom / zoomStep);
            return;
        }
        if (event->key() == Qt::Key_0) {
            setZoom(1.0);
            return;
        }
        if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
            // On an empty grid this asks for row -1, and goToRow returns at once.
            goToRow(event->key() == Qt::Key_Home ? 0 : m_model->rowCount() - 1);
            return;
        }
    }
    // The keypad modifier is masked out so that the keypad's Page keys behave the same.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp)) {
        // the view moves by its own height; the current row keeps its place on screen
        const bool down = event->key() == Qt::Key_PageDown;
        // y is the current row's centre in viewport coordinates before the scroll, or the top of
        // the viewport when no cell is current.
        const int y = currentIndex().isValid() ? visualRect(currentIndex()).center().y() : 0;
        QScrollBar *bar = verticalScrollBar();
        const int page = viewport()->height();
        bar->setValue(bar->value() + (down ? page : -page));
        // The row now under that same y, clamped into the viewport, becomes current, so the cursor
        // keeps its place on screen.
        int row = rowAt(std::clamp(y, 0, std::max(0, page - 1)));
        // Once the bar sits at either end of its range, the cursor jumps to the last or the first
        // row. Otherwise a page key at the end of the range would leave the cursor where it is.
        if (row < 0 || (down && bar->value() == bar->maximum()) || (!down && bar->value() == 0))
            row = down ? m_model->rowCount() - 1 : 0;
        // row is still -1 only when the model has no rows.
        if (row >= 0)
            setCurrentIndex(m_model->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
        return;
    }
    QTableView::keyPressEvent(event);
}

void ReportGridView::goToRow(int row)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = m_model->index(row, column);
    setCurrentIndex(target);
    // The first row is scrolled to the top and the last row to the bottom, so Ctrl+Home and
    // Ctrl+End show the grid's edges.
    scrollTo(target, row == rows - 1 ? PositionAtBottom : row == 0 ? PositionAtTop : EnsureVisible);
}

void ReportGridView::mousePressEvent(QMouseEvent *event)
{
    // The left button never reaches QTableView, so a click does not set the current cell; it only
    // starts a pan and takes focus for the keys.
    if (event->button() == Qt::LeftButton) {
        m_panning = true;
        m_panFrom = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        setFocus();
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ReportGridView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPoint at = event->position().toPoint();
        const QPoint delta = at - m_panFrom;
        m_panFrom = at;
        // The delta is subtracted so the content follows the cursor: dragging down 20 px lowers
        // the vertical bar's value by 20.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ReportGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // Other buttons, or a release without a pan, go to the base class.
    if (m_panning && event->button() == Qt::LeftButton) {
        m_panning = false;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}
