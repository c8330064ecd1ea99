/*
 * Drives the main list: a list command, page move, search or counter click picks a MainList, wraps
 * it in a MainListSource that reads its rows, fills the view through ListFillers and the side
 * panel through StatusPanelQueries. m_list is what paging walks; m_shown differs from it only
 * after a search. showPage, refreshPanel and showChangedElsewhere remember their request while a
 * job holds the database and the busyChanged handler replays it; showList, search and showCounter
 * do nothing then. Searches run in queued steps tagged with m_searchRun.
 */
#include "reports/ui/MainListController.h"

#include "common/JobGate.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/ColumnWidths.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/StatusFigures.h"
#include "reports/ui/ListFillers.h"
#include "reports/ui/MainListView.h"
#include "reports/ui/SidePanel.h"
#include "store/AppContext.h"
#include "store/ListLayouts.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

MainListController::MainListController(AppContext& ctx, MainListView& view, SidePanel& panel, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_view(view), m_panel(panel) {
    // The pager's value is the first record of the page, so any move of it reads that page.
    connect(m_view.pager(), &QScrollBar::valueChanged, this, [this] { showPage(); });
    connect(&m_view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openRow(item); });
    connect(&m_panel, &SidePanel::counterClicked, this, &MainListController::showCounter);
    m_export = new QAction(QStringLiteral("导出为CSV文件..."), &m_view);
    m_export->setObjectName(QStringLiteral("导出列表"));
    connect(m_export, &QAction::triggered, this, [this] { exportWithDialog(m_view.window()); });
    m_view.addAction(m_export);
    m_view.setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view.pager()->hide();
    // Parented to the view, which deletes it.
    m_widths = new ColumnWidths(&m_view);
    // A database job has the connection: nothing here reads it meanwhile, and
    // what was asked for then is done once the job ended.
    connect(&m_ctx.jobs(), &JobGate::busyChanged, this, [this](bool busy) {
        // A running search is dropped and marked pending, so it starts again from the beginning
        // once the job ends.
        if (busy) {
            if (m_searching) {
                stopSearch();
                m_searchPending = true;
            }
            return;
        }
        // std::exchange reads and clears each flag. A pending search replaces the rows anyway, so
        // it wins over a pending page; the panel is refreshed either way when asked for.
        if (std::exchange(m_searchPending, false))
            search();
        else if (std::exchange(m_pagePending, false))
            showPage();
        if (std::exchange(m_panelPending, false))
            refreshPanel();
    });
}

bool MainListController::databaseBusy() const {
    return m_ctx.jobs().isBusy();
}

MainListController::~MainListController() = default;

void MainListController::report(const std::optional<Notice>& notice, const QString& diagnostic) {
    // Failures are logged with the notice text they showed; one without a notice is only logged
    // and emits nothing.
    if (!diagnostic.isEmpty())
        Log::write(QStringLiteral("main list"),
                   notice ? QStringLiteral("%1 (shown: %2)").arg(diagnostic, notice->text) : diagnostic);
    if (notice)
        emit failed(*notice);
}

void MainListController::fillFrom(MainListSource& source, qint64 first) {
    // Reads as many rows as a page shows, starting at record first.
    Outcome<QList<ListRow>> page = source.page(first, m_view.rowsPerPage());
    // A failed read shows an empty list, as an empty result would.
    ListFillers::fillPage(&m_view, page ? *page : QList<ListRow>());
    if (!page)
        report(page.notice(), page.diagnostic());
    fitColumns(true);
    // The scroll bar's track moves by the rows a page really shows.
    m_view.pager()->setPageStep(std::max(1, m_view.rowsPerPage()));
}

void MainListController::fitColumns(bool keepInView, int fromRow) {
    m_widths->fitTexts(fromRow);
    if (!keepInView)
        return;
    const int rows = m_view.rowsPerPage();
    // rowsPerPage is read after fitting: a page of 20 rows whose wider columns bring a horizontal
    // scroll bar leaving room for 19 loses its last row.
    while (m_view.topLevelItemCount() > rows)
        delete m_view.takeTopLevelItem(m_view.topLevelItemCount() - 1);
}

void MainListController::setUpPagerFor(MainListSource& source) {
    Outcome<qint64> count = source.pagerCount();
    if (!count)
        report(count.notice(), count.diagnostic());
    // A failed count sets the pager up for 0 records: range 1..1, hidden.
    ListFillers::setUpPager(m_view.pager(), count ? *count : 0, m_view.rowsPerPage());
}

void MainListController::showList(ListKind kind) {
    if (databaseBusy())
        return;
    // Ends any running search before the rows are replaced, so its queued step finds a new run
    // number and stops.
    stopSearch();
    m_list = MainList::whole(kind);
    m_shown = m_list;
    m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    Outcome<QList<ListColumn>> layout = ListLayouts::load(m_ctx.db(), static_cast<int>(kind));
    if (!layout)
        report(layout.notice(), layout.diagnostic());
    // A layout that failed to load leaves the list without columns.
    ListFillers::applyLayout(&m_view, layout ? *layout : QList<ListColumn>());
    m_widths->setWholeTextColumns(wholeTextFields(kind));
    m_widths->useLayout(static_cast<int>(kind));
    // The rows per page follow the columns (a horizontal scroll bar takes a
    // row's room), so the pager is set up for the page as filled.
    fillFrom(*m_source, 1);
    setUpPagerFor(*m_source);
    m_panel.setSearchChoices(searchChoices(kind));
    emit listShown(kind);
    refreshPanel();
}

void MainListController::showPage() {
    if (m_list.kind == ListKind::None)
        return;
    if (databaseBusy()) {
        m_pagePending = true;
        return;
    }
    // Paging always shows the current list, even after a search.
    stopSearch();
    m_shown = m_list;
    if (!m_source)
        m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    fillFrom(*m_source, m_view.pager()->value());
}

QString MainListController::rowKey(const QTreeWidgetItem* item) const {
    // Book and member numbers are unique; a rental is its member, book and day.
    if (m_list.kind == ListKind::Rentals)
        return item->text(0) + u'\t' + item->text(3) + u'\t' + item->text(5);
    return item->text(1);
}

void MainListController::showChangedElsewhere() {
    if (m_list.kind == ListKind::None)
        return;
    const bool pageShown = !m_searching && !m_shown.isSearch();
    if (databaseBusy()) {
        // The OR keeps a page request already pending even if a search is shown now.
        m_pagePending = m_pagePending || pageShown;
        m_panelPending = true;
        return;
    }
    if (pageShown && m_source) {
        // The selection and current row are noted by rowKey before the refill and set again on
        // rows that still match; rows gone from the page stay unselected.
        QSet<QString> chosen;
        for (const QTreeWidgetItem* item : m_view.selectedItems())
            chosen.insert(rowKey(item));
        const QString current = m_view.currentItem() ? rowKey(m_view.currentItem()) : QString();
        fillFrom(*m_source, m_view.pager()->value());
        for (int i = 0; i < m_view.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_view.topLevelItem(i);
            const QString key = rowKey(item);
            if (key == current)
                m_view.setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            if (chosen.contains(key))
                item->setSelected(true);
        }
    }
    refreshPanel();
}

void MainListController::stopSearch() {
    // Raising the run number makes any step already queued by continueSearch return at once.
    ++m_searchRun;
    m_searching = false;
    m_search.reset();
}

void MainListController::search() {
    const QString text = m_panel.searchText()->text();
    // Empty text or a busy database makes the search do nothing; nothing is remembered here.
    if (text.isEmpty() || databaseBusy())
        return;
    m_view.pager()->hide();
    if (m_list.kind == ListKind::None)
        return;
    stopSearch();
    m_shown = MainList::search(m_list.kind, m_panel.searchChoice()->currentData().toInt(), text);
    m_search = std::make_unique<MainListSource>(m_ctx.db(), m_shown);
    // A search that shows all matches has no row limit; the others stop at one page.
    m_searchLimit = m_shown.searchShowsAll() ? std::numeric_limits<int>::max() : m_view.rowsPerPage();
    ListFillers::fillPage(&m_view, {});
    m_searching = true;
    continueSearch(m_searchRun);
}

void MainListController::continueSearch(int run) {
    if (run != m_searchRun || !m_search)
        return;
    const int shown = m_view.topLevelItemCount();
    // Asks only for the rows still missing: with a limit of 19 and 12 rows shown, at most 7.
    Outcome<MainListSource::SearchStep> step = m_search->nextSearchStep(m_searchLimit - shown);
    if (step)
        ListFillers::appendRows(&m_view, step->rows);
    else
        report(step.notice(), step.diagnostic());
    // A search of books lists every match; the others one page that shows whole.
    const bool onePage = !m_shown.searchShowsAll();
    fitColumns(onePage, shown);
    if (onePage)
        m_searchLimit = std::min(m_searchLimit, m_view.rowsPerPage());
    if (!step || step->done || m_view.topLevelItemCount() >= m_searchLimit) {
        m_searching = false;
        m_search.reset();
        emit searchFinished();
        return;
    }
    // A zero-delay timer returns to the event loop before the next step; the captured run number
    // tells whether this search is still current.
    QTimer::singleShot(0, this, [this, run] { continueSearch(run); });
}

void MainListController::showCounter(int counter) {
    if (m_list.kind == ListKind::None || counter < 1 || counter > 5 || databaseBusy())
        return;
    stopSearch();
    // The counter's records become the current list, so later paging walks them; the panel is not
    // refreshed.
    m_list = MainList::counterList(m_list.kind, counter, newBookCutoff(m_ctx));
    m_shown = m_list;
    m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    fillFrom(*m_source, 1);
    setUpPagerFor(*m_source);
}

void MainListController::refreshPanel() {
    if (databaseBusy()) {
        m_panelPending = true;
        return;
    }
    Outcome<StatusFigures> figures = StatusPanelQueries::figures(m_ctx.db(), m_list.kind, newBookCutoff(m_ctx));
    if (!figures) {
        report(figures.notice(), figures.diagnostic());
        // The panel keeps its previous figures when the read fails.
        return;
    }
    m_panel.showFigures(*figures);
}

void MainListController::openRow(QTreeWidgetItem* item) {
    // A null item falls back to the current row; with none, nothing opens.
    if (!item)
        item = m_view.currentItem();
    if (!item)
        return;
    switch (m_list.kind) {
    case ListKind::Books:
        emit openBook(item->text(1));
        break;
    case ListKind::Members:
        emit openMember(item->text(1));
        break;
    case ListKind::Rentals:
        // trimmed drops the two spaces addRows puts before field 0.
        emit openRentals(item->text(0).trimmed());
        break;
    case ListKind::None:
        break;
    }
}

Outcome<qint64> MainListController::exportTo(const QString& path, const ListExport::Progress& progress) {
    // Reads m_shown through a fresh source, so shown search results are what gets written; runs on
    // the calling thread.
    MainListSource source(m_ctx.db(), m_shown);
    return ListExport::writeCsv(path, m_view.columnCaptions(), source, progress);
}

void MainListController::exportWithDialog(QWidget* parent) {
    if (m_list.kind == ListKind::None)
        return;
    BackgroundJob job(m_ctx.jobs(), parent,
                      {QStringLiteral("导出列表"), QStringLiteral("正在导出列表..."), QStringLiteral("导出进度")});
    if (!job.claimed())
        return;
    // Stopping halfway leaves no file behind.
    job.setCancellable(true);
    const QString path = FileDialogs::choose(parent, m_ctx.folder(), FileDialogs::Purpose::SaveCsv);
    if (path.isEmpty())
        return;
    // The worker gets values only; the list's header belongs to this thread.
    const QStringList captions = m_view.columnCaptions();
    const MainList list = m_shown;
    // The lambda reads the copied captions and list by reference; they live until run returns.
    const Outcome<qint64> written = job.run([&](const BackgroundJob::Report& report) {
        MainListSource source(m_ctx.db(), list);
        return ListExport::writeCsv(path, captions, source, report);
    });
    // A cancelled export is no fault: nothing for the log.
    const bool stopped = !written && written.diagnostic() == QStringLiteral("export stopped");
    Messages::report(parent, written.notice(), stopped ? QString() : written.diagnostic());
}
