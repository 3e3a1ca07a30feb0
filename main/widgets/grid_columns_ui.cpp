#include "widgets/grid_columns_ui.h"

#include "core/settings_file.h"
#include "core/twips.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace zy {

GridColumnWidths::GridColumnWidths(QTableView* view, QString programFolder, double dpi)
    : QObject(view), view_(view), folder_(std::move(programFolder)), dpi_(dpi)
{
    QHeaderView* header = view_->horizontalHeader();
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (mouseDown_) dragged_.insert(column);
    });
    // A new result starts at its first row and first column, wherever the last one was scrolled to.
    if (QAbstractItemModel* model = view_->model())
        connect(model, &QAbstractItemModel::modelReset, view_, [this] {
            view_->scrollToTop();
            view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->minimum());
        });
}

int GridColumnWidths::widestFit() const
{
    // What the grid shows of its rows; a hidden view has not laid out its viewport yet.
    int width = view_->width() - 2 * view_->frameWidth() - view_->verticalScrollBar()->sizeHint().width();
    if (!view_->verticalHeader()->isHidden()) width -= view_->verticalHeader()->sizeHint().width();
    return std::max(width, 60);
}

void GridColumnWidths::apply(int count, const QString& section)
{
    section_ = section;
    const bool wasDown = std::exchange(mouseDown_, false);
    const int columns = std::min(count, view_->model()->columnCount());
    int total = 0;
    int widest = -1;  // the widest column without a stored width: the names, as a rule
    for (int i = 0; i < columns; ++i) {
        if (std::optional<int> twips = ReadGridColumnWidth(folder_, section, i)) {
            view_->setColumnWidth(i, TwipsToPixels(*twips, dpi_));
        } else {
            view_->resizeColumnToContents(i);
            if (widest < 0 || view_->columnWidth(i) > view_->columnWidth(widest)) widest = i;
        }
        total += view_->columnWidth(i);
    }
    // The rates beside the names stay in sight: when the row is wider than the grid, the
    // widest fitted column gives way, down to its caption or a quarter of the grid.
    const int visible = widestFit();
    if (widest >= 0 && total > visible) {
        const int floor = std::max(view_->horizontalHeader()->sectionSizeHint(widest), visible / 4);
        const int width = std::min(view_->columnWidth(widest),
                                   std::max(floor, view_->columnWidth(widest) - (total - visible)));
        view_->setColumnWidth(widest, std::min(width, visible));
    }
    mouseDown_ = wasDown;
}

bool GridColumnWidths::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            mouseDown_ = true;
            break;
        case QEvent::MouseButtonRelease:
            mouseDown_ = false;
            writeDragged();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void GridColumnWidths::writeDragged()
{
    // Once per column at the end of the drag; errors are ignored.
    for (int column : std::as_const(dragged_))
        if (!section_.isEmpty() && column < view_->model()->columnCount())
            WriteGridColumnWidth(folder_, section_, column, PixelsToTwips(view_->columnWidth(column), dpi_));
    dragged_.clear();
}

}  // namespace zy
