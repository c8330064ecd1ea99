#pragma once

#include "common/Barcode.h"
#include "common/LabelSheet.h"
#include "common/Outcome.h"

#include <QList>
#include <QString>

// What goes on paper for a set of book labels or member cards, worked out in
// millimetres before anything is painted: the page and cell of each, its
// parts, the bars and the texts cut to fit.
namespace Labels {

enum class Kind { BookLabel, MemberCard };

// One label or card besides the shop's name: a book's number and title, or a
// member's number, name and type.
struct Content {
    QString number;
    QString title;  // book title, or the member's name
    QString detail; // the member's type; empty on book labels
};

struct Job {
    Kind kind = Kind::BookLabel;
    QString shopName;
    QList<Content> items;
    SheetSettings settings;
    int startPosition = 1; // book labels on a sheet: the first free label, from 1
};

// A text line and the size its letters are set in (the em, in mm).
struct Line {
    QString text;
    QRectF rectMm;
    double emMm = 0;
};

struct Planned {
    int page = 0;
    QRectF cellMm; // on the page
    BarPattern pattern;
    QRectF barsMm; // on the page
    double moduleMm = 0;
    QList<Line> lines; // on the page: shop, title or name and type, the number
};

struct Plan {
    QSizeF pageMm;
    int pages = 0;
    bool cards = false;
    bool outlineCells = false; // cards are cut out of plain paper along their edges
    QList<Planned> labels;
};

// The plan, or why nothing can be printed: no items, a grid too small, or a
// number the barcode cannot hold (named in the notice).
Outcome<Plan> plan(const Job& job);

// Positions on the first sheet a job may start at (1 for cards and rolls).
int positionsOnFirstPage(const Job& job);

inline Notice nothingToLabel() {
    return info(QStringLiteral("提示信息："), QStringLiteral("没有可打印的图书或会员！"));
}

} // namespace Labels
