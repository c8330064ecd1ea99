/*
 * Lets the user match a spreadsheet's columns to the import fields. The constructor builds one
 * combo box per field, preset to the column SpreadsheetImport guessed from the header row. Every
 * change reruns refresh, which rebuilds the preview and the problem list from check. store checks
 * again, stores, remembers the mapping, keeps the problems of the rows it skipped, then accepts.
 * Row 0 of the table is always the header, and data starts at row 1.
 */
#include "app/ui/SpreadsheetImportWindow.h"

#include "common/ui/Messages.h"
#include "ui_SpreadsheetImportWindow.h"

#include <QComboBox>
#include <QHeaderView>

SpreadsheetImportWindow::SpreadsheetImportWindow(AppContext& ctx, SpreadsheetImport::Kind kind, CsvText::Table table,
                                                 QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::SpreadsheetImportWindow>()), m_ctx(ctx), m_import(ctx, kind),
      m_table(std::move(table)) {
    m_ui->setupUi(this);
    // value(0) gives an empty list for an empty table, leaving each box with only （不导入）.
    const QStringList header = m_table.rows.value(0);
    m_ui->文件标签->setText(
        QStringLiteral("%1：%2 行（%3，%4分隔）。请为每一项选择表格中的列。")
            .arg(kind == SpreadsheetImport::Kind::Books ? QStringLiteral("导入图书") : QStringLiteral("导入会员"))
            .arg(std::max<qsizetype>(0, m_table.rows.size() - 1))
            .arg(m_table.encoding == CsvText::Encoding::Gbk ? QStringLiteral("GBK") : QStringLiteral("UTF-8"))
            .arg(m_table.separator == QLatin1Char('\t') ? QStringLiteral("制表符") : QStringLiteral("逗号")));
    const QList<SpreadsheetImport::Field> fields = m_import.fields();
    const SpreadsheetImport::Mapping guessed = m_import.guess(header);
    QTableWidget* map = m_ui->对应表;
    map->setRowCount(int(fields.size()));
    map->verticalHeader()->hide();
    for (int i = 0; i < fields.size(); ++i) {
        // Required fields are marked with a trailing " *".
        auto* item = new QTableWidgetItem(fields[i].caption + (fields[i].required ? QStringLiteral(" *") : QString()));
        item->setFlags(Qt::ItemIsEnabled);
        map->setItem(i, 0, item);
        auto* box = new QComboBox(map);
        box->setObjectName(QStringLiteral("列框%1").arg(i));
        // Data -1 means the field is left out; every column entry carries its 0-based index c.
        box->addItem(QStringLiteral("（不导入）"), -1);
        for (int c = 0; c < header.size(); ++c)
            box->addItem(header[c].trimmed().isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : header[c].trimmed(), c);
        // A field with no guess, or past the end of the guessed mapping, starts at （不导入）.
        box->setCurrentIndex(box->findData(guessed.value(i, -1)));
        // Connected only after the preset index, so building the boxes triggers no refresh; the
        // single refresh call at the end draws everything once.
        connect(box, &QComboBox::currentIndexChanged, this, &SpreadsheetImportWindow::refresh);
        map->setCellWidget(i, 1, box);
    }
    map->resizeColumnsToContents();
    connect(m_ui->导入按钮, &QPushButton::clicked, this, &SpreadsheetImportWindow::store);
    connect(m_ui->取消按钮, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

SpreadsheetImportWindow::~SpreadsheetImportWindow() = default;

SpreadsheetImport::Mapping SpreadsheetImportWindow::mapping() const {
    SpreadsheetImport::Mapping out;
    for (int i = 0; i < m_ui->对应表->rowCount(); ++i) {
        // A row with no combo box maps to -1, the same as （不导入）.
        const auto* box = qobject_cast<QComboBox*>(m_ui->对应表->cellWidget(i, 1));
        out.append(box ? box->currentData().toInt() : -1);
    }
    return out;
}

void SpreadsheetImportWindow::refresh() {
    const SpreadsheetImport::Mapping map = mapping();
    const QList<SpreadsheetImport::Field> fields = m_import.fields();
    QTableWidget* preview = m_ui->预览表;
    QStringList captions;
    QList<int> shown;
    for (int i = 0; i < fields.size(); ++i) {
        // map has one entry per row of 对应表, and the constructor made that count equal to
        // fields.size().
        if (map[i] >= 0) {
            captions.append(fields[i].caption);
            shown.append(i);
        }
    }
    // clear() also drops the header labels, so the columns are rebuilt from scratch on each
    // change.
    preview->clear();
    preview->setColumnCount(int(shown.size()));
    preview->setHorizontalHeaderLabels(captions);
    // Data rows only, capped at kPreviewRows: a header plus 4 rows previews 4; a header plus 100
    // previews 20.
    const int rows = std::min<int>(kPreviewRows, std::max<int>(0, int(m_table.rows.size()) - 1));
    preview->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < shown.size(); ++c)
            preview->setItem(r, c, new QTableWidgetItem(m_table.rows[r + 1].value(map[shown[c]]).trimmed()));

    const SpreadsheetImport::Checked checked = m_import.check(m_table, map);
    m_ui->问题列表->clear();
    QList<QTreeWidgetItem*> items;
    for (const SpreadsheetImport::Problem& p : checked.problems)
        items.append(new QTreeWidgetItem(QStringList{QString::number(p.line), p.field, p.value, p.what}));
    m_ui->问题列表->addTopLevelItems(items);
    // Counts distinct bad lines, not problems: one line with two problems adds 1 to the count but
    // two entries to the list.
    m_ui->问题标签->setText(checked.problems.isEmpty()
                                ? QStringLiteral("%1 行都没有问题。").arg(checked.rows)
                                : QStringLiteral("%1 行中有 %2 行有问题：改好表格再导入，或勾选“跳过有问题的行”。")
                                      .arg(checked.rows)
                                      .arg(checked.badLines.size()));
}

void SpreadsheetImportWindow::store() {
    const SpreadsheetImport::Mapping map = mapping();
    const bool skip = m_ui->跳过框->isChecked();
    // Checked before storing, so the skipped problems reflect the same mapping store used.
    const SpreadsheetImport::Checked checked = m_import.check(m_table, map);
    const Outcome<SpreadsheetImport::Stored> stored = m_import.store(m_table, map, skip);
    if (!stored) {
        Messages::report(this, stored);
        // The problem list is redrawn after a failed store.
        refresh();
        return;
    }
    // The columns' mapping is remembered for next time, if the settings file takes it.
    static_cast<void>(m_import.remember(m_table.rows.value(0), map));
    m_stored = *stored;
    // Without skipping, no row was left out, so the list stays empty.
    m_skipped = skip ? checked.problems : QList<SpreadsheetImport::Problem>();
    accept();
}
