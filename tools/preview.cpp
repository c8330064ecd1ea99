// Renders every SVG picture (1x, icons also 4x), a contact sheet, and a sample window under each look.
#include "common/ui/VisualStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Draws the SVG stretched over a transparent image of the given size.
static QImage render(const QString& file, QSize size) {
    QSvgRenderer r(file);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    r.render(&p);
    return img;
}

// Builds a mock main window under look number style and grabs it with its first menu opened beside
// it into one PNG at out. It also saves a 2x close-up of the top-left 420 by 130 pixels under the
// same name with _zoom before .png.
static void sampleWindow(int style, const QString& out) {
    VisualStyle::apply(style);
    QMainWindow w;
    w.resize(760, 520);
    auto* m = w.menuBar()->addMenu(QStringLiteral("日常操作(&F)"));
    const char* items[] = {"新书入库(&S)", "会员登记(&R)", "租借管理(&J)", "会员充值(&C)"};
    // Toolbar image numbers for the four menu items, used as :/icons/toolbar/<n>.svg.
    int icons[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        m->addAction(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(icons[i])), QString::fromUtf8(items[i]));
    m->addSeparator();
    m->addAction(QIcon(":/icons/toolbar/11.svg"), QStringLiteral("暂时离开(&K)"));
    m->addAction(QIcon(":/icons/toolbar/12.svg"), QStringLiteral("退出系统(&Q)"));
    w.menuBar()->addMenu(QStringLiteral("数据管理(&E)"));
    w.menuBar()->addMenu(QStringLiteral("系统维护(&X)"));
    w.menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    auto* tb = w.addToolBar("t");
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const char* caps[] = {"新书入库", "会员登记", "租借管理", "会员充值", "图书管理", "会员管理",
                          "租借列表", "利润统计", "帐簿清算", "离开一下", "退出系统"};
    // Image number for each caption; numbers 2 and 9 are not used.
    int img[] = {0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12};
    for (int i = 0; i < 11; ++i) {
        // Separators go before 新书入库, 图书管理 and 离开一下.
        if (i == 0 || i == 4 || i == 9)
            tb->addSeparator();
        tb->addAction(QIcon(QStringLiteral(":/icons/toolbar/%1.svg").arg(img[i])), QString::fromUtf8(caps[i]));
    }
    // Widgets made with new are handed to layouts, the toolbox or the window, which deletes them
    // when w goes out of scope.
    auto* central = new QWidget;
    auto* lay = new QHBoxLayout(central);
    auto* box = new QToolBox;
    box->setFixedWidth(130);
    const char* g0[] = {"租借管理", "新书入库", "会员登记", "会员充值"};
    auto* page0 = new QWidget;
    auto* pl = new QVBoxLayout(page0);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton;
        // Rollup icons 0 to 3, one per button in g0 order.
        b->setIcon(QIcon(QStringLiteral(":/icons/rollup/%1.svg").arg(i)));
        b->setIconSize(QSize(32, 32));
        b->setText(QString::fromUtf8(g0[i]));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        pl->addWidget(b, 0, Qt::AlignHCenter);
    }
    pl->addStretch();
    box->addItem(page0, QStringLiteral("日常操作"));
    box->addItem(new QWidget, QStringLiteral("数据管理"));
    auto* side = new QWidget;
    auto* sl = new QVBoxLayout(side);
    auto* cb = new QComboBox;
    cb->addItems({QStringLiteral("图书名称"), QStringLiteral("会员姓名")});
    sl->addWidget(cb);
    sl->addWidget(new QLineEdit(QStringLiteral("红楼")));
    auto* find = new QPushButton(QStringLiteral("查找"));
    find->setDefault(true);
    sl->addWidget(find);
    auto* gb = new QGroupBox(QStringLiteral("排行榜："));
    auto* gl = new QVBoxLayout(gb);
    gl->addWidget(new QLabel(QStringLiteral("共有图书：  12 本")));
    gl->addWidget(new QLabel(QStringLiteral("出借图书：   3 本")));
    sl->addWidget(gb);
    auto* pic = new QLabel;
    pic->setPixmap(VisualStyle::picture(":/images/side.svg", QSize(120, 90)));
    sl->addWidget(pic);
    sl->addStretch();
    box->addItem(side, QStringLiteral("统计信息"));
    box->setCurrentIndex(0);
    lay->addWidget(box);
    auto* right = new QVBoxLayout;
    auto* tree = new QTreeWidget;
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({"", QStringLiteral("图书编号"), QStringLiteral("书名"), QStringLiteral("状态")});
    const char* rows[][3] = {
        {"1-1", "红楼梦", "在库"},    {"1-2", "红楼梦", "出借"},      {"2-1", "围城", "丢失"},
        {"A001", "张三", "初级会员"}, {"A002", "李四", "中级会员"},   {"A003", "王五", "高级会员"},
        {"A004", "赵六", "VIP会员"},  {"A001", "平凡的世界", "未清"}, {"A002", "骆驼祥子", "已清"}};
    // Row i gets icon i from :/icons/rows. The rows cover book states, member types and settled
    // and unsettled rentals.
    for (int i = 0; i < 9; ++i) {
        auto* it = new QTreeWidgetItem(tree, {QStringLiteral("  %1").arg(i + 1), QString::fromUtf8(rows[i][0]),
                                              QString::fromUtf8(rows[i][1]), QString::fromUtf8(rows[i][2])});
        it->setIcon(0, QIcon(QStringLiteral(":/icons/rows/%1.svg").arg(i)));
    }
    right->addWidget(tree);
    auto* query = new QGroupBox(QStringLiteral("查询条件"));
    auto* ql = new QHBoxLayout(query);
    ql->addWidget(new QLabel(QStringLiteral("会员编号：")));
    ql->addWidget(new QLineEdit(QStringLiteral("A001")));
    auto* kind = new QComboBox;
    kind->addItem(QStringLiteral("VIP会员"));
    ql->addWidget(kind);
    right->addWidget(query);
    auto* buttons = new QHBoxLayout;
    auto* dots = new QPushButton(QStringLiteral("…"));
    dots->setFixedSize(22, 22);
    buttons->addWidget(dots);
    auto* small = new QPushButton(QStringLiteral("查找"));
    small->setFixedSize(40, 22);
    buttons->addWidget(small);
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("确 定")));
    auto* dis = new QPushButton(QStringLiteral("取 消(&X)"));
    dis->setEnabled(false);
    buttons->addWidget(dis);
    right->addLayout(buttons);
    lay->addLayout(right);
    w.setCentralWidget(central);
    auto* l0 = new QLabel(QStringLiteral("操作员：书店老板"));
    l0->setFixedWidth(130);
    auto* l1 = new QLabel(QStringLiteral("2026-03-15 10:30:00"));
    l1->setFixedWidth(180);
    w.statusBar()->addWidget(l0);
    w.statusBar()->addWidget(l1);
    w.statusBar()->addWidget(new QLabel(QStringLiteral("墨禾书店 · 欢迎使用")), 1);
    w.show();
    // Lets the shown window lay itself out and paint before grab().
    QApplication::processEvents();
    QImage shot = w.grab().toImage();
    // Also show the first menu open beside it.
    m->popup(QPoint(0, 0));
    QApplication::processEvents();
    QImage menuShot = m->grab().toImage();
    m->hide();
    // Window and menu side by side with a 10-pixel gap, as tall as the taller of the two, on
    // white.
    QImage all(shot.width() + menuShot.width() + 10, qMax(shot.height(), menuShot.height()), QImage::Format_ARGB32);
    all.fill(Qt::white);
    QPainter p(&all);
    p.drawImage(0, 0, shot);
    p.drawImage(shot.width() + 10, 0, menuShot);
    p.end();
    all.save(out);
    QString zoom = out;
    // Puts _zoom before .png; an out without .png leaves zoom equal to out, and the close-up then
    // replaces the full shot.
    zoom.replace(".png", "_zoom.png");
    // Doubled with nearest-pixel scaling, so pixel edges stay sharp.
    all.copy(0, 0, 420, 130).scaled(840, 260, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(zoom);
}

// Optional arguments are the SVG root folder and the output folder; each falls back to the default
// given below.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString root = argc > 1 ? argv[1] : "resources";
    const QString out = argc > 2 ? argv[2] : "/tmp/art-png";
    QDir().mkpath(out);
    QList<QImage> icons1, icons4;
    QStringList names;
    QDirIterator it(root, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // Sorted so the file order, and with it the contact sheet layout, is the same on every run.
    files.sort();
    for (const QString& f : files) {
        QSvgRenderer r(f);
        QString rel = QDir(root).relativeFilePath(f);
        // Flattens the relative path into one file name: icons/toolbar/3.svg becomes
        // icons_toolbar_3.
        QString flat = QString(rel).replace('/', '_').replace(".svg", "");
        if (!r.isValid()) {
            qWarning("INVALID %s", qPrintable(rel));
            continue;
        }
        QSize ds = r.defaultSize();
        render(f, ds).save(out + "/" + flat + ".png");
        // Pictures up to 64 pixels wide count as icons and also get a 4x file and a cell on the
        // contact sheet; larger ones are saved at 1x only.
        if (ds.width() <= 64) {
            render(f, ds * 4).save(out + "/" + flat + "@4x.png");
            // icons1, icons4 and names grow together, so one index finds the same icon in all
            // three.
            icons1 << render(f, ds);
            icons4 << render(f, ds * 4);
            names << rel;
        }
        qInfo("%s %dx%d", qPrintable(rel), ds.width(), ds.height());
    }
    // Contact sheet: each icon at 1x on paper and on dark, and at 4x on paper.
    const int cell = 150, cols = 6;
    // Rounds up: 13 icons in 6 columns need 3 rows.
    int rows = (icons1.size() + cols - 1) / cols;
    // Each cell is 150 wide and 170 tall; the extra 20 pixels hold the name.
    QImage sheet(cols * cell, rows * (cell + 20), QImage::Format_ARGB32);
    sheet.fill(QColor("#FFFFFF"));
    QPainter p(&sheet);
    p.setFont(QFont("WenQuanYi Micro Hei", 8));
    for (int i = 0; i < icons1.size(); ++i) {
        int x = (i % cols) * cell, y = (i / cols) * (cell + 20);
        p.fillRect(x + 2, y + 2, cell - 4, cell + 16, QColor("#F4F1EA"));
        // The 4x render is fitted into 128 by 128 on the left. The 1x render is drawn again in two
        // 36-pixel squares on the right, one on white and one on dark.
        p.drawImage(x + 8, y + 8, icons4[i].scaled(128, 128, Qt::KeepAspectRatio));
        p.fillRect(x + cell - 44, y + 8, 36, 36, QColor("#FFFFFF"));
        p.drawImage(x + cell - 42, y + 10, icons1[i]);
        p.fillRect(x + cell - 44, y + 48, 36, 36, QColor("#3A3F44"));
        p.drawImage(x + cell - 42, y + 50, icons1[i]);
        p.setPen(Qt::black);
        p.drawText(x + 6, y + cell + 12, names[i]);
    }
    p.end();
    sheet.save(out + "/contact.png");
    // Every small icon at its real size, then blown up 5x without smoothing to judge the pixels.
    {
        QList<QImage> small;
        for (int i = 0; i < icons1.size(); ++i)
            if (icons1[i].width() <= 32)
                small << icons1[i];
        // 12 icons per row in 36-pixel steps with a 4-pixel margin; the row count rounds up as on
        // the contact sheet.
        QImage px(12 * 36 + 4, ((small.size() + 11) / 12) * 36 + 4, QImage::Format_ARGB32);
        px.fill(QColor("#FFFFFF"));
        QPainter q(&px);
        for (int i = 0; i < small.size(); ++i)
            q.drawImage(4 + (i % 12) * 36, 4 + (i / 12) * 36, small[i]);
        q.end();
        // Fast transformation keeps each source pixel as a hard-edged block.
        px.scaled(px.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(out + "/pixels.png");
    }
    {
        // The login window as its engineer will likely build it: background, mask, labels, fields, buttons.
        VisualStyle::apply(1);
        // Widgets sit at fixed positions on a 299 by 153 window, the size both the background and
        // the mask pictures are drawn at.
        QWidget login;
        login.setFixedSize(299, 153);
        auto* bg = new QLabel(&login);
        bg->setGeometry(0, 0, 299, 153);
        bg->setPixmap(VisualStyle::picture(":/images/login_bg.svg", QSize(299, 153)));
        auto* title = new QLabel(QStringLiteral("用 户 登 录"), &login);
        title->setGeometry(110, 5, 100, 20);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        const char* labels[] = {"用户姓名：", "用户口令：", "请先校时："};
        for (int i = 0; i < 3; ++i) {
            auto* l = new QLabel(QString::fromUtf8(labels[i]), &login);
            l->setGeometry(20, 38 + i * 30, 75, 22);
        }
        auto* who = new QComboBox(&login);
        who->addItems({QStringLiteral("书店老板"), QStringLiteral("书店员工")});
        who->setGeometry(95, 38, 185, 22);
        auto* pw = new QLineEdit(&login);
        pw->setEchoMode(QLineEdit::Password);
        pw->setText("abc");
        pw->setGeometry(95, 68, 185, 22);
        auto* date = new QLineEdit(QStringLiteral("2026-03-15"), &login);
        date->setGeometry(95, 98, 130, 22);
        auto* adj = new QPushButton(QStringLiteral("调整"), &login);
        adj->setGeometry(230, 98, 50, 22);
        auto* ok = new QPushButton(QStringLiteral("登 录(&I)"), &login);
        ok->setGeometry(130, 124, 72, 24);
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("取 消(&X)"), &login);
        cancel->setGeometry(208, 124, 72, 24);
        // The mask picture cuts the window's shape, and the shot below keeps only the pixels
        // inside it.
        login.setMask(VisualStyle::pictureMask(":/images/login_mask.svg", QSize(299, 153)));
        login.show();
        QApplication::processEvents();
        QImage shot(299, 153, QImage::Format_ARGB32);
        // Outside the mask the shot shows this grey instead of grabbed pixels.
        shot.fill(QColor("#606870"));
        QPainter q(&shot);
        q.setClipRegion(login.mask());
        q.drawPixmap(0, 0, login.grab());
        q.end();
        // Saved at 2x with nearest-pixel scaling.
        shot.scaled(598, 306, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(out + "/login_window.png");
    }
    // One sample window per look 0 to 3, saved as window_style0.png to window_style3.png.
    for (int s = 0; s <= 3; ++s)
        sampleWindow(s, QStringLiteral("%1/window_style%2.png").arg(out).arg(s));
    return 0;
}
