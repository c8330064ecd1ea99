/*
 * A modal dialog over the settings the editor loads: open asks SettingsEditor::load for the values
 * and builds the window only when that succeeds, and the constructor sets validators, builds the
 * database tab, fills every control and then wires the signals. values() reads the controls back
 * into a SettingsValues, passing through the as-loaded label and database copies kept by fill so
 * the editor can tell whether those parts changed. save hands that to the editor and closes only
 * on success. The label tab keeps its sheet-name list and grid boxes in step, and 测试连接 runs the
 * editor's test on a worker thread while this one waits.
 */
#include "settings/ui/SettingsWindow.h"

#include "common/ConfigKeys.h"
#include "common/WorkerJob.h"
#include "common/ui/Messages.h"
#include "common/ui/Modal.h"
#include "common/ui/Validators.h"

#include "ui_SettingsWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>

// A failed load, which includes the owner-only refusal, is reported over the parent and no window
// is made; otherwise the window is returned as Modal::show gives it back.
SettingsWindow* SettingsWindow::open(AppContext& ctx, QWidget* parent) {
    const Outcome<SettingsValues> loaded = SettingsEditor(ctx).load();
    if (!loaded) {
        Messages::report(parent, loaded);
        return nullptr;
    }
    auto* w = new SettingsWindow(ctx, parent, *loaded);
    // Closing deletes the window instead of leaving it alive under its parent until the parent
    // goes.
    w->setAttribute(Qt::WA_DeleteOnClose);
    return Modal::show(w);
}

SettingsWindow::SettingsWindow(AppContext& ctx, QWidget* parent, const SettingsValues& values)
    : QDialog(parent), m_ui(std::make_unique<Ui::SettingsWindow>()), m_editor(ctx) {
    // Must run before setFixedSize, because size() is the designed size only once the form is set
    // up.
    m_ui->setupUi(this);
    setFixedSize(size()); // the designed client area, 355 x 231
    m_ui->状态条1->showMessage(QStringLiteral("鼠标放在相应的框里，这里会出现提信息！"));

    for (QLineEdit* box : {m_ui->新旧书框, m_ui->提醒时间框, m_ui->新书计费本数, m_ui->新书计费天数, m_ui->旧书计费本数,
                           m_ui->旧书计费天数})
        box->setValidator(Validators::digits(box));
    for (QLineEdit* box : {m_ui->折扣1, m_ui->折扣2, m_ui->折扣3, m_ui->VIP租金, m_ui->押金1, m_ui->押金2, m_ui->押金3})
        box->setValidator(Validators::amount(box));

    for (QLineEdit* box : {m_ui->标签行数框, m_ui->标签列数框})
        box->setValidator(Validators::digits(box));
    for (QLineEdit* box :
         {m_ui->上下边距框, m_ui->左右边距框, m_ui->行间距框, m_ui->列间距框, m_ui->卷筒宽框, m_ui->卷筒高框})
        box->setValidator(Validators::amount(box));
    // The engine and SSL lists must hold their items before fill selects indexes in them, since an
    // index set on an empty list does not stick.
    buildDatabasePage();
    fill(values);
    watchTips();
    // activated fires only on a clerk's choice, and textEdited only on typing, so the setText and
    // setCurrentIndex calls in fillLabels and showPreset never loop back into these slots.
    connect(m_ui->标签规格组合框, &QComboBox::activated, this, &SettingsWindow::choosePreset);
    for (QLineEdit* box :
         {m_ui->标签行数框, m_ui->标签列数框, m_ui->上下边距框, m_ui->左右边距框, m_ui->行间距框, m_ui->列间距框})
        connect(box, &QLineEdit::textEdited, this, &SettingsWindow::showPreset);
    // Connected after fill, and fillLabels calls showPaper itself, because selecting the index the
    // list already holds emits nothing.
    connect(m_ui->标签纸张组合框, &QComboBox::currentIndexChanged, this, &SettingsWindow::showPaper);
    connect(m_ui->确定, &QPushButton::clicked, this, &SettingsWindow::save);
    // Closing here writes nothing, so the file keeps what it held.
    connect(m_ui->取消, &QPushButton::clicked, this, &QDialog::close);
}

SettingsWindow::~SettingsWindow() = default;

namespace {

// The stored text whole, also when it is longer than the box lets a clerk
// type: cut, it would read as another number and be saved cut.
void showStored(QLineEdit* box, const QString& text) {
    // For example, a box limited to 3 characters that is given the stored "1000" has its limit
    // raised to 4.
    if (text.size() > box->maxLength())
        box->setMaxLength(static_cast<int>(text.size()));
    box->setText(text);
}

} // namespace

// Lists and ticks take the stored indexes and flags directly; the as-loaded copies are kept only
// to be handed back untouched by values().
void SettingsWindow::fill(const SettingsValues& v) {
    m_ui->界面组合框->setCurrentIndex(v.style);
    m_ui->选择框1->setChecked(v.autoBackup);
    showStored(m_ui->新旧书框, v.newBookDays);
    showStored(m_ui->提醒时间框, v.reminderDays);
    m_ui->选择框2->setChecked(v.autoCharge);
    showStored(m_ui->新书计费本数, v.newBookCount);
    showStored(m_ui->旧书计费本数, v.oldBookCount);
    showStored(m_ui->新书计费天数, v.newBookPeriod);
    showStored(m_ui->旧书计费天数, v.oldBookPeriod);
    QLineEdit* const discounts[] = {m_ui->折扣1, m_ui->折扣2, m_ui->折扣3, m_ui->VIP租金};
    QLineEdit* const deposits[] = {m_ui->押金1, m_ui->押金2, m_ui->押金3};
    QComboBox* const payments[] = {m_ui->组合框1, m_ui->组合框2, m_ui->组合框3, m_ui->组合框4};
    // Discounts and payments cover all four member types; deposits stop one short because VIP会员
    // has none.
    for (int i = 0; i < SettingsValues::kMemberTypes; ++i) {
        showStored(discounts[i], v.discounts[i]);
        payments[i]->setCurrentIndex(v.payments[i]);
    }
    for (int i = 0; i < SettingsValues::kMemberTypes - 1; ++i)
        showStored(deposits[i], v.deposits[i]);
    m_labelsAsLoaded = v.labelsAsLoaded;
    fillLabels(v.labels);
    m_databaseAsLoaded = v.databaseAsLoaded;
    fillDatabase(v.database);
}

namespace {

// Up to 10 significant digits with no trailing zeros: 2.5 shows as "2.5" and 10.0 as "10".
QString mm(double value) {
    return QString::number(value, 'g', 10);
}

// An empty or unreadable box counts as 0; the editor refuses a grid that cannot work.
double number(const QLineEdit* box) {
    return box->text().toDouble();
}

} // namespace

// Index 1 of each list stands for Roll and OnePerPage, index 0 for the other choice; labelValues
// reads them back with the same mapping. After the boxes are set, the sheet name and the enabled
// boxes are worked out again from them.
void SettingsWindow::fillLabels(const Labels::SheetSettings& s) {
    m_ui->标签纸张组合框->setCurrentIndex(s.medium == Labels::Medium::Roll ? 1 : 0);
    m_ui->会员卡组合框->setCurrentIndex(s.cards == Labels::CardPaper::OnePerPage ? 1 : 0);
    m_ui->标签行数框->setText(QString::number(s.rows));
    m_ui->标签列数框->setText(QString::number(s.columns));
    m_ui->上下边距框->setText(mm(s.marginTopMm));
    m_ui->左右边距框->setText(mm(s.marginLeftMm));
    m_ui->行间距框->setText(mm(s.rowGapMm));
    m_ui->列间距框->setText(mm(s.columnGapMm));
    m_ui->卷筒宽框->setText(mm(s.rollWidthMm));
    m_ui->卷筒高框->setText(mm(s.rollHeightMm));
    showPreset();
    showPaper();
}

Labels::SheetSettings SettingsWindow::labelValues() const {
    Labels::SheetSettings s;
    s.medium = m_ui->标签纸张组合框->currentIndex() == 1 ? Labels::Medium::Roll : Labels::Medium::Sheet;
    s.cards = m_ui->会员卡组合框->currentIndex() == 1 ? Labels::CardPaper::OnePerPage : Labels::CardPaper::Sheet;
    // Empty or unreadable text gives 0 here as well.
    s.rows = m_ui->标签行数框->text().toInt();
    s.columns = m_ui->标签列数框->text().toInt();
    s.marginTopMm = number(m_ui->上下边距框);
    s.marginLeftMm = number(m_ui->左右边距框);
    s.rowGapMm = number(m_ui->行间距框);
    s.columnGapMm = number(m_ui->列间距框);
    s.rollWidthMm = number(m_ui->卷筒宽框);
    s.rollHeightMm = number(m_ui->卷筒高框);
    return s;
}

// A sheet chosen by name fills in its rows, columns, margins and gaps.
void SettingsWindow::choosePreset(int index) {
    const QList<Labels::Preset> presets = Labels::presets();
    // An index with no preset behind it leaves the boxes as they are.
    if (index < 0 || index >= presets.size())
        return;
    // The preset is applied over what the boxes hold now; fillLabels then rewrites them and,
    // through showPreset, selects the matching name again.
    Labels::SheetSettings s = Labels::withPreset(labelValues(), presets.at(index));
    fillLabels(s);
}

// The name of the sheet the grid boxes describe, or 自定义.
void SettingsWindow::showPreset() {
    const std::optional<Labels::Preset> preset = Labels::presetOf(labelValues());
    // With no matching preset the last entry is chosen; findText gives -1 for a name missing from
    // the list, which leaves nothing selected.
    const int index = preset ? m_ui->标签规格组合框->findText(preset->name) : m_ui->标签规格组合框->count() - 1;
    m_ui->标签规格组合框->setCurrentIndex(index);
}

void SettingsWindow::showPaper() {
    // Roll paper uses only the two roll-size boxes and sheet paper only the grid boxes; disabled
    // boxes keep their text, and labelValues still reads it.
    const bool roll = m_ui->标签纸张组合框->currentIndex() == 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->标签规格组合框, m_ui->标签行数框, m_ui->标签列数框, m_ui->上下边距框,
                                         m_ui->左右边距框, m_ui->行间距框, m_ui->列间距框})
        w->setEnabled(!roll);
    m_ui->卷筒宽框->setEnabled(roll);
    m_ui->卷筒高框->setEnabled(roll);
}

// Reads every control as it stands now, with no checks; the editor decides what it accepts.
SettingsValues SettingsWindow::values() const {
    SettingsValues v;
    v.style = m_ui->界面组合框->currentIndex();
    v.autoBackup = m_ui->选择框1->isChecked();
    v.newBookDays = m_ui->新旧书框->text();
    v.reminderDays = m_ui->提醒时间框->text();
    v.autoCharge = m_ui->选择框2->isChecked();
    v.newBookCount = m_ui->新书计费本数->text();
    v.oldBookCount = m_ui->旧书计费本数->text();
    v.newBookPeriod = m_ui->新书计费天数->text();
    v.oldBookPeriod = m_ui->旧书计费天数->text();
    v.discounts = {m_ui->折扣1->text(), m_ui->折扣2->text(), m_ui->折扣3->text(), m_ui->VIP租金->text()};
    v.deposits = {m_ui->押金1->text(), m_ui->押金2->text(), m_ui->押金3->text()};
    v.payments = {m_ui->组合框1->currentIndex(), m_ui->组合框2->currentIndex(), m_ui->组合框3->currentIndex(),
                  m_ui->组合框4->currentIndex()};
    v.labels = labelValues();
    v.labelsAsLoaded = m_labelsAsLoaded;
    v.database = databaseValues();
    v.databaseAsLoaded = m_databaseAsLoaded;
    return v;
}

void SettingsWindow::save() {
    const Outcome<> out = m_editor.save(values());
    if (!out) {
        // Nothing was saved: the window stays open with what the operator typed.
        Messages::report(this, out);
        return;
    }
    // The success notice goes over the parent, taken before close, so it does not sit on a window
    // that is closing and set to be deleted.
    QWidget* owner = parentWidget();
    close();
    Messages::report(owner, out);
}

void SettingsWindow::buildDatabasePage() {
    // File first and server second: index 1 means the server in fillDatabase, databaseValues and
    // showEngine.
    m_ui->引擎组合框->addItems({ConfigKeys::FileEngine, ConfigKeys::ServerEngine});
    m_ui->SSL模式组合框->addItems(DatabaseSettings::sslModes());
    m_ui->端口框->setValidator(Validators::digits(m_ui->端口框));
    connect(m_ui->引擎组合框, &QComboBox::currentIndexChanged, this, &SettingsWindow::showEngine);
    connect(m_ui->测试连接, &QPushButton::clicked, this, &SettingsWindow::testConnection);
}

void SettingsWindow::fillDatabase(const DatabaseSettings& v) {
    m_ui->引擎组合框->setCurrentIndex(v.onServer ? 1 : 0);
    m_ui->主机框->setText(v.host);
    m_ui->端口框->setText(v.port);
    m_ui->库名框->setText(v.dbname);
    m_ui->用户框->setText(v.user);
    // indexOf gives -1 for an empty or unknown mode, which std::max turns into 0, the first mode
    // in the list; a stored "xyz" therefore shows the first mode.
    m_ui->SSL模式组合框->setCurrentIndex(
        std::max(0, static_cast<int>(DatabaseSettings::sslModes().indexOf(v.sslMode))));
    m_ui->柜台名框->setText(v.counterName);
    // Called outright because the engine list may already have been at that index, in which case
    // no change signal fires.
    showEngine();
}

DatabaseSettings SettingsWindow::databaseValues() const {
    DatabaseSettings v;
    v.onServer = m_ui->引擎组合框->currentIndex() == 1;
    // Spaces typed around a value are not kept; the SSL mode needs no trimming because it comes
    // from the list.
    v.host = m_ui->主机框->text().trimmed();
    v.port = m_ui->端口框->text().trimmed();
    v.dbname = m_ui->库名框->text().trimmed();
    v.user = m_ui->用户框->text().trimmed();
    v.sslMode = m_ui->SSL模式组合框->currentText();
    v.counterName = m_ui->柜台名框->text().trimmed();
    return v;
}

// The server's boxes only mean something with the server chosen.
void SettingsWindow::showEngine() {
    const bool server = m_ui->引擎组合框->currentIndex() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->主机框, m_ui->端口框, m_ui->库名框, m_ui->用户框,
                                                      m_ui->SSL模式组合框, m_ui->柜台名框, m_ui->测试连接})
        w->setEnabled(server);
}

void SettingsWindow::testConnection() {
    // A server that does not answer keeps the try waiting up to libpq's
    // connect timeout: it runs off the window's thread, and the window keeps
    // painting meanwhile without taking clicks or keys.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Read on the window's thread before the job starts; the job captures these values and tried
    // by reference, and the loop below does not return until waitQuietly reports that the job has
    // finished.
    const DatabaseSettings values = databaseValues();
    std::optional<Outcome<>> tried;
    WorkerJob job([&](const WorkerJob::Report&) { tried = m_editor.testConnection(values); });
    job.start();
    while (!job.waitQuietly(std::chrono::milliseconds(100))) {
    }
    // The cursor comes back before the notice appears, so the box is not shown under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    Messages::report(this, *tried);
}

// Each control's tip is its status tip in the form. Edit boxes and the style
// list show it when they get the focus; the check boxes and the payment lists
// when the mouse comes over them. It stays until another tip replaces it.
void SettingsWindow::watchTips() {
    // Only controls with a status tip are watched.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!w->statusTip().isEmpty())
            w->installEventFilter(this);
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter)) {
        // Line edits and the style list answer FocusIn only, everything else answers Enter only: a
        // line edit the mouse passes over shows nothing, and neither does a check box reached by
        // Tab.
        const bool onFocus = qobject_cast<QLineEdit*>(w) || w == m_ui->界面组合框;
        if (onFocus == (event->type() == QEvent::FocusIn))
            m_ui->状态条1->showMessage(w->statusTip());
    }
    // Events are never swallowed here; each goes on to its control as usual.
    return QDialog::eventFilter(watched, event);
}
