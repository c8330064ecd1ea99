/*
 * Builds and lays out the main window: MainMenus' menus and toolbar, a group box holding the
 * roll-up menu with the side panel, the big list with a cover picture laid over it, and a
 * three-panel status bar with a once-a-second clock. The constructor wires menu and toolbar
 * signals to the command dispatch, creates the backup and import flows with a quit callback, and
 * connects the tray when ShellServices provides one. On every resize the list area is sized from
 * MainGeometry, then listAreaResized tells the MainListController to refill its page for the new
 * row count. The cover hides the list until setCoverVisible(false), and returns when the roll-up
 * goes back to its first group.
 */
#include "app/ui/MainWindow.h"

#include "app/ui/BackupFlows.h"
#include "app/ui/ImportFlows.h"
#include "app/ui/MainMenus.h"
#include "app/ui/RollUpMenu.h"
#include "common/ui/ListViews.h"
#include "common/ui/Pictures.h"
#include "reports/ui/MainListController.h"
#include "reports/ui/SidePanel.h"
#include "store/AppContext.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// Positions inside 分组框1; the sizes come from MainGeometry.
constexpr int kRollupLeft = 4;
// 112 wide from x 4 ends at 116, which leaves a 4-pixel gap before the list at x 120.
constexpr int kRollupWidth = 112;
constexpr int kListLeft = 120;
// Shared top for the roll-up, the list, the cover and the pager.
constexpr int kTop = 8;
constexpr int kPagerWidth = 14;

} // namespace

MainWindow::MainWindow(AppContext& ctx, ShellServices services, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_services(std::move(services)) {
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("【墨禾书店管理系统 V1.0】 作者：晓川"));
    setWindowIcon(Pictures::icon(QStringLiteral(":/icons/app.svg")));
    // Both flows end the program through ShellServices::quit with the code they pass, rather than
    // through close().
    m_backup = std::make_unique<BackupFlows>(m_ctx, this, [this](int code) { m_services.quit(code); });
    m_import = std::make_unique<ImportFlows>(m_ctx, this, [this](int code) { m_services.quit(code); });

    // The menus and the list area must exist before installShellCommands, because enabling
    // commands touches menu, toolbar and roll-up buttons.
    m_menus = new MainMenus(this);
    connect(m_menus, &MainMenus::commandChosen, this, &MainWindow::runCommand);
    connect(m_menus, &MainMenus::toolbarButtonClicked, this, &MainWindow::runToolbarButton);
    buildListArea();
    buildStatusBar();
    installShellCommands();

    // The client area below the menu bar is 454 pixels high at the design size.
    move(50, 50);
    resize(700, 454 + menuBar()->sizeHint().height());

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    // The first tick comes one interval after start, so the time panel shows its placeholder text
    // for the first second.
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::tickClock);
    m_clock->start();

    if (m_services.tray) {
        // Only with a tray: a click asks for the ShowAgain login, and a context request pops the
        // tray menu at the point given.
        connect(m_services.tray.get(), &TrayIcon::clicked, this, &MainWindow::showAgain);
        connect(m_services.tray.get(), &TrayIcon::menuRequested, this,
                [this](const QPoint& where) { m_menus->trayMenu()->popup(where); });
    }
}

MainWindow::~MainWindow() {
    // Hides the tray icon so it does not stay behind once the window is gone.
    if (m_services.tray)
        m_services.tray->hide();
}

void MainWindow::buildListArea() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    m_frame = new QGroupBox(central);
    m_frame->setObjectName(QStringLiteral("分组框1"));
    m_frame->move(4, 0);

    m_rollUp = new RollUpMenu(m_frame);
    m_rollUp->move(kRollupLeft, kTop);
    m_side = new SidePanel;
    // The side panel becomes one group of the roll-up menu rather than a separate widget in the
    // frame.
    m_rollUp->addPanelGroup(m_side);
    connect(m_rollUp, &RollUpMenu::itemChosen, this, &MainWindow::runRollupItem);
    connect(m_rollUp, &QToolBox::currentChanged, this, &MainWindow::onRollupGroupChanged);
    connect(m_side, &SidePanel::searchRequested, this, [this] {
        if (m_searchHandler)
            m_searchHandler();
    });
    // Greyed out until setSearchHandler installs a handler; the lambda checks as well, so an empty
    // handler does nothing.
    m_side->setSearchEnabled(false);
    connect(m_side, &SidePanel::pictureDoubleClicked, this, [this] {
        setCoverVisible(true);
        // Switching to group 0 also fires currentChanged with its sound, but there is no signal
        // when group 0 is already current, hence the explicit setCoverVisible first.
        m_rollUp->setCurrentIndex(0);
    });

    m_list = new MainListView(m_frame);
    m_list->move(kListLeft, kTop);
    ListViews::setBackgroundPicture(m_list, m_ctx.filePath(QStringLiteral("1.jpg")), true);

    // Lies exactly over the list and hides it until a list is shown.
    m_cover = new QLabel(m_frame);
    m_cover->setObjectName(QStringLiteral("图片框1"));
    m_cover->setScaledContents(true);
    m_cover->setFrameShape(QFrame::StyledPanel);
    m_cover->move(kListLeft, kTop);
    m_cover->raise();

    m_lists = new MainListController(m_ctx, *m_list, *m_side, this);
    m_lists->setObjectName(QStringLiteral("mainLists"));
    // A larger or smaller list shows more or fewer rows of its page.
    connect(this, &MainWindow::listAreaResized, m_lists, &MainListController::showPage);
}

QScrollBar* MainWindow::pager() const {
    // The pager scroll bar belongs to the list; layoutListArea places it.
    return m_list->pager();
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(true);
    // Panel 0 shows the operator, 1 the clock and 2 a welcome text; setStatusText's indices follow
    // this order.
    const QString texts[3] = {QStringLiteral("操作员"), QStringLiteral("时间"),
                              QStringLiteral("墨禾书店管理系统 V1.0　欢迎使用！")};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(texts[i], bar);
        m_panels[i]->setObjectName(QStringLiteral("状态条1面板%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
    }
    m_panels[0]->setFixedWidth(130);
    m_panels[1]->setFixedWidth(180);
    bar->addWidget(m_panels[0]);
    bar->addWidget(m_panels[1]);
    // Stretch 1 lets the third panel take whatever width the fixed 130- and 180-pixel panels
    // leave.
    bar->addWidget(m_panels[2], 1);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // Base first, then layout, then the signal: the controller must see the list at its new size
    // when it refills the page, since rowsPerPage is measured from the list.
    QMainWindow::resizeEvent(event);
    layoutListArea();
    emit listAreaResized();
}

void MainWindow::layoutListArea() {
    // The client area lies below the menu bar; the window width includes its border.
    const int clientHeight = height() - menuBar()->sizeHint().height();
    const int windowWidth = frameGeometry().width();
    const MainGeometry g = MainGeometry::compute(clientHeight, windowWidth);
    m_frame->resize(g.frameWidth, g.frameHeight);
    m_rollUp->resize(kRollupWidth, g.rollupHeight);
    m_list->resize(g.listWidth, g.listHeight);
    m_cover->resize(g.listWidth, g.listHeight);
    pager()->setGeometry(g.pagerLeft, kTop, kPagerWidth, g.pagerHeight);
    // Rendered again at each resize to fill the cover, cropping rather than leaving bars; a failed
    // render keeps the previous pixmap.
    const QPixmap cover =
        Pictures::render(QStringLiteral(":/images/cover.svg"), m_cover->size(), Qt::KeepAspectRatioByExpanding);
    if (!cover.isNull())
        m_cover->setPixmap(cover);
}

void MainWindow::setCoverVisible(bool visible) {
    m_cover->setVisible(visible);
    // Raised on showing so it lies on top of the list again.
    if (visible)
        m_cover->raise();
}

int MainWindow::rowsPerPage() const {
    return ListViews::visibleRows(m_list);
}

void MainWindow::onRollupGroupChanged(int group) {
    // Every group change plays the sound, including one made in code such as the picture
    // double-click; only group 0 brings the cover back.
    m_services.playSound(Sounds::Switch);
    if (group == 0)
        setCoverVisible(true);
}

void MainWindow::setStatusText(int panel, const QString& text) {
    // Indices outside 0..2 are ignored, and statusText returns an empty string for them.
    if (panel >= 0 && panel < 3)
        m_panels[panel]->setText(text);
}

QString MainWindow::statusText(int panel) const {
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

QString MainWindow::clockText() const {
    // Read from the context's clock; month, day and hour carry no leading zero, while minutes and
    // seconds always have two digits.
    return m_ctx.clock().now().toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

void MainWindow::tickClock() {
    const QString now = clockText();
    // The mirror is written before the status panel; an empty function skips it.
    if (m_clockMirror)
        m_clockMirror(now);
    setStatusText(1, now);
}
