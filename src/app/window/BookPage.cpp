#include "app/window/BookPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace orv {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Tints laid over the cell's own background, so that they read on light and dark palettes
// alike: a pale red or yellow on white, a deep red or olive under light text on a dark base.
const QColor kErrorTint(230, 40, 40, 90);
const QColor kWarningTint(240, 200, 0, 100);
// A line the run did not check (it stopped at the error limit): neither clean nor faulty.
const QColor kUncheckedTint(120, 120, 140, 70);

// A header is drawn in its own style and takes no translucent brush: the tint is mixed into the
// palette's button colour instead.
QColor Mixed(const QColor& base, const QColor& tint) {
    const double a = tint.alphaF();
    auto mix = [a](int b, int t) { return int(b + (t - b) * a + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

// A cell of the copied text: one with a tab, a line break or a quote is quoted as spreadsheets
// expect when the text is pasted.
QString CopiedCell(const QString& text) {
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The INN/KPP columns: their sheet columns are joined with ";", which an individual's empty
// KPP leaves at the end.
bool IsPartyIdColumn(int column, const TKindDescription& kind) {
    return std::find(kind.PartyColumns.begin(), kind.PartyColumns.end(), column) !=
           kind.PartyColumns.end();
}

// A text of several lines shown on one: each line break as a visible mark.
QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QStringLiteral("\u21B5 "));
    text.replace(QLatin1Char('\n'), QStringLiteral("\u21B5 "));
    text.replace(QLatin1Char('\r'), QStringLiteral("\u21B5 "));
    return text;
}

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

}  // namespace

QString BookCellText(const QString& text, int column, const TKindDescription& kind) {
    if (!IsPartyIdColumn(column, kind)) return text;
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(';')) --end;
    return text.left(end);
}

QString BookColumnCaption(const TBookColumn& column) {
    return U(column.Header) + QLatin1Char('\n') + U(column.Short);
}

// The columns shown, by id in the book's order: every column a book of the kind always has, and
// an optional one (7а) when the table has it.
std::vector<int> ShownColumns(const TKindDescription& kind, const ColumnTable* table) {
    std::vector<int> ids;
    for (const TBookColumn& c : *kind.Columns)
        if (!c.Optional() || (table != nullptr && !table->Column(c.Id).StrValues.isEmpty()))
            ids.push_back(c.Id);
    return ids;
}

BookModel::BookModel(QObject* parent)
    : QAbstractTableModel(parent),
      FKind(&KindDescription(DefaultKind())),
      FIds(ShownColumns(*FKind, nullptr)) {}

int BookModel::IdOfSection(int section) const {
    return section >= 0 && section < int(FIds.size()) ? FIds[std::size_t(section)] : 0;
}

int BookModel::SectionOfId(int id) const {
    const auto it = std::find(FIds.begin(), FIds.end(), id);
    return it != FIds.end() ? int(it - FIds.begin()) : -1;
}

void BookModel::Show(const ColumnTable& table, const BookProblems& problems) {
    beginResetModel();
    FTable = &table;
    FKind = &table.Kind();
    FIds = ShownColumns(*FKind, &table);
    FProblems = &problems;
    FLines = int(table.Numbers().size());
    // The problems grouped by book line, in log order within a line (a counting sort).
    FLineStart.assign(std::size_t(FLines) + 1, 0);
    const std::vector<BookProblem>& items = problems.Items;
    for (const BookProblem& p : items)
        if (p.Line >= 0 && p.Line < FLines) ++FLineStart[std::size_t(p.Line) + 1];
    FProblemLines.clear();
    for (int line = 0; line < FLines; ++line) {
        if (FLineStart[std::size_t(line) + 1] > 0) FProblemLines.push_back(line);
        FLineStart[std::size_t(line) + 1] += FLineStart[std::size_t(line)];
    }
    FLineProblems.assign(std::size_t(FLineStart.back()), 0);
    std::vector<int> next(FLineStart.begin(), FLineStart.end() - 1);
    for (int i = 0; i < int(items.size()); ++i) {
        const int line = items[std::size_t(i)].Line;
        if (line >= 0 && line < FLines) FLineProblems[std::size_t(next[std::size_t(line)]++)] = i;
    }
    endResetModel();
}

void BookModel::Clear() {
    beginResetModel();
    FTable = nullptr;
    FIds = ShownColumns(*FKind, nullptr);
    FProblems = nullptr;
    FLines = 0;
    FLineStart.clear();
    FLineProblems.clear();
    FProblemLines.clear();
    endResetModel();
}

void BookModel::SetOnlyWithProblems(bool only) {
    if (only == FOnlyWithProblems) return;
    beginResetModel();
    FOnlyWithProblems = only;
    endResetModel();
}

int BookModel::LineOfRow(int row) const {
    if (row < 0 || row >= rowCount()) return -1;
    return FOnlyWithProblems ? FProblemLines[std::size_t(row)] : row;
}

int BookModel::RowOfLine(int line) const {
    if (line < 0 || line >= FLines) return -1;
    if (!FOnlyWithProblems) return line;
    const auto it = std::lower_bound(FProblemLines.begin(), FProblemLines.end(), line);
    return it != FProblemLines.end() && *it == line ? int(it - FProblemLines.begin()) : -1;
}

QModelIndex BookModel::IndexOfProblem(int problem) const {
    if (!FProblems || problem < 0 || problem >= int(FProblems->Items.size())) return {};
    const BookProblem& p = FProblems->Items[std::size_t(problem)];
    const int row = RowOfLine(p.Line);
    if (row < 0) return {};
    int section = 0;
    for (int c : p.Columns)
        if (SectionOfId(c) >= 0) {
            section = SectionOfId(c);
            break;
        }
    return index(row, section);
}

int BookModel::ProblemOfLogLine(int logLine) const {
    if (!FProblems || logLine < 0) return -1;
    const std::vector<BookProblem>& items = FProblems->Items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].LogLine == logLine) return int(i);
    return -1;
}

std::pair<const int*, const int*> BookModel::ProblemsOfLine(int line) const {
    if (line < 0 || line >= FLines) return {nullptr, nullptr};
    const int* base = FLineProblems.data();
    return {base + FLineStart[std::size_t(line)], base + FLineStart[std::size_t(line) + 1]};
}

std::vector<int> BookModel::ProblemsOfCell(int line, int column) const {
    std::vector<int> found;
    const auto [first, last] = ProblemsOfLine(line);
    for (const int* i = first; i != last; ++i) {
        const std::vector<int>& columns = FProblems->Items[std::size_t(*i)].Columns;
        // A problem of the whole line is shown on the line's number, column 1.
        if (columns.empty() ? column == 1
                            : std::find(columns.begin(), columns.end(), column) != columns.end())
            found.push_back(*i);
    }
    return found;
}

bool BookModel::Unchecked(int line) const {
    return FProblems != nullptr && FProblems->UncheckedFrom >= 0 &&
           line >= FProblems->UncheckedFrom;
}

QString BookModel::UncheckedHint() {
    return U("Строка не проверена: проверка книги остановлена, когда число ошибок достигло "
             "предела.");
}

int BookModel::UncheckedLines() const {
    return FProblems != nullptr && FProblems->UncheckedFrom >= 0
               ? std::max(0, FLines - FProblems->UncheckedFrom)
               : 0;
}

QVariant BookModel::Tint(const std::vector<int>& problems, bool header) const {
    if (problems.empty()) return {};
    bool error = false;
    for (int i : problems) error = error || !FProblems->Items[std::size_t(i)].Warning;
    const QColor& tint = error ? kErrorTint : kWarningTint;
    if (header) return QBrush(Mixed(QGuiApplication::palette().color(QPalette::Button), tint));
    return QBrush(tint);
}

QString BookModel::Messages(const std::vector<int>& problems) const {
    QStringList lines;
    for (int i : problems) lines.append(FProblems->Items[std::size_t(i)].Message);
    return lines.join(QLatin1Char('\n'));
}

int BookModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return FOnlyWithProblems ? int(FProblemLines.size()) : FLines;
}

int BookModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FIds.size());
}

QVariant BookModel::data(const QModelIndex& index, int role) const {
    const int line = LineOfRow(index.row());
    const int column = IdOfSection(index.column());
    if (line < 0 || column < 1) return {};
    auto text = [&] {
        const TextList& texts = FTable->Column(column).StrValues;
        return BookCellText(line < texts.size() ? texts.at(line) : QString(), column, *FKind);
    };
    switch (role) {
        case Qt::DisplayRole:
            return OneLine(text());
        case Qt::EditRole:  // the text as read, line breaks and all (what Ctrl+C copies)
            return text();
        case Qt::BackgroundRole:
            if (Unchecked(line)) return QBrush(kUncheckedTint);
            return Tint(ProblemsOfCell(line, column), false);
        case Qt::ToolTipRole: {
            // A text of several lines is shown whole in the hint, over the cell's problems.
            const QString cell = text();
            QString tip = HasLineBreak(cell) ? cell : QString();
            const QString messages =
                Unchecked(line) ? UncheckedHint() : Messages(ProblemsOfCell(line, column));
            if (!messages.isEmpty()) tip += (tip.isEmpty() ? QString() : U("\n\n")) + messages;
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        default:
            return {};
    }
}

QVariant BookModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        const int id = IdOfSection(section);
        if (id < 1) return {};
        const TBookColumn* column = FKind->Column(id);
        if (column == nullptr) return {};
        if (role == Qt::DisplayRole) return BookColumnCaption(*column);
        if (role == Qt::ToolTipRole) return U(column->Header) + QStringLiteral(". ") + U(column->Full);
        return {};
    }
    // Rows are named by the sheet row of their book line, where the user finds it in the
    // workbook; the header carries the tint and the messages of the whole line.
    const int line = LineOfRow(section);
    if (line < 0) return {};
    const std::vector<int>& rows = FProblems->SheetRows;
    const int sheetRow = line < int(rows.size()) ? rows[std::size_t(line)] : 0;
    const auto [first, last] = ProblemsOfLine(line);
    switch (role) {
        case Qt::DisplayRole:
            return sheetRow > 0 ? QString::number(sheetRow) : QString();
        case Qt::BackgroundRole:
            if (Unchecked(line))
                return QBrush(
                    Mixed(QGuiApplication::palette().color(QPalette::Button), kUncheckedTint));
            return Tint(std::vector<int>(first, last), true);
        case Qt::ToolTipRole: {
            QString tip = sheetRow > 0 ? U("Строка листа %1").arg(sheetRow) : QString();
            const QString messages =
                Unchecked(line) ? UncheckedHint() : Messages(std::vector<int>(first, last));
            if (!messages.isEmpty()) tip += (tip.isEmpty() ? QString() : U("\n")) + messages;
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

Qt::ItemFlags BookModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

BookView::BookView(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(true);
    // Every row one text line high: a fixed height needs no look at the rows' contents, which
    // keeps a long book fast to show and to scroll.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowMenu(pos); });
}

QString BookView::SelectedText() const {
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !model()) return {};
    const QItemSelection ranges = selection->selection();
    if (ranges.isEmpty()) return {};
    // The span of the selection: the rows and columns that hold a selected cell.
    std::vector<char> rows(std::size_t(model()->rowCount()), 0);
    std::vector<char> columns(std::size_t(model()->columnCount()), 0);
    for (const QItemSelectionRange& r : ranges) {
        if (!r.isValid()) continue;
        for (int row = r.top(); row <= r.bottom(); ++row) rows[std::size_t(row)] = 1;
        for (int column = r.left(); column <= r.right(); ++column) columns[std::size_t(column)] = 1;
    }
    QString text;
    for (int row = 0; row < int(rows.size()); ++row) {
        if (!rows[std::size_t(row)]) continue;
        bool first = true;
        for (int column = 0; column < int(columns.size()); ++column) {
            if (!columns[std::size_t(column)]) continue;
            if (!first) text += QLatin1Char('\t');
            first = false;
            const QModelIndex cell = model()->index(row, column);
            if (selection->isSelected(cell)) text += CopiedCell(cell.data(Qt::EditRole).toString());
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void BookView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void BookView::CopySelection() { QGuiApplication::clipboard()->setText(SelectedText()); }

void BookView::ShowMenu(const QPoint& pos) {
    QMenu menu(this);
    QAction* copy = menu.addAction(U("Копировать"), this, [this] { CopySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel() && selectionModel()->hasSelection());
    QAction* all = menu.addAction(U("Выделить все"), this, [this] { selectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(model() && model()->rowCount() > 0);
    menu.exec(viewport()->mapToGlobal(pos));
}

BookPage::BookPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsBook"));
    cbOnlyProblems = new QCheckBox(U("Только строки с замечаниями"), this);
    cbOnlyProblems->setObjectName(QStringLiteral("cbOnlyProblems"));
    lblBookCount = new QLabel(this);
    lblBookCount->setObjectName(QStringLiteral("lblBookCount"));
    tvBook = new BookView(this);
    tvBook->setObjectName(QStringLiteral("tvBook"));
    tvBook->setModel(&FModel);
    SizeColumns();

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(cbOnlyProblems);
    top->addStretch();
    top->addWidget(lblBookCount);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addLayout(top);
    box->addWidget(tvBook);

    connect(cbOnlyProblems, &QCheckBox::toggled, this, [this](bool only) {
        // The cell under the cursor stays under it when its line remains shown.
        const int line = FModel.LineOfRow(tvBook->currentIndex().row());
        const int column = tvBook->currentIndex().column();
        FModel.SetOnlyWithProblems(only);
        const int row = FModel.RowOfLine(line);
        if (row >= 0 && column >= 0) {
            const QModelIndex cell = FModel.index(row, column);
            tvBook->setCurrentIndex(cell);
            tvBook->scrollTo(cell, QAbstractItemView::PositionAtCenter);
        }
        UpdateCount();
    });
    UpdateCount();
}

void BookPage::Show(const ColumnTable& table, const BookProblems& problems) {
    FModel.Show(table, problems);
    SizeColumns();
    // A new book starts at its first line and column, not where the last one was left.
    tvBook->scrollToTop();
    tvBook->horizontalScrollBar()->setValue(0);
    UpdateCount();
}

void BookPage::Clear() {
    FModel.Clear();
    SizeColumns();
    UpdateCount();
}

void BookPage::SizeColumns() {
    // Column widths from the captions and the usual length of their texts, never from the
    // cells: measuring a long book's cells would stall the page.
    QHeaderView* header = tvBook->horizontalHeader();
    const QFontMetrics metrics = tvBook->fontMetrics();
    for (int c = 0; c < FModel.columnCount(); ++c) {
        const TBookColumn* column = FModel.Kind().Column(FModel.IdOfSection(c));
        if (column == nullptr) continue;
        int width = metrics.averageCharWidth() * column->Chars + 12;
        for (const QString& part : BookColumnCaption(*column).split(QLatin1Char('\n')))
            width = std::max(width, metrics.horizontalAdvance(part) + 16);
        header->resizeSection(c, width);
    }
}

bool BookPage::ShowProblemOfLogLine(int logLine) {
    const QModelIndex cell = FModel.IndexOfProblem(FModel.ProblemOfLogLine(logLine));
    if (!cell.isValid()) return false;
    tvBook->setCurrentIndex(cell);
    tvBook->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    tvBook->setFocus(Qt::OtherFocusReason);
    return true;
}

void BookPage::UpdateCount() {
    QString count =
        U("Строк книги: %1, с замечаниями: %2").arg(FModel.LineCount()).arg(FModel.LinesWithProblems());
    if (const int unchecked = FModel.UncheckedLines())
        count += U(", не проверено: %1").arg(unchecked);
    lblBookCount->setText(count);
}

}  // namespace orv
