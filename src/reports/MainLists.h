#pragma once

#include "common/Outcome.h"
#include "store/KeysetPages.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppContext;
class Database;

// The three lists of the main window; the numbers are the layout kinds of 窗口设置.
enum class ListKind { None = 0, Books = 1, Members = 2, Rentals = 3 };

// "图书", "会员", "租借"; empty for None.
QString listTag(ListKind kind);

// A row's picture in the main list: the kind's default, or the image of the
// last rule whose field holds the rule's value.
struct ImageRule {
    int field = 0;
    QString value;
    int image = 0;
};
struct RowImages {
    int defaultImage = 0;
    QList<ImageRule> rules;
    int imageFor(const QVariantList& row) const;
};

// One row as the list shows it: the text of every field (field 0 is the row
// label's key, without the label's leading spaces) and its picture.
struct ListRow {
    QStringList cells;
    int image = 0;
};

struct SearchChoice {
    QString text;
    int value = 0;
};
// The fields of a kind whose text the list never cuts: dates and book numbers.
QList<int> wholeTextFields(ListKind kind);

// The search choices of a kind, in their order (the first is the default).
QList<SearchChoice> searchChoices(ListKind kind);

// What the main list shows, as a value: the kind and its filter. A list
// command shows the whole list (counter 0); a counter click shows that
// counter's records; a search shows the matches of its choice and text.
struct MainList {
    ListKind kind = ListKind::None;
    int counter = 0;      // 1..5: the status panel's counter
    QDate newBookCutoff;  // books' counter 5: books stocked after this day
    int searchChoice = 0; // a search choice's value; 0 when not a search
    QString searchText;   // taken literally

    bool isSearch() const { return searchChoice != 0; }
    // A search of members or rentals shows one page only; books show every match.
    bool searchShowsAll() const { return kind == ListKind::Books; }

    static MainList whole(ListKind kind) { return {kind, 0, {}, 0, {}}; }
    static MainList counterList(ListKind kind, int counter, QDate cutoff = {}) {
        return {kind, counter, cutoff, 0, {}};
    }
    static MainList search(ListKind kind, int choice, QString text) { return {kind, 0, {}, choice, std::move(text)}; }
};

// Today minus 系统/新旧书 days (default 7, as the rental desk reads it): a book
// stocked after this day is new.
QDate newBookCutoff(AppContext& ctx);

// The rows of one MainList, a page at a time, in the list's order: books by
// number, counters, searches and members by id (the order they were entered),
// rentals by rental number.
class MainListSource {
public:
    MainListSource(Database& db, MainList list);

    const MainList& list() const { return m_list; }
    const RowImages& images() const { return m_images; }

    // The scroll bar's maximum: the whole table for a list command, the
    // matching rows for a counter or a search.
    Outcome<qint64> pagerCount();
    // Rows first .. first + count - 1 (from 1).
    Outcome<QList<ListRow>> page(qint64 first, int count);
    // Every row, in order; the callback returns false to stop.
    Outcome<> forEachRow(const std::function<bool(const ListRow&)>& take);

    // A search walks its table in steps of kSearchStep ids so that the window
    // can stay alive between steps and a new search can replace it.
    static constexpr qint64 kSearchStep = 20000;
    // A rental search first finds the books or members that match in their
    // own table and the rentals of those by index; up to this many such
    // rentals are read by number, more are met soon enough walking the rentals.
    static constexpr int kIndexedMatches = 20000;
    struct SearchStep {
        QList<ListRow> rows;
        bool done = false; // nothing more to find
    };
    // The next matches of a search, in the list's order, at most limit.
    Outcome<SearchStep> nextSearchStep(int limit);

private:
    ListRow makeRow(const QVariantList& values) const;

    Database& m_db;
    MainList m_list;
    RowImages m_images;
    QString m_countTable; // the list command counts this table whole
    QList<int> m_formats;
    std::unique_ptr<KeysetPages> m_pages;

    Outcome<> startSearch();
    // For a rental search choice: the condition that finds its candidate
    // rentals by index; empty for other choices.
    static QString candidateSql(int choice);
    Outcome<ListRows> candidateStep(int limit);
    bool m_searchStarted = false;
    qint64 m_searchAfter = 0;
    qint64 m_searchEnd = 0;
    bool m_byCandidates = false;
    QList<qint64> m_candidates; // ascending rental numbers that may match
    qsizetype m_nextCandidate = 0;
};
