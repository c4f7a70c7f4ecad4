/*
 * Keeps one top-level tree row per recording and stores each row's state, path, output folder and
 * settled flag as item data on the state column, so the read-back methods query the tree and hold
 * no copies. A row is added as Waiting, may become Converting, and is then settled by settle or
 * leave. A warning or error goes into a single child row under it. Row numbers are top-level
 * indexes, which start again at 0 after clear. The buttons and item activation first map a message
 * row to its parent, then act on that recording's row.
 */
#include "vx_converter_window/VXConverterResultsView.h"

#include "reader/data_end.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Indexes follow the header labels set in the constructor: state, recording name, outputs.
enum Column { StateColumn, NameColumn, OutputsColumn };

// All roles start at Qt::UserRole so they never collide with the display or tooltip roles, and all
// are set on the state column of a row.
constexpr int stateRole = Qt::UserRole;
constexpr int pathRole = Qt::UserRole + 1;
constexpr int folderRole = Qt::UserRole + 2;
constexpr int settledRole = Qt::UserRole + 3;
// Set only on the child message row, where it keeps the text unbroken; the displayed text of that
// row carries inserted line breaks.
constexpr int messageRole = Qt::UserRole + 4;

// The width a message's lines may take: the list's, less the indentation and the scroll bar.
constexpr int messageWidth = 270;

// The text broken between words into lines no wider than `width`; a word wider than that keeps a
// line of its own.
QString wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    // Greedy wrap: with a width that fits "alpha beta" but not "alpha beta gamma", the text "alpha
    // beta gamma" becomes "alpha beta\ngamma". Splitting on single spaces turns two adjacent
    // spaces into an empty word.
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The emptiness test keeps a first word on its line even when it alone is wider than
        // `width`, so no empty line is ever emitted before it.
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is always appended, so empty text yields one empty line and the result is an
    // empty string.
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// "run.csv, 1000 rows"; with more files the first and the last name and how many.
QString outputsText(const vxfr::conversion_report& report) {
    // Only the file name is shown; the full paths go into the column's tooltip in settle.
    const auto name = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); };
    QString text;
    // Three files run1.csv, run2.csv and run3.csv with 1000 rows give "3 files, run1.csv to
    // run3.csv, 1000 rows"; no file gives "no file, 1000 rows".
    if (report.files.size() == 1)
        text = name(report.files.front());
    else if (!report.files.empty())
        text = VXConverterResultsView::tr("%1 files, %2 to %3")
                   .arg(report.files.size())
                   .arg(name(report.files.front()), name(report.files.back()));
    else
        text = VXConverterResultsView::tr("no file");
    // The row count is appended in every case, including when no file was written.
    return text + VXConverterResultsView::tr(", %1 rows").arg(report.rows);
}

}  // namespace

// The child widgets are created without a parent; adding them to the layouts below reparents them
// to this view, which then owns them.
VXConverterResultsView::VXConverterResultsView(QWidget* parent)
    : QWidget(parent),
      tree(new QTreeWidget),
      inspectButton(new QPushButton),
      openButton(new QPushButton),
      clearButton(new QPushButton) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(4);

    tree->setColumnCount(3);
    tree->setHeaderLabels({tr("State"), tr("Recording"), tr("Outputs")});
    // Keeps the expand arrow, so a row's message child can be folded away.
    tree->setRootIsDecorated(true);
    tree->setWordWrap(true);
    // Rows differ in height because a message row may hold several wrapped lines.
    tree->setUniformRowHeights(false);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setFocusPolicy(Qt::StrongFocus);
    tree->header()->setStretchLastSection(true);
    // Only the first two columns get fixed widths; the outputs column takes the rest, as the last
    // section stretches.
    tree->setColumnWidth(StateColumn, 90);
    tree->setColumnWidth(NameColumn, 110);
    tree->setAccessibleName(tr("Results"));
    column->addWidget(tree);

    auto* buttons = new QHBoxLayout;
    inspectButton->setText(tr("Inspect"));
    // Both row buttons stay disabled until a row becomes current; the currentItemChanged handler
    // enables them.
    inspectButton->setEnabled(false);
    openButton->setText(tr("Open folder"));
    openButton->setEnabled(false);
    clearButton->setText(tr("Clear"));
    buttons->addStretch(1);
    buttons->addWidget(inspectButton);
    buttons->addWidget(openButton);
    buttons->addWidget(clearButton);
    column->addLayout(buttons);

    // Enter and a double click on a row, or on its message under it, open the row's folder.
    connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* activated) {
        // A message row has the recording row as parent; resolving to that parent makes both give
        // the same top-level index.
        QTreeWidgetItem* top = activated->parent() != nullptr ? activated->parent() : activated;
        openFolder(tree->indexOfTopLevelItem(top));
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // The current item is null after clear or when nothing is selected, which disables both
        // buttons again.
        openButton->setEnabled(current != nullptr);
        inspectButton->setEnabled(current != nullptr);
    });
    connect(inspectButton, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* current = tree->currentItem();
        if (current == nullptr) return;
        // Emits the stored path of the recording, not its displayed file name.
        emit inspectRequested(recording(tree->indexOfTopLevelItem(current->parent() ? current->parent() : current)));
    });
    connect(openButton, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* current = tree->currentItem();
        if (current == nullptr) return;
        openFolder(tree->indexOfTopLevelItem(current->parent() != nullptr ? current->parent() : current));
    });
    connect(clearButton, &QPushButton::clicked, this, &VXConverterResultsView::clear);
}

// Maps each state to the text shown in the state column.
QString VXConverterResultsView::stateText(State state) {
    switch (state) {
    case Waiting: return tr("Waiting");
    case Converting: return tr("Converting");
    case Converted: return tr("Converted");
    case Warning: return tr("Warning");
    case Failed: return tr("Failed");
    case NotConverted: return tr("Not converted");
    case Skipped: return tr("Up to date");
    }
    // Reached only for an int outside the enumerators cast to State.
    return {};
}

int VXConverterResultsView::add(const QString& recording) {
    // Constructing the item with the tree as parent appends it as the last top-level row.
    auto* row = new QTreeWidgetItem(tree);
    row->setText(NameColumn, QFileInfo(recording).fileName());
    row->setToolTip(NameColumn, recording);
    row->setData(StateColumn, pathRole, recording);
    // The folder starts as the recording's own; settle replaces it with the first output's folder
    // once outputs exist.
    row->setData(StateColumn, folderRole, QFileInfo(recording).absolutePath());
    // Stays false until settle or leave runs, which is how the window finds the rows that still
    // need settling when a batch ends.
    row->setData(StateColumn, settledRole, false);
    const int index = tree->indexOfTopLevelItem(row);
    setState(index, Waiting);
    return index;
}

void VXConverterResultsView::setConverting(int row) {
    setState(row, Converting);
    // Brings the recording now converting into view in the fixed-height list.
    tree->scrollToItem(item(row));
}

void VXConverterResultsView::settle(int row, const vxfr::batch_result& outcome) {
    QTreeWidgetItem* settledItem = item(row);
    // Marked before any branch, so each of the three outcomes below leaves the row settled.
    settledItem->setData(StateColumn, settledRole, true);
    // Skipped is tested first: an outcome with skipped entries shows Up to date whatever its
    // converted list holds.
    if (!outcome.skipped.empty()) {
        setState(row, Skipped);
        setMessage(row, tr("Left out: its outputs exist and are newer than it."));
        return;
    }
    // No converted entry means failure; when the failure text is empty, setMessage removes any old
    // message and adds none.
    if (outcome.converted.empty()) {
        setState(row, Failed);
        setMessage(row, QString::fromStdString(outcome.failure));
        return;
    }
    // Only the first converted entry is read; the outcome given here describes one recording.
    const vxfr::conversion_report& report = outcome.converted.front().report;
    settledItem->setText(OutputsColumn, outputsText(report));
    QStringList names;
    for (const std::string& file : report.files) names << QString::fromStdString(file);
    settledItem->setToolTip(OutputsColumn, names.join(QLatin1Char('\n')));
    // A row's action then opens the folder of the first output instead of the recording's.
    if (!report.files.empty()) settledItem->setData(StateColumn, folderRole, QFileInfo(names.front()).absolutePath());
    // When calls_for_warning holds but neither check below adds a text, the joined message is
    // empty and no message row appears.
    if (!vxfr::calls_for_warning(report)) {
        setState(row, Converted);
        return;
    }
    QStringList warnings;
    if (vxfr::ended_early(report.end))
        warnings << tr("Not converted whole: %1.").arg(QString::fromStdString(vxfr::describe(report.end)));
    if (!report.no_rows.empty()) warnings << tr("No rows written: %1.").arg(QString::fromStdString(report.no_rows));
    setState(row, Warning);
    // Both warnings, when present, share one message row, separated by a space.
    setMessage(row, warnings.join(QLatin1Char(' ')));
}

void VXConverterResultsView::leave(int row, const QString& reason) {
    // Marked settled so that settleRemainingRows passes over this row at the end of the batch.
    item(row)->setData(StateColumn, settledRole, true);
    setState(row, NotConverted);
    setMessage(row, reason);
}

bool VXConverterResultsView::settled(int row) const { return item(row)->data(StateColumn, settledRole).toBool(); }

int VXConverterResultsView::rows() const { return tree->topLevelItemCount(); }

VXConverterResultsView::State VXConverterResultsView::state(int row) const {
    // The state was stored as an int by setState and is cast back here.
    return State(item(row)->data(StateColumn, stateRole).toInt());
}

QString VXConverterResultsView::recording(int row) const { return item(row)->data(StateColumn, pathRole).toString(); }

QString VXConverterResultsView::outputs(int row) const { return item(row)->text(OutputsColumn); }

QString VXConverterResultsView::message(int row) const {
    QTreeWidgetItem* top = item(row);
    // Reads the unbroken text from the message role, not the wrapped display text.
    return top->childCount() == 0 ? QString() : top->child(0)->data(StateColumn, messageRole).toString();
}

QString VXConverterResultsView::folder(int row) const { return item(row)->data(StateColumn, folderRole).toString(); }

void VXConverterResultsView::clear() {
    // Removes every row and its message, so row numbers handed out earlier no longer refer to
    // anything.
    tree->clear();
    openButton->setEnabled(false);
    inspectButton->setEnabled(false);
}

void VXConverterResultsView::openFolder(int row) {
    // The activation path can pass -1 from indexOfTopLevelItem; out-of-range rows are ignored
    // here.
    if (row < 0 || row >= rows()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder(row)));
}

// QTreeWidget::topLevelItem returns null for an index out of range.
QTreeWidgetItem* VXConverterResultsView::item(int row) const { return tree->topLevelItem(row); }

void VXConverterResultsView::setState(int row, State state) {
    QTreeWidgetItem* stateItem = item(row);
    // Kept both as an int for state() and as translated text for display.
    stateItem->setData(StateColumn, stateRole, int(state));
    stateItem->setText(StateColumn, stateText(state));
}

// The text goes in a row of its own under the recording's, across the columns and broken into
// lines, so that nothing of it is cut off: the view wraps no text in a spanned column itself.
void VXConverterResultsView::setMessage(int row, const QString& text) {
    QTreeWidgetItem* top = item(row);
    // Deletes the previous message first, so a row has at most one message child.
    qDeleteAll(top->takeChildren());
    // An empty text only clears the old message.
    if (text.isEmpty()) return;
    auto* line = new QTreeWidgetItem(top);
    line->setData(StateColumn, messageRole, text);
    // The width is fixed and not taken from the live column widths, so resizing the list does not
    // rewrap.
    line->setText(StateColumn, wrapped(text, tree->fontMetrics(), messageWidth));
    line->setToolTip(StateColumn, text);
    // The message spans all three columns and starts at the state column.
    line->setFirstColumnSpanned(true);
    // Expanded so the message shows without a click.
    top->setExpanded(true);
}
