#include "reports/ui/MainListController.h"

#include "common/JobGate.h"
#include "common/Log.h"
#include "common/ui/BackgroundJob.h"
#include "common/ui/ColumnWidths.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/StatusFigures.h"
#include "reports/ui/ListFillers.h"
#include "store/AppContext.h"
#include "store/ListLayouts.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <utility>

MainListController::MainListController(AppContext& ctx, MainListWidgets widgets, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_w(widgets) {
    connect(m_w.pager, &QScrollBar::valueChanged, this, [this] { showPage(); });
    connect(m_w.list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { openRow(item); });
    m_export = new QAction(QStringLiteral("导出为CSV文件..."), m_w.list);
    m_export->setObjectName(QStringLiteral("导出列表"));
    connect(m_export, &QAction::triggered, this, [this] { exportWithDialog(m_w.list->window()); });
    m_w.list->addAction(m_export);
    m_w.list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_w.pager->hide();
    m_widths = new ColumnWidths(m_w.list);
    // A database job has the connection: nothing here reads it meanwhile, and
    // what was asked for then is done once the job ended.
    connect(&m_ctx.jobs(), &JobGate::busyChanged, this, [this](bool busy) {
        if (busy) {
            if (m_searching) {
                stopSearch();
                m_searchPending = true;
            }
            return;
        }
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
    if (!diagnostic.isEmpty())
        Log::write(QStringLiteral("main list"),
                   notice ? QStringLiteral("%1 (shown: %2)").arg(diagnostic, notice->text) : diagnostic);
    if (notice)
        emit failed(*notice);
}

void MainListController::fillFrom(MainListSource& source, qint64 first) {
    Outcome<QList<ListRow>> page = source.page(first, ListFillers::rowsPerPage(m_w.list));
    // A failed read shows an empty list, as an empty result would.
    ListFillers::fillPage(m_w.list, page ? *page : QList<ListRow>());
    if (!page)
        report(page.notice(), page.diagnostic());
    fitColumns(true);
    // The scroll bar's track moves by the rows a page really shows.
    m_w.pager->setPageStep(std::max(1, ListFillers::rowsPerPage(m_w.list)));
}

void MainListController::fitColumns(bool keepInView, int fromRow) {
    m_widths->fitTexts(fromRow);
    if (!keepInView)
        return;
    const int rows = ListFillers::rowsPerPage(m_w.list);
    while (m_w.list->topLevelItemCount() > rows)
        delete m_w.list->takeTopLevelItem(m_w.list->topLevelItemCount() - 1);
}

void MainListController::setUpPagerFor(MainListSource& source) {
    Outcome<qint64> count = source.pagerCount();
    if (!count)
        report(count.notice(), count.diagnostic());
    ListFillers::setUpPager(m_w.pager, count ? *count : 0, ListFillers::rowsPerPage(m_w.list));
}

void MainListController::showList(ListKind kind) {
    if (databaseBusy())
        return;
    stopSearch();
    m_list = MainList::whole(kind);
    m_shown = m_list;
    m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    Outcome<QList<ListColumn>> layout = ListLayouts::load(m_ctx.db(), static_cast<int>(kind));
    if (!layout)
        report(layout.notice(), layout.diagnostic());
    ListFillers::applyLayout(m_w.list, layout ? *layout : QList<ListColumn>());
    m_widths->setWholeTextColumns(wholeTextFields(kind));
    m_widths->useLayout(static_cast<int>(kind));
    // The rows per page follow the columns (a horizontal scroll bar takes a
    // row's room), so the pager is set up for the page as filled.
    fillFrom(*m_source, 1);
    setUpPagerFor(*m_source);
    m_w.searchChoice->clear();
    for (const SearchChoice& choice : searchChoices(kind))
        m_w.searchChoice->addItem(choice.text, choice.value);
    m_w.searchChoice->setCurrentIndex(0);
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
    fillFrom(*m_source, m_w.pager->value());
}

void MainListController::stopSearch() {
    ++m_searchRun;
    m_searching = false;
    m_search.reset();
}

void MainListController::search() {
    const QString text = m_w.searchText->text();
    if (text.isEmpty() || databaseBusy())
        return;
    m_w.pager->hide();
    if (m_list.kind == ListKind::None)
        return;
    stopSearch();
    m_shown = MainList::search(m_list.kind, m_w.searchChoice->currentData().toInt(), text);
    m_search = std::make_unique<MainListSource>(m_ctx.db(), m_shown);
    m_searchLimit = m_shown.searchShowsAll() ? std::numeric_limits<int>::max() : ListFillers::rowsPerPage(m_w.list);
    ListFillers::fillPage(m_w.list, {});
    m_searching = true;
    continueSearch(m_searchRun);
}

void MainListController::continueSearch(int run) {
    if (run != m_searchRun || !m_search)
        return;
    const int shown = m_w.list->topLevelItemCount();
    Outcome<MainListSource::SearchStep> step = m_search->nextSearchStep(m_searchLimit - shown);
    if (step)
        ListFillers::appendRows(m_w.list, step->rows);
    else
        report(step.notice(), step.diagnostic());
    // A search of books lists every match; the others one page that shows whole.
    const bool onePage = !m_shown.searchShowsAll();
    fitColumns(onePage, shown);
    if (onePage)
        m_searchLimit = std::min(m_searchLimit, ListFillers::rowsPerPage(m_w.list));
    if (!step || step->done || m_w.list->topLevelItemCount() >= m_searchLimit) {
        m_searching = false;
        m_search.reset();
        emit searchFinished();
        return;
    }
    QTimer::singleShot(0, this, [this, run] { continueSearch(run); });
}

void MainListController::showCounter(int counter) {
    if (m_list.kind == ListKind::None || counter < 1 || counter > 5 || databaseBusy())
        return;
    stopSearch();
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
        return;
    }
    m_w.counterBox->setTitle(figures->title);
    for (int i = 0; i < 5; ++i) {
        m_w.counterCaptions[i]->setText(figures->captions[i]);
        m_w.counterNumbers[i]->setText(QString::number(figures->numbers[i]));
    }
    ListFillers::fillRanking(m_w.ranking, figures->ranking);
}

void MainListController::openRow(QTreeWidgetItem* item) {
    if (!item)
        item = m_w.list->currentItem();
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
        emit openRentals(item->text(0).trimmed());
        break;
    case ListKind::None:
        break;
    }
}

QStringList MainListController::columnCaptions() const {
    QStringList captions;
    const QTreeWidgetItem* header = m_w.list->headerItem();
    for (int c = 0; c < m_w.list->columnCount(); ++c)
        captions.append(header->text(c));
    return captions;
}

Outcome<qint64> MainListController::exportTo(const QString& path, const ListExport::Progress& progress) {
    MainListSource source(m_ctx.db(), m_shown);
    return ListExport::writeCsv(path, columnCaptions(), source, progress);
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
    const QString path = FileDialogs::saveCsv(parent, m_ctx.folder());
    if (path.isEmpty())
        return;
    // The worker gets values only; the list's header belongs to this thread.
    const QStringList captions = columnCaptions();
    const MainList list = m_shown;
    const Outcome<qint64> written = job.run([&](const BackgroundJob::Report& report) {
        MainListSource source(m_ctx.db(), list);
        return ListExport::writeCsv(path, captions, source, report);
    });
    // A cancelled export is no fault: nothing for the log.
    const bool stopped = !written && written.diagnostic() == QStringLiteral("export stopped");
    Messages::report(parent, written.notice(), stopped ? QString() : written.diagnostic());
}
