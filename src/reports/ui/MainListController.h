#pragma once

#include "common/Outcome.h"
#include "reports/ListExport.h"
#include "reports/MainLists.h"

#include <QObject>
#include <QStringList>

#include <memory>

class AppContext;
class ColumnWidths;
class MainListView;
class QAction;
class QTreeWidgetItem;
class SidePanel;

// Owns what the main list shows: the list commands, paging, the search, the
// counters of the side panel, opening a row and the export. The list shown
// is a value (MainList) held here and nowhere else. It fills the view and the
// panel it is given; whoever made them (the main window) keeps them.
class MainListController : public QObject {
    Q_OBJECT
public:
    MainListController(AppContext& ctx, MainListView& view, SidePanel& panel, QObject* parent = nullptr);
    ~MainListController() override;

    ListKind kind() const { return m_list.kind; }
    // The list paging runs through (a search does not change it).
    const MainList& currentList() const { return m_list; }
    // What the rows show now: the current list, or the last search.
    const MainList& shownList() const { return m_shown; }
    // The export entry of the list's context menu.
    QAction* exportAction() const { return m_export; }

    // A list command: columns, first page, pager, search choices and panel.
    void showList(ListKind kind);
    // The page at the pager's position of the current list (also after a
    // resize or after a book or member was deleted).
    void showPage();
    // The search of the side panel with its choice and text. It reads its
    // table in steps between which the window stays alive; a new search, a
    // list command, a page or a counter click ends it.
    void search();
    bool isSearching() const { return m_searching; }
    // A counter click (counters 1 to 5): the current list becomes that counter's records.
    void showCounter(int counter);
    // Reads the counters and the ranking of the kind shown again.
    void refreshPanel();
    // The rows under the list changed elsewhere (another program on the
    // shop): the page at the pager's position is read again, keeping the rows
    // chosen, and so are the counters. A search shown stays as it was found.
    void showChangedElsewhere();
    // What a double-click on the row does.
    void openRow(QTreeWidgetItem* item);

    // Every row of the list shown into a CSV file with the columns' captions.
    Outcome<qint64> exportTo(const QString& path, const ListExport::Progress& progress = {});
    // Asks for the file through the file-dialog seam and exports off the
    // window's thread with a progress window that can cancel it.
    void exportWithDialog(QWidget* parent);

signals:
    // A list command ran: the window hides its cover and opens the panel's group.
    void listShown(ListKind kind);
    void openBook(const QString& bookNumber);
    void openMember(const QString& memberNumber);
    // The rental window in settle mode, for this member.
    void openRentals(const QString& memberNumber);
    // A failure the operator should see; the window shows it through Messages.
    void failed(const Notice& notice);
    void searchFinished();

private:
    bool databaseBusy() const;
    void fillFrom(MainListSource& source, qint64 first);
    // Dates and book numbers of rows fromRow.. shown whole; with `keepInView`
    // the rows the wider columns pushed under the horizontal scroll bar are taken off.
    void fitColumns(bool keepInView, int fromRow = 0);
    void setUpPagerFor(MainListSource& source);
    // What tells a row of the list shown from the others on a page read again.
    QString rowKey(const QTreeWidgetItem* item) const;
    void report(const std::optional<Notice>& notice, const QString& diagnostic);
    void continueSearch(int run);
    void stopSearch();

    AppContext& m_ctx;
    MainListView& m_view;
    SidePanel& m_panel;
    MainList m_list;
    MainList m_shown;
    std::unique_ptr<MainListSource> m_source; // pages of m_list, its key map kept between pages
    QAction* m_export = nullptr;
    ColumnWidths* m_widths = nullptr;         // kept per kind for the session
    std::unique_ptr<MainListSource> m_search; // the running search
    int m_searchRun = 0;                      // which search the queued step belongs to
    bool m_searching = false;
    int m_searchLimit = 0;
    // Asked for while a database job ran: done when it ended.
    bool m_pagePending = false;
    bool m_panelPending = false;
    bool m_searchPending = false;
};
