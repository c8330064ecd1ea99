#include "reports/ui/MainListController.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "reports/StatusFigures.h"
#include "reports/ui/ListFillers.h"
#include "store/AppContext.h"
#include "store/ListLayouts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>

#include <QTreeWidget>
#include <limits>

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
}

MainListController::~MainListController() = default;

void MainListController::report(const std::optional<Notice>& notice, const QString& diagnostic) {
    if (!diagnostic.isEmpty())
        qWarning().noquote() << "main list:" << diagnostic;
    if (notice)
        emit failed(*notice);
}

void MainListController::fillFrom(MainListSource& source, qint64 first, int rows) {
    Outcome<QList<ListRow>> page = source.page(first, rows);
    // A failed read shows an empty list, as an empty result would.
    ListFillers::fillPage(m_w.list, page ? *page : QList<ListRow>());
    if (!page)
        report(page.notice(), page.diagnostic());
}

void MainListController::setUpPagerFor(MainListSource& source) {
    Outcome<qint64> count = source.pagerCount();
    if (!count)
        report(count.notice(), count.diagnostic());
    ListFillers::setUpPager(m_w.pager, count ? *count : 0, ListFillers::rowsPerPage(m_w.list));
}

void MainListController::showList(ListKind kind) {
    stopSearch();
    m_list = MainList::whole(kind);
    m_shown = m_list;
    m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    setUpPagerFor(*m_source);
    Outcome<QList<ListColumn>> layout = ListLayouts::load(m_ctx.db(), static_cast<int>(kind));
    if (!layout)
        report(layout.notice(), layout.diagnostic());
    ListFillers::applyLayout(m_w.list, layout ? *layout : QList<ListColumn>());
    fillFrom(*m_source, 1, ListFillers::rowsPerPage(m_w.list));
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
    // Paging always shows the current list, even after a search.
    stopSearch();
    m_shown = m_list;
    if (!m_source)
        m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    fillFrom(*m_source, m_w.pager->value(), ListFillers::rowsPerPage(m_w.list));
}

void MainListController::stopSearch() {
    ++m_searchRun;
    m_searching = false;
    m_search.reset();
}

void MainListController::search() {
    const QString text = m_w.searchText->text();
    if (text.isEmpty())
        return;
    m_w.pager->hide();
    if (m_list.kind == ListKind::None)
        return;
    stopSearch();
    m_shown = MainList::search(m_list.kind, m_w.searchChoice->currentData().toInt(), text);
    m_search = std::make_unique<MainListSource>(m_ctx.db(), m_shown);
    Outcome<qint64> end = m_search->lastId();
    if (!end)
        report(end.notice(), end.diagnostic());
    m_searchEnd = end ? *end : 0;
    m_searchAfter = 0;
    m_searchLimit = m_shown.searchShowsAll() ? std::numeric_limits<int>::max() : ListFillers::rowsPerPage(m_w.list);
    ListFillers::fillPage(m_w.list, {});
    m_searching = true;
    continueSearch(m_searchRun);
}

void MainListController::continueSearch(int run) {
    if (run != m_searchRun || !m_search)
        return;
    const int shown = m_w.list->topLevelItemCount();
    Outcome<QList<ListRow>> rows = m_search->searchStep(m_searchAfter, m_searchLimit - shown);
    if (rows)
        ListFillers::appendRows(m_w.list, *rows);
    else
        report(rows.notice(), rows.diagnostic());
    m_searchAfter += MainListSource::kSearchStep;
    if (!rows || m_w.list->topLevelItemCount() >= m_searchLimit || m_searchAfter >= m_searchEnd) {
        m_searching = false;
        m_search.reset();
        emit searchFinished();
        return;
    }
    QTimer::singleShot(0, this, [this, run] { continueSearch(run); });
}

void MainListController::showCounter(int counter) {
    if (m_list.kind == ListKind::None || counter < 1 || counter > 5)
        return;
    stopSearch();
    m_list = MainList::counterList(m_list.kind, counter, newBookCutoff(m_ctx));
    m_shown = m_list;
    m_source = std::make_unique<MainListSource>(m_ctx.db(), m_list);
    setUpPagerFor(*m_source);
    fillFrom(*m_source, 1, ListFillers::rowsPerPage(m_w.list));
}

void MainListController::refreshPanel() {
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

Outcome<qint64> MainListController::exportTo(const QString& path, const ListExport::Progress& progress) {
    QStringList captions;
    const QTreeWidgetItem* header = m_w.list->headerItem();
    for (int c = 0; c < m_w.list->columnCount(); ++c)
        captions.append(header->text(c));
    MainListSource source(m_ctx.db(), m_shown);
    return ListExport::writeCsv(path, captions, source, progress);
}

void MainListController::exportWithDialog(QWidget* parent) {
    if (m_list.kind == ListKind::None)
        return;
    const QString path = FileDialogs::saveCsv(parent, m_ctx.folder());
    if (path.isEmpty())
        return;
    QProgressDialog progress(QStringLiteral("正在导出列表..."), QStringLiteral("取消"), 0, 100, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // The rows are read in steps; between steps the window stays alive and
    // the clerk can cancel.
    Outcome<qint64> written = exportTo(path, [&progress](qint64 done, qint64 total) {
        progress.setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.reset();
    if (!written) {
        if (written.notice())
            Messages::show(parent, *written.notice());
        else if (!written.diagnostic().isEmpty() && written.diagnostic() != QStringLiteral("export stopped"))
            qWarning().noquote() << "export:" << written.diagnostic();
        return;
    }
    Messages::show(parent, info(QStringLiteral("提示信息"), QStringLiteral("共导出 %1 条记录。").arg(*written)));
}
