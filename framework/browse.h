#pragma once
// The list of the system's list windows (QVEDIT and the screens' own
// browses): a QTableView over a model that reads one order of a table
// lazily. It holds only the visible rows (key and record number, with the
// row's cell texts), so a list over any number of records opens at once and
// every move costs a few order steps. Qt's own type-ahead search is off.
#include <QDialog>
#include <QIcon>
#include <QTableView>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/columns.h"
#include "platform/dbf/order.h"

namespace rv {

// --- the list -------------------------------------------------------------------

class QvListModel;

// A list over one order of a table, reading only the rows it shows (the
// table's hidden deleted records and its record filter left out). Keys,
// moves and the mouse wheel move a window over the order; the current row's
// record is made current in the table after every move.
class QvBrowse : public QTableView {
    Q_OBJECT
public:
    // Without an order (a table in record order) the list walks the records.
    QvBrowse(QWidget* parent, dbf::Table& t, dbf::Order* order);
    ~QvBrowse() override;

    // Each column as wide as its given width, else as its header and its
    // field's text; widths the user set by hand on the same list (table and
    // columns) come back the next time it opens.
    void setColumns(const std::vector<QvColumn>& cols, const std::string& alias = {}, AliasResolver others = {});
    // Sizes the columns again from the rows shown (a list built while
    // holdRows was on was sized before it had rows).
    void fitColumns() { sizeColumns(cols_); }
    void setRowColour(RowColourFn f);
    // A column shown as a picture: its text chooses the icon (a text with
    // no icon shows nothing).
    void setColumnPictures(int column, std::map<std::string, QIcon> icons);
    // Rows alternate 230, 230, 230 (even position) and `odd` (QV_LINES).
    void setZebra(bool on, Rgb odd = Rgb{238, 243, 247});
    void setOrder(dbf::Order* order);
    dbf::Order* order() const { return order_; }
    dbf::Table& table() const { return t_; }

    // Keys shown: those whose first low.size() bytes are >= low and whose
    // first high.size() bytes are <= high (empty: no bound). A prefix scope
    // is setRange(p, p).
    void setRange(const std::string& low, const std::string& high);
    const std::string& low() const { return low_; }
    const std::string& high() const { return high_; }
    bool inRange(const std::string& key) const;

    // Moves. Each returns false when the list is empty after it.
    bool goTop();
    bool goBottom();
    // The first key from `key` on (nearest-key seek); beyond the range: the
    // last record of the range.
    bool seekNear(const std::string& key);
    // The record `recno` with its key, when it is in the list.
    bool goToEntry(const dbf::OrderEntry& e);
    // Moves the highlight by n rows (scrolling the window as needed).
    void moveBy(int n);
    // Redraws from the order (another workstation may have written).
    void refreshRows();
    // While held, setting the columns, colours, size and range reads no
    // rows; the caller positions the list when it lets go (goTop,
    // goToEntry, ...), so a list being built reads its rows once.
    void holdRows(bool on) { held_ = on; }
    // After a search moved the table (its controlling order and record):
    // the list takes that order and shows that record first. The range is
    // kept when the new order begins with the same field as the old one (a
    // location's list), else dropped; a record past the range's end, or the
    // end of the table, shows the list's last rows.
    void followTable();

    bool empty() const;
    std::optional<dbf::OrderEntry> currentEntry() const;
    int visibleRows() const { return visible_; }
    // Position of the current row from the top of the window (0-based).
    int currentRow() const;
    // Texts of the rows shown (cells joined by " | "), for checks.
    std::vector<std::string> shownRows() const;

    // Makes the current row's record current in the table.
    void syncTable();

    // Enter and double click.
    std::function<void()> onChoose;
    // After every move (QV_FILTRO, QV_FILTR1, QV_FILTR9).
    std::function<void()> onMove;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyboardSearch(const QString&) override {}

private:
    friend class QvListModel;
    std::optional<dbf::OrderEntry> firstIn();
    std::optional<dbf::OrderEntry> lastIn();
    std::optional<dbf::OrderEntry> nextIn(const dbf::OrderEntry& e);
    std::optional<dbf::OrderEntry> prevIn(const dbf::OrderEntry& e);
    // Up to `want` entries shown after (before, when !forward) `at`, within
    // the range, read ahead from the order with their records in one pass.
    // `inclusive`: `at` itself is the first candidate; `ahead`: how many
    // entries to read ahead at least (the page about to be shown).
    std::vector<dbf::OrderEntry> collect(const dbf::OrderEntry& at, bool forward, int want, bool inclusive = false,
                                         int ahead = 0);
    bool visibleRecord(const dbf::OrderEntry& e);
    // Visible and kept by the table's record filter.
    bool shown(const dbf::OrderEntry& e);
    // Fills the window with `e` on row `row` (as near as the order allows).
    void fillAt(std::optional<dbf::OrderEntry> e, int row);
    void setCurrentRowIndex(int row);
    void moved();
    void sizeColumns(const std::vector<QvColumn>& cols);
    void keepColumnWidths();

    dbf::Table& t_;
    dbf::Order* order_;
    std::unique_ptr<dbf::Order> natural_;
    QvListModel* model_;
    std::vector<QvColumn> cols_;
    std::string low_, high_;
    int visible_ = 9;
    bool filling_ = false;
    bool sizing_ = false;
    bool held_ = false;
    QString widthsKey_;
};

// --- look-ups of a page ------------------------------------------------------------

// While a list reads the rows of a page, a column's look-up in another table
// (a supplier's or client's name, a location's description) is made once per
// key: `look` runs for the first row that asks for `what` with `key`, the
// page's other rows get the same text. Outside a page `look` just runs.
std::string pageLookup(std::string_view what, const std::string& key, const std::function<std::string()>& look);
// Keeps the read bracket of `o` (the order a look-up seeks in) open until
// the page is read, so that the page's look-ups check that index once.
// Outside a page it does nothing.
void pageHoldsRead(dbf::Order* o);

// --- range keepers for a screen's own browse -----------------------------------

// Keeps `browse` inside the keys from `low` to `high` (QV_FILTR1: every key
// that begins with `high`; QV_FILTR9: up to `high` followed by "99") and binds
// Enter and Esc on `dlg`: Enter sets RET_VAL 1 and runs `action` (a routine
// name of the routine registry, QV_FILTR1 with "()" added when missing) and
// gives the focus back to the dialog; Esc sets RET_VAL 0 and ends the dialog.
// A blank `keyExpr` (QV_FILTR9) keeps no range.
void QV_FILTR1(const std::string& keyExpr, const std::string& low, const std::string& high, QDialog* dlg,
               QvBrowse* browse, const std::string& action = " ", const std::string& alias = " ",
               bool tall = false);
void QV_FILTR9(const std::string& keyExpr, const std::string& low, const std::string& high, int rows,
               QvBrowse* browse, QDialog* dlg, const std::string& action = " ", const std::string& alias = " ");
// QV_FILTR9's range without its keys: `browse` kept inside the keys from
// `low` to `high` followed by "99", nothing bound on any dialog; a blank
// `keyExpr` keeps no range.
void QV_FILTR1P(const std::string& keyExpr, const std::string& low, const std::string& high, QvBrowse* browse);
// The list of the dialog in front (the active modal dialog) that shows the
// table of the current work area; nullptr when there is none.
QvBrowse* currentAreaBrowse();

}  // namespace rv
