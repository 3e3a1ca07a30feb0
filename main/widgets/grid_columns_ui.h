#pragma once
// Column widths of a result grid (a table view over a BoundQueryGrid), one rule for every
// grid of the program. A width stored in the settings file (key "colwid" + the column's
// index, in twips, in the grid's section) wins; a column without one is sized to its caption
// and its contents, and when the row would be wider than the grid the widest of those gives
// way, so that the columns beside it stay in sight. A width is written only when the user
// gives a column one (dragging or double-clicking the edge of its caption). Every new result
// the grid shows starts at its first row.

#include <QObject>
#include <QSet>
#include <QString>

class QTableView;

namespace zy {

class GridColumnWidths : public QObject {
    Q_OBJECT
public:
    // `view` has its model already.
    GridColumnWidths(QTableView* view, QString programFolder, double dpi);

    // After the grid shows new rows: widths of columns 0 … count − 1 from `section`, which
    // also receives the widths the user gives them from now on.
    void apply(int count, const QString& section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int widestFit() const;
    void writeDragged();

    QTableView* view_;
    QString folder_;
    double dpi_;
    QString section_;
    bool mouseDown_ = false;  // on the captions: a resize now is the user's
    QSet<int> dragged_;
};

}  // namespace zy
